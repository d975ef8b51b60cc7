#include "mbus/SerialFrames.h"

#include <algorithm>
#include <array>

namespace tessera::mbus {

namespace {

constexpr std::uint64_t kBitsPerCharacter = 11;
constexpr std::uint64_t kAnswerStartBits = 330;
constexpr std::uint64_t kAnswerStartExtraMs = 50;
constexpr std::uint64_t kGapCharacters = 2;
constexpr std::uint64_t kAdapterLatencyMs = 20;
// Noise longer than this is handed on in pieces.
constexpr std::size_t kMaxPending = 4096;

std::uint64_t bits_ms(int baud, std::uint64_t bits)
{
    const auto b = static_cast<std::uint64_t>(baud > 0 ? baud : 1);
    return (bits * 1000 + b - 1) / b;
}

} // namespace

std::uint64_t serial_transfer_ms(int baud, std::uint64_t characters)
{
    return bits_ms(baud, kBitsPerCharacter * characters);
}

std::uint32_t serial_answer_timeout_ms(int baud, std::size_t request_bytes)
{
    return static_cast<std::uint32_t>(bits_ms(baud, kBitsPerCharacter * request_bytes + kAnswerStartBits) +
                                      kAnswerStartExtraMs);
}

std::uint32_t serial_character_gap_ms(int baud)
{
    return static_cast<std::uint32_t>(bits_ms(baud, kBitsPerCharacter * kGapCharacters) + kAdapterLatencyMs);
}

void SerialFrameReader::reset(int baud)
{
    gap_ms_ = serial_character_gap_ms(baud);
    pending_.clear();
}

void SerialFrameReader::discard()
{
    pending_.clear();
    line_.discard_input();
}

SerialFrameReader::Shape SerialFrameReader::shape(std::size_t& length) const
{
    const std::vector<std::uint8_t>& p = pending_;
    switch (p[0]) {
    case 0xE5:
        return p.size() == 1 ? Shape::Acknowledge : Shape::Noise;
    case 0x10:
        length = 5;
        return p.size() >= length ? Shape::Complete : Shape::NeedMore;
    case 0x68:
        if (p.size() < 4)
            return Shape::NeedMore;
        if (p[1] != p[2] || p[3] != 0x68)
            return Shape::Noise;
        length = std::size_t{p[1]} + 6;
        return p.size() >= length ? Shape::Complete : Shape::NeedMore;
    default:
        return Shape::Noise;
    }
}

SerialFrameReader::Result SerialFrameReader::take(std::span<std::uint8_t> out, std::size_t length)
{
    const std::size_t n = std::min({length, pending_.size(), out.size()});
    std::copy_n(pending_.begin(), n, out.begin());
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(std::min(length, pending_.size())));
    return {Result::Status::Frame, n};
}

SerialFrameReader::Result SerialFrameReader::read_frame(std::span<std::uint8_t> out,
                                                        std::uint32_t start_timeout_ms)
{
    std::array<std::uint8_t, 512> chunk{};
    auto read_into_pending = [&](std::uint32_t timeout) {
        const SerialRead r = line_.read(chunk, timeout);
        if (r.status == SerialRead::Status::Bytes)
            pending_.insert(pending_.end(), chunk.begin(),
                            chunk.begin() + static_cast<std::ptrdiff_t>(r.size));
        return r.status;
    };
    auto status_of = [](SerialRead::Status s) {
        return s == SerialRead::Status::Woken     ? Result::Status::Woken
               : s == SerialRead::Status::Timeout ? Result::Status::Timeout
                                                  : Result::Status::Lost;
    };

    if (pending_.empty()) {
        const SerialRead::Status s = read_into_pending(start_timeout_ms);
        if (s != SerialRead::Status::Bytes)
            return {status_of(s), 0};
    }
    bool noise = false;
    for (;;) {
        std::size_t length = 0;
        const Shape sh = noise ? Shape::Noise : shape(length);
        if (sh == Shape::Complete)
            return take(out, length);
        noise = sh == Shape::Noise;
        if (noise && pending_.size() >= kMaxPending)
            return take(out, pending_.size());
        // More of the frame, or the pause that ends it.
        const SerialRead::Status s = read_into_pending(gap_ms_);
        if (s == SerialRead::Status::Bytes)
            continue;
        if (s == SerialRead::Status::Timeout)
            return take(out, pending_.size());
        if (s == SerialRead::Status::Woken)
            return {Result::Status::Woken, 0}; // the next read goes on with what is pending
        return {Result::Status::Lost, 0};
    }
}

} // namespace tessera::mbus
