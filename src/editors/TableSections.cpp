#include "editors/TableSections.h"

#include "editors/CANFrames.h"
#include "editors/CANopenTables.h"
#include "editors/DMXDefVal.h"
#include "editors/DNet.h"
#include "editors/J1939Frames.h"
#include "editors/KNXAccess.h"
#include "editors/ModbusAccess.h"
#include "shell/TextTrim.h"

namespace tessera {

namespace {

template <typename Editor>
std::unique_ptr<TableEditor> make(ModelType model, RowClipboard& clipboard)
{
    return std::make_unique<Editor>(model, clipboard);
}

}  // namespace

const std::vector<TableSection>& table_sections()
{
    static const std::vector<TableSection> sections = {
        {SectionFile::KnxSetAccess, knx_access_applies, make<KNXAccess>},
        {SectionFile::ModbusMSetAccess, set_access_applies, make<SetAccess>},
        {SectionFile::ModbusTcpMSetAccess, modbus_tcp_master_applies, make<Modbus_TCP_Master_Set_Access>},
        {SectionFile::CanRecFrames, can_frames_apply, make<ReceiveCAN>},
        {SectionFile::CanSendFrames, can_frames_apply, make<TransmitCAN>},
        {SectionFile::SdoServerCanOpen, canopen_tables_apply, make<Set_SDO_Server_Access>},
        {SectionFile::SdoClientCanOpen, canopen_tables_apply, make<Set_SDO_Client_Access>},
        {SectionFile::PdoCanOpen, canopen_tables_apply, make<Set_PDO_Access>},
        {SectionFile::DnetmNet, dnet_applies, make<DNet>},
        {SectionFile::J1939RecFrames, j1939_frames_apply, make<ReceiveJ1939>},
        {SectionFile::J1939SendFrames, j1939_frames_apply, make<TransmitJ1939>},
        {SectionFile::DmxDefaultValues, dmx_defval_applies, make<DMXDefVal>},
    };
    return sections;
}

const TableSection* find_table_section(std::string_view name)
{
    const std::string wanted = upper_ascii(name);
    for (const TableSection& section : table_sections()) {
        const std::string file = upper_ascii(section_file_name(section.file));
        if (wanted == file || wanted + ".XML" == file)
            return &section;
    }
    return nullptr;
}

}  // namespace tessera
