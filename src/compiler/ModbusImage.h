#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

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

// Which master's document the table is read from.
enum class ModbusMaster { Serial, Tcp };

struct ModbusTable {
    std::array<std::uint8_t, kModbusTableSize> records{};
    std::uint32_t count = 0;

    void clear();
    void pack(std::span<std::uint8_t> out) const;
};

// Reads the sections `Modbus_Read` and then `Modbus_Write` of the master's
// document into the table. A missing document leaves the table empty. Throws
// ParseError (file, section and row, attribute) for a document that cannot
// be parsed, a row lacking an attribute the record needs, a number attribute
// that is not a number, an IP address that is not four numbers, or more
// enabled rows than the table holds.
void read_modbus_table(ModbusMaster master, const std::filesystem::path& document, ModbusTable& table);

}  // namespace tessera::compiler
