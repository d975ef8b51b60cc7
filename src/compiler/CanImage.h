#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "compiler/CanLayout.h"

namespace tessera::compiler {

struct CanTable {
    std::array<std::uint8_t, kCanTableSize> records{};
    std::uint32_t count = 0;

    // Every record empty: 16 zero bytes, then eight positions 0xFFFF.
    void clear();
    void pack(std::span<std::uint8_t> out) const;
};

// Reads the receive document and then the send document into the table.
// Throws ParseError for a document that cannot be parsed, or for more enabled
// frames than the table holds.
void read_can_tables(const std::filesystem::path& receive, const std::filesystem::path& send,
                     CanTable& table);

}  // namespace tessera::compiler
