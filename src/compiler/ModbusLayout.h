#pragma once

// Layout of the Modbus master table: written by the compiler, read back by
// the image inspector.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// Modbus master table of the serial and the TCP master: 1024 records of 32
// bytes, the read section's requests first, then the write section's.
inline constexpr std::size_t kModbusRecords = 1024;
inline constexpr std::size_t kModbusRecordSize = 32;
inline constexpr std::size_t kModbusTableSize = kModbusRecords * kModbusRecordSize;
static_assert(kModbusTableSize == 32768);

// Field offsets of a Modbus record.
namespace modbus {
inline constexpr std::size_t kPosition = 0;    // u16 first byte in the data array
inline constexpr std::size_t kBit = 2;         // u16 start bit
inline constexpr std::size_t kPollTime = 4;    // u32 ms
inline constexpr std::size_t kSlaveId = 8;     // u8
inline constexpr std::size_t kFunction = 9;    // u8 Modbus function code
inline constexpr std::size_t kAddress = 10;    // u16 first coil or register
inline constexpr std::size_t kNPoint = 12;     // u16 number of coils or registers
inline constexpr std::size_t kPort = 14;       // u16 TCP port of the slave (serial: 0)
inline constexpr std::size_t kIpAddress = 16;  // u32 IPv4 address, first number most significant
inline constexpr std::size_t kMaxError = 24;   // u32
inline constexpr std::size_t kDataLength = 30; // u8 bytes of data
inline constexpr std::size_t kOptions = 31;    // u8
static_assert(kOptions + 1 == kModbusRecordSize);

inline constexpr std::uint8_t kOnChange = 0x01;
inline constexpr std::uint8_t kSwap = 0x04;
inline constexpr std::uint8_t kOnCommand = 0x10;

inline constexpr std::uint16_t kDefaultPort = 502;
}  // namespace modbus

}  // namespace tessera::compiler
