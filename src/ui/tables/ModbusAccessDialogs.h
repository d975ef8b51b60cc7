#pragma once

#include "editors/ModbusAccess.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "Set Access" of the Modbus serial master: its read and write tables
// ("ModbusM_SetAccess.xml").
class TFSetAccess final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSetAccess)

public:
    explicit TFSetAccess(AppState& state, QWidget* parent = nullptr);

    SetAccess& core() { return static_cast<SetAccess&>(editor()); }
    QTableView* ACG_Modbus_Read() const { return view(kModbusRead); }
    QTableView* ACG_Modbus_Write() const { return view(kModbusWrite); }
};

// "Set Access" of the Modbus TCP master: the same tables with the slave's IP
// address and port ("ModbusTCPM_SetAccess.xml").
class TFModbus_TCP_Master_Set_Access final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFModbus_TCP_Master_Set_Access)

public:
    explicit TFModbus_TCP_Master_Set_Access(AppState& state, QWidget* parent = nullptr);

    Modbus_TCP_Master_Set_Access& core() { return static_cast<Modbus_TCP_Master_Set_Access&>(editor()); }
    QTableView* ACG_Modbus_Read() const { return view(kModbusRead); }
    QTableView* ACG_Modbus_Write() const { return view(kModbusWrite); }
};

}  // namespace tessera::ui
