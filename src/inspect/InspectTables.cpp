// The fixed-size tables: KNX, CAN, Modbus, CANopen, the DMX values and the
// wireless meter table. A record past its table's count is in use when it
// holds anything but what an unused record holds.

#include <algorithm>
#include <array>
#include <string>

#include "compiler/CanLayout.h"
#include "compiler/CanOpenLayout.h"
#include "compiler/DmxLayout.h"
#include "compiler/KnxLayout.h"
#include "compiler/MBusLayout.h"
#include "compiler/ModbusLayout.h"
#include "inspect/InspectText.h"
#include "shell/ValueWords.h"

namespace tessera::inspect::detail {

namespace {

using namespace tessera::compiler;

bool all_zero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string priority_name(std::uint32_t code)
{
    static constexpr const char* names[4] = {"system", "normal", "urgent", "low"};
    return code < 4 ? names[code] : dec(code) + " (not a priority)";
}

std::string apci_name(std::uint32_t value)
{
    if (value == 0)
        return "read";
    if (value == 0x0080)
        return "write";
    return dec(value);
}

std::string format_name(std::uint32_t code)
{
    const std::string_view word = format_word_name(static_cast<std::uint16_t>(code));
    return word.empty() ? hex(code, 4) + " (not a format)" : std::string(word);
}

std::string record_name(std::size_t i)
{
    return "record " + dec(i);
}

// Unused records all hold the same bytes: the first one's fields stand for all.
void keep_record(Structure& s, Record rec)
{
    if (rec.empty) {
        if (s.empty_fields.empty())
            s.empty_fields = std::move(rec.fields);
        rec.fields.clear();
    }
    s.records.push_back(std::move(rec));
}

// Counts beyond the table's records are reported; this many records are read.
std::size_t records_to_read(const Bytes& bytes, std::size_t offset, std::size_t records, std::size_t size)
{
    return bytes.holds(offset, records * size) ? records : 0;
}

// Walks the records of table `s`, naming and placing each. A record past `count`
// that `is_empty` finds unused is empty; the first empty one is decoded and
// stands for the others, every record in use is decoded.
template <typename IsEmpty, typename Decode>
void walk_records(const Bytes& bytes, Structure& s, ZeroCheck& zeros, std::size_t records, std::size_t size,
                  std::uint32_t count, IsEmpty is_empty, Decode decode)
{
    for (std::size_t i = 0; i < records_to_read(bytes, s.offset, records, size); ++i) {
        const std::size_t r = s.offset + i * size;
        Record rec;
        rec.name = record_name(i);
        rec.offset = r;
        zeros.record(rec.name, r);
        rec.empty = i >= count && is_empty(r);
        if (!rec.empty || s.empty_fields.empty())
            decode(rec.fields, r);
        keep_record(s, std::move(rec));
    }
}

// The same for a table whose unused records hold zeros only.
template <typename Decode>
void walk_records(const Bytes& bytes, Structure& s, ZeroCheck& zeros, std::size_t records, std::size_t size,
                  std::uint32_t count, Decode decode)
{
    walk_records(
        bytes, s, zeros, records, size, count, [&](std::size_t r) { return all_zero(bytes.span(r, size)); },
        decode);
}

void read_knx_table(const Bytes& bytes, std::size_t offset, const char* name, std::uint32_t count,
                    Inspection& out)
{
    Structure s = structure(name, offset, kKnxTableSize);
    {
        ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
        walk_records(
            bytes, s, zeros, kKnxRecords, kKnxRecordSize, count,
            [&](auto& f, std::size_t r) {
                const std::uint32_t options = bytes.u16(r + knx::kOptions);
                const bool group = (options & knx::kGroup) != 0;
                const bool bit_mode = (options & knx::kBitMode) != 0;
                const std::uint32_t destination = bytes.u16(r + knx::kDestination);
                const std::uint32_t position = bytes.u16(r + knx::kPosition);
                add(f, "source", individual_address(bytes.u16(r + knx::kSource)), r + knx::kSource);
                add(f, "destination",
                    (group ? group_address(destination) : individual_address(destination)) + " (" +
                        hex(destination, 4) + ")",
                    r + knx::kDestination);
                add(f, "group address", yes_no(group), r + knx::kOptions);
                add(f, "APCI", apci_name(bytes.u16(r + knx::kApci)), r + knx::kApci);
                add(f, "priority", priority_name(bytes.u8(r + knx::kPriority)), r + knx::kPriority);
                add(f, "format", format_name(options & knx::kFormatMask), r + knx::kOptions);
                add(f, "extended", yes_no(options & knx::kExtended), r + knx::kOptions);
                add(f, "retest", yes_no(options & knx::kReTest), r + knx::kOptions);
                add(f, "on command", yes_no(options & knx::kOnCommand), r + knx::kOptions);
                add(f, "on change", yes_no(options & knx::kOnChange), r + knx::kOptions);
                add_u32(f, bytes, "poll period (ms)", r + knx::kPollPeriod);
                add(f, "bit mode", yes_no(bit_mode), r + knx::kOptions);
                add(f, "position", bit_mode ? dec(position / 8) + " bit " + dec(position % 8) : dec(position),
                    r + knx::kPosition);
                add_u8(f, bytes, "length", r + knx::kLength);
                zeros.range(r + knx::kReserved, r + knx::kReserved + 4, "reserved");
                zeros.bits(r + knx::kOptions, options,
                           knx::kOnChange | knx::kReTest | knx::kOnCommand | knx::kExtended | knx::kGroup |
                               knx::kBitMode | knx::kFormatMask,
                           "options");
            });
    }
    check_count(s, count, "the block", out);
    out.structures.push_back(std::move(s));
}

bool empty_can_record(const Bytes& bytes, std::size_t r)
{
    if (!all_zero(bytes.span(r, can::kPositions)))
        return false;
    for (std::size_t k = 0; k < can::kDataBytes; ++k)
        if (bytes.u16(r + can::kPositions + 2 * k) != can::kNoPosition)
            return false;
    return true;
}

std::string modbus_function_name(std::uint32_t code)
{
    switch (code) {
    case 1:
        return "1 (read coils)";
    case 2:
        return "2 (read discrete inputs)";
    case 3:
        return "3 (read holding registers)";
    case 4:
        return "4 (read input registers)";
    case 5:
        return "5 (write single coil)";
    case 6:
        return "6 (write single register)";
    case 15:
        return "15 (write multiple coils)";
    case 16:
        return "16 (write multiple registers)";
    default:
        return dec(code);
    }
}

} // namespace

void read_knx_tables(const Bytes& bytes, std::size_t offset, std::uint32_t read_count,
                     std::uint32_t write_count, Inspection& out)
{
    read_knx_table(bytes, offset, "KNX read table", read_count, out);
    read_knx_table(bytes, offset + kKnxTableSize, "KNX write table", write_count, out);
}

void read_can_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, Inspection& out)
{
    Structure s = structure("CAN frame table", offset, kCanTableSize);
    {
        ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
        walk_records(
            bytes, s, zeros, kCanRecords, kCanRecordSize, count,
            [&](std::size_t r) { return empty_can_record(bytes, r); },
            [&](auto& f, std::size_t r) {
                const std::uint32_t cob = bytes.u32(r + can::kCobId);
                const std::uint32_t kind = bytes.u8(r + can::kKind);
                const bool send = (kind & can::kSendFrame) != 0;
                add(f, "direction", send ? "send" : "receive", r + can::kKind);
                add(f, "COB-ID", hex(cob & ~can::kExtendedFrame, 3), r + can::kCobId);
                add(f, "frame", (cob & can::kExtendedFrame) ? "29-bit" : "11-bit", r + can::kCobId);
                add_u8(f, bytes, "length", r + can::kLength);
                add(f, "on change", yes_no(kind & can::kOnChange), r + can::kKind);
                add(f, "on timer", yes_no(kind & can::kOnTimer), r + can::kKind);
                add(f, "on command", yes_no(kind & can::kOnCommand), r + can::kKind);
                add_u32(f, bytes, "send period (ms)", r + can::kSendPeriod);
                add_u32(f, bytes, "time-out (ms)", r + can::kTimeOut);
                for (std::size_t k = 0; k < can::kDataBytes; ++k)
                    add(f, "byte " + dec(k + 1) + " position",
                        data_position(bytes.u16(r + can::kPositions + 2 * k)), r + can::kPositions + 2 * k);
                zeros.range(r + 12, r + can::kKind, "reserved");
                zeros.range(r + can::kLength + 1, r + can::kPositions, "reserved");
                zeros.bits(r + can::kKind, kind,
                           can::kSendFrame | can::kOnChange | can::kOnTimer | can::kOnCommand, "frame kind");
            });
    }
    check_count(s, count, "the general block", out);
    out.structures.push_back(std::move(s));
}

void read_modbus_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, ModelType model,
                       Inspection& out)
{
    const bool tcp = base_model(model) == 3;
    Structure s = structure(tcp ? "Modbus TCP master table" : "Modbus master table", offset, kModbusTableSize);
    {
        ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
        walk_records(
            bytes, s, zeros, kModbusRecords, kModbusRecordSize, count,
            [&](auto& f, std::size_t r) {
                const std::uint32_t options = bytes.u8(r + modbus::kOptions);
                add_u8(f, bytes, "slave ID", r + modbus::kSlaveId);
                add(f, "function", modbus_function_name(bytes.u8(r + modbus::kFunction)),
                    r + modbus::kFunction);
                add_u16(f, bytes, "address", r + modbus::kAddress);
                add_u16(f, bytes, "points", r + modbus::kNPoint);
                add_u16(f, bytes, "position", r + modbus::kPosition);
                add_u16(f, bytes, "start bit", r + modbus::kBit);
                add_u8(f, bytes, "data length", r + modbus::kDataLength);
                add_u32(f, bytes, "poll time (ms)", r + modbus::kPollTime);
                add_u32(f, bytes, "max errors", r + modbus::kMaxError);
                if (tcp) {
                    // Stored as one number with the first dotted part most significant.
                    const std::uint32_t ip = bytes.u32(r + modbus::kIpAddress);
                    const std::array<std::uint8_t, 4> parts = {
                        static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                        static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)};
                    add(f, "IP address", dotted(parts), r + modbus::kIpAddress);
                    add_u16(f, bytes, "port", r + modbus::kPort);
                } else {
                    zeros.range(r + modbus::kPort, r + modbus::kIpAddress + 4,
                                "TCP fields of the serial table");
                }
                add(f, "on change", yes_no(options & modbus::kOnChange), r + modbus::kOptions);
                add(f, "swap", yes_no(options & modbus::kSwap), r + modbus::kOptions);
                add(f, "on command", yes_no(options & modbus::kOnCommand), r + modbus::kOptions);
                zeros.range(r + modbus::kIpAddress + 4, r + modbus::kMaxError, "reserved");
                zeros.range(r + modbus::kMaxError + 4, r + modbus::kDataLength, "reserved");
                zeros.bits(r + modbus::kOptions, options,
                           modbus::kOnChange | modbus::kSwap | modbus::kOnCommand, "options");
            });
    }
    check_count(s, count, "the general block", out);
    out.structures.push_back(std::move(s));
}

void read_canopen_tables(const Bytes& bytes, std::size_t offset, std::span<const std::uint32_t, 6> counts,
                         Inspection& out)
{
    static constexpr const char* names[6] = {"SDO server read table", "SDO server write table",
                                             "SDO client read table", "SDO client write table",
                                             "receive PDO table",     "transmit PDO table"};
    std::size_t at = offset;
    for (std::size_t t = 0; t < 6; ++t) {
        const bool pdo = t == kPdoReceive || t == kPdoTransmit;
        const bool client = t == kSdoClientRead || t == kSdoClientWrite;
        const bool send_mode = t == kSdoClientWrite || t == kPdoTransmit;
        Structure s = structure(names[t], at, kCanOpenRecords[t] * kCanOpenRecordSize);
        {
            ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
            walk_records(
                bytes, s, zeros, kCanOpenRecords[t], kCanOpenRecordSize, counts[t],
                [&](auto& f, std::size_t r) {
                    if (pdo) {
                        add(f, "COB-ID", hex(bytes.u32(r + canopen::kCobId), 3), r + canopen::kCobId);
                        add_u32(f, bytes, t == kPdoReceive ? "time-out (ms)" : "send time (ms)", r + canopen::kTime);
                        add_u8(f, bytes, "dimension", r + canopen::kSize);
                        for (std::size_t k = 0; k < 8; ++k) {
                            const std::size_t o =
                                (k < 4 ? canopen::kPdoLow : canopen::kPositions - 8) + 2 * k;
                            add_u16(f, bytes, "byte " + dec(k + 1) + " position", r + o);
                        }
                        zeros.range(r + canopen::kIndex, r + canopen::kTime, "SDO fields of a PDO table");
                    } else {
                        add(f, "index", hex(bytes.u16(r + canopen::kIndex), 4), r + canopen::kIndex);
                        add_u8(f, bytes, "sub-index", r + canopen::kSubIndex);
                        if (client) {
                            add_u8(f, bytes, "device ID", r + canopen::kDeviceId);
                            add_u32(f, bytes, "poll time (ms)", r + canopen::kTime);
                        } else {
                            zeros.range(r + canopen::kDeviceId, r + canopen::kTime + 4,
                                        "client fields of a server table");
                        }
                        add_u8(f, bytes, "bytes", r + canopen::kSize);
                        for (std::size_t k = 0; k < 4; ++k)
                            add_u16(f, bytes, "byte " + dec(k + 1) + " position", r + canopen::kPositions + 2 * k);
                        zeros.range(r + canopen::kCobId, r + canopen::kIndex, "PDO fields of an SDO table");
                        zeros.range(r + canopen::kPdoLow, r + canopen::kPositions,
                                    "PDO fields of an SDO table");
                    }
                    if (send_mode) {
                        const std::uint32_t mode = bytes.u8(r + canopen::kSendMode);
                        add(f, "on change",
                            mode == canopen::kOnChange      ? "yes"
                            : mode == canopen::kNotOnChange ? "no"
                                                            : dec(mode),
                            r + canopen::kSendMode);
                    } else {
                        zeros.range(r + canopen::kSendMode, r + canopen::kSendMode + 1, "send mode");
                    }
                    zeros.range(r + canopen::kSendMode + 1, r + kCanOpenRecordSize, "reserved");
                });
        }
        check_count(s, counts[t], "the general block", out);
        at += s.size;
        out.structures.push_back(std::move(s));
    }
}

void read_dmx_values(const Bytes& bytes, std::size_t offset, Inspection& out)
{
    Structure s = structure("DMX default values", offset, kDmxValuesSize);
    for (std::size_t i = 0; i < records_to_read(bytes, offset, kDmxChannels, 1); ++i) {
        Record rec;
        rec.name = "channel " + dec(i + 1);
        rec.offset = offset + i;
        rec.empty = bytes.u8(offset + i) == 0;
        add_u8(rec.fields, bytes, "value", offset + i);
        keep_record(s, std::move(rec));
    }
    out.structures.push_back(std::move(s));
}

void read_wmbus_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, Inspection& out)
{
    Structure s = structure("wireless meter table", offset, kWMBusTableSize);
    {
        ZeroCheck zeros(bytes, s.name, s.offset, out.problems);
        walk_records(
            bytes, s, zeros, kWMBusRecords, kWMBusRecordSize, count,
            [&](auto& f, std::size_t r) {
                add(f, "manufacturer", hex(bytes.u16(r + wm::kManufacturer), 4), r + wm::kManufacturer);
                add(f, "address", hex(bytes.u32(r + wm::kAddress), 8), r + wm::kAddress);
                add_u8(f, bytes, "version", r + wm::kVersion);
                add_u8(f, bytes, "device type", r + wm::kDeviceType);
                const std::uint32_t key_enabled = bytes.u8(r + wm::kKeyEnable);
                add(f, "key enabled", dec(key_enabled), r + wm::kKeyEnable);
                std::string key;
                for (std::size_t k = 0; k < wm::kKeyBytes; ++k)
                    key += hex(bytes.u8(r + wm::kKey + k), 2).substr(2);
                add(f, "key", key, r + wm::kKey);
                if (key_enabled != 1)
                    zeros.range(r + wm::kKey, r + wm::kKey + wm::kKeyBytes, "key of a meter without key");
                zeros.range(r + wm::kKeyEnable + 1, r + kWMBusRecordSize, "reserved");
            });
    }
    check_count(s, count, "the M-Bus header", out);
    out.structures.push_back(std::move(s));
}

} // namespace tessera::inspect::detail
