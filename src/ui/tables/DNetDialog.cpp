#include "ui/tables/DNetDialog.h"

namespace tessera::ui {

TFDNet::TFDNet(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<DNet>(state.model, state.RowClipboard), "TFDNet", parent)
{
}

}  // namespace tessera::ui
