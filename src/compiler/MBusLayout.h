#pragma once

// Layout of the M-Bus models' two banks: written by the compiler, read back
// by the image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// --- Bank 1 ---------------------------------------------------------------------------------

// Header block: a record at 0..635, zeros, a second (always zero) record at
// 732..2043 and the u32 checksum of bytes 0..2043 at 2044.
inline constexpr std::size_t kMBusHeaderSize = 2048;
inline constexpr std::size_t kMBusHeaderRecordSize = 636;
inline constexpr std::size_t kMBusHeaderChecksumOffset = 2044;
static_assert(kMBusHeaderChecksumOffset + 4 == kMBusHeaderSize);

namespace mh {
inline constexpr std::size_t kConst0 = 0;              // u32 250000
inline constexpr std::size_t kConst4 = 4;              // u32 250000
inline constexpr std::size_t kConst8 = 8;              // u32 9600
inline constexpr std::size_t kIpAddress = 40;          // 4 x u8
inline constexpr std::size_t kSubnetMask = 44;         // 4 x u8
inline constexpr std::size_t kGateway = 48;            // 4 x u8, all 255: none
inline constexpr std::size_t kConst52 = 52;            // u16 10000
inline constexpr std::size_t kPort54 = 54;             // u16 10001 with settings
inline constexpr std::size_t kPort56 = 56;             // u16 10001 with settings
inline constexpr std::size_t kConst59 = 59;            // u8 0x40
inline constexpr std::size_t kConst60 = 60;            // u32 9600
inline constexpr std::size_t kConst72 = 72;            // 4 x u8 192.168.0.10
inline constexpr std::size_t kConst500 = 500;          // u32 38400
inline constexpr std::size_t kBitRate504 = 504;        // u32 19200 with settings
inline constexpr std::size_t kMBusBitRate = 508;       // u32
inline constexpr std::size_t kConst522 = 522;          // u8 0
inline constexpr std::size_t kMBusParity = 523;        // u8 0 none, 2 even, 3 odd
inline constexpr std::size_t kConst526 = 526;          // u8 1 (also 527 and 529)
inline constexpr std::size_t kConst527 = 527;
inline constexpr std::size_t kSettings528 = 528;       // u8 1 with settings
inline constexpr std::size_t kConst529 = 529;
inline constexpr std::size_t kConst532 = 532;          // u8 8 (also 533 and 535)
inline constexpr std::size_t kConst533 = 533;
inline constexpr std::size_t kSettings534 = 534;       // u8 8 with settings
inline constexpr std::size_t kConst535 = 535;
inline constexpr std::size_t kZero540 = 540;           // u32 0
inline constexpr std::size_t kWirelessCount = 564;     // u8
inline constexpr std::size_t kWirelessMode = 568;      // u8
inline constexpr std::size_t kConst570 = 570;          // u8 191
inline constexpr std::size_t kRadioChannel = 582;      // u8
inline constexpr std::size_t kSettings584 = 584;       // 3 x u8: 3, 5, 5 with settings
inline constexpr std::size_t kConst590 = 590;          // u8 1
inline constexpr std::size_t kAddress596 = 596;        // u32 0x68800
inline constexpr std::size_t kConst600 = 600;          // u32 120000
inline constexpr std::size_t kAddress604 = 604;        // u32 0x68C00 with settings
inline constexpr std::size_t kAddress608 = 608;        // u32 0x6B400 with settings
inline constexpr std::size_t kKnxReadCount = 612;      // u32
inline constexpr std::size_t kKnxWriteCount = 616;     // u32
inline constexpr std::size_t kConst620 = 620;          // u16 0x0E57
inline constexpr std::size_t kKnxIdDevice = 622;       // u16
inline constexpr std::size_t kPorts628 = 628;          // 3 x u16 50000, 50001, 50002
static_assert(kPorts628 + 6 <= kMBusHeaderRecordSize);
}  // namespace mh


// Wireless meter table: 32 records of 32 bytes.
inline constexpr std::size_t kWMBusRecords = 32;
inline constexpr std::size_t kWMBusRecordSize = 32;
inline constexpr std::size_t kWMBusTableSize = kWMBusRecords * kWMBusRecordSize;
static_assert(kWMBusTableSize == 1024);

namespace wm {
inline constexpr std::size_t kManufacturer = 0;  // u16
inline constexpr std::size_t kAddress = 2;       // u32
inline constexpr std::size_t kVersion = 6;       // u8
inline constexpr std::size_t kDeviceType = 7;    // u8
inline constexpr std::size_t kKey = 8;           // 16 bytes
inline constexpr std::size_t kKeyBytes = 16;
inline constexpr std::size_t kKeyEnable = 24;    // u8; 25..31 zero
static_assert(kKey + kKeyBytes == kKeyEnable);
}  // namespace wm


// --- Bank 2 ---------------------------------------------------------------------------------

namespace b2 {
// Head
inline constexpr std::size_t kHeadSize = 13;
inline constexpr std::size_t kMarker = 0;          // u8 0x40
inline constexpr std::size_t kWiredNodes = 1;      // u32 offset of the first wired node record
inline constexpr std::size_t kWirelessNodes = 5;   // u32 offset of the first wireless node record
inline constexpr std::size_t kParameters = 9;      // u32 offset of the parameter section
inline constexpr std::uint8_t kMarkerValue = 0x40;

// Node record
inline constexpr std::size_t kNodeSize = 23;
inline constexpr std::size_t kNodeIdType = 0;      // u8
inline constexpr std::size_t kNodeId = 1;          // 4 bytes, most significant first
inline constexpr std::size_t kVariableCount = 5;   // u16
inline constexpr std::size_t kFirstVariable = 7;   // u32
inline constexpr std::size_t kSendSndNke = 11;     // u8
inline constexpr std::size_t kResetApp = 12;       // u8
inline constexpr std::size_t kNodeState = 13;      // u8
inline constexpr std::size_t kNodeStatePos = 14;   // u16
inline constexpr std::size_t kIdentNum = 16;       // u8
inline constexpr std::size_t kIdentNumPos = 17;    // u16
inline constexpr std::size_t kBcdToIntIn = 19;     // u8
inline constexpr std::size_t kSwapIn = 20;         // u8
inline constexpr std::size_t kVarListType = 21;    // u8
inline constexpr std::size_t kCutAfter = 22;       // u8
static_assert(kCutAfter + 1 == kNodeSize);

// Variable record
inline constexpr std::size_t kVariableSize = 25;
inline constexpr std::size_t kType = 0;            // u8
inline constexpr std::size_t kFunction = 1;        // u8, DIF coding
inline constexpr std::size_t kSizeCode = 2;        // u8
inline constexpr std::size_t kValuePos = 3;        // u16
inline constexpr std::size_t kUnit = 5;            // u8
inline constexpr std::size_t kStorage = 6;         // u32
inline constexpr std::size_t kTariff = 10;         // u32
inline constexpr std::size_t kVife = 14;           // u8
inline constexpr std::size_t kBcdToInt = 15;       // u8
inline constexpr std::size_t kLength = 16;         // u8
inline constexpr std::size_t kTextLength = 17;     // u8
inline constexpr std::size_t kTextOffset = 18;     // u32
inline constexpr std::size_t kPosition = 22;       // u8
inline constexpr std::size_t kPostOperation = 23;  // u8
inline constexpr std::size_t kOptions = 24;        // u8
static_assert(kOptions + 1 == kVariableSize);
inline constexpr std::uint8_t kConvFloat = 0x01;
inline constexpr std::uint8_t kForceInt32 = 0x02;

// Parameter section
inline constexpr std::size_t kParametersSize = 27;
inline constexpr std::size_t kParIp = 0;            // 4 x u8
inline constexpr std::size_t kParMask = 4;          // 4 x u8
inline constexpr std::size_t kParGateway = 8;       // 4 x u8
inline constexpr std::size_t kParEnGateway = 12;    // u8
inline constexpr std::size_t kParPort = 13;         // u16 10001
inline constexpr std::size_t kParBaud = 15;         // u8 index
inline constexpr std::size_t kParParity = 16;       // u8 index
inline constexpr std::size_t kParZero = 17;         // u8 0
inline constexpr std::size_t kParReqDelay = 18;     // u16
inline constexpr std::size_t kParWiredCount = 20;   // u8
inline constexpr std::size_t kParZero2 = 21;        // u16 0
inline constexpr std::size_t kParNsErrorCode = 23;  // u8
inline constexpr std::size_t kParWirelessCount = 24;// u8
inline constexpr std::size_t kParZero3 = 25;        // u16 0
static_assert(kParZero3 + 2 == kParametersSize);
}  // namespace b2

}  // namespace tessera::compiler
