#include "ui/tables/CANFrameDialogs.h"

namespace tessera::ui {

TFReceiveCAN::TFReceiveCAN(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<ReceiveCAN>(state.model, state.RowClipboard), "TFReceiveCAN", parent)
{
}

TFTransmitCAN::TFTransmitCAN(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<TransmitCAN>(state.model, state.RowClipboard), "TFTransmitCAN", parent)
{
}

}  // namespace tessera::ui
