#pragma once

#include "editors/DMXDefVal.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "DMX Default Value": one default value and description per DMX channel
// ("DMX_Default_Values.xml"); the row count follows the settings' channel count.
class TFDMXDefVal final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDMXDefVal)

public:
    explicit TFDMXDefVal(AppState& state, QWidget* parent = nullptr);

    DMXDefVal& core() { return static_cast<DMXDefVal&>(editor()); }
    QTableView* ACG_DMX_Default() const { return view(0); }
};

} // namespace tessera::ui
