#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "compiler/ModbusLayout.h"

namespace tessera::compiler {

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
