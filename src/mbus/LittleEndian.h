#pragma once

// Multi-byte fields of wireless telegrams, least significant byte first. The
// caller checks that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessera::mbus {

inline std::uint16_t read_u16le(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

inline std::uint32_t read_u32le(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

} // namespace tessera::mbus
