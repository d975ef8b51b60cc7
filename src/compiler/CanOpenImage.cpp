#include "compiler/CanOpenImage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace tessera::compiler {

namespace {

// One row element: attributes are read only when the record needs them, and
// a needed attribute that is missing or not an integer stops the compile.
class Row {
public:
    Row(pugi::xml_node node, const std::filesystem::path& file, const char* section, int row)
        : node_(node), file_(file), section_(section), row_(row)
    {
    }

    std::string_view text(const char* name) const
    {
        const pugi::xml_attribute attribute = node_.attribute(name);
        if (!attribute)
            throw ParseError(file_, std::string(section_) + ": required attribute missing", row_, name);
        return attribute.value();
    }

    std::uint32_t integer(const char* name) const
    {
        const auto value = cell_integer(text(name));
        if (!value)
            throw ParseError(file_, std::string(section_) + ": the value is not an integer", row_, name);
        return static_cast<std::uint32_t>(*value);
    }

    std::uint32_t integer(const std::string& name) const { return integer(name.c_str()); }

private:
    pugi::xml_node node_;
    const std::filesystem::path& file_;
    const char* section_;
    int row_;
};

std::string address_attribute(std::size_t k) { return "Address_B" + std::to_string(k); }

// SDO record: index, sub-index, (device, poll time,) positions by N Byte.
void put_sdo(std::span<std::uint8_t> rec, const Row& row, bool client, bool write)
{
    if (client) {
        put_u8(rec, canopen::kDeviceId, row.integer("Device_ID"));
        put_u32le(rec, canopen::kTime, row.integer("Poll_Time"));
    }
    put_u16le(rec, canopen::kIndex, row.integer("Index"));
    put_u8(rec, canopen::kSubIndex, row.integer("SubIndex"));
    const std::uint32_t n_byte = row.integer("NByte");
    put_u8(rec, canopen::kSize, n_byte);
    // Byte 1 always; byte 2 from two bytes on; bytes 3 and 4 from four on.
    const std::size_t taken = n_byte >= 4 ? 4 : n_byte >= 2 ? 2 : 1;
    for (std::size_t k = 1; k <= taken; ++k)
        put_u16le(rec, canopen::kPositions + 2 * (k - 1), row.integer(address_attribute(k)));
    if (client && write)
        put_u8(rec, canopen::kSendMode, row.text("On_Change") == "Y" ? canopen::kOnChange : canopen::kNotOnChange);
}

// PDO record: COB-ID, time, positions by Dimension.
void put_pdo(std::span<std::uint8_t> rec, const Row& row, bool transmit)
{
    put_u32le(rec, canopen::kCobId, row.integer("COB-ID"));
    const std::uint32_t dimension = row.integer("Dimension");
    put_u8(rec, canopen::kSize, dimension);
    for (std::size_t k = 1; k <= 8 && k <= std::max<std::uint32_t>(dimension, 1); ++k) {
        const std::size_t offset = k <= 4 ? canopen::kPdoLow + 2 * (k - 1) : canopen::kPositions + 2 * (k - 5);
        put_u16le(rec, offset, row.integer(address_attribute(k)));
    }
    put_u32le(rec, canopen::kTime, row.integer(transmit ? "Send_Time" : "TimeOut"));
    if (transmit)
        put_u8(rec, canopen::kSendMode, row.text("On_Change") == "Y" ? canopen::kOnChange : canopen::kNotOnChange);
}

// Reads one section into its table; `put` fills one record from one row.
template <typename Put>
void read_section(const pugi::xml_node& root, const char* section, const std::filesystem::path& file,
                  CanOpenTables& tables, CanOpenTable which, Put put)
{
    std::vector<std::uint8_t>& records = tables.records[which];
    std::uint32_t& count = tables.counts[which];
    const std::size_t capacity = kCanOpenRecords[which];
    int row_number = 0;
    for (pugi::xml_node node : root.child(section).children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row_number;
        if (count >= capacity)
            throw ParseError(file,
                             std::string(section) + ": more than " + std::to_string(capacity) +
                                 " rows; the table holds no more",
                             row_number);
        const auto rec = std::span<std::uint8_t>(records).subspan(count * kCanOpenRecordSize, kCanOpenRecordSize);
        std::fill(rec.begin(), rec.end(), std::uint8_t{0});
        put(rec, Row(node, file, section, row_number));
        ++count;
    }
}

std::optional<LoadedDocument> load(const std::filesystem::path& file)
{
    return read_document(file, "the document cannot be read: ");
}

}  // namespace

CanOpenTables::CanOpenTables()
{
    for (std::size_t t = 0; t < records.size(); ++t)
        records[t].assign(kCanOpenRecords[t] * kCanOpenRecordSize, 0);
}

void CanOpenTables::clear()
{
    for (auto& table : records)
        std::fill(table.begin(), table.end(), std::uint8_t{0});
    counts.fill(0);
}

void CanOpenTables::pack(std::span<std::uint8_t> out) const
{
    auto at = out.begin();
    for (const auto& table : records)
        at = std::copy(table.begin(), table.end(), at);
}

void read_canopen_tables(const std::filesystem::path& sdo_server, const std::filesystem::path& sdo_client,
                         const std::filesystem::path& pdo, CanOpenTables& tables)
{
    tables.clear();
    if (const auto doc = load(sdo_server)) {
        const auto server = [](auto rec, const Row& row) { put_sdo(rec, row, false, false); };
        read_section(doc->root(), "SDO_Read", sdo_server, tables, kSdoServerRead, server);
        read_section(doc->root(), "SDO_Write", sdo_server, tables, kSdoServerWrite, server);
    }
    if (const auto doc = load(sdo_client)) {
        read_section(doc->root(), "SDO_Read", sdo_client, tables, kSdoClientRead,
                     [](auto rec, const Row& row) { put_sdo(rec, row, true, false); });
        read_section(doc->root(), "SDO_Write", sdo_client, tables, kSdoClientWrite,
                     [](auto rec, const Row& row) { put_sdo(rec, row, true, true); });
    }
    if (const auto doc = load(pdo)) {
        read_section(doc->root(), "Receive_PDO", pdo, tables, kPdoReceive,
                     [](auto rec, const Row& row) { put_pdo(rec, row, false); });
        read_section(doc->root(), "Transmit_PDO", pdo, tables, kPdoTransmit,
                     [](auto rec, const Row& row) { put_pdo(rec, row, true); });
    }
}

}  // namespace tessera::compiler
