#include "ui/tables/J1939FrameDialogs.h"

namespace tessera::ui {

TFReceiveJ1939::TFReceiveJ1939(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<ReceiveJ1939>(state.model, state.RowClipboard), "TFReceiveJ1939", parent)
{
}

TFTransmitJ1939::TFTransmitJ1939(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<TransmitJ1939>(state.model, state.RowClipboard), "TFTransmitJ1939", parent)
{
}

}  // namespace tessera::ui
