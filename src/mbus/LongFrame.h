#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/RecordDecoder.h"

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
inline constexpr std::size_t kLongFrameCi = 6;

// CI fields of a meter's answer.
inline constexpr std::uint8_t kCiVariableData = 0x72;      // fixed header, least significant byte first
inline constexpr std::uint8_t kCiVariableDataMode2 = 0x76; // fixed header, most significant byte first
inline constexpr std::uint8_t kCiFixedData = 0x73;         // fixed data structure
inline constexpr std::uint8_t kCiFixedDataMode2 = 0x77;    // the same, most significant byte first
inline constexpr std::uint8_t kCiNoHeader = 0x78;          // records right after the CI field
inline constexpr std::uint8_t kCiWithShortHeader = 0x7A;   // access number, status, signature

// The shortest accepted answers: a long frame of records after the fixed
// header (22 bytes), or with a CI field that carries no fixed header: records
// right after it (9 bytes with none) or after a 4-byte short header (13).
inline constexpr std::size_t kNoHeaderMinLength = 9;
inline constexpr std::size_t kShortHeaderMinLength = 13;

// Byte positions of the fixed data structure after its CI field.
inline constexpr std::size_t kFixedIdentification = 7;
inline constexpr std::size_t kFixedAccess = 11;
inline constexpr std::size_t kFixedStatus = 12;
inline constexpr std::size_t kFixedMediumUnit = 13;
inline constexpr std::size_t kFixedCounter1 = 15;
inline constexpr std::size_t kFixedCounter2 = 19;
inline constexpr std::size_t kFixedEnd = 23;
static_assert(kFixedEnd - kFixedIdentification == 16);

// Why a user-data answer was not accepted.
enum class FrameFault {
    None,
    TooShort,       // 21 bytes or fewer (8 or fewer with CI 78, 12 or fewer with CI 7A)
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

// How the application data after the CI field is laid out.
enum class FrameLayout {
    LongHeader,  // CI 72 and 76, and CI fields this decoder does not know
    ShortHeader, // CI 7A
    NoHeader,    // CI 78
    FixedData,   // CI 73 and 77
};

struct FrameFormat {
    FrameLayout layout = FrameLayout::LongHeader;
    ByteOrder byte_order = ByteOrder::LsbFirst;
    std::size_t records = kLongFrameRecords; // where the records start
};

// The layout of a frame's application data by its CI field.
FrameFormat frame_format(std::span<const std::uint8_t> frame);

struct LongFrameHeader {
    std::uint8_t address = 0;         // A field: primary address
    std::uint32_t identification = 0; // identification number, BCD digits as read
    std::string Secondary_Addresss;   // identification number text
    std::uint16_t manufacturer = 0;   // raw manufacturer code
    std::string manufacturer_letters;
    std::uint8_t version = 0;
    std::uint8_t medium = 0;
    std::uint8_t status = 0;
    std::uint8_t ci = 0;
    std::uint8_t access_number = 0;
};

// Reads the header of an accepted frame by its CI field: the fixed header
// (in mode 2 most significant byte first), the short header's access number
// and status, the fixed data structure's identification, access number,
// status and medium. What the frame does not carry stays zero, its texts
// empty; a frame too short for its header gives an all-zero header.
LongFrameHeader read_long_frame_header(std::span<const std::uint8_t> frame);

// The records area of an accepted frame: from the byte after its header (by
// the CI field) to the byte before the checksum. Empty for a frame too short
// to have one, and for the fixed data structure, which has no records.
std::span<const std::uint8_t> long_frame_records(std::span<const std::uint8_t> frame);

// Decodes the application data of an accepted frame by its CI field and
// appends its records: the records area in the frame's byte order, or the two
// counters of the fixed data structure. `stopped_at`, when given and decoding
// stopped at a record it could not analyse, receives that record's offset in
// the frame.
DecodeResult decode_long_frame(std::span<const std::uint8_t> frame, std::vector<TVariable_MBus>& records,
                               const DecodeContext& context, std::size_t* stopped_at = nullptr);
DecodeResult decode_long_frame(std::span<const std::uint8_t> frame, RecordList& records,
                               const DecodeContext& context, std::size_t* stopped_at = nullptr);

// Identification number as text: hexadecimal, upper case, no leading zeros but
// at least two digits (a BCD number thus shows its decimal digits).
std::string identification_text(std::uint32_t identification);

} // namespace tessera::mbus
