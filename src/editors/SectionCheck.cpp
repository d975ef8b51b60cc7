#include "editors/SectionCheck.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "editors/CANFrames.h"
#include "editors/CANopenTables.h"
#include "editors/DMXDefVal.h"
#include "editors/DNet.h"
#include "editors/DefOffset.h"
#include "editors/J1939Frames.h"
#include "editors/KNXAccess.h"
#include "editors/MeterBus.h"
#include "editors/ModbusAccess.h"
#include "editors/ParGen.h"
#include "shell/Xml.h"

namespace tessera {

std::vector<SectionCheck> section_checks()
{
    // Each section editor adds its entry here, in work-step order.
    return {
        {"ParGen.xml", pargen_check_applies, check_pargen_section,
         [](ModelType model, const Project& project) {
             return strict_pargen_document(model, project.file(SectionFile::ParGen));
         }},
        {"KNX_SetAccess.xml", knx_access_applies, check_table_section<KNXAccess>,
         strict_table_section<knx_access_spec>},
        {"ModbusM_SetAccess.xml", set_access_applies, check_set_access,
         strict_table_section<set_access_spec>},
        {"ModbusTCPM_SetAccess.xml", modbus_tcp_master_applies, check_modbus_tcp_master_set_access,
         strict_table_section<modbus_tcp_master_set_access_spec>},
        {"CAN_Rec_Frames.xml", can_frames_apply, check_table_section<ReceiveCAN>,
         strict_table_section<receive_can_spec>},
        {"CAN_Send_Frames.xml", can_frames_apply, check_table_section<TransmitCAN>,
         strict_table_section<transmit_can_spec>},
        {"SDO_Server_CANopen.xml", canopen_tables_apply, check_table_section<Set_SDO_Server_Access>,
         strict_table_section<sdo_server_spec>},
        {"SDO_Client_CANopen.xml", canopen_tables_apply, check_table_section<Set_SDO_Client_Access>,
         strict_table_section<sdo_client_spec>},
        {"PDO_CANopen.xml", canopen_tables_apply, check_table_section<Set_PDO_Access>,
         strict_table_section<pdo_spec>},
        {"DNETM_Net.xml", dnet_applies, check_table_section<DNet>, strict_table_section<dnet_spec>},
        {"DNETM_DefOff.xml", dnet_applies, check_def_offset,
         [](ModelType, const Project& project) {
             return strict_root_only(project.file(SectionFile::DnetmDefOff), "Define_Offset");
         }},
        {"J1939_Rec_Frames.xml", j1939_frames_apply, check_table_section<ReceiveJ1939>,
         strict_table_section<receive_j1939_spec>},
        {"J1939_Send_Frames.xml", j1939_frames_apply, check_table_section<TransmitJ1939>,
         strict_table_section<transmit_j1939_spec>},
        {"DMX_Default_Values.xml", dmx_defval_applies, check_table_section<DMXDefVal>,
         strict_table_section<dmx_defval_spec>},
        {"M_Bus.xml", mbus_network_applies, check_mbus_network,
         [](ModelType, const Project& project) {
             return strict_mbus_document(project.file(SectionFile::MBus));
         }},
    };
}

namespace {

void keep_only(std::vector<ModelType>& models, auto&& keep)
{
    std::erase_if(models, [&](ModelType model) { return !keep(model); });
}

} // namespace

std::string settings_document_version(const Project& project)
{
    const LoadedDocument loaded =
        load_document(project.file(SectionFile::ParGen), pugi::parse_default | pugi::parse_comments);
    if (!loaded.ok())
        return {};
    for (const pugi::xml_node node : loaded.doc.children()) {
        if (node.type() != pugi::node_comment)
            continue;
        const std::string_view text = node.value();
        if (text.starts_with(kVersionCommentPrefix))
            return std::string(text.substr(kVersionCommentPrefix.size()));
    }
    return {};
}

std::vector<ModelType> project_models(const Project& project)
{
    std::vector<ModelType> models = all_model_types();

    const std::string version = settings_document_version(project);
    const auto carries_version = [&](ModelType model) { return model_version(model) == version; };
    if (std::any_of(models.begin(), models.end(), carries_version))
        keep_only(models, carries_version);

    for (const SectionCheck& check : section_checks()) {
        std::error_code ec;
        if (std::filesystem::exists(project.ProjectDir / std::filesystem::path(check.section), ec))
            keep_only(models, check.applies);
    }
    return models;
}

}  // namespace tessera
