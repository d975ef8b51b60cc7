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
        {"ParGen.xml", pargen_check_applies, check_pargen_section},
        {"KNX_SetAccess.xml", knx_access_applies, check_knx_access},
        {"ModbusM_SetAccess.xml", set_access_applies, check_set_access},
        {"ModbusTCPM_SetAccess.xml", modbus_tcp_master_applies, check_modbus_tcp_master_set_access},
        {"CAN_Rec_Frames.xml", can_frames_apply, check_receive_can}, {"CAN_Send_Frames.xml", can_frames_apply, check_transmit_can},
        {"SDO_Server_CANopen.xml", canopen_tables_apply, check_sdo_server},
        {"SDO_Client_CANopen.xml", canopen_tables_apply, check_sdo_client},
        {"PDO_CANopen.xml", canopen_tables_apply, check_pdo},
        {"DNETM_Net.xml", dnet_applies, check_dnet},
        {"DNETM_DefOff.xml", dnet_applies, check_def_offset},
        {"J1939_Rec_Frames.xml", j1939_frames_apply, check_receive_j1939},
        {"J1939_Send_Frames.xml", j1939_frames_apply, check_transmit_j1939},
        {"DMX_Default_Values.xml", dmx_defval_applies, check_dmx_defval},
        {"M_Bus.xml", mbus_network_applies, check_mbus_network},
    };
}

}  // namespace tessera
