#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "editors/MeterBus.h"
#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessera::ui {

class HeaderBand;

// New Node ID: the addressing kind and IDs of a node about to be pasted. OK
// closes only when the ID of the chosen kind is in range and no node of the
// network has the same ID with the same kind.
class TFNewIDNode final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFNewIDNode)

public:
    explicit TFNewIDNode(AppState& state, QWidget* parent = nullptr);

    // Presets the dialog with the copied node's kind and IDs; `network` is
    // what the new ID is checked against.
    void preset(const TNodo& copied, const MBusNetwork* network);
    void FormShow() {}
    void Set_Lang();
    void Btn_OKClick();

    std::uint8_t node_id_type() const;
    std::string id_primary() const;
    std::string id_secondary() const;

    QRadioButton* RB_Primary() const { return RB_Primary_; }
    QRadioButton* RB_Secondary() const { return RB_Secondary_; }
    QLineEdit* E_ID_Primary() const { return E_ID_Primary_; }
    QLineEdit* E_ID_Secondary() const { return E_ID_Secondary_; }

private:
    AppState& state_;
    const MBusNetwork* network_ = nullptr;
    HeaderBand* header_;
    QLabel* L_Select_;
    QRadioButton* RB_Primary_;
    QRadioButton* RB_Secondary_;
    QLineEdit* E_ID_Primary_;
    QLineEdit* E_ID_Secondary_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
};

}  // namespace tessera::ui
