#pragma once

// Layout of the two KNX tables: written by the compiler, read back by the
// image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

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

}  // namespace tessera::compiler
