// The two 2048-byte blocks with a checksum: the general block and the M-Bus
// header. Every named field is shown; every other byte must be zero.

#include <string>

#include "compiler/GeneralBlockLayout.h"
#include "compiler/MBusLayout.h"
#include "inspect/InspectText.h"

namespace tessera::inspect::detail {

namespace {

using namespace tessera::compiler;

enum class Form { U8, U16, U32, Hex16, Hex32, Ip, Individual, Text, Bytes };

struct FieldSpec {
    const char* name;
    std::size_t offset;
    Form form;
    std::size_t size = 0;  // Text and Bytes
};

std::size_t width_of(const FieldSpec& f)
{
    switch (f.form) {
    case Form::U8: return 1;
    case Form::U16:
    case Form::Hex16:
    case Form::Individual: return 2;
    case Form::U32:
    case Form::Hex32:
    case Form::Ip: return 4;
    case Form::Text:
    case Form::Bytes: return f.size;
    }
    return 0;
}

std::string value_of(const Bytes& b, std::size_t at, const FieldSpec& f)
{
    switch (f.form) {
    case Form::U8: return dec(b.u8(at));
    case Form::U16: return dec(b.u16(at));
    case Form::U32: return dec(b.u32(at));
    case Form::Hex16: return hex(b.u16(at), 4);
    case Form::Hex32: return hex(b.u32(at), 5);
    case Form::Ip: return dotted(b.span(at, 4));
    case Form::Individual: return individual_address(b.u16(at)) + " (" + hex(b.u16(at), 4) + ")";
    case Form::Text: {
        std::string text;
        for (std::size_t i = 0; i < f.size && b.u8(at + i) != 0; ++i) {
            const auto c = static_cast<char>(b.u8(at + i));
            text += c >= 0x20 && c < 0x7F ? c : '?';
        }
        return '"' + text + '"';
    }
    case Form::Bytes: {
        std::string text;
        for (std::size_t i = 0; i < f.size; ++i)
            text += (i ? " " : "") + dec(b.u8(at + i));
        return text;
    }
    }
    return {};
}

// Named fields of the general block, in offset order.
const std::vector<FieldSpec>& general_fields()
{
    static const std::vector<FieldSpec> fields = [] {
        std::vector<FieldSpec> f = {
            {"CAN/CANopen bit rate", gb::kBitRate, Form::U32},
            {"constant 12", gb::kConst12, Form::U32},
            {"constant 16", gb::kConst16, Form::U16},
            {"Modbus slave address", gb::kModbusSlaveId, Form::U32},
            {"Modbus response time-out (ms)", gb::kMasterTimeout, Form::U32},
            {"Modbus poll delay (ms)", gb::kMasterCyclic, Form::U32},
            {"IP address", gb::kIpAddress, Form::Ip},
            {"subnet mask", gb::kSubnetMask, Form::Ip},
            {"gateway", gb::kGateway, Form::Ip},
            {"constant 52", gb::kConst52, Form::U16},
            {"TCP port", gb::kTcpPort, Form::U16},
            {"TCP port (second)", gb::kTcpPort2, Form::U16},
            {"constant 60", gb::kConst60, Form::U32},
            {"constant 64", gb::kConst64, Form::U16},
            {"Modbus records in use", gb::kModbusCount, Form::U32},
            {"station name", gb::kStationName, Form::Text, gb::kStationNameSize},
            {"serial interface (1 RS232, 0 RS485)", gb::kSerialInterface, Form::U8},
            {"CAN frames in use", gb::kCanFrameCount, Form::U32},
            {"input bytes", gb::kInputBytes, Form::U32},
            {"output bytes", gb::kOutputBytes, Form::U32},
            {"CANopen node ID", gb::kCanOpenNodeId, Form::U32},
        };
        static const char* const counts[6] = {"SDO server read records in use", "SDO server write records in use",
                                              "SDO client read records in use", "SDO client write records in use",
                                              "receive PDO records in use",     "transmit PDO records in use"};
        static const char* const addrs[6] = {"SDO server read table address", "SDO server write table address",
                                             "SDO client read table address", "SDO client write table address",
                                             "receive PDO table address",     "transmit PDO table address"};
        for (std::size_t i = 0; i < 6; ++i)
            f.push_back({counts[i], gb::kCanOpenCounts + 4 * i, Form::U32});
        f.push_back({"Modbus table address", gb::kModbusTableAddr, Form::Hex32});
        f.push_back({"CAN table address", gb::kCanTableAddr, Form::Hex32});
        for (std::size_t i = 0; i < 6; ++i)
            f.push_back({addrs[i], gb::kCanOpenTableAddrs + 4 * i, Form::Hex32});
        const std::vector<FieldSpec> rest = {
            {"serial bit rate", gb::kSerialBitRate, Form::U32},
            {"constant 404", gb::kConst404, Form::U32},
            {"parity (0 none, 1 odd, 2 even)", gb::kParity, Form::U8},
            {"stop bits (0 one, 2 two)", gb::kStopBits, Form::U8},
            {"constant 431", gb::kConst431, Form::U8},
            {"data bits", gb::kDataBits, Form::Bytes, 8},
            {"KNX read table address", gb::kKnxReadTableAddr, Form::Hex32},
            {"KNX write table address", gb::kKnxWriteTableAddr, Form::Hex32},
            {"KNX read records in use", gb::kKnxReadCount, Form::U32},
            {"KNX write records in use", gb::kKnxWriteCount, Form::U32},
            {"constant 460", gb::kConst460, Form::Hex16},
            {"KNX individual address", gb::kKnxIdDevice, Form::Individual},
            {"KNX tunnelling address", gb::kKnxIdTunnel, Form::Individual},
            {"KNX management address", gb::kKnxIdManagement, Form::Individual},
            {"KNXnet/IP control port", gb::kKnxControlPort, Form::U16},
            {"KNXnet/IP tunnelling port", gb::kKnxTunnelPort, Form::U16},
            {"KNXnet/IP management port", gb::kKnxManagementPort, Form::U16},
            {"DMX channels in", gb::kDmxChannelsIn, Form::U16},
            {"DMX channels out", gb::kDmxChannelsOut, Form::U16},
            {"DMX values address", gb::kDmxValuesAddr, Form::Hex32},
        };
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }();
    return fields;
}

const std::vector<FieldSpec>& mbus_header_fields()
{
    static const std::vector<FieldSpec> fields = {
        {"constant 0", mh::kConst0, Form::U32},
        {"constant 4", mh::kConst4, Form::U32},
        {"constant 8", mh::kConst8, Form::U32},
        {"IP address", mh::kIpAddress, Form::Ip},
        {"subnet mask", mh::kSubnetMask, Form::Ip},
        {"gateway", mh::kGateway, Form::Ip},
        {"constant 52", mh::kConst52, Form::U16},
        {"port 54", mh::kPort54, Form::U16},
        {"port 56", mh::kPort56, Form::U16},
        {"constant 59", mh::kConst59, Form::U8},
        {"constant 60", mh::kConst60, Form::U32},
        {"constant 72", mh::kConst72, Form::Ip},
        {"constant 500", mh::kConst500, Form::U32},
        {"bit rate 504", mh::kBitRate504, Form::U32},
        {"M-Bus bit rate", mh::kMBusBitRate, Form::U32},
        {"constant 522", mh::kConst522, Form::U8},
        {"M-Bus parity (0 none, 2 even, 3 odd)", mh::kMBusParity, Form::U8},
        {"constant 526", mh::kConst526, Form::U8},
        {"constant 527", mh::kConst527, Form::U8},
        {"setting 528", mh::kSettings528, Form::U8},
        {"constant 529", mh::kConst529, Form::U8},
        {"constant 532", mh::kConst532, Form::U8},
        {"constant 533", mh::kConst533, Form::U8},
        {"setting 534", mh::kSettings534, Form::U8},
        {"constant 535", mh::kConst535, Form::U8},
        {"field 540", mh::kZero540, Form::U32},
        {"wireless meters", mh::kWirelessCount, Form::U8},
        {"wireless mode", mh::kWirelessMode, Form::U8},
        {"constant 570", mh::kConst570, Form::U8},
        {"radio channel", mh::kRadioChannel, Form::U8},
        {"settings 584", mh::kSettings584, Form::Bytes, 3},
        {"constant 590", mh::kConst590, Form::U8},
        {"address 596", mh::kAddress596, Form::Hex32},
        {"constant 600", mh::kConst600, Form::U32},
        {"address 604", mh::kAddress604, Form::Hex32},
        {"address 608", mh::kAddress608, Form::Hex32},
        {"KNX read records in use", mh::kKnxReadCount, Form::U32},
        {"KNX write records in use", mh::kKnxWriteCount, Form::U32},
        {"constant 620", mh::kConst620, Form::Hex16},
        {"KNX individual address", mh::kKnxIdDevice, Form::Individual},
        {"KNXnet/IP control port", mh::kPorts628, Form::U16},
        {"KNXnet/IP tunnelling port", mh::kPorts628 + 2, Form::U16},
        {"KNXnet/IP management port", mh::kPorts628 + 4, Form::U16},
    };
    return fields;
}

void read_checksummed_block(const Bytes& bytes, std::size_t offset, const char* name,
                            const std::vector<FieldSpec>& specs, std::size_t checksum_offset, Inspection& out)
{
    Structure s = structure(name, offset, checksum_offset + 4);
    {
        ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
        for (const FieldSpec& f : specs) {
            add(s.fields, f.name, value_of(bytes, offset + f.offset, f), offset + f.offset);
            zeros.name(offset + f.offset, width_of(f));
        }
        zeros.unnamed(offset, offset + checksum_offset);
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < checksum_offset; ++i)
        sum += bytes.u8(offset + i);
    const std::uint32_t stored = bytes.u32(offset + checksum_offset);
    add(s.fields, "checksum", dec(stored) + (stored == sum ? " (matches)" : " (the bytes sum to " + dec(sum) + ")"),
        offset + checksum_offset);
    if (stored != sum)
        out.problems.push_back({Problem::Kind::BadChecksum, s.name, offset + checksum_offset,
                                s.name + ": checksum " + dec(stored) + " does not match the bytes, which sum to " +
                                    dec(sum)});
    out.structures.push_back(std::move(s));
}

}  // namespace

void read_general_block(const Bytes& bytes, std::size_t offset, Inspection& out)
{
    read_checksummed_block(bytes, offset, "general block", general_fields(), kGeneralChecksumOffset, out);
}

void read_mbus_header(const Bytes& bytes, std::size_t offset, Inspection& out)
{
    read_checksummed_block(bytes, offset, "M-Bus header", mbus_header_fields(), kMBusHeaderChecksumOffset, out);
}

}  // namespace tessera::inspect::detail
