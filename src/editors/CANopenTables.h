#pragma once

// The CANopen model's three two-table editors: the object-dictionary entries
// the converter serves as an SDO server ("SDO_Server_CANopen.xml"), the
// entries it reads from and writes to other devices as an SDO client
// ("SDO_Client_CANopen.xml"), and its receive and transmit PDOs
// ("PDO_CANopen.xml"). Every row ties the entry or PDO to byte positions in
// the converter's data array. The tables have no Enable column: every row in
// use is checked, saved and compiled.

#include "editors/TableEditor.h"

namespace tessera {

inline constexpr int kSdoServerRows = 500;
inline constexpr int kSdoClientRows = 256;
inline constexpr int kPdoRows = 30;
// Sizes of the data array the positions of each editor address.
inline constexpr int kSdoByteLimit = 1439;
inline constexpr int kPdoByteLimit = 6000;

namespace sdo_server_col {
// Grid columns of both SDO server tables.
enum : int { Index = 1, SubIndex, NByte, AddByte1, AddByte4 = AddByte1 + 3, Mnemonic };
}  // namespace sdo_server_col

namespace sdo_client_read_col {
enum : int { DeviceId = 1, Index, SubIndex, NByte, PollTime, AddByte1, AddByte4 = AddByte1 + 3, Mnemonic };
}  // namespace sdo_client_read_col

namespace sdo_client_write_col {
enum : int { DeviceId = 1, Index, SubIndex, NByte, PollTime, OnChange, AddByte1, AddByte4 = AddByte1 + 3, Mnemonic };
}  // namespace sdo_client_write_col

namespace pdo_rx_col {
enum : int { CobId = 1, Dimension, AddB1, AddB8 = AddB1 + 7, TimeOut, Mnemonic };
}  // namespace pdo_rx_col

namespace pdo_tx_col {
enum : int { CobId = 1, Dimension, AddB1, AddB8 = AddB1 + 7, SendTime, OnChange, Mnemonic };
}  // namespace pdo_tx_col

const EditorSpec& sdo_server_spec();
const EditorSpec& sdo_client_spec();
const EditorSpec& pdo_spec();

// The three CANopen steps belong to the CANopen model only.
bool canopen_tables_apply(ModelType model);
// The "SW_VERSION = " comment of the three documents: "1.000" on model 6.
std::string_view canopen_tables_version(ModelType model);

// Two tables each: read (receive) first, write (transmit) second.
inline constexpr int kReadTable = 0;
inline constexpr int kWriteTable = 1;

// "Set SDO Server".
class Set_SDO_Server_Access final : public TableEditor {
public:
    Set_SDO_Server_Access(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int PROFINET_NByte_IN = kSdoByteLimit;   // byte limit of the read table
    int PROFINET_NByte_OUT = kSdoByteLimit;  // byte limit of the write table

protected:
    void prepare(const Project& project) override;
};

// "Set SDO Client".
class Set_SDO_Client_Access final : public TableEditor {
public:
    Set_SDO_Client_Access(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int PROFINET_NByte_IN = kSdoByteLimit;
    int PROFINET_NByte_OUT = kSdoByteLimit;

protected:
    void prepare(const Project& project) override;
};

// "Set PDO Access".
class Set_PDO_Access final : public TableEditor {
public:
    Set_PDO_Access(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int PROFINET_NByte_IN = kPdoByteLimit;
    int PROFINET_NByte_OUT = kPdoByteLimit;

protected:
    void prepare(const Project& project) override;
};

}  // namespace tessera
