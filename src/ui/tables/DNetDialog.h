#pragma once

#include "editors/DNet.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "DeviceNet Network": the slaves the converter polls ("DNETM_Net.xml").
class TFDNet final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDNet)

public:
    explicit TFDNet(AppState& state, QWidget* parent = nullptr);

    DNet& core() { return static_cast<DNet&>(editor()); }
    QTableView* ASG() const { return view(0); }
};

}  // namespace tessera::ui
