#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/Record.h"

namespace tessera::mbus {

// Limits of one data record.
inline constexpr int kMaxDifes = 10;
inline constexpr int kMaxVifes = 10;
inline constexpr std::uint8_t kMaxVariableLength = 250; // longer length bytes are reserved

enum class DecodeResult : int {
    MoreFollows = 0, // the telegram ended with the more-records marker (DIF 1F)
    Complete = 1,
};

// The order of the bytes of multi-byte data: least significant first as most
// telegrams carry it, most significant first in mode 2 telegrams (CI 76 and 77).
enum class ByteOrder : std::uint8_t { LsbFirst, MsbFirst };

// What every record of one telegram shares. The date and time texts are taken
// once per telegram by the caller (in the user's formats for the window); the
// decimal separator is the user's locale separator in the window and "." on
// the command line.
struct DecodeContext {
    std::string_view date_text;
    std::string_view time_text;
    std::string_view decimal_separator = ".";
    ByteOrder byte_order = ByteOrder::LsbFirst;
};

// Decodes the data records of one telegram's records area and appends one
// record per decoded data record. Decoding stops silently at the first record
// that cannot be analysed (more than 10 DIFEs or VIFEs, a record running past
// the area, a selection-for-readout or "any VIF" record, manufacturer data);
// the records before it stay. Never reads outside `area`. When decoding stops
// that way and `stopped_at` is given, it receives the offset in `area` of the
// record where it stopped (it is left alone when every record was decoded).
DecodeResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& records,
                            const DecodeContext& context, std::size_t* stopped_at = nullptr);

// A list of decoded records that keeps its storage: clear() forgets the
// records but keeps them, strings and all, for the next decode to overwrite.
// A caller that decodes telegram after telegram (and reads each telegram's
// records before the next) keeps one list and clears it per telegram; after
// the first telegrams decoding then allocates nothing.
class RecordList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const TVariable_MBus& operator[](std::size_t index) const { return records_[index]; }
    TVariable_MBus& operator[](std::size_t index) { return records_[index]; }
    const TVariable_MBus* begin() const { return records_.data(); }
    const TVariable_MBus* end() const { return records_.data() + size_; }
    std::span<const TVariable_MBus> records() const { return {records_.data(), size_}; }

    // No records; their storage stays for reuse.
    void clear() { size_ = 0; }

private:
    friend DecodeResult decode_records(std::span<const std::uint8_t> area, RecordList& records,
                                       const DecodeContext& context, std::size_t* stopped_at);
    // Appends the records of the fixed data structure (LongFrame.h).
    friend DecodeResult decode_long_frame(std::span<const std::uint8_t> frame, RecordList& records,
                                          const DecodeContext& context, std::size_t* stopped_at);
    // A record more at the end for the decoder, which writes every field of
    // it: a reused record still holds the values of its last use.
    TVariable_MBus& append();

    std::vector<TVariable_MBus> records_; // records_[size_..] are kept for reuse
    std::size_t size_ = 0;
};

// decode_records() into a RecordList: the same records, appended after those
// the list holds.
DecodeResult decode_records(std::span<const std::uint8_t> area, RecordList& records,
                            const DecodeContext& context, std::size_t* stopped_at = nullptr);

// Three letters of a 16-bit manufacturer code ("?" for a group outside A..Z).
std::string manufacturer_letters(std::uint16_t code);

// Packed BCD, least significant byte first; a last byte of F0 or above makes
// the number negative (its high nibble is then not a digit).
std::int64_t bcd_value(std::span<const std::uint8_t> bytes);

// "7" -> "07"; numbers from 10 up unchanged.
std::string two_digit_text(unsigned value);

// The shortest decimal text of digits x 10^exponent with at most 15
// significant digits: plain notation for magnitudes from 1E-9 to below 1E15,
// otherwise "d.ddE-12" style.
std::string decimal_text(std::int64_t digits, int exponent, std::string_view separator);
std::string decimal_text(float value, int exponent, std::string_view separator);

// Date and time texts for decoding stamps where no user formats apply
// ("dd/mm/yyyy", "hh:mm:ss", local time).
struct DecodeStamp {
    std::string date;
    std::string time;
};
DecodeStamp decode_stamp(std::time_t when);

} // namespace tessera::mbus
