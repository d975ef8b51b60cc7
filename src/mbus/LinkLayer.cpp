/*
 * Builds the master's telegrams as fixed-size arrays, computes how long to wait for answers, and
 * recognises the converter's and meters' short replies. Nothing is stored between calls: the
 * caller counts the frames read and passes that count to req_ud2, which derives the frame count
 * bit from it.
 */
#include "mbus/LinkLayer.h"

#include <algorithm>

namespace tessera::mbus {

namespace {

std::uint8_t sum8(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(sum);
}

std::uint8_t digit_nibble(int digit) { return digit < 0 || digit > 9 ? 0x0F : static_cast<std::uint8_t>(digit); }

} // namespace

// `baud` must not be zero. 330000 is 30 characters of 11 bits times 1000 ms, so 2400 baud gives
// 137 + 250 = 387 ms.
std::uint32_t short_answer_timeout_ms(int baud) { return 330000u / static_cast<std::uint32_t>(baud) + 250u; }
std::uint32_t user_data_timeout_ms(int baud) { return 3245000u / static_cast<std::uint32_t>(baud) + 250u; }

std::array<std::uint8_t, 5> snd_nke(std::uint8_t address)
{
    // The checksum keeps only the low byte of C plus address: 0x40 + 0xFD = 0x13D is sent as 3D.
    return {0x10, 0x40, address, static_cast<std::uint8_t>(0x40 + address), 0x16};
}

std::array<std::uint8_t, 9> application_reset(std::uint8_t address)
{
    std::array<std::uint8_t, 9> t{0x68, 0x03, 0x03, 0x68, 0x73, address, 0x50, 0, 0x16};
    t[7] = sum8(std::span(t).subspan(4, 3));
    return t;
}

std::array<std::uint8_t, 5> req_ud2(std::uint8_t address, int frames_read)
{
    const std::uint8_t c = frames_read % 2 == 0 ? 0x7B : 0x5B;
    return {0x10, c, address, static_cast<std::uint8_t>(c + address), 0x16};
}

std::array<std::uint8_t, 17> secondary_selection(const std::array<int, 8>& d)
{
    auto pair = [&](int hi, int lo) {
        return static_cast<std::uint8_t>(digit_nibble(d[static_cast<std::size_t>(hi)]) << 4 |
                                         digit_nibble(d[static_cast<std::size_t>(lo)]));
    };
    // The identification travels low byte first: digits 1 2 3 4 5 6 7 8 go out as 78 56 34 12.
    std::array<std::uint8_t, 17> t{0x68, 0x0B, 0x0B, 0x68, 0x73, kAddressSelected, 0x52,
                                   pair(6, 7), pair(4, 5), pair(2, 3), pair(0, 1),
                                   0xFF, 0xFF, 0xFF, 0xFF, 0, 0x16};
    // Covers the 11 bytes that the L field 0x0B counts, from C to the medium.
    t[15] = sum8(std::span(t).subspan(4, 11));
    return t;
}

bool selection_takes(const std::array<int, 8>& digits, std::uint32_t identification)
{
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto nibble = static_cast<int>(identification >> (28 - 4 * i) & 0x0F);
        // A digit outside 0..9 matches anything here, just as digit_nibble sends it as wildcard F.
        if (digit_nibble(digits[i]) != 0x0F && nibble != digits[i])
            return false;
    }
    return true;
}

bool is_acknowledge(std::span<const std::uint8_t> answer) { return answer.size() == 1 && answer[0] == kAcknowledge; }

bool equals_text(std::span<const std::uint8_t> answer, std::string_view text)
{
    return answer.size() == text.size() &&
           std::equal(answer.begin(), answer.end(), text.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

bool is_no_slave(std::span<const std::uint8_t> answer) { return equals_text(answer, kNoSlave); }

} // namespace tessera::mbus
