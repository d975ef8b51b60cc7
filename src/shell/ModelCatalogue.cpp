#include "shell/ModelCatalogue.h"

#include <algorithm>
#include <array>

namespace tessera {

namespace {

struct ModelEntry {
    ModelType model;
    std::string_view title;
    std::string_view code;
    std::string_view description;
    std::string_view version;
    std::string_view manual;
};

// Window titles end with one blank: the caption is followed by nothing else.
constexpr std::array<ModelEntry, 21> kModels{{
    {1, "Velmora - Configurator SW24101 - Modbus Master / KNX ", "SW24101",
     "Modbus Master / KNX - Converter", "1.200", "MN24101"},
    {2, "Velmora - Configurator SW24102 - Modbus Slave / KNX ", "SW24102",
     "Modbus Slave / KNX - Converter", "1.105", "MN24102"},
    {3, "Velmora - Configurator SW24103 - Modbus TCP Master / KNX ", "SW24103",
     "Modbus TCP Master / KNX - Converter", "1.101", "MN24103"},
    {4, "Velmora - Configurator SW24104 - Modbus TCP Slave / KNX ", "SW24104",
     "Modbus TCP Slave / KNX - Converter", "1.105", "MN24104"},
    {5, "Velmora - Configurator SW24105 - CAN / KNX ", "SW24105", "CAN / KNX - Converter",
     "1.101", "MN24105"},
    {6, "Velmora - Configurator SW24106 - CANopen / KNX ", "SW24106",
     "CANopen / KNX - Converter", "1.000", "MN24106"},
    {7, "Velmora - Configurator SW24107 - DeviceNet Master / KNX ", "SW24107",
     "DeviceNet Master / KNX - Converter", "1.000", "MN24107"},
    {8, "Velmora - Configurator SW24108 - DeviceNet Slave / KNX ", "SW24108",
     "DeviceNet Slave / KNX - Converter", "1.000", "MN24108"},
    {9, "Velmora - Configurator SW24109 - J1939 / KNX ", "SW24109", "J1939 / KNX - Converter",
     "1.000", "MN24109"},
    {10, "Velmora - Configurator SW24110 - M-Bus Master / KNX ", "SW24110",
     "M-Bus Master / KNX - Converter", "1.102", "MN24110"},
    {11, "Velmora - Configurator SW24111 - DMX / KNX ", "SW24111", "DMX / KNX - Converter",
     "1.104", "MN24111"},
    {12, "Velmora - Configurator SW24112 - PROFINET Slave / KNX ", "SW24112",
     "PROFINET Slave / KNX - Converter", "1.005", "MN24112"},
    {13, "Velmora - Configurator SW24113 - EtherNet/IP / KNX ", "SW24113",
     "EtherNet/IP / KNX - Converter", "1.002", "MN24113"},
    {14, "Velmora - Configurator SW24114 - Ethernet / KNX ", "SW24114",
     "Ethernet / KNX - Interface", "1.003", "MN24114"},
    {15, "Velmora - Configurator SW24115 - SNMP / KNX ", "SW24115", "SNMP / KNX - Converter",
     "1.002", "MN24115"},
    {1001, "Halvyra - Configurator HV-R01-485 - Modbus Master / KNX ", "HV-R01-485",
     "Gateway Modbus RS485 master RTU - KNX TP", "1.200", "MHVR01485"},
    {1003, "Halvyra - Configurator HV-R03-TCP - Modbus Master / KNX ", "HV-R03-TCP",
     "Gateway Modbus TCP/IP master - KNX TP", "1.101", "MHVR03TCP"},
    {1010, "Halvyra - Configurator HV-R10 - M-Bus Master / KNX ", "HV-R10",
     "Gateway M-Bus Master - KNX", "1.102", "MHVR10"},
    {1011, "Halvyra - Configurator HV-R11 - DMX / KNX ", "HV-R11", "Gateway DMX - KNX TP",
     "1.104", "MHVR11"},
    {1012, "Halvyra - Configurator HV-R12 - PROFINET Slave / KNX ", "HV-R12",
     "Gateway PROFINET - KNX TP", "1.005", "MHVR12"},
    {1014, "Halvyra - Configurator HV-R14 - Ethernet / KNX ", "HV-R14",
     "Interface Ethernet - KNX TP", "1.003", "MHVR14"},
}};

const ModelEntry* find(ModelType model)
{
    const auto it = std::find_if(kModels.begin(), kModels.end(),
                                 [model](const ModelEntry& e) { return e.model == model; });
    return it == kModels.end() ? nullptr : &*it;
}

std::string_view field(ModelType model, std::string_view ModelEntry::*member)
{
    const ModelEntry* entry = find(model);
    return entry ? entry->*member : std::string_view();
}

}  // namespace

const std::vector<ModelType>& all_model_types()
{
    static const std::vector<ModelType> types = [] {
        std::vector<ModelType> out;
        for (const auto& e : kModels)
            out.push_back(e.model);
        return out;
    }();
    return types;
}

bool is_known_model(ModelType model) { return find(model) != nullptr; }

ModelType base_model(ModelType model) { return model > 1000 ? model - 1000 : model; }

bool is_partner_edition(ModelType model) { return model > 1000; }

bool is_mbus_model(ModelType model) { return model == 10 || model == 1010; }

int mbus_scan_device_code(ModelType model) { return is_mbus_model(model) ? 15 : 0; }

std::string_view model_title(ModelType model) { return field(model, &ModelEntry::title); }
std::string_view model_code(ModelType model) { return field(model, &ModelEntry::code); }
std::string_view model_description(ModelType model)
{
    return field(model, &ModelEntry::description);
}
std::string_view model_version(ModelType model) { return field(model, &ModelEntry::version); }
std::string_view model_manual_code(ModelType model) { return field(model, &ModelEntry::manual); }

std::string model_download_anchor(ModelType model)
{
    // Only the maker's own models 1..15 have an anchor of their own ("HD" + the
    // five digits of their code); every other value falls back to model 1's.
    const int own = (model >= 1 && model <= 15) ? model : 1;
    return "HD241" + std::string(own < 10 ? "0" : "") + std::to_string(own);
}

std::string model_web_query(ModelType model)
{
    if (model < 1 || model > 15)
        return {};
    return "/HOME/default.asp?frompg=" + std::string(model_code(model));
}

std::vector<std::vector<SectionButton>> model_steps(ModelType model)
{
    using B = SectionButton;
    std::vector<std::vector<B>> steps{{B::NewConfiguration, B::OpenConfiguration},
                                      {B::SetCommunication}};
    if (!is_known_model(model))
        return steps;
    auto add = [&steps](std::initializer_list<B> buttons) { steps.emplace_back(buttons); };
    switch (base_model(model)) {
    case 1: add({B::KnxAccess}); add({B::SetAccessModbus}); break;
    case 3: add({B::KnxAccess}); add({B::SetAccessModbusTcp}); break;
    case 2: case 4: case 8: case 13: case 15: add({B::KnxAccess}); break;
    case 5: add({B::KnxAccess}); add({B::ReceiveFramesCan}); add({B::SendFramesCan}); break;
    case 6:
        add({B::KnxAccess}); add({B::SetSdoServer}); add({B::SetSdoClient});
        add({B::SetPdoAccess}); add({B::EdsFile});
        break;
    case 7: add({B::KnxAccess}); add({B::DeviceNetNetwork, B::DeviceNetOffset}); break;
    case 9:
        add({B::KnxAccess}); add({B::ReceiveFramesJ1939}); add({B::SendFramesJ1939});
        break;
    case 10: add({B::KnxAccess}); add({B::MBus}); break;
    case 11: add({B::KnxAccess}); add({B::DmxDefaultValue}); break;
    case 12: add({B::KnxAccess}); add({B::ProfinetXml}); break;
    case 14: break;
    default: break;
    }
    add({B::UpdateDevice});
    return steps;
}

std::vector<CommGroup> model_comm_groups(ModelType model)
{
    using G = CommGroup;
    if (!is_known_model(model))
        return {};
    switch (base_model(model)) {
    case 1: return {G::Knx, G::ModbusMaster, G::Ethernet};
    case 2: return {G::Knx, G::ModbusSlave, G::Ethernet};
    case 3: return {G::Knx, G::ModbusTcpMaster};
    case 4: return {G::Knx, G::ModbusTcpSlave};
    case 5: return {G::Knx, G::Can, G::Ethernet};
    case 6: return {G::Knx, G::CanOpen, G::Ethernet};
    case 7: return {G::Knx, G::DeviceNetMaster, G::Ethernet};
    case 8: return {G::Knx, G::DeviceNetSlave, G::Ethernet};
    case 9: return {G::Knx, G::J1939, G::Ethernet};
    // The dialog shows M-Bus and wM-Bus only when that interface is present.
    case 10: return {G::Knx, G::MBusOptions, G::MBus, G::WMBus, G::Ethernet};
    case 11: return {G::Knx, G::Dmx, G::Ethernet};
    case 12: return {G::Knx, G::Profinet};
    case 13: return {G::Knx, G::EtherNetIp};
    case 14: return {G::KnxTunnel, G::Ethernet};
    case 15: return {G::Knx, G::Snmp};
    default: return {};
    }
}

}  // namespace tessera
