#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessera::mbus {

// Byte positions of a wired long frame (68 L L 68 C A CI, fixed header, records, CS 16).
inline constexpr std::size_t kLongFrameAddress = 5;
inline constexpr std::size_t kLongFrameIdentification = 7;
inline constexpr std::size_t kLongFrameManufacturer = 11;
inline constexpr std::size_t kLongFrameVersion = 13;
inline constexpr std::size_t kLongFrameMedium = 14;
inline constexpr std::size_t kLongFrameStatus = 16;
inline constexpr std::size_t kLongFrameRecords = 19;
inline constexpr std::size_t kLongFrameMinLength = 22;

// Why a user-data answer was not accepted.
enum class FrameFault {
    None,
    TooShort,       // 21 bytes or fewer
    NoStart,        // first byte not 68
    NoSecondStart,  // fourth byte not 68
    LengthMismatch, // second and third bytes differ
    LengthField,    // the L field does not count the bytes between the second start and the checksum
    NoStop,         // last byte not 16
    BadChecksum,    // byte before the stop is not the sum from the C field on
};

// The acceptance test of a user-data answer.
FrameFault check_long_frame(std::span<const std::uint8_t> frame);
std::string_view frame_fault_text(FrameFault fault);

struct LongFrameHeader {
    std::uint8_t address = 0;         // A field: primary address
    std::uint32_t identification = 0; // identification number, BCD digits as read
    std::string Secondary_Addresss;   // identification number text
    std::uint16_t manufacturer = 0;   // raw manufacturer code
    std::string manufacturer_letters;
    std::uint8_t version = 0;
    std::uint8_t medium = 0;
    std::uint8_t status = 0;
};

// Reads the fixed header of an accepted frame (a frame too short for the
// header gives an all-zero header).
LongFrameHeader read_long_frame_header(std::span<const std::uint8_t> frame);

// The records area of an accepted frame: from the byte after the fixed header
// to the byte before the checksum (empty for a frame too short to have one).
std::span<const std::uint8_t> long_frame_records(std::span<const std::uint8_t> frame);

// Identification number as text: hexadecimal, upper case, no leading zeros but
// at least two digits (a BCD number thus shows its decimal digits).
std::string identification_text(std::uint32_t identification);

} // namespace tessera::mbus
