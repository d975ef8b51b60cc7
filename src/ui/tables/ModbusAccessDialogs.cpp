#include "ui/tables/ModbusAccessDialogs.h"

namespace tessera::ui {

TFSetAccess::TFSetAccess(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<SetAccess>(state.model, state.RowClipboard), "TFSetAccess", parent)
{
}

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<Modbus_TCP_Master_Set_Access>(state.model, state.RowClipboard),
                  "TFModbus_TCP_Master_Set_Access", parent)
{
}

}  // namespace tessera::ui
