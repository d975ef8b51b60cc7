#pragma once

// Layout of the general-parameters block: written by the compiler, read back
// by the image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// The general-parameters block: 2048 bytes at converter address 0x68000,
// built from a 1804-byte record, 108 zero bytes, 132 further bytes (always 0)
// and a u32 checksum of the 2044 bytes before it.
inline constexpr std::size_t kGeneralBlockSize = 2048;
inline constexpr std::size_t kGeneralRecordSize = 1804;
inline constexpr std::size_t kGeneralGapSize = 108;
inline constexpr std::size_t kGeneralExtraOffset = 1912;
inline constexpr std::size_t kGeneralExtraSize = 132;
inline constexpr std::size_t kGeneralChecksumOffset = 2044;
static_assert(kGeneralRecordSize + kGeneralGapSize == kGeneralExtraOffset);
static_assert(kGeneralExtraOffset + kGeneralExtraSize == kGeneralChecksumOffset);
static_assert(kGeneralChecksumOffset + 4 == kGeneralBlockSize);

// Field offsets inside the block (and inside the record: they coincide).
namespace gb {
inline constexpr std::size_t kBitRate = 0;             // u32 CAN / CANopen bit rate
inline constexpr std::size_t kConst12 = 12;            // u32 9600
inline constexpr std::size_t kConst16 = 16;            // u16 8
inline constexpr std::size_t kModbusSlaveId = 24;      // u32
inline constexpr std::size_t kMasterTimeout = 32;      // u32 ms
inline constexpr std::size_t kMasterCyclic = 36;       // u32 ms
inline constexpr std::size_t kIpAddress = 40;          // 4 x u8
inline constexpr std::size_t kSubnetMask = 44;         // 4 x u8
inline constexpr std::size_t kGateway = 48;            // 4 x u8
inline constexpr std::size_t kConst52 = 52;            // u16 10000
inline constexpr std::size_t kTcpPort = 54;            // u16
inline constexpr std::size_t kTcpPort2 = 56;           // u16
inline constexpr std::size_t kConst60 = 60;            // u32 9600
inline constexpr std::size_t kConst64 = 64;            // u16 8
inline constexpr std::size_t kModbusCount = 72;        // u32
inline constexpr std::size_t kStationName = 80;        // 16 bytes
inline constexpr std::size_t kStationNameSize = 16;
inline constexpr std::size_t kSerialInterface = 97;    // u8
inline constexpr std::size_t kCanFrameCount = 112;     // u32
inline constexpr std::size_t kInputBytes = 116;        // u32
inline constexpr std::size_t kOutputBytes = 120;       // u32
inline constexpr std::size_t kCanOpenNodeId = 156;     // u32
inline constexpr std::size_t kCanOpenCounts = 172;     // 6 x u32
inline constexpr std::size_t kModbusTableAddr = 196;   // u32
inline constexpr std::size_t kCanTableAddr = 200;      // u32
inline constexpr std::size_t kCanOpenTableAddrs = 224; // 6 x u32
inline constexpr std::size_t kSerialBitRate = 400;     // u32
inline constexpr std::size_t kConst404 = 404;          // u32 38400
inline constexpr std::size_t kParity = 424;            // u8
inline constexpr std::size_t kStopBits = 430;          // u8
inline constexpr std::size_t kConst431 = 431;          // u8 1
inline constexpr std::size_t kDataBits = 436;          // 8 x u8
inline constexpr std::size_t kKnxReadTableAddr = 444;  // u32
inline constexpr std::size_t kKnxWriteTableAddr = 448; // u32
inline constexpr std::size_t kKnxReadCount = 452;      // u32
inline constexpr std::size_t kKnxWriteCount = 456;     // u32
inline constexpr std::size_t kConst460 = 460;          // u16 0x0E57
inline constexpr std::size_t kKnxIdDevice = 462;       // u16
inline constexpr std::size_t kKnxIdTunnel = 464;       // u16
inline constexpr std::size_t kKnxIdManagement = 466;   // u16
inline constexpr std::size_t kKnxControlPort = 468;    // u16
inline constexpr std::size_t kKnxTunnelPort = 470;     // u16
inline constexpr std::size_t kKnxManagementPort = 472; // u16
inline constexpr std::size_t kDmxChannelsIn = 476;     // u16
inline constexpr std::size_t kDmxChannelsOut = 478;    // u16
inline constexpr std::size_t kDmxValuesAddr = 480;     // u32
static_assert(kDmxValuesAddr + 4 <= kGeneralRecordSize);
}  // namespace gb

// Converter addresses of the tables, as the general block names them.
namespace addr {
inline constexpr std::uint32_t kGeneralBlock = 0x68000;
inline constexpr std::uint32_t kModbusTable = 0x5B000;
inline constexpr std::uint32_t kCanTable = 0x5B000;
inline constexpr std::array<std::uint32_t, 6> kCanOpenTables = {0x55000, 0x59000, 0x5D000,
                                                                0x5F000, 0x61000, 0x62000};
inline constexpr std::uint32_t kKnxReadTable = 0x63000;
inline constexpr std::uint32_t kKnxWriteTable = 0x65800;
inline constexpr std::uint32_t kDmxValues = 0x68800;
}  // namespace addr

}  // namespace tessera::compiler
