#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessera::ui {

// Asks for the 16-byte key of an encrypted wireless meter as 32 hexadecimal
// characters. OK checks the text and stays open on an error.
class TFInsertKeyWireless final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInsertKeyWireless)

public:
    explicit TFInsertKeyWireless(AppState& state, QWidget* parent = nullptr);

    void FormShow(); // an empty field
    void Set_Lang();
    // The key of the last accepted text.
    const std::array<std::uint8_t, 16>& key() const { return key_; }
    // Checks the text; accepts the dialog when it is a key.
    void Btn_OKClick();
    // Clears the field and the kept key (the dialog is reused).
    void forget();

protected:
    void done(int result) override;

private:
    AppState& state_;
    QLabel* L_Key_;
    QLineEdit* E_Key_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
    std::array<std::uint8_t, 16> key_{};
};

}  // namespace tessera::ui
