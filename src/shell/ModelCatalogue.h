#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Converter model type: 1..15, partner editions 1001, 1003, 1010, 1011, 1012, 1014.
using ModelType = int;

// Every model type the program knows, in catalogue order.
const std::vector<ModelType>& all_model_types();
bool is_known_model(ModelType model);

// A partner edition behaves like its base model unless stated otherwise.
ModelType base_model(ModelType model);
bool is_partner_edition(ModelType model);
bool is_mbus_model(ModelType model);
int mbus_scan_device_code(ModelType model);

// Identifying texts (empty for an unknown model type).
std::string_view model_title(ModelType model);
std::string_view model_code(ModelType model);
std::string_view model_description(ModelType model);
std::string_view model_version(ModelType model);
std::string_view model_manual_code(ModelType model);
std::string model_download_anchor(ModelType model);
std::string model_web_query(ModelType model);  // empty for partner editions

// Section buttons of the main window's work steps.
enum class SectionButton {
    NewConfiguration,
    OpenConfiguration,
    SetCommunication,
    KnxAccess,
    SetAccessModbus,     // Modbus serial master table
    SetAccessModbusTcp,  // Modbus TCP master table
    ReceiveFramesCan,
    SendFramesCan,
    SetSdoServer,
    SetSdoClient,
    SetPdoAccess,
    EdsFile,
    DeviceNetNetwork,
    DeviceNetOffset,
    ReceiveFramesJ1939,
    SendFramesJ1939,
    MBus,
    DmxDefaultValue,
    ProfinetXml,
    UpdateDevice,
};

// The work steps shown for the model, top to bottom; each step holds its buttons.
std::vector<std::vector<SectionButton>> model_steps(ModelType model);

// Groups of the communication-settings dialog, in display order.
enum class CommGroup {
    Knx, KnxTunnel,  // KnxTunnel: KNX with tunnel and management fields (14, 1014)
    ModbusMaster, ModbusSlave, ModbusTcpMaster, ModbusTcpSlave,
    Can, CanOpen, DeviceNetMaster, DeviceNetSlave, J1939,
    MBusOptions, MBus, WMBus,
    Dmx, Profinet, EtherNetIp, Snmp, Ethernet,
};
std::vector<CommGroup> model_comm_groups(ModelType model);

}  // namespace tessera
