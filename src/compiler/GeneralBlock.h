#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "shell/ModelCatalogue.h"

#include "compiler/GeneralBlockLayout.h"

namespace tessera::compiler {

// The general parameters of one compile, in the byte layout of the block.
class GeneralParams {
public:
    GeneralParams() { reset(); }

    // Back to the values every compile starts from.
    void reset();

    std::span<std::uint8_t> record() { return record_; }
    std::span<const std::uint8_t> record() const { return record_; }

    // Writes the 2048-byte block, checksum included, to `out`.
    void build_block(std::span<std::uint8_t> out) const;

private:
    std::array<std::uint8_t, kGeneralRecordSize> record_{};
    std::array<std::uint8_t, kGeneralExtraSize> extra_{};
};

// Sum of bytes 0 to 2043 of a block, each as an unsigned byte.
std::uint32_t general_block_checksum(std::span<const std::uint8_t> block);

// Fills the general parameters from the project's "ParGen.xml" for `model`:
// the fixed table addresses always, the keys only when the file exists.
// Throws ParseError when the file exists but cannot be parsed.
void read_pargen(ModelType model, const std::filesystem::path& pargen, GeneralParams& params);

// The converter's KNX individual address as "ParGen.xml" writes it (a.b.c or
// a plain number), lenient as the reader of that document is.
std::uint16_t pargen_knx_address(std::string_view text);

}  // namespace tessera::compiler
