#include "compiler/CanImage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "compiler/Text.h"
#include "shell/RowAttributes.h"
#include "shell/TextTrim.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace tessera::compiler {

namespace {

void put_empty_record(std::span<std::uint8_t> rec)
{
    std::fill_n(rec.begin(), can::kPositions, std::uint8_t{0});
    std::fill(rec.begin() + can::kPositions, rec.end(), std::uint8_t{0xFF});
}

// Attributes of a frame row, in the order the editors write them.
enum Attr : std::size_t { kEnable, kCobId, kType, kDim, kTimeOut, kOnChange, kOnCmd, kOnTimer, kTime, kByte1 };
constexpr std::size_t kAttrCount = kByte1 + can::kDataBytes;
constexpr std::array<const char*, kAttrCount> kReceiveNames = {
    "Enable", "COBID", "CAN_Type", "Dim", "TimeOut", "", "", "", "",
    "Byte1",  "Byte2", "Byte3",    "Byte4", "Byte5", "Byte6", "Byte7", "Byte8"};
constexpr std::array<const char*, kAttrCount> kSendNames = {
    "Enable", "COBID", "CAN_Type", "Dim", "", "OnChange", "OnCMD", "OnTimer", "Time",
    "Byte1",  "Byte2", "Byte3",    "Byte4", "Byte5", "Byte6", "Byte7", "Byte8"};

// Integer of an attribute; a missing attribute or a text that is not a
// number gives the fallback.
std::int64_t integer_or(const std::optional<std::string_view>& text, std::int64_t fallback)
{
    return text ? cell_integer_or(*text, fallback) : fallback;
}

bool is_exactly(const std::optional<std::string_view>& text, std::string_view word)
{
    return text && *text == word;
}

void read_frames(const std::filesystem::path& document, bool send, CanTable& table)
{
    const auto loaded = read_document(document);
    if (!loaded)
        return;

    const std::span<std::uint8_t> records = table.records;
    int row_number = 0;
    for (pugi::xml_node node : loaded->root().children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row_number;
        const RowAttributes<kAttrCount> row(node, send ? kSendNames : kReceiveNames);
        // Exactly "Y", or no attribute at all, enables the frame.
        if (row[kEnable] && *row[kEnable] != "Y")
            continue;
        if (table.count >= kCanRecords)
            throw ParseError(document,
                             "more than " + std::to_string(kCanRecords) +
                                 " enabled frames; the CAN table holds no more",
                             row_number);
        const auto rec = records.subspan(table.count * kCanRecordSize, kCanRecordSize);
        put_empty_record(rec);

        std::uint32_t cob_id = static_cast<std::uint32_t>(integer_or(row[kCobId], 0));
        if (row[kType] && trimmed_text(*row[kType]) == "2.0B (29 bits)")
            cob_id |= can::kExtendedFrame;
        put_u32le(rec, can::kCobId, cob_id);
        put_u8(rec, can::kLength, static_cast<std::uint32_t>(integer_or(row[kDim], 8)));
        if (!send) {
            put_u32le(rec, can::kTimeOut, static_cast<std::uint32_t>(integer_or(row[kTimeOut], 0)));
        } else {
            std::uint32_t kind = can::kSendFrame;
            if (is_exactly(row[kOnChange], "Y"))
                kind |= can::kOnChange;
            if (is_exactly(row[kOnCmd], "Y"))
                kind |= can::kOnCommand;
            if (is_exactly(row[kOnTimer], "Y"))
                kind |= can::kOnTimer;
            put_u8(rec, can::kKind, kind);
            put_u32le(rec, can::kSendPeriod, static_cast<std::uint32_t>(integer_or(row[kTime], 0)));
        }
        const std::uint32_t length = get_u8(rec, can::kLength);
        for (std::size_t k = 1; k <= can::kDataBytes; ++k) {
            std::uint32_t position =
                static_cast<std::uint32_t>(integer_or(row[kByte1 + k - 1], can::kNoPosition));
            if (length < k)
                position = can::kNoPosition;
            put_u16le(rec, can::kPositions + 2 * (k - 1), position);
        }
        ++table.count;
    }
}

}  // namespace

void CanTable::clear()
{
    for (std::size_t i = 0; i < kCanRecords; ++i)
        put_empty_record(std::span<std::uint8_t>(records).subspan(i * kCanRecordSize, kCanRecordSize));
    count = 0;
}

void CanTable::pack(std::span<std::uint8_t> out) const
{
    std::copy(records.begin(), records.end(), out.begin());
}

void read_can_tables(const std::filesystem::path& receive, const std::filesystem::path& send,
                     CanTable& table)
{
    table.count = 0;
    read_frames(receive, false, table);
    read_frames(send, true, table);
}

}  // namespace tessera::compiler
