#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "compiler/CanOpenLayout.h"

namespace tessera::compiler {

struct CanOpenTables {
    std::array<std::vector<std::uint8_t>, 6> records;
    std::array<std::uint32_t, 6> counts{};

    CanOpenTables();
    // Every byte of every table 0, counts 0.
    void clear();
    // Copies the six tables in order (57344 bytes) to `out`.
    void pack(std::span<std::uint8_t> out) const;
};

// Reads "SDO_Server_CANopen.xml", "SDO_Client_CANopen.xml" and
// "PDO_CANopen.xml" (each may be missing) into the tables. Throws ParseError
// (file, row, attribute) for a document that cannot be parsed, a row lacking
// an attribute that is read, a number attribute that is not an integer, or
// more rows than a table holds.
void read_canopen_tables(const std::filesystem::path& sdo_server, const std::filesystem::path& sdo_client,
                         const std::filesystem::path& pdo, CanOpenTables& tables);

}  // namespace tessera::compiler
