#pragma once

// Reading image bytes back in the tests. The image writers are little-endian
// throughout; these readers are written apart from them on purpose.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tessera::test {

// The little-endian value of the `width` bytes at `offset` of any byte container.
template <typename Bytes>
std::uint32_t le(const Bytes& b, std::size_t offset, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b.at(offset + static_cast<std::size_t>(i));
    return v;
}

// The sum of the `count` bytes from `from`, as the general block's checksum adds them.
template <typename Bytes>
std::uint32_t byte_sum(const Bytes& b, std::size_t from, std::size_t count)
{
    std::uint32_t sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += b[i];
    return sum;
}

// The whole file, byte by byte (empty when it cannot be read).
inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tessera::test
