#pragma once

// The parts of the record decoder: one data record as read from the records
// area, the coding tables of its DIF and VIF, the value texts, and the small
// writers that build each text of a record once with its size known. The
// decoder's public interface is RecordDecoder.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "mbus/RecordDecoder.h"

namespace tessera::mbus::coding {

// One data record as it stands in the records area.
struct RawRecord {
    std::uint8_t dif = 0;
    std::uint8_t difes[kMaxDifes] = {};
    int numdife = 0;
    std::uint8_t vif = 0;
    std::span<const std::uint8_t> unit_text;
    std::uint8_t vifes[kMaxVifes] = {};
    int numvife = 0;
    std::uint8_t length_byte = 0;       // data field 13 only
    std::span<const std::uint8_t> data; // as transmitted
    // The data least significant byte first: `data` itself, or its reversed
    // copy for a telegram that sends the most significant byte first.
    std::span<const std::uint8_t> value;
};

// --- Data field (DataFieldCoding.cpp) ---------------------------------------------

// Data bytes of each data field; 0 for no data, variable length (13) and
// special functions (15).
inline constexpr std::array<std::uint8_t, 16> kFixedLength = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};

// Data bytes announced by a variable-length byte (0 for a reserved one).
std::size_t variable_length(std::uint8_t length_byte);
// The data field's text ("32 Bit Integer", "Variable Length - ...").
void assign_data_field_text(std::string& out, unsigned data_field, std::uint8_t length_byte);
// The text of the DIF's function field (bits 5..4).
std::string_view function_text(unsigned function);

// --- VIF and VIFE tables (VifTables.cpp) ------------------------------------------

struct Meaning {
    std::string_view text;
    int index = 0;    // VIFE list index, 0 none
    int exponent = 0; // power of ten applied to the numeric value
};

struct PrimaryMeaning {
    std::string_view text;
    int type_data = -1;
    int exponent = 0;
};

struct CombinableRow {
    std::string_view text;
    std::uint8_t index; // 0: the index is left unchanged
    bool date;          // the value becomes a date for data fields 2 and 4
};

// Table A: the primary VIF (without bit 7). Time points (6C, 6D) and the
// plain-text VIF are handled by the record builder.
PrimaryMeaning primary_meaning(unsigned code);
// Table B: the first VIFE after VIF FD.
Meaning table_b(unsigned code);
// Table C: the first VIFE after VIF FB.
Meaning table_c(unsigned code);
// Table D: combinable VIFEs, codes 00..7F (7C is handled by the record builder).
const CombinableRow& table_d(unsigned code);
// Table E: the VIFE after a combinable VIFE 7C (empty for codes without text).
std::string_view table_e(unsigned code);

// The units of the numbers the tables scale (empty where a row has none):
// of a primary VIF (without bit 7), of the first VIFE after FD and after FB.
std::string_view primary_unit(unsigned code);
std::string_view table_b_unit(unsigned code);
std::string_view table_c_unit(unsigned code);

// --- Values (ValueText.cpp) -------------------------------------------------------

// The number of a record's data, before any scaling.
struct Numeric {
    enum class Kind : std::uint8_t {
        None,    // the data field carries no number
        Integer, // `integer`
        Real,    // `real`
        Digits,  // `count` decimal digits, most significant first, and `negative`
    };
    Kind kind = Kind::None;
    bool negative = false;
    std::uint8_t count = 0;
    std::int64_t integer = 0;
    float real = 0;
    char digits[40]; // up to 36 digits: 15 bytes of binary or BCD data
};

// The record's number by its data field and, for variable-length data, its
// length byte.
Numeric numeric_value(const RawRecord& r);

// digits x 10^exponent as decimal_text() writes it, into `out`.
void assign_decimal(std::string& out, std::int64_t digits, int exponent, std::string_view separator);
void assign_decimal(std::string& out, float value, int exponent, std::string_view separator);

// Sets `value` to the number n x 10^exponent plus 10^a for each a of
// `offsets`, written with `separator`, and `number` to the same in "." form.
// Returns false (and writes "NAN", "INF" or "-INF" into both) for a real that
// is not a finite number.
bool assign_number(std::string& value, std::string& number, const Numeric& n, int exponent,
                   std::span<const int> offsets, std::string_view separator);

// Time point texts from the data bytes (the data field guarantees their count).
void assign_date_g(std::string& out, std::span<const std::uint8_t> d);      // dd/mm/yy
void assign_date_f(std::string& out, std::span<const std::uint8_t> d);      // dd/mm/yy hh:mm
void assign_time_j(std::string& out, std::span<const std::uint8_t> d);      // hh:mm:ss
void assign_date_time_i(std::string& out, std::span<const std::uint8_t> d); // [weekday ]dd/mm/yy hh:mm:ss

// --- Text writers -------------------------------------------------------------------
// Each sets the whole text at once. A reused record's string that already
// holds enough capacity does not allocate; it is neither filled when the new
// text is not longer than the old one.

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

inline void set_text(std::string& out, std::string_view text)
{
    out.clear();
    out.append(text);
}

// Sets `out` to the `size` characters that `write(char* first)` puts down,
// in place.
template <typename Write> void set_text_of_size(std::string& out, std::size_t size, Write write)
{
    out.resize(size);
    write(out.data());
}

// Copies `text` to `p` and returns the end (an empty view may lack data).
inline char* put_text(char* p, std::string_view text)
{
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Digits of a number below 10^20, written backwards from `end`; returns the first.
inline char* write_digits_backwards(char* end, std::uint64_t value)
{
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// "$XX " per byte, the form of the DIFE and VIFE texts.
inline void set_dollar_list(std::string& out, const std::uint8_t* bytes, int count)
{
    set_text_of_size(out, static_cast<std::size_t>(count) * 4, [&](char* p) {
        for (int i = 0; i < count; ++i) {
            *p++ = '$';
            *p++ = kHexDigits[bytes[i] >> 4];
            *p++ = kHexDigits[bytes[i] & 0x0F];
            *p++ = ' ';
        }
    });
}

// Two hexadecimal digits per byte, in the bytes' order.
inline void set_hex(std::string& out, std::span<const std::uint8_t> bytes)
{
    set_text_of_size(out, bytes.size() * 2, [&](char* p) {
        for (const std::uint8_t byte : bytes) {
            *p++ = kHexDigits[byte >> 4];
            *p++ = kHexDigits[byte & 0x0F];
        }
    });
}

// Meter texts arrive as single bytes; taken as Latin-1 so that every text of a
// record is valid UTF-8 (documents and the JSON output rely on that). With
// `reversed` the last byte comes first (the order of plain-text units).
inline void set_latin1(std::string& out, std::span<const std::uint8_t> bytes, bool reversed)
{
    std::size_t size = bytes.size();
    for (const std::uint8_t byte : bytes)
        size += byte >> 7;
    set_text_of_size(out, size, [&](char* p) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t byte = bytes[reversed ? bytes.size() - 1 - i : i];
            if (byte < 0x80) {
                *p++ = static_cast<char>(byte);
            } else {
                *p++ = static_cast<char>(0xC0 | (byte >> 6));
                *p++ = static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
    });
}

} // namespace tessera::mbus::coding
