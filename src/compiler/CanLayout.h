#pragma once

// Layout of the CAN frame table: written by the compiler, read back by the
// image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// CAN frame table: 1024 records of 32 bytes, receive frames then send frames.
inline constexpr std::size_t kCanRecords = 1024;
inline constexpr std::size_t kCanRecordSize = 32;
inline constexpr std::size_t kCanTableSize = kCanRecords * kCanRecordSize;
static_assert(kCanTableSize == 32768);

// Field offsets of a CAN record.
namespace can {
inline constexpr std::size_t kCobId = 0;      // u32, bit 31 = 29-bit frame
inline constexpr std::size_t kSendPeriod = 4; // u32 ms (send frames)
inline constexpr std::size_t kTimeOut = 8;    // u32 ms (receive frames)
inline constexpr std::size_t kKind = 13;      // u8 kind and send triggers
inline constexpr std::size_t kLength = 14;    // u8
inline constexpr std::size_t kPositions = 16; // 8 x u16
inline constexpr std::size_t kDataBytes = 8;
static_assert(kPositions + 2 * kDataBytes == kCanRecordSize);

inline constexpr std::uint32_t kExtendedFrame = 0x80000000u;
inline constexpr std::uint8_t kSendFrame = 0x01;
inline constexpr std::uint8_t kOnChange = 0x02;
inline constexpr std::uint8_t kOnTimer = 0x04;
inline constexpr std::uint8_t kOnCommand = 0x08;
inline constexpr std::uint16_t kNoPosition = 0xFFFF;
}  // namespace can

}  // namespace tessera::compiler
