#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "shell/ModelCatalogue.h"

namespace tessera::compiler {

// KNX read table and KNX write table: 512 records of 20 bytes each.
inline constexpr std::size_t kKnxRecords = 512;
inline constexpr std::size_t kKnxRecordSize = 20;
inline constexpr std::size_t kKnxTableSize = kKnxRecords * kKnxRecordSize;
inline constexpr std::size_t kKnxTablesSize = 2 * kKnxTableSize;
static_assert(kKnxTableSize == 10240 && kKnxTablesSize == 20480);

// Field offsets of a KNX record.
namespace knx {
inline constexpr std::size_t kPollPeriod = 0;  // u32 ms
inline constexpr std::size_t kReserved = 4;    // u32 0
inline constexpr std::size_t kPriority = 8;    // u8
inline constexpr std::size_t kLength = 9;      // u8
inline constexpr std::size_t kOptions = 10;    // u16
inline constexpr std::size_t kApci = 12;       // u16
inline constexpr std::size_t kSource = 14;     // u16
inline constexpr std::size_t kDestination = 16;// u16
inline constexpr std::size_t kPosition = 18;   // u16
static_assert(kPosition + 2 == kKnxRecordSize);

// Option word bits.
inline constexpr std::uint16_t kOnChange = 0x0001;
inline constexpr std::uint16_t kReTest = 0x0002;
inline constexpr std::uint16_t kOnCommand = 0x0008;
inline constexpr std::uint16_t kExtended = 0x0010;
inline constexpr std::uint16_t kGroup = 0x0020;
inline constexpr std::uint16_t kBitMode = 0x0040;
inline constexpr std::uint16_t kFormatMask = 0xF000;
}  // namespace knx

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
