#pragma once

// Frames for the decoder tests, written as hexadecimal text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/HexText.h"

namespace tessera::test {

inline std::vector<std::uint8_t> hex(std::string_view text)
{
    std::string error;
    return mbus::parse_hex_text(text, error).value();
}

// Bytes held in a heap block of exactly their size, so that AddressSanitizer
// catches a read past their end.
class ExactBytes {
public:
    explicit ExactBytes(const std::vector<std::uint8_t>& bytes)
        : block_(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]), size_(bytes.size())
    {
        std::copy(bytes.begin(), bytes.end(), block_.get());
    }
    std::span<const std::uint8_t> span() const { return {block_.get(), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t size_;
};

// 68 L L 68, the body (C, A, CI, ...), the checksum and 16.
inline std::vector<std::uint8_t> long_frame_of(const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> frame = {0x68, static_cast<std::uint8_t>(body.size()),
                                       static_cast<std::uint8_t>(body.size()), 0x68};
    unsigned sum = 0;
    for (const std::uint8_t b : body) {
        frame.push_back(b);
        sum += b;
    }
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    frame.push_back(0x16);
    return frame;
}

// The same with the body written as hexadecimal text.
inline std::vector<std::uint8_t> long_frame(std::string_view body_hex) { return long_frame_of(hex(body_hex)); }

}  // namespace tessera::test
