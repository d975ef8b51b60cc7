#pragma once

// Layout of the DMX default values block.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessera::compiler {

// The DMX default values of the DMX models: one byte per channel, channel 1
// first, copied behind the general block with no count, header or checksum.
inline constexpr std::size_t kDmxChannels = 512;
inline constexpr std::size_t kDmxValuesSize = kDmxChannels;

}  // namespace tessera::compiler
