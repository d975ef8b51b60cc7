#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace tessera::compiler {

// Every multi-byte number of the converter's image is little-endian: these
// writers and readers are the only way image bytes are touched, so the image
// does not depend on the host's byte order or on structure padding.

inline void put_u8(std::span<std::uint8_t> buf, std::size_t offset, std::uint32_t value)
{
    assert(offset < buf.size());
    buf[offset] = static_cast<std::uint8_t>(value & 0xFFu);
}

inline void put_u16le(std::span<std::uint8_t> buf, std::size_t offset, std::uint32_t value)
{
    assert(offset + 2 <= buf.size());
    buf[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    buf[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

inline void put_u32le(std::span<std::uint8_t> buf, std::size_t offset, std::uint32_t value)
{
    assert(offset + 4 <= buf.size());
    for (std::size_t i = 0; i < 4; ++i)
        buf[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

// Bytes as they stand, such as the four numbers of an IPv4 address, first number first.
inline void put_bytes(std::span<std::uint8_t> buf, std::size_t offset, std::initializer_list<std::uint8_t> bytes)
{
    assert(offset + bytes.size() <= buf.size());
    for (const std::uint8_t b : bytes)
        buf[offset++] = b;
}

inline std::uint32_t get_u8(std::span<const std::uint8_t> buf, std::size_t offset)
{
    assert(offset < buf.size());
    return buf[offset];
}

inline std::uint32_t get_u16le(std::span<const std::uint8_t> buf, std::size_t offset)
{
    assert(offset + 2 <= buf.size());
    return static_cast<std::uint32_t>(buf[offset]) | (static_cast<std::uint32_t>(buf[offset + 1]) << 8);
}

inline std::uint32_t get_u32le(std::span<const std::uint8_t> buf, std::size_t offset)
{
    assert(offset + 4 <= buf.size());
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(buf[offset + i]) << (8 * i);
    return value;
}

}  // namespace tessera::compiler
