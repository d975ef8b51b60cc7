#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessera::ui {

// Asks for the 16-byte key of an encrypted wireless meter as 32 hexadecimal
// characters. OK checks the text, then tries the key on the meter's last
// encrypted telegram when one is given: a key that does not decrypt it keeps
// the dialog open, as does a text that is no key.
class TFInsertKeyWireless final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInsertKeyWireless)

public:
    explicit TFInsertKeyWireless(AppState& state, QWidget* parent = nullptr);

    void FormShow(); // an empty field
    void Set_Lang();
    // The telegram the next key is tried on (L to the end, no CRCs); empty:
    // the key is taken unchecked.
    void set_telegram(std::vector<std::uint8_t> telegram) { telegram_ = std::move(telegram); }
    // The key of the last accepted text.
    const std::array<std::uint8_t, 16>& key() const { return key_; }
    // The accepted key decrypted the telegram.
    bool key_fits() const { return fits_; }
    // Checks the text; accepts the dialog when it is a key.
    void Btn_OKClick();
    // Clears the field, the telegram and the kept key (the dialog is reused).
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
    std::vector<std::uint8_t> telegram_;
    bool fits_ = false;
};

}  // namespace tessera::ui
