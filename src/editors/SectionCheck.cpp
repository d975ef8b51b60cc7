#include "editors/SectionCheck.h"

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

namespace tessera {

std::vector<SectionCheck> section_checks()
{
    // Each section editor adds its entry here, in work-step order.
    return {
        {"ParGen.xml", pargen_check_applies, check_pargen_section,
         [](ModelType model, const Project& project) {
             return strict_pargen_document(model, project.file(SectionFile::ParGen));
         }},
        {"KNX_SetAccess.xml", knx_access_applies, check_knx_access, strict_table_section<knx_access_spec>},
        {"ModbusM_SetAccess.xml", set_access_applies, check_set_access, strict_table_section<set_access_spec>},
        {"ModbusTCPM_SetAccess.xml", modbus_tcp_master_applies, check_modbus_tcp_master_set_access,
         strict_table_section<modbus_tcp_master_set_access_spec>},
        {"CAN_Rec_Frames.xml", can_frames_apply, check_receive_can, strict_table_section<receive_can_spec>},
        {"CAN_Send_Frames.xml", can_frames_apply, check_transmit_can, strict_table_section<transmit_can_spec>},
        {"SDO_Server_CANopen.xml", canopen_tables_apply, check_sdo_server, strict_table_section<sdo_server_spec>},
        {"SDO_Client_CANopen.xml", canopen_tables_apply, check_sdo_client, strict_table_section<sdo_client_spec>},
        {"PDO_CANopen.xml", canopen_tables_apply, check_pdo, strict_table_section<pdo_spec>},
        {"DNETM_Net.xml", dnet_applies, check_dnet, strict_table_section<dnet_spec>},
        {"DNETM_DefOff.xml", dnet_applies, check_def_offset,
         [](ModelType, const Project& project) {
             return strict_root_only(project.file(SectionFile::DnetmDefOff), "Define_Offset");
         }},
        {"J1939_Rec_Frames.xml", j1939_frames_apply, check_receive_j1939, strict_table_section<receive_j1939_spec>},
        {"J1939_Send_Frames.xml", j1939_frames_apply, check_transmit_j1939,
         strict_table_section<transmit_j1939_spec>},
        {"DMX_Default_Values.xml", dmx_defval_applies, check_dmx_defval, strict_table_section<dmx_defval_spec>},
        {"M_Bus.xml", mbus_network_applies, check_mbus_network,
         [](ModelType, const Project& project) { return strict_mbus_document(project.file(SectionFile::MBus)); }},
    };
}

}  // namespace tessera
