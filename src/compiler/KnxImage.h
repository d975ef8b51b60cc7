#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "shell/ModelCatalogue.h"

#include "compiler/KnxLayout.h"

namespace tessera::compiler {

// Address encodings of the image (lenient: a part that is not a number is 0).
std::uint16_t encode_individual_address(std::string_view text);
std::uint16_t encode_group_address(std::string_view text);

struct KnxTables {
    std::array<std::uint8_t, kKnxTableSize> read{};
    std::array<std::uint8_t, kKnxTableSize> write{};
    std::uint32_t read_count = 0;
    std::uint32_t write_count = 0;

    void clear();
    // Copies the read table and then the write table (20480 bytes) to `out`.
    void pack(std::span<std::uint8_t> out) const;
};

// Fills the write table and its count from the section `KNX_in_Write` of
// "KNX_SetAccess.xml". `dmx_channels_in` is general block offset 476: on the
// DMX models 0 there means APCI and the send triggers are not read.
// Throws ParseError for a document that cannot be parsed, a row lacking a
// required attribute, or more enabled rows than the table holds.
void read_knx_table(ModelType model, const std::filesystem::path& document,
                    std::uint16_t dmx_channels_in, KnxTables& tables);

}  // namespace tessera::compiler
