#include "mbus/LongFrame.h"

#include "mbus/RecordDecoder.h"

namespace tessera::mbus {

FrameFault check_long_frame(std::span<const std::uint8_t> frame)
{
    const std::size_t n = frame.size();
    if (n < kLongFrameMinLength)
        return FrameFault::TooShort;
    if (frame[0] != 0x68)
        return FrameFault::NoStart;
    if (frame[3] != 0x68)
        return FrameFault::NoSecondStart;
    if (frame[1] != frame[2])
        return FrameFault::LengthMismatch;
    // A frame cut or padded in transit must not be decoded as if whole.
    if (std::size_t{frame[1]} + 6 != n)
        return FrameFault::LengthField;
    if (frame[n - 1] != 0x16)
        return FrameFault::NoStop;
    std::uint8_t sum = 0;
    for (std::size_t i = 4; i <= n - 3; ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    if (frame[n - 2] != sum)
        return FrameFault::BadChecksum;
    return FrameFault::None;
}

std::string_view frame_fault_text(FrameFault fault)
{
    switch (fault) {
    case FrameFault::None:
        return "accepted";
    case FrameFault::TooShort:
        return "frame too short for a long frame with records (at least 22 bytes)";
    case FrameFault::NoStart:
        return "first byte is not the start byte 68";
    case FrameFault::NoSecondStart:
        return "fourth byte is not the start byte 68";
    case FrameFault::LengthMismatch:
        return "the two length bytes differ";
    case FrameFault::LengthField:
        return "the length byte does not match the frame's length";
    case FrameFault::NoStop:
        return "last byte is not the stop byte 16";
    case FrameFault::BadChecksum:
        return "checksum mismatch";
    }
    return "unknown fault";
}

std::string identification_text(std::uint32_t identification)
{
    constexpr char hex[] = "0123456789ABCDEF";
    char buf[8];
    int count = 0;
    do {
        buf[count++] = hex[identification & 0x0Fu];
        identification >>= 4;
    } while (identification != 0);
    if (count < 2)
        buf[count++] = '0';
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    while (count > 0)
        out.push_back(buf[--count]);
    return out;
}

LongFrameHeader read_long_frame_header(std::span<const std::uint8_t> frame)
{
    LongFrameHeader h;
    if (frame.size() < kLongFrameRecords)
        return h; // not a long frame: nothing to read
    h.address = frame[kLongFrameAddress];
    const std::size_t id = kLongFrameIdentification;
    h.identification = std::uint32_t{frame[id]} | std::uint32_t{frame[id + 1]} << 8 |
                       std::uint32_t{frame[id + 2]} << 16 | std::uint32_t{frame[id + 3]} << 24;
    h.Secondary_Addresss = identification_text(h.identification);
    h.manufacturer =
        static_cast<std::uint16_t>(frame[kLongFrameManufacturer] | frame[kLongFrameManufacturer + 1] << 8);
    h.manufacturer_letters = manufacturer_letters(h.manufacturer);
    h.version = frame[kLongFrameVersion];
    h.medium = frame[kLongFrameMedium];
    h.status = frame[kLongFrameStatus];
    return h;
}

std::span<const std::uint8_t> long_frame_records(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kLongFrameRecords + 2)
        return {};
    return frame.subspan(kLongFrameRecords, frame.size() - 2 - kLongFrameRecords);
}

} // namespace tessera::mbus
