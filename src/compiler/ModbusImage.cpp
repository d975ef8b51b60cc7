#include "compiler/ModbusImage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "compiler/Text.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/RowAttributes.h"
#include "shell/TextTrim.h"
#include "shell/Xml.h"

namespace tessera::compiler {

namespace {

// Attributes of a row, in the order the editors write them (the serial rows
// have no IP address and port; the read rows no send triggers).
enum Attr : std::size_t {
    kEnable, kIp, kPort, kSlave, kType, kAddress, kNPoint, kPollTime, kOnChange, kOnCmd, kMaxError,
    kPosition, kBit, kSwap, kAttrCount
};
constexpr std::array<const char*, kAttrCount> kSerialReadNames = {
    "Enable", "", "", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "", "", "MaxError",
    "Position", "Bit", "Swap"};
constexpr std::array<const char*, kAttrCount> kSerialWriteNames = {
    "Enable", "", "", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "OnChange", "OnCMD", "MaxError",
    "Position", "Bit", "Swap"};
constexpr std::array<const char*, kAttrCount> kTcpReadNames = {
    "Enable", "IP_Address", "Port", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "", "", "MaxError",
    "Position", "Bit", "Swap"};
constexpr std::array<const char*, kAttrCount> kTcpWriteNames = {
    "Enable", "IP_Address", "Port", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "OnChange", "OnCMD",
    "MaxError", "Position", "Bit", "Swap"};

// One row of a section; what the record needs stops the compile when missing.
class ModbusRow {
public:
    ModbusRow(pugi::xml_node node, const std::array<const char*, kAttrCount>& names,
              const std::filesystem::path& file, const char* section, int row)
        : attributes_(node, names), names_(names), file_(file), section_(section), row_(row)
    {
    }

    std::string_view required(Attr which) const
    {
        const auto& value = attributes_[which];
        if (!value)
            fail("required attribute missing", which);
        return *value;
    }
    std::int64_t number(Attr which) const
    {
        const auto value = cell_integer(required(which));
        if (!value)
            fail("not a number", which);
        return *value;
    }
    const std::optional<std::string_view>& optional(Attr which) const { return attributes_[which]; }

    [[noreturn]] void fail(const std::string& reason, Attr which) const
    {
        throw ParseError(file_, reason + " in " + section_, row_, names_[which]);
    }

private:
    RowAttributes<kAttrCount> attributes_;
    const std::array<const char*, kAttrCount>& names_;
    const std::filesystem::path& file_;
    std::string section_;
    int row_;
};

bool is_bit_function(std::uint32_t code) { return code == 1 || code == 2 || code == 5 || code == 15; }

std::uint32_t function_code(ModbusMaster master, bool write, std::string_view type, std::uint32_t npoint)
{
    const bool serial = master == ModbusMaster::Serial;
    const std::string word = upper_ascii(serial ? trimmed_text(type) : type);
    if (!write) {
        if (word == "COIL STATUS")
            return 1;
        if (word == "INPUT STATUS")
            return 2;
        if (word == "HOLDING REGISTER")
            return 3;
        if (word == "INPUT REGISTER")
            return 4;
        return serial ? 4 : 0;
    }
    if (word == "COIL STATUS")
        return npoint == 1 ? 5 : 15;
    if (word == "HOLDING REGISTER" || serial)
        return npoint == 1 ? 6 : 16;
    return 0;
}

// "a.b.c.d" as one number, a in the most significant byte. Splits at the
// first three dots; every part must be a number (its low 8 bits are kept).
std::uint32_t ip_address_value(const ModbusRow& row)
{
    std::string_view rest = row.required(kIp);
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        std::string_view text = rest;
        if (part < 3) {
            const Split split = split_first(rest, '.');
            if (!split.found)
                row.fail("the IP address has fewer than four parts", kIp);
            text = split.head;
            rest = split.rest;
        }
        const auto number = cell_integer(trimmed_text(text));
        if (!number)
            row.fail("a part of the IP address is not a number", kIp);
        value = (value << 8) | (static_cast<std::uint32_t>(*number) & 0xFFu);
    }
    return value;
}

bool is_y(std::string_view text) { return text == "Y"; }
bool is_upper_y(std::string_view text) { return upper_ascii(text) == "Y"; }

void read_section(ModbusMaster master, bool write, const pugi::xml_node& root,
                  const std::filesystem::path& document, ModbusTable& table)
{
    const bool tcp = master == ModbusMaster::Tcp;
    const char* section = write ? "Modbus_Write" : "Modbus_Read";
    const auto& names = tcp ? (write ? kTcpWriteNames : kTcpReadNames)
                            : (write ? kSerialWriteNames : kSerialReadNames);
    const std::span<std::uint8_t> records = table.records;
    int row_number = 0;
    for (pugi::xml_node node : root.child(section).children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row_number;
        const ModbusRow row(node, names, document, section, row_number);
        if (const auto& enable = row.optional(kEnable); enable && upper_ascii(trimmed_text(*enable)) != "Y")
            continue;
        if (table.count >= kModbusRecords)
            throw ParseError(document,
                             "more than " + std::to_string(kModbusRecords) +
                                 " enabled rows; the Modbus table holds no more (in " + section + ")",
                             row_number);
        const auto rec = records.subspan(table.count * kModbusRecordSize, kModbusRecordSize);
        std::fill(rec.begin(), rec.end(), std::uint8_t{0});

        put_u8(rec, modbus::kSlaveId, static_cast<std::uint32_t>(row.number(kSlave)));
        put_u16le(rec, modbus::kAddress, static_cast<std::uint32_t>(row.number(kAddress)));
        put_u16le(rec, modbus::kNPoint, static_cast<std::uint32_t>(row.number(kNPoint)));
        put_u32le(rec, modbus::kPollTime, static_cast<std::uint32_t>(row.number(kPollTime)));
        put_u32le(rec, modbus::kMaxError, static_cast<std::uint32_t>(row.number(kMaxError)));
        put_u16le(rec, modbus::kPosition, static_cast<std::uint32_t>(row.number(kPosition)));

        const std::uint32_t npoint = get_u16le(rec, modbus::kNPoint);
        const std::uint32_t code = function_code(master, write, row.required(kType), npoint);
        put_u8(rec, modbus::kFunction, code);
        const bool bits = is_bit_function(code);
        put_u8(rec, modbus::kDataLength, bits ? (npoint + 7) / 8 : 2 * (npoint % 256));

        // The start bit matters for coils and inputs only. The TCP master
        // carries it in every record; its register rows may leave it empty,
        // as the editor saves them, and then carry 0.
        if (bits) {
            put_u16le(rec, modbus::kBit, static_cast<std::uint32_t>(row.number(kBit)));
        } else if (tcp) {
            const auto& bit = row.optional(kBit);
            put_u16le(rec, modbus::kBit, static_cast<std::uint32_t>(bit ? cell_integer_or(*bit, 0) : 0));
        }

        if (tcp) {
            const auto& port = row.optional(kPort);
            put_u16le(rec, modbus::kPort,
                      static_cast<std::uint32_t>(port ? cell_integer_or(*port, modbus::kDefaultPort)
                                                      : modbus::kDefaultPort));
            put_u32le(rec, modbus::kIpAddress, ip_address_value(row));
        }

        std::uint32_t options = 0;
        if (const auto& swap = row.optional(kSwap); swap && (tcp && write ? is_upper_y(*swap) : is_y(*swap)))
            options |= modbus::kSwap;
        if (write) {
            // Serial: trimmed and upper-cased; TCP: upper-cased only.
            const auto yes = [tcp](std::string_view text) { return is_upper_y(tcp ? text : trimmed_text(text)); };
            if (yes(row.required(kOnChange)))
                options |= modbus::kOnChange;
            if (const auto& command = row.optional(kOnCmd); command && yes(*command))
                options |= modbus::kOnCommand;
        }
        put_u8(rec, modbus::kOptions, options);
        ++table.count;
    }
}

}  // namespace

void ModbusTable::clear()
{
    records.fill(0);
    count = 0;
}

void ModbusTable::pack(std::span<std::uint8_t> out) const
{
    std::copy(records.begin(), records.end(), out.begin());
}

void read_modbus_table(ModbusMaster master, const std::filesystem::path& document, ModbusTable& table)
{
    table.count = 0;
    const auto loaded = read_document(document);
    if (!loaded)
        return;
    const pugi::xml_node root = loaded->root();
    read_section(master, false, root, document, table);
    read_section(master, true, root, document, table);
}

}  // namespace tessera::compiler
