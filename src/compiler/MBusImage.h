#pragma once

// The image of the M-Bus models. Bank 1: the M-Bus header block (in place of
// the general block), the wireless meter table and the KNX tables. Bank 2:
// the meter network in a compact form (node records, variable records, the
// unit texts of plain-text units) followed by a parameter section.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "compiler/MBusLayout.h"
#include "lang/Message.h"

namespace tessera::compiler {

// The header record of one compile.
class MBusHeader {
public:
    MBusHeader() { reset(); }
    // Back to the values every compile starts from.
    void reset();
    std::span<std::uint8_t> record() { return record_; }
    std::span<const std::uint8_t> record() const { return record_; }
    // Writes the 2048-byte block, checksum included, to `out`.
    void build_block(std::span<std::uint8_t> out) const;

private:
    std::array<std::uint8_t, kMBusHeaderRecordSize> record_{};
};

struct WMBusTable {
    std::array<std::uint8_t, kWMBusTableSize> records{};
    std::uint32_t count = 0;

    void clear();
    void pack(std::span<std::uint8_t> out) const;
};

// Reads "M_Bus.xml" (and the M-Bus settings of "ParGen.xml") into bank 2,
// the wireless meter table and the header's network and settings fields.
// Returns bank 2's length. Throws ParseError, naming the file and where,
// when a document cannot be parsed, a counted variable lacks "Type",
// "Fun_Field" or "Dim", a setting bank 2 carries is missing, more than 32
// wireless meters or 255 wired nodes take part, a unit text is longer than
// 255 characters, a value ends past the converter's data array (naming the
// node and variable), or the network does not fit `bank2`. Each node of the
// document that the image leaves out (disabled, without enabled variable, or
// its kind of M-Bus not present in the settings) adds a warning to `warnings`.
std::size_t read_mbus_image(const std::filesystem::path& network, const std::filesystem::path& pargen,
                            MBusHeader& header, WMBusTable& wireless, std::span<std::uint8_t> bank2,
                            std::vector<Message>* warnings = nullptr);

}  // namespace tessera::compiler
