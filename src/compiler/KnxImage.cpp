#include "compiler/KnxImage.h"

#include <algorithm>
#include <string>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "compiler/Text.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/ValueWords.h"
#include "shell/Xml.h"

namespace tessera::compiler {

namespace {

std::int64_t part_value(std::string_view part) { return cell_integer_or(trimmed(part), 0); }

}  // namespace

std::uint16_t encode_individual_address(std::string_view text)
{
    text = trimmed(text);
    const Split first = split_first(text, '.');
    if (!first.found)
        return static_cast<std::uint16_t>(part_value(text));
    const Split second = split_first(first.rest, '.');
    const std::int64_t a = part_value(first.head);
    const std::int64_t b = second.found ? part_value(second.head) : 0;
    const std::int64_t c = part_value(second.found ? second.rest : second.head);
    return static_cast<std::uint16_t>((a & 15) * 4096 + (b & 15) * 256 + (c & 255));
}

std::uint16_t encode_group_address(std::string_view text)
{
    text = trimmed(text);
    const Split first = split_first(text, '/');
    if (!first.found)
        return static_cast<std::uint16_t>(part_value(text));
    const Split second = split_first(first.rest, '/');
    const std::int64_t a = part_value(first.head);
    if (!second.found)
        return static_cast<std::uint16_t>((a & 31) * 2048 + (part_value(first.rest) & 2047));
    // A third "/" stays inside c, which then is not a number.
    const std::int64_t b = part_value(second.head);
    const std::int64_t c = part_value(second.rest);
    return static_cast<std::uint16_t>((a & 31) * 2048 + (b & 7) * 256 + (c & 255));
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

// One row of the section; required attributes stop the compile when missing.
class KnxRow {
public:
    KnxRow(pugi::xml_node node, const std::filesystem::path& file, int row)
        : node_(node), file_(file), row_(row)
    {
    }

    std::string_view required(const char* name) const
    {
        const pugi::xml_attribute attribute = node_.attribute(name);
        if (!attribute)
            throw ParseError(file_, "required attribute missing", row_, name);
        return attribute.value();
    }
    std::optional<std::string_view> optional(const char* name) const
    {
        const pugi::xml_attribute attribute = node_.attribute(name);
        if (!attribute)
            return std::nullopt;
        return std::string_view(attribute.value());
    }
    // Word comparison: upper-cased, not trimmed.
    bool is_yes(std::string_view text) const { return upper(text) == "Y"; }

private:
    pugi::xml_node node_;
    const std::filesystem::path& file_;
    int row_;
};

}  // namespace

void read_knx_table(ModelType model, const std::filesystem::path& document,
                    std::uint16_t dmx_channels_in, KnxTables& tables)
{
    tables.read_count = 0;
    tables.write_count = 0;
    LoadedDocument loaded = load_document(document);
    if (loaded.status == LoadedDocument::Status::Missing)
        return;
    if (loaded.status == LoadedDocument::Status::Malformed)
        throw ParseError(document, loaded.error);

    // On the DMX models with no input channels, KNX rows only carry values
    // out: no service word and no send triggers.
    const ModelType base = base_model(model);
    const bool dmx_rule = base == 11 && dmx_channels_in == 0;

    const std::span<std::uint8_t> table = tables.write;
    std::uint32_t w = 0;
    int row_number = 0;
    for (pugi::xml_node node : loaded.root().child("KNX_in_Write").children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row_number;
        const KnxRow row(node, document, row_number);
        if (const auto enable = row.optional("Enable"); enable && upper(trimmed(*enable)) != "Y")
            continue;
        if (w >= kKnxRecords)
            throw ParseError(document,
                             "more than " + std::to_string(kKnxRecords) +
                                 " enabled rows; the KNX table holds no more",
                             row_number);
        const std::span<std::uint8_t> rec = table.subspan(w * kKnxRecordSize, kKnxRecordSize);
        std::fill(rec.begin(), rec.end(), std::uint8_t{0});

        put_u16le(rec, knx::kApci, dmx_rule ? 0 : apci_word_value(row.required("APCI")));
        put_u8(rec, knx::kPriority, priority_word_value(row.required("Priority")));
        std::uint16_t options = 0;
        if (row.is_yes(row.required("Extended")))
            options |= knx::kExtended;
        const std::string_view destination = row.required("Destination_Address");
        const bool group = is_group_form(destination);
        if (group)
            options |= knx::kGroup;
        if (row.is_yes(row.required("ReTest")))
            options |= knx::kReTest;
        put_u16le(rec, knx::kSource, encode_individual_address(row.required("Source_Address")));
        put_u16le(rec, knx::kDestination,
                  group ? encode_group_address(destination) : encode_individual_address(destination));
        if (!dmx_rule) {
            if (const auto command = row.optional("On_Command"); command && row.is_yes(*command))
                options |= knx::kOnCommand;
            if (row.is_yes(row.required("On_Change")))
                options |= knx::kOnChange;
        }
        std::uint32_t poll = 0;
        const auto on_timer = row.optional("On_Timer");
        const auto poll_time = row.optional("Poll_Time");
        if (on_timer && poll_time && row.is_yes(*on_timer))
            poll = static_cast<std::uint32_t>(cell_integer_or(*poll_time, 1000));
        put_u32le(rec, knx::kPollPeriod, poll);
        if (const auto format = row.optional("Format"))
            options |= static_cast<std::uint16_t>(format_word_value(*format) & knx::kFormatMask);

        const std::string_view bit_mode = row.required("Bit_Mode");
        const std::int64_t position = cell_integer_or(row.required("Position"), 0);
        if (upper(bit_mode) == "NO") {
            put_u16le(rec, knx::kPosition, static_cast<std::uint32_t>(position));
        } else {
            options |= knx::kBitMode;
            put_u16le(rec, knx::kPosition,
                      static_cast<std::uint32_t>(position * 8 + cell_integer_or(bit_mode, 0)));
        }
        put_u8(rec, knx::kLength, static_cast<std::uint32_t>(cell_integer_or(row.required("Length"), 1)));
        put_u16le(rec, knx::kOptions, options);
        ++w;
    }
    tables.write_count = w;
}

}  // namespace tessera::compiler
