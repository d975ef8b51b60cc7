#include "compiler/GeneralBlock.h"

#include <algorithm>
#include <optional>
#include <string>

#include "compiler/ByteOrder.h"
#include "compiler/Text.h"
#include "editors/ParGen.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/TextTrim.h"

namespace tessera::compiler {

void GeneralParams::reset()
{
    record_.fill(0);
    extra_.fill(0);
    std::span<std::uint8_t> r = record_;
    put_u32le(r, gb::kBitRate, 125000);
    put_u32le(r, gb::kConst12, 9600);
    put_u16le(r, gb::kConst16, 8);
    put_bytes(r, gb::kIpAddress, {192, 168, 2, 205});
    put_bytes(r, gb::kSubnetMask, {255, 255, 255, 0});
    put_bytes(r, gb::kGateway, {255, 255, 255, 255});
    put_u16le(r, gb::kConst52, 10000);
    put_u16le(r, gb::kTcpPort, 10001);
    put_u16le(r, gb::kTcpPort2, 10001);
    put_u32le(r, gb::kConst60, 9600);
    put_u16le(r, gb::kConst64, 8);
    put_u32le(r, gb::kConst404, 38400);
    put_u8(r, gb::kConst431, 1);
    for (std::size_t i = 0; i < 8; ++i)
        put_u8(r, gb::kDataBits + i, 8);
    put_u16le(r, gb::kConst460, 0x0E57);
    put_u16le(r, gb::kKnxControlPort, 50000);
    put_u16le(r, gb::kKnxTunnelPort, 50001);
    put_u16le(r, gb::kKnxManagementPort, 50002);
    put_u16le(r, gb::kDmxChannelsOut, 512);
}

std::uint32_t general_block_checksum(std::span<const std::uint8_t> block)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kGeneralChecksumOffset; ++i)
        sum += block[i];
    return sum;
}

void GeneralParams::build_block(std::span<std::uint8_t> out) const
{
    auto block = out.first(kGeneralBlockSize);
    std::copy(record_.begin(), record_.end(), block.begin());
    std::fill_n(block.begin() + kGeneralRecordSize, kGeneralGapSize, std::uint8_t{0});
    std::copy(extra_.begin(), extra_.end(), block.begin() + kGeneralExtraOffset);
    put_u32le(block, kGeneralChecksumOffset, general_block_checksum(block));
}

namespace {

// Keys of "ParGen.xml", read as the communication settings read them: the
// text of the first root child with the key's name; a missing element is "no
// value".
class PargenKeys {
public:
    explicit PargenKeys(const ParGenDocument& document) : document_(document) {}

    std::optional<std::string_view> text(std::string_view key) const { return document_.text(key); }

    // Integer by the cell number rule; a missing element or a text that is
    // not a number gives the default.
    std::int64_t integer(std::string_view key, std::int64_t fallback) const
    {
        const auto value = text(key);
        return value ? cell_integer_or(*value, fallback) : fallback;
    }

private:
    const ParGenDocument& document_;
};

std::uint32_t u32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

void set_knx_tables(std::span<std::uint8_t> r)
{
    put_u32le(r, gb::kKnxReadTableAddr, addr::kKnxReadTable);
    put_u32le(r, gb::kKnxWriteTableAddr, addr::kKnxWriteTable);
}

void read_knx_address(const PargenKeys& keys, const char* key, std::uint16_t missing,
                      std::span<std::uint8_t> r, std::size_t offset)
{
    const auto value = keys.text(key);
    put_u16le(r, offset, value ? pargen_knx_address(*value) : missing);
}

void read_ip_group(const PargenKeys& keys, const std::string& prefix, bool model13,
                   std::span<std::uint8_t> r)
{
    const std::int64_t ip[4] = {192, 168, 0, model13 ? 11 : 5};
    const std::int64_t mask[4] = {255, 255, 255, 0};
    const std::int64_t gateway[4] = {192, 168, 0, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        put_u8(r, gb::kIpAddress + i, u32(keys.integer(prefix + "IP" + n, ip[i])));
        put_u8(r, gb::kSubnetMask + i, u32(keys.integer(prefix + "SM" + n, mask[i])));
        put_u8(r, gb::kGateway + i, u32(keys.integer(prefix + "GAT" + n, gateway[i])));
    }
    if (keys.text(prefix + "EN_GAT").value_or("") != "1")
        put_bytes(r, gb::kGateway, {255, 255, 255, 255});
}

std::uint32_t serial_bit_rate(std::int64_t index)
{
    static constexpr std::uint32_t rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < 8 ? rates[index] : 9600;
}

std::uint32_t can_bit_rate(std::int64_t index)
{
    static constexpr std::uint32_t rates[] = {10000,  20000,  50000,  62500,  100000,
                                              125000, 250000, 500000, 800000, 1000000};
    return index >= 0 && index < 10 ? rates[index] : 1000000;
}

std::uint32_t canopen_bit_rate(std::int64_t index)
{
    static constexpr std::uint32_t rates[] = {10000,  20000,  50000,  100000, 125000,
                                              250000, 500000, 800000, 1000000};
    return index >= 0 && index < 9 ? rates[index] : 1000000;
}

// The Modbus serial port keys of models 1 and 2 (prefix "ModbusM_" or "MODBUS_SLAVE_").
void read_serial_port(const PargenKeys& keys, const std::string& prefix, std::span<std::uint8_t> r)
{
    put_u8(r, gb::kSerialInterface, keys.text(prefix + "SERIAL").value_or("") == "0" ? 1 : 0);
    put_u32le(r, gb::kSerialBitRate, serial_bit_rate(keys.integer(prefix + "BAUDRATE", 7)));
    put_u8(r, gb::kParity, u32(keys.integer(prefix + "PARITY", 0)));
    const std::uint32_t stop = u32(keys.integer(prefix + "STOPBITS", 0)) & 0xFFu;
    put_u8(r, gb::kStopBits, stop == 1 ? 2 : stop);
    put_u8(r, gb::kDataBits, 8);
}

// Station name: one byte per character (the low byte of its code), at most 16.
void put_station_name(std::string_view utf8, std::span<std::uint8_t> r)
{
    const std::string bytes = char_code_low_bytes(utf8);
    for (std::size_t i = 0; i < bytes.size() && i < gb::kStationNameSize; ++i)
        put_u8(r, gb::kStationName + i, static_cast<unsigned char>(bytes[i]));
}

void read_profinet_name(const PargenKeys& keys, std::span<std::uint8_t> r)
{
    put_station_name(keys.text("PROFINET_NAME_STA").value_or("devicename1"), r);
}

}  // namespace

std::uint16_t pargen_knx_address(std::string_view text)
{
    const Split first = split_first(text, '.');
    if (!first.found)
        return static_cast<std::uint16_t>(cell_integer_or(text, 4372));
    const Split second = split_first(first.rest, '.');
    const std::string_view b = second.found ? second.head : std::string_view{};
    const std::string_view c = second.found ? second.rest : second.head;
    const std::int64_t av = cell_integer_or(trimmed_text(first.head), 1);
    const std::int64_t bv = cell_integer_or(trimmed_text(b), 1);
    const std::int64_t cv = cell_integer_or(trimmed_text(c), 20);
    return static_cast<std::uint16_t>(av * 4096 + bv * 256 + cv);
}

void read_pargen(ModelType model, const std::filesystem::path& pargen, GeneralParams& params)
{
    const ModelType base = base_model(model);
    const std::span<std::uint8_t> r = params.record();

    // Table addresses that do not depend on the document.
    switch (base) {
    case 1:
    case 3:
        put_u32le(r, gb::kModbusTableAddr, addr::kModbusTable);
        set_knx_tables(r);
        break;
    case 5:
        put_u32le(r, gb::kCanTableAddr, addr::kCanTable);
        set_knx_tables(r);
        break;
    case 6:
        for (std::size_t i = 0; i < addr::kCanOpenTables.size(); ++i)
            put_u32le(r, gb::kCanOpenTableAddrs + 4 * i, addr::kCanOpenTables[i]);
        set_knx_tables(r);
        break;
    case 11:
    case 12:
    case 13:
    case 15:
        set_knx_tables(r);
        put_u32le(r, gb::kDmxValuesAddr, addr::kDmxValues);
        break;
    case 2:
    case 4:
        set_knx_tables(r);
        break;
    default:
        break;
    }

    const ParGenDocument document = load_pargen_document(pargen);
    if (document.unreadable())
        throw ParseError(pargen, document.error);
    if (!document.exists())
        return;
    const PargenKeys keys(document);

    const bool can_family = base == 5 || base == 6 || base == 14;
    read_knx_address(keys, "KNX_ID_DEV", can_family ? 0x9001 : 0x11C8, r, gb::kKnxIdDevice);

    switch (base) {
    case 1:
        read_serial_port(keys, "ModbusM_", r);
        put_u32le(r, gb::kMasterTimeout, u32(keys.integer("ModbusM_TIMEOUT", 1000)));
        put_u32le(r, gb::kMasterCyclic, u32(keys.integer("ModbusM_CYCLIC", 100)));
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    case 2:
        read_serial_port(keys, "MODBUS_SLAVE_", r);
        put_u32le(r, gb::kModbusSlaveId, u32(keys.integer("MODBUS_SLAVE_IDDEVICE", 10)));
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    case 3:
        put_u32le(r, gb::kMasterTimeout, u32(keys.integer("Modbus_TCP_Master_TimeOut", 1000)));
        put_u32le(r, gb::kMasterCyclic, u32(keys.integer("Modbus_TCP_Master_Cyclic", 100)));
        read_ip_group(keys, "Modbus_TCP_Master_", false, r);
        break;
    case 4: {
        const std::uint32_t port = u32(keys.integer("Modbus_TCP_Slave_Port", 502)) & 0xFFFFu;
        put_u16le(r, gb::kTcpPort, port);
        put_u16le(r, gb::kTcpPort2, port);
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    }
    case 5:
        put_u32le(r, gb::kBitRate, can_bit_rate(keys.integer("CAN_BAUDRATE", 9)));
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    case 6:
        put_u32le(r, gb::kCanOpenNodeId, u32(keys.integer("CANopen_IDDev", 1)));
        put_u32le(r, gb::kBitRate, canopen_bit_rate(keys.integer("CANopen_BAUDRATE", 8)));
        break;
    case 11: {
        const std::int64_t direction = keys.integer("DMX_DMX", 1);
        const std::uint32_t channels = u32(keys.integer("DMX_Num_Channels", 512));
        put_u16le(r, gb::kDmxChannelsIn, direction == 0 ? channels : 0);
        put_u16le(r, gb::kDmxChannelsOut, direction == 0 ? 0 : channels);
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    }
    case 12:
        read_ip_group(keys, "PROFINET_", false, r);
        read_profinet_name(keys, r);
        put_u32le(r, gb::kInputBytes, u32(keys.integer("PROFINET_NB_IN", 1438)));
        put_u32le(r, gb::kOutputBytes, u32(keys.integer("PROFINET_NB_OUT", 1438)));
        break;
    case 13:
        read_ip_group(keys, "EtherNetIP_", true, r);
        put_u16le(r, gb::kTcpPort, 44818);
        put_u16le(r, gb::kTcpPort2, 44818);
        put_u32le(r, gb::kInputBytes, u32(keys.integer("EtherNetIP_NB_IN", 496)));
        put_u32le(r, gb::kOutputBytes, u32(keys.integer("EtherNetIP_NB_OUT", 500)));
        break;
    case 14:
        read_knx_address(keys, "KNX_ID_TUNNEL", 0x90A0, r, gb::kKnxIdTunnel);
        read_knx_address(keys, "KNX_ID_MANAGEMENT", 0x90A1, r, gb::kKnxIdManagement);
        put_u16le(r, gb::kKnxControlPort, u32(keys.integer("KNX_CONTROL_PORT", 50000)));
        put_u16le(r, gb::kKnxTunnelPort, u32(keys.integer("KNX_TUNNEL_PORT", 50001)));
        put_u16le(r, gb::kKnxManagementPort, u32(keys.integer("KNX_MANAGEMENT_PORT", 50002)));
        read_ip_group(keys, "Modbus_TCP_Slave_", false, r);
        break;
    case 15:
        read_ip_group(keys, "PROFINET_", false, r);
        read_profinet_name(keys, r);
        break;
    default:
        break;
    }
}

}  // namespace tessera::compiler
