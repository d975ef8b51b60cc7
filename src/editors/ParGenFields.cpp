// Field tables of the communication-settings groups.

#include <array>

#include "editors/ParGen.h"

namespace tessera {

namespace {

using K = ParGenKind;

// Builds the entry for a setting stored as an index into items, so def is an index in text form
// and not the shown wording: "7" with kModbusBaud selects "115200". The entry holds views, not
// copies, which is why the strings are literals and the choice lists are constants at namespace
// scope. label_entry2 stays 0 and always_disabled stays false; a field that needs another value
// changes the returned entry, as kKnx and kMBus do.
constexpr ParGenField choice(std::string_view control, std::string_view element, std::string_view def,
                             int label, int row, std::span<const ParGenChoice> items)
{
    return ParGenField{control, element, K::Choice, def, label, 0, row, items, false};
}

// A tick box starts as "0" and has no choice list. These settings are stored as "0" or "1", the
// only two values strict_pargen_document accepts, while the tick columns of the table documents
// use "Y" and "N".
constexpr ParGenField check(std::string_view control, std::string_view element, int label, int row)
{
    return ParGenField{control, element, K::Check, "0", label, 0, row, {}, false};
}

// Common builder for the fields that hold typed text. Kind defaults to Text; callers pass Octet,
// Fixed or Name where a field differs. def is the literal content here, not an index as it is in
// choice().
constexpr ParGenField edit(std::string_view control, std::string_view element, std::string_view def,
                           int label, int row, ParGenKind kind = K::Text)
{
    return ParGenField{control, element, kind, def, label, 0, row, {}, false};
}

constexpr ParGenField octet(std::string_view control, std::string_view element, std::string_view def,
                            int label, int row)
{
    return edit(control, element, def, label, row, K::Octet);
}

// Choice lists.
constexpr ParGenChoice kKnxType[] = {{0, "KNX TP"}, {0, "KNXnet/IP"}};
// The position of an entry is what the document stores, here and in the lists below. New entries
// therefore belong at the end: one inserted in front would change the meaning of every index
// already saved.
constexpr ParGenChoice kSerial[] = {{0, "RS232"}, {0, "RS485"}};
// Eight entries, so the valid indexes run from 0 to 7. Both Modbus serial tables default to 7,
// "115200".
constexpr ParGenChoice kModbusBaud[] = {{0, "1200"},  {0, "2400"},  {0, "4800"},  {0, "9600"},
                                        {0, "19200"}, {0, "38400"}, {0, "57600"}, {0, "115200"}};
// The order differs from kMBusParity: index 1 is "ODD" here and "EVEN" there, so the two lists
// cannot replace each other.
constexpr ParGenChoice kModbusParity[] = {{0, "NONE"}, {0, "ODD"}, {0, "EVEN"}};
// The stored index is one less than the number of stop bits: 0 stands for one, 1 for two.
constexpr ParGenChoice kStopBits[] = {{0, "1 Stop Bits"}, {0, "2 Stop Bits"}};
// Holds "62.5K", which kCanOpenBaud lacks, so from index 3 on the two lists disagree: index 5 is
// "125K" here and "250K" there. A field must keep the list its default was chosen for.
constexpr ParGenChoice kCanBaud[] = {{0, "10K"},  {0, "20K"},  {0, "50K"},  {0, "62.5K"}, {0, "100K"},
                                     {0, "125K"}, {0, "250K"}, {0, "500K"}, {0, "800K"},  {0, "1000K"}};
// Shared by CANopen and J1939. Both default to "5", which counts 10K, 20K, 50K, 100K, 125K and
// lands on "250K".
constexpr ParGenChoice kCanOpenBaud[] = {{0, "10K"},  {0, "20K"},  {0, "50K"},  {0, "100K"}, {0, "125K"},
                                         {0, "250K"}, {0, "500K"}, {0, "800K"}, {0, "1000K"}};
// Both DeviceNet tables default to index 2, the last entry, "500K".
constexpr ParGenChoice kDeviceNetBaud[] = {{0, "125K"}, {0, "250K"}, {0, "500K"}};
// These entries give a number and leave the text empty, the reverse of the lists above, where the
// number is 0 and the text is literal. The numbers continue the run of the labels: 721 labels the
// field in kMBusOptions, 722 and 723 are its two choices.
constexpr ParGenChoice kMBusWire[] = {{722, {}}, {723, {}}};
constexpr ParGenChoice kMBusWireless[] = {{725, {}}, {726, {}}};
constexpr ParGenChoice kMBusBaud[] = {{0, "300"},  {0, "600"},  {0, "1200"},  {0, "2400"},
                                      {0, "4800"}, {0, "9600"}, {0, "19200"}, {0, "38400"}};
constexpr ParGenChoice kMBusParity[] = {{0, "NONE"}, {0, "EVEN"}, {0, "ODD"}};
// The default "0" in kWMBus selects "S1".
constexpr ParGenChoice kWMBusMode[] = {{0, "S1"}, {0, "T1"}, {0, "N1"}, {0, "N2"}};
// The same channel name can appear at two speeds: "2a" is index 2 at 2400 bps and index 7 at 4800
// bps. Only the index tells them apart.
constexpr ParGenChoice kWMBusChannel[] = {
    {0, "1a @ 4800 bps"}, {0, "1b @ 4800 bps"}, {0, "2a @ 2400 bps"}, {0, "2b @ 2400 bps"}, {0, "3a @ 4800 bps"},
    {0, "3b @ 4800 bps"}, {0, "0 @ 19200 bps"}, {0, "2a @ 4800 bps"}, {0, "2b @ 4800 bps"}};
constexpr ParGenChoice kDmx[] = {{0, "IN"}, {0, "OUT"}};

// KNX; the last five rows only for the Ethernet interface model.
constexpr ParGenField kKnx[] = {
    [] {
        // The helper has no parameter for always_disabled, so the entry is built, changed and
        // returned by a lambda called on the spot, which keeps the table constexpr. No other field
        // in these tables sets the flag.
        ParGenField f = choice("CB_KNX_Type", "KNX_TYPE", "0", 95, 0, kKnxType);
        f.always_disabled = true;
        return f;
    }(),
    edit("E_ID_DEV_KNX", "KNX_ID_DEV", "1.1.200", 96, 1),
    edit("E_ID_Tun_KNX", "KNX_ID_TUNNEL", "1.1.201", 944, 2),
    edit("E_ID_Mana_KNX", "KNX_ID_MANAGEMENT", "1.1.202", 945, 3),
    edit("E_CTRL_Port_KNX", "KNX_CONTROL_PORT", "50000", 946, 4),
    edit("E_TUN_Port_KNX", "KNX_TUNNEL_PORT", "50001", 947, 5),
    edit("E_MANA_Port_KNX", "KNX_MANAGEMENT_PORT", "50002", 948, 6),
};

// The serial defaults read as RS232, 115200, no parity and one stop bit. Row numbers start at 0
// within each group and do not continue from one table to the next.
constexpr ParGenField kModbusMaster[] = {
    choice("CB_Serial_Modbus_Master", "ModbusM_SERIAL", "0", 98, 0, kSerial),
    choice("CB_Baud_Modbus_Master", "ModbusM_BAUDRATE", "7", 99, 1, kModbusBaud),
    choice("CB_Par_Modbus_Master", "ModbusM_PARITY", "0", 100, 2, kModbusParity),
    choice("CB_StopBits_Modbus_Master", "ModbusM_STOPBITS", "0", 101, 3, kStopBits),
    edit("E_TO_Modbus_Master", "ModbusM_TIMEOUT", "1000", 102, 4),
    edit("E_CD_Modbus_Master", "ModbusM_CYCLIC", "100", 103, 5),
};

// Uses the same choice lists and the same serial defaults as the master, under separate element
// names, so both groups can keep their own values in one document. The labels are not consecutive
// (340 sits between 107 and 108), so a label cannot be worked out from the row.
constexpr ParGenField kModbusSlave[] = {
    choice("CB_Serial_Modbus_Slave", "MODBUS_SLAVE_SERIAL", "0", 105, 0, kSerial),
    choice("CB_Baud_Modbus_Slave", "MODBUS_SLAVE_BAUDRATE", "7", 106, 1, kModbusBaud),
    choice("CB_Par_Modbus_Slave", "MODBUS_SLAVE_PARITY", "0", 107, 2, kModbusParity),
    choice("CB_StopBits_Modbus_Slave", "MODBUS_SLAVE_STOPBITS", "0", 340, 3, kStopBits),
    edit("E_ID_Modbus_Slave", "MODBUS_SLAVE_IDDEVICE", "10", 108, 4),
};

// Fifteen fields on five rows: the four parts of an address share one row number. The gateway
// parts all have label 0, because the tick box on their row carries the label, 112.
constexpr ParGenField kModbusTcpMaster[] = {
    edit("E_TO_Modbus_TCP_Master", "Modbus_TCP_Master_TimeOut", "1000", 113, 0),
    edit("E_CD_Modbus_TCP_Master", "Modbus_TCP_Master_Cyclic", "100", 114, 1),
    octet("E_IP1_Modbus_TCP_Master", "Modbus_TCP_Master_IP1", "192", 110, 2),
    octet("E_IP2_Modbus_TCP_Master", "Modbus_TCP_Master_IP2", "168", 0, 2),
    octet("E_IP3_Modbus_TCP_Master", "Modbus_TCP_Master_IP3", "0", 0, 2),
    octet("E_IP4_Modbus_TCP_Master", "Modbus_TCP_Master_IP4", "5", 0, 2),
    octet("E_SM1_Modbus_TCP_Master", "Modbus_TCP_Master_SM1", "255", 111, 3),
    octet("E_SM2_Modbus_TCP_Master", "Modbus_TCP_Master_SM2", "255", 0, 3),
    octet("E_SM3_Modbus_TCP_Master", "Modbus_TCP_Master_SM3", "255", 0, 3),
    octet("E_SM4_Modbus_TCP_Master", "Modbus_TCP_Master_SM4", "0", 0, 3),
    octet("E_GAT1_Modbus_TCP_Master", "Modbus_TCP_Master_GAT1", "192", 0, 4),
    octet("E_GAT2_Modbus_TCP_Master", "Modbus_TCP_Master_GAT2", "168", 0, 4),
    octet("E_GAT3_Modbus_TCP_Master", "Modbus_TCP_Master_GAT3", "0", 0, 4),
    octet("E_GAT4_Modbus_TCP_Master", "Modbus_TCP_Master_GAT4", "1", 0, 4),
    check("CB_En_GAT_Modbus_TCP_Master", "Modbus_TCP_Master_EN_GAT", 112, 4),
};

// Modbus TCP Slave (model 4, with its port) and Ethernet (the same fields without the port).
constexpr ParGenField kModbusTcpSlave[] = {
    edit("E_Port_Modbus_TCP_Slave", "Modbus_TCP_Slave_Port", "502", 120, 0),
    octet("E_IP1_Modbus_TCP_Slave", "Modbus_TCP_Slave_IP1", "192", 117, 1),
    octet("E_IP2_Modbus_TCP_Slave", "Modbus_TCP_Slave_IP2", "168", 0, 1),
    octet("E_IP3_Modbus_TCP_Slave", "Modbus_TCP_Slave_IP3", "0", 0, 1),
    octet("E_IP4_Modbus_TCP_Slave", "Modbus_TCP_Slave_IP4", "5", 0, 1),
    octet("E_SM1_Modbus_TCP_Slave", "Modbus_TCP_Slave_SM1", "255", 118, 2),
    octet("E_SM2_Modbus_TCP_Slave", "Modbus_TCP_Slave_SM2", "255", 0, 2),
    octet("E_SM3_Modbus_TCP_Slave", "Modbus_TCP_Slave_SM3", "255", 0, 2),
    octet("E_SM4_Modbus_TCP_Slave", "Modbus_TCP_Slave_SM4", "0", 0, 2),
    octet("E_GAT1_Modbus_TCP_Slave", "Modbus_TCP_Slave_GAT1", "192", 0, 3),
    octet("E_GAT2_Modbus_TCP_Slave", "Modbus_TCP_Slave_GAT2", "168", 0, 3),
    octet("E_GAT3_Modbus_TCP_Slave", "Modbus_TCP_Slave_GAT3", "0", 0, 3),
    octet("E_GAT4_Modbus_TCP_Slave", "Modbus_TCP_Slave_GAT4", "1", 0, 3),
    check("CB_En_GAT_Modbus_TCP_Slave", "Modbus_TCP_Slave_EN_GAT", 119, 3),
};

// Default index 9 is the last of the ten entries, "1000K".
constexpr ParGenField kCan[] = {
    choice("CAN_Baud", "CAN_BAUDRATE", "9", 352, 0, kCanBaud),
};

// CANopen_Delay has label 0 and shares row 3 with the CANopen_Network_Start tick box, so those two
// belong on one line; the next field goes on with row 4.
constexpr ParGenField kCanOpen[] = {
    edit("E_ID_CANopen", "CANopen_IDDev", "1", 354, 0),
    choice("CB_Baud_CANopen", "CANopen_BAUDRATE", "5", 355, 1, kCanOpenBaud),
    check("CB_Set_Ope_CANopen", "CANopen_Set_Operational", 356, 2),
    check("CB_Net_Ope_CANopen", "CANopen_Network_Start", 357, 3),
    edit("E_NO_Delay_CANopen", "CANopen_Delay", "0", 0, 3),
    edit("E_SDO_TO_CANopen", "CANopen_SDO_TimeOut", "10000", 358, 4),
};

// Master and slave use the same baud list and default but different element names and device
// numbers, 0 here and 10 for the slave.
constexpr ParGenField kDeviceNetMaster[] = {
    edit("E_ID_DNET_Master", "DNETM_ID_DEV", "0", 360, 0),
    choice("CB_Baud_DNET_Master", "DNETM_BAUDRATE", "2", 361, 1, kDeviceNetBaud),
};

constexpr ParGenField kDeviceNetSlave[] = {
    edit("E_ID_DNET_Slave", "DNETS_ID_DEV", "10", 363, 0),
    choice("CB_Baud_DNET_Slave", "DNETS_BAUDRATE", "2", 364, 1, kDeviceNetBaud),
    edit("E_NB_IN_DNET_Slave", "DNETS_NB_IN", "455", 365, 2),
    edit("E_NB_OUT_DNET_Slave", "DNETS_NB_OUT", "455", 366, 3),
};

// Reuses the CANopen baud list, so a change made to that list for CANopen also changes which J1939
// indexes are valid.
constexpr ParGenField kJ1939[] = {
    choice("CB_Baud_J1939", "J1939_BAUDRATE", "5", 368, 0, kCanOpenBaud),
    edit("E_TO_J1939", "J1939_TIMEOUT", "0", 369, 1),
    check("CB_En_Peer_J1939", "J1939_PEER_TO_PEER", 370, 2),
};

constexpr ParGenField kMBusOptions[] = {
    choice("CB_MBus_Options_Wire_Present", "MBus_Options_Wire_Present", "1", 721, 0, kMBusWire),
    choice("CB_MBus_Options_Wireless_Present", "MBus_Options_Wireless_Present", "1", 724, 1, kMBusWireless),
};

constexpr ParGenField kMBus[] = {
    choice("CB_Baud_Mbus", "Meter_Baud", "0", 728, 0, kMBusBaud),
    choice("CB_Parity_Mbus", "Meter_Par", "2", 729, 1, kMBusParity),
    edit("E_CD_Mbus", "Meter_Req_Delay", "100", 730, 2),
    [] {
        // Sets a second label number, 732, beside the ordinary 731. edit() always leaves
        // label_entry2 at 0, hence the lambda.
        ParGenField f = edit("E_NSE_MBus", "Meter_NS_Error_Code", "0", 731, 3);
        f.label_entry2 = 732;
        return f;
    }(),
};

constexpr ParGenField kWMBus[] = {
    choice("CB_wMBus_Mode", "wMBus_Mode", "0", 734, 0, kWMBusMode),
    choice("CB_wMBus_Radio_Channel", "wMBus_Radio_Channel", "0", 735, 1, kWMBusChannel),
};

// Default "1" selects "OUT", and 512 is the channel count of a full DMX512 universe.
constexpr ParGenField kDmxFields[] = {
    choice("CB_DMX_DMX", "DMX_DMX", "1", 921, 0, kDmx),
    edit("E_DMX_Num_Channel", "DMX_Num_Channels", "512", 861, 1),
};

// kSnmp picks the first thirteen entries by index, 0 to 12 (address, mask, gateway and gateway
// tick box). Adding, removing or moving an entry among them silently changes the SNMP group too;
// entries after the tick box can change freely.
constexpr ParGenField kProfinet[] = {
    octet("E_IP1", "PROFINET_IP1", "192", 890, 0),
    octet("E_IP2", "PROFINET_IP2", "168", 0, 0),
    octet("E_IP3", "PROFINET_IP3", "0", 0, 0),
    octet("E_IP4", "PROFINET_IP4", "5", 0, 0),
    octet("E_SM1", "PROFINET_SM1", "255", 891, 1),
    octet("E_SM2", "PROFINET_SM2", "255", 0, 1),
    octet("E_SM3", "PROFINET_SM3", "255", 0, 1),
    octet("E_SM4", "PROFINET_SM4", "0", 0, 1),
    octet("E_GAT1", "PROFINET_GAT1", "192", 0, 2),
    octet("E_GAT2", "PROFINET_GAT2", "168", 0, 2),
    octet("E_GAT3", "PROFINET_GAT3", "0", 0, 2),
    octet("E_GAT4", "PROFINET_GAT4", "1", 0, 2),
    check("CB_EN_GAT", "PROFINET_EN_GAT", 892, 2),
    edit("E_PORT", "PROFINET_PORT", "34964", 893, 3, K::Fixed),
    edit("E_Profinet_Name_Station", "PROFINET_NAME_STA", "devicename1", 894, 4, K::Name),
    edit("E_NB_IN_PROFINET", "PROFINET_NB_IN", "1438", 895, 5),
    edit("E_NB_OUT_PROFINET", "PROFINET_NB_OUT", "1438", 896, 6),
};

// SNMP keeps its settings under the PROFINET names, without the port and the byte counts.
constexpr ParGenField kSnmp[] = {
    kProfinet[0], kProfinet[1], kProfinet[2],  kProfinet[3],  kProfinet[4],
    kProfinet[5], kProfinet[6], kProfinet[7],  kProfinet[8],  kProfinet[9],
    kProfinet[10], kProfinet[11], kProfinet[12],
    edit("E_Profinet_Name_Station", "PROFINET_NAME_STA", "devicename1", 956, 4, K::Name),
};

// Here the gateway tick box stands before the four gateway parts, while the other address tables
// place it after them. Code that walks these tables should find a field by its element and not by
// a position shared between groups.
constexpr ParGenField kEtherNetIp[] = {
    octet("E_EtherNetIP_IP1", "EtherNetIP_IP1", "192", 923, 0),
    octet("E_EtherNetIP_IP2", "EtherNetIP_IP2", "168", 0, 0),
    octet("E_EtherNetIP_IP3", "EtherNetIP_IP3", "0", 0, 0),
    octet("E_EtherNetIP_IP4", "EtherNetIP_IP4", "11", 0, 0),
    octet("E_EtherNetIP_SM1", "EtherNetIP_SM1", "255", 924, 1),
    octet("E_EtherNetIP_SM2", "EtherNetIP_SM2", "255", 0, 1),
    octet("E_EtherNetIP_SM3", "EtherNetIP_SM3", "255", 0, 1),
    octet("E_EtherNetIP_SM4", "EtherNetIP_SM4", "0", 0, 1),
    check("CB_EtherNetIP_Gateway", "EtherNetIP_EN_GAT", 925, 2),
    octet("E_EtherNetIP_GAT1", "EtherNetIP_GAT1", "192", 0, 2),
    octet("E_EtherNetIP_GAT2", "EtherNetIP_GAT2", "168", 0, 2),
    octet("E_EtherNetIP_GAT3", "EtherNetIP_GAT3", "0", 0, 2),
    octet("E_EtherNetIP_GAT4", "EtherNetIP_GAT4", "1", 0, 2),
    edit("E_Port_EtherNetIP", "EtherNetIP_Port", "44818", 926, 3, K::Fixed),
    edit("E_B_IN_EtherNetIP", "EtherNetIP_NB_IN", "496", 927, 4),
    edit("E_B_OUT_EtherNetIP", "EtherNetIP_NB_OUT", "500", 928, 5),
};

// A view of the first two entries, KNX_TYPE and KNX_ID_DEV, leaving out the tunnel, management and
// port settings. Nothing is copied, so an edit to either entry reaches both KNX groups, and a
// field put in front of them would push KNX_ID_DEV out of this view.
constexpr std::span<const ParGenField> kKnxPlain = std::span<const ParGenField>(kKnx).first(2);
// Drops entry 0, the port, which therefore has to stay first in kModbusTcpSlave. The remaining
// fields keep their row numbers, so this group starts at row 1, and they keep their
// Modbus_TCP_Slave_ element names.
constexpr std::span<const ParGenField> kEthernet = std::span<const ParGenField>(kModbusTcpSlave).subspan(1);

using G = CommGroup;
// Ties each group to its title number and its fields. Knx and KnxTunnel share title 94 and differ
// only in how much of kKnx they show. The array's length is deduced from the list, so a new group
// needs only a new line here.
const std::array kGroups = {
    ParGenGroup{G::Knx, 94, kKnxPlain},
    ParGenGroup{G::KnxTunnel, 94, kKnx},
    ParGenGroup{G::ModbusMaster, 97, kModbusMaster},
    ParGenGroup{G::ModbusSlave, 104, kModbusSlave},
    ParGenGroup{G::ModbusTcpMaster, 109, kModbusTcpMaster},
    ParGenGroup{G::ModbusTcpSlave, 115, kModbusTcpSlave},
    ParGenGroup{G::Can, 351, kCan},
    ParGenGroup{G::CanOpen, 353, kCanOpen},
    ParGenGroup{G::DeviceNetMaster, 359, kDeviceNetMaster},
    ParGenGroup{G::DeviceNetSlave, 362, kDeviceNetSlave},
    ParGenGroup{G::J1939, 367, kJ1939},
    ParGenGroup{G::MBusOptions, 720, kMBusOptions},
    ParGenGroup{G::MBus, 727, kMBus},
    ParGenGroup{G::WMBus, 733, kWMBus},
    ParGenGroup{G::Dmx, 860, kDmxFields},
    ParGenGroup{G::Profinet, 889, kProfinet},
    ParGenGroup{G::EtherNetIp, 922, kEtherNetIp},
    ParGenGroup{G::Snmp, 955, kSnmp},
    ParGenGroup{G::Ethernet, 116, kEthernet},
};

}  // namespace

// Linear search by id. The reference points into a constant table that lives as long as the
// program, so callers may keep it. A CommGroup value added without a line in kGroups would get the
// Knx group from the last return, with no error.
const ParGenGroup& pargen_group(CommGroup id)
{
    for (const ParGenGroup& group : kGroups)
        if (group.id == id)
            return group;
    return kGroups.front();  // unreachable: every group has a table
}

}  // namespace tessera
