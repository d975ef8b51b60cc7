#pragma once

// The wired M-Bus on a serial master: line timing and how the characters a
// master reads are cut into frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/SerialLine.h"

namespace tessera::mbus {

// Transfer time of `characters` characters of 11 bits at `baud`, rounded up.
std::uint64_t serial_transfer_ms(int baud, std::uint64_t characters);
// A meter's answer starts within 330 bit times + 50 ms after the request's
// last character; counted from the moment the request is handed to the line,
// the request's own transfer time comes on top. Rounded up.
std::uint32_t serial_answer_timeout_ms(int baud, std::size_t request_bytes);
// A pause longer than this between characters ends a frame: two character
// times, plus 20 ms because USB adapters hand received characters on in
// bursts (a latency timer of 16 ms is common).
std::uint32_t serial_character_gap_ms(int baud);

// Reads frames off a serial line. A long frame (68 L L 68 ...) is complete
// when the L+6 characters its L field gives have arrived, a short frame
// (10 ...) at five characters; a single acknowledge E5 is complete when the
// line then stays quiet for the character gap, since a second E5 or anything
// else right behind it is several meters answering at once. Characters that
// start no frame, a frame whose header does not hold together and a frame
// cut short by a pause are handed on, up to the pause, as they are: they fail
// every test of a sound answer but show that something answered.
class SerialFrameReader {
public:
    struct Result {
        enum class Status { Frame, Timeout, Woken, Lost };
        Status status = Status::Timeout;
        std::size_t size = 0;
    };

    explicit SerialFrameReader(SerialLine& line) : line_(line) {}

    // Forgets what was read and sets the line's speed for the character gap.
    void reset(int baud);
    // Drops what was received and not yet taken (characters belonging to an
    // earlier request), here and in the line.
    void discard();
    // Waits up to `start_timeout_ms` for the first character of a frame, then
    // reads until the frame is complete or a pause ends it, and copies it into
    // `out` (a longer run of noise is cut at out's size). Characters already
    // received count at once. Lost: the port went away.
    Result read_frame(std::span<std::uint8_t> out, std::uint32_t start_timeout_ms);

private:
    enum class Shape { NeedMore, Complete, Acknowledge, Noise };
    Shape shape(std::size_t& length) const;
    Result take(std::span<std::uint8_t> out, std::size_t length);

    SerialLine& line_;
    std::uint32_t gap_ms_ = serial_character_gap_ms(2400);
    std::vector<std::uint8_t> pending_; // received, not yet handed on
};

} // namespace tessera::mbus
