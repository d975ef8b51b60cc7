#include "ui/tables/DMXDefValDialog.h"

namespace tessera::ui {

TFDMXDefVal::TFDMXDefVal(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<DMXDefVal>(state.model, state.RowClipboard), "TFDMXDefVal", parent)
{
}

} // namespace tessera::ui
