#pragma once

// Layout of the six CANopen tables: written by the compiler, read back by the
// image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// The CANopen model's six tables of 32-byte records: SDO server read and
// write, SDO client read and write, receive and transmit PDOs.
inline constexpr std::size_t kCanOpenRecordSize = 32;
inline constexpr std::array<std::size_t, 6> kCanOpenRecords = {512, 512, 256, 256, 128, 128};
inline constexpr std::size_t kCanOpenTablesSize = (512 + 512 + 256 + 256 + 128 + 128) * kCanOpenRecordSize;
static_assert(kCanOpenTablesSize == 57344);

// Which table is which (also the order of the image and of the counts).
enum CanOpenTable : std::size_t {
    kSdoServerRead, kSdoServerWrite, kSdoClientRead, kSdoClientWrite, kPdoReceive, kPdoTransmit
};

// Field offsets of a record.
namespace canopen {
inline constexpr std::size_t kCobId = 0;       // u32, PDO tables
inline constexpr std::size_t kIndex = 4;       // u16, SDO tables
inline constexpr std::size_t kSubIndex = 6;    // u8, SDO tables
inline constexpr std::size_t kDeviceId = 7;    // u8, SDO client tables
inline constexpr std::size_t kTime = 8;        // u32: poll time, PDO time-out or send time
inline constexpr std::size_t kPdoLow = 12;     // 4 x u16: PDO data bytes 1..4
inline constexpr std::size_t kPositions = 20;  // 4 x u16: SDO bytes 1..4, PDO data bytes 5..8
inline constexpr std::size_t kSize = 28;       // u8: N Byte or Dimension
inline constexpr std::size_t kSendMode = 29;   // u8: 3 on change, 1 otherwise (client write, transmit PDO)
static_assert(kPositions + 8 == kSize && kSize + 4 == kCanOpenRecordSize);

inline constexpr std::uint8_t kOnChange = 3;
inline constexpr std::uint8_t kNotOnChange = 1;
}  // namespace canopen

}  // namespace tessera::compiler
