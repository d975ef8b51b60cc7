#pragma once

// The Modbus master tables: which requests the serial master (models 1, 1001,
// "ModbusM_SetAccess.xml") and the TCP master (models 3, 1003,
// "ModbusTCPM_SetAccess.xml") send to their slaves, and where the values sit
// in the converter's data array. Each editor has a read table and a write
// table on two pages; the TCP tables carry the slave's IP address and port in
// front of the serial columns.

#include "editors/TableEditor.h"

namespace tessera {

inline constexpr int kModbusRows = 512;
// Bytes of the data array for each direction.
inline constexpr int kModbusDataBytes = 1439;

// The two tables of both editors.
enum ModbusPage : int { kModbusRead = 0, kModbusWrite = 1 };

// Object type words of the Type column.
inline constexpr std::string_view kCoilStatus = "Coil Status";
inline constexpr std::string_view kInputStatus = "Input Status";
inline constexpr std::string_view kHoldingRegister = "Holding Register";
inline constexpr std::string_view kInputRegister = "Input Register";

const EditorSpec& set_access_spec();
const EditorSpec& modbus_tcp_master_set_access_spec();

// Whether the model has the serial (1, 1001) or the TCP (3, 1003) master table.
bool set_access_applies(ModelType model);
bool modbus_tcp_master_applies(ModelType model);
// The "SW_VERSION = " comment of the documents ("1.200" serial, "1.101" TCP).
std::string_view set_access_version(ModelType model);
std::string_view modbus_tcp_master_version(ModelType model);

// An IPv4 address in dotted form: exactly four parts, each an integer 0..255
// by the cell number rule.
bool Check_IP_Address(std::string_view text);

// What the two editors share: the check of both tables.
class ModbusAccessEditor : public TableEditor {
public:
    CheckResult Controllo_dati() const override;

    int NByte_IN = kModbusDataBytes;   // data-array bytes of the read table
    int NByte_OUT = kModbusDataBytes;  // and of the write table

    bool tcp() const { return tcp_; }

protected:
    ModbusAccessEditor(const EditorSpec& spec, bool tcp, ModelType model, RowClipboard& clipboard);
    void prepare(const Project& project) override;

private:
    CheckResult check_table(int t) const;
    bool tcp_;
};

// "Set Modbus Access": the serial master's tables.
class SetAccess final : public ModbusAccessEditor {
public:
    SetAccess(ModelType model, RowClipboard& clipboard);
};

// "Set Modbus TCP Master Access": the TCP master's tables.
class Modbus_TCP_Master_Set_Access final : public ModbusAccessEditor {
public:
    Modbus_TCP_Master_Set_Access(ModelType model, RowClipboard& clipboard);

    // Texts of the dialog are entry Ind_Lang + k for its k-th text.
    static constexpr int Ind_Lang = 281;
};

// The command line's checks of the two documents (throw ParseError on a damaged document).
CheckResult check_set_access(ModelType model, const Project& project);
CheckResult check_modbus_tcp_master_set_access(ModelType model, const Project& project);

}  // namespace tessera
