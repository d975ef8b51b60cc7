#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "compiler/DmxLayout.h"

namespace tessera::compiler {

struct DmxValues {
    std::array<std::uint8_t, kDmxChannels> values{};

    void clear() { values.fill(0); }
    // Copies the 512 values to `out`.
    void pack(std::span<std::uint8_t> out) const;
};

// Fills the values from "DMX_Default_Values.xml". The rows are the root's
// child nodes in document order, whatever their names; the first 512 are
// taken. A row's value is the low 8 bits of its `Default_Value` by the cell
// number rule (not a number: 0); a row that is no element or lacks the
// attribute gives 0. A missing document leaves every value 0. Throws
// ParseError for a document that cannot be parsed.
void read_dmx_values(const std::filesystem::path& document, DmxValues& dmx);

} // namespace tessera::compiler
