#pragma once

#include "editors/KNXAccess.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "KNX Access": the KNX table of the project ("KNX_SetAccess.xml").
class TFKNXAccess final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFKNXAccess)

public:
    explicit TFKNXAccess(AppState& state, QWidget* parent = nullptr);

    KNXAccess& core() { return static_cast<KNXAccess&>(editor()); }
    QTableView* ACG_KNX_in_Write() const { return view(0); }

    // "Import Group Addresses...": a project file or group-address CSV export
    // of the KNX engineering tool, previewed (TFKnxGroupImport, which asks for
    // a protected project's password), then added as new rows after the rows
    // in use in one undoable step.
    void Btn_ImportGroupsClick();
};

}  // namespace tessera::ui
