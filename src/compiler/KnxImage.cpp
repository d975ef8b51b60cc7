#include "compiler/KnxImage.h"

#include <algorithm>
#include <string>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "compiler/Text.h"
#include "shell/RowAttributes.h"
#include "shell/TextTrim.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/ValueWords.h"
#include "shell/Xml.h"

namespace tessera::compiler {

namespace {

std::int64_t part_value(std::string_view part) { return cell_integer_or(trimmed_text(part), 0); }

// An address's numbers, split at `separator` into at most three parts. A
// further separator stays inside the last part, which then is not a number.
struct AddressParts {
    int count;
    std::int64_t a, b, c;
};

AddressParts split_address(std::string_view text, char separator)
{
    text = trimmed_text(text);
    const Split first = split_first(text, separator);
    if (!first.found)
        return {1, part_value(text), 0, 0};
    const Split second = split_first(first.rest, separator);
    if (!second.found)
        return {2, part_value(first.head), part_value(first.rest), 0};
    return {3, part_value(first.head), part_value(second.head), part_value(second.rest)};
}

}  // namespace

std::uint16_t encode_individual_address(std::string_view text)
{
    const AddressParts p = split_address(text, '.');
    switch (p.count) {
    case 1: return static_cast<std::uint16_t>(p.a);
    case 2: return static_cast<std::uint16_t>((p.a & 15) * 4096 + (p.b & 255));
    default: return static_cast<std::uint16_t>((p.a & 15) * 4096 + (p.b & 15) * 256 + (p.c & 255));
    }
}

std::uint16_t encode_group_address(std::string_view text)
{
    const AddressParts p = split_address(text, '/');
    switch (p.count) {
    case 1: return static_cast<std::uint16_t>(p.a);
    case 2: return static_cast<std::uint16_t>((p.a & 31) * 2048 + (p.b & 2047));
    default: return static_cast<std::uint16_t>((p.a & 31) * 2048 + (p.b & 7) * 256 + (p.c & 255));
    }
}

void KnxTables::clear()
{
    read.fill(0);
    write.fill(0);
    read_count = 0;
    write_count = 0;
}

void KnxTables::pack(std::span<std::uint8_t> out) const
{
    std::copy(read.begin(), read.end(), out.begin());
    std::copy(write.begin(), write.end(), out.begin() + kKnxTableSize);
}

namespace {

// Attributes of a row, in the order the KNX access dialog writes them.
enum Attr : std::size_t {
    kEnable, kSource, kDestination, kApci, kPriority, kFormat, kExtended, kReTest, kOnCommand,
    kOnChange, kOnTimer, kPollTime, kPosition, kBitMode, kLength, kAttrCount
};
constexpr std::array<const char*, kAttrCount> kNames = {
    "Enable",   "Source_Address", "Destination_Address", "APCI",     "Priority",
    "Format",   "Extended",       "ReTest",              "On_Command", "On_Change",
    "On_Timer", "Poll_Time",      "Position",            "Bit_Mode", "Length"};

// One row of the section; required attributes stop the compile when missing.
class KnxRow {
public:
    KnxRow(pugi::xml_node node, const std::filesystem::path& file, int row)
        : attributes_(node, kNames), file_(file), row_(row)
    {
    }

    std::string_view required(Attr which) const
    {
        const auto& value = attributes_[which];
        if (!value)
            throw ParseError(file_, "required attribute missing", row_, kNames[which]);
        return *value;
    }
    const std::optional<std::string_view>& optional(Attr which) const { return attributes_[which]; }
    // Word comparison: upper-cased, not trimmed.
    static bool is_yes(std::string_view text) { return text.size() == 1 && (text[0] == 'Y' || text[0] == 'y'); }

private:
    RowAttributes<kAttrCount> attributes_;
    const std::filesystem::path& file_;
    int row_;
};

}  // namespace

void read_knx_table(ModelType model, const std::filesystem::path& document,
                    std::uint16_t dmx_channels_in, KnxTables& tables)
{
    tables.read_count = 0;
    tables.write_count = 0;
    const auto loaded = read_document(document);
    if (!loaded)
        return;

    // On the DMX models with no input channels, KNX rows only carry values
    // out: no service word and no send triggers.
    const ModelType base = base_model(model);
    const bool dmx_rule = base == 11 && dmx_channels_in == 0;

    const std::span<std::uint8_t> table = tables.write;
    std::uint32_t w = 0;
    int row_number = 0;
    for (pugi::xml_node node : loaded->root().child("KNX_in_Write").children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row_number;
        const KnxRow row(node, document, row_number);
        if (const auto& enable = row.optional(kEnable); enable && upper_ascii(trimmed_text(*enable)) != "Y")
            continue;
        if (w >= kKnxRecords)
            throw ParseError(document,
                             "more than " + std::to_string(kKnxRecords) +
                                 " enabled rows; the KNX table holds no more",
                             row_number);
        const std::span<std::uint8_t> rec = table.subspan(w * kKnxRecordSize, kKnxRecordSize);
        std::fill(rec.begin(), rec.end(), std::uint8_t{0});

        put_u16le(rec, knx::kApci, dmx_rule ? 0 : apci_word_value(row.required(kApci)));
        put_u8(rec, knx::kPriority, priority_word_value(row.required(kPriority)));
        std::uint16_t options = 0;
        if (row.is_yes(row.required(kExtended)))
            options |= knx::kExtended;
        const std::string_view destination = row.required(kDestination);
        const bool group = is_group_form(destination);
        if (group)
            options |= knx::kGroup;
        if (row.is_yes(row.required(kReTest)))
            options |= knx::kReTest;
        put_u16le(rec, knx::kSource, encode_individual_address(row.required(kSource)));
        put_u16le(rec, knx::kDestination,
                  group ? encode_group_address(destination) : encode_individual_address(destination));
        if (!dmx_rule) {
            if (const auto& command = row.optional(kOnCommand); command && row.is_yes(*command))
                options |= knx::kOnCommand;
            if (row.is_yes(row.required(kOnChange)))
                options |= knx::kOnChange;
        }
        std::uint32_t poll = 0;
        const auto& on_timer = row.optional(kOnTimer);
        const auto& poll_time = row.optional(kPollTime);
        if (on_timer && poll_time && row.is_yes(*on_timer))
            poll = static_cast<std::uint32_t>(cell_integer_or(*poll_time, 1000));
        put_u32le(rec, knx::kPollPeriod, poll);
        if (const auto& format = row.optional(kFormat))
            options |= static_cast<std::uint16_t>(format_word_value(*format) & knx::kFormatMask);

        const std::string_view bit_mode = row.required(kBitMode);
        const std::int64_t position = cell_integer_or(row.required(kPosition), 0);
        if (upper_ascii(bit_mode) == "NO") {
            put_u16le(rec, knx::kPosition, static_cast<std::uint32_t>(position));
        } else {
            options |= knx::kBitMode;
            put_u16le(rec, knx::kPosition,
                      static_cast<std::uint32_t>(position * 8 + cell_integer_or(bit_mode, 0)));
        }
        put_u8(rec, knx::kLength, static_cast<std::uint32_t>(cell_integer_or(row.required(kLength), 1)));
        put_u16le(rec, knx::kOptions, options);
        ++w;
    }
    tables.write_count = w;
}

}  // namespace tessera::compiler
