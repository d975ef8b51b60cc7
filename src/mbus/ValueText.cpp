// The values of data records: numbers by data field, their decimal texts,
// and the time point texts.
#include "mbus/RecordCoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessera::mbus {

namespace coding {

namespace {

// Reads the bytes from last to first, so data[0] ends up lowest, and takes the top bit of the last
// byte as the sign. {0xFE, 0xFF} gives 0xFFFE, which is then extended to -2. Empty data gives 0.
// Beyond 8 bytes the highest ones would be shifted out, so numeric_value() sends longer binary
// values to long_binary_digits().
std::int64_t signed_le(std::span<const std::uint8_t> data)
{
    std::uint64_t v = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        v = (v << 8) | data[i];
    const unsigned bits = static_cast<unsigned>(data.size()) * 8;
    // The bounds keep both shifts defined: bits - 1 would wrap for empty data, and a shift by 64
    // is undefined. Eight bytes fill the word already and need no extension.
    if (bits > 0 && bits < 64 && (v >> (bits - 1)) & 1u)
        v |= ~std::uint64_t{0} << bits; // sign extension
    return static_cast<std::int64_t>(v);
}

// --- Decimal text -------------------------------------------------------------------

constexpr std::size_t kMaxSignificant = 15;

// digits (no leading zeros, at least one digit) x 10^exponent, written out.
void layout_decimal(std::string& out, bool negative, std::string_view digits_in, int exponent,
                    std::string_view separator)
{
    // Rounding edits the digits in place, hence the copy. The copy has no bound of its own, so
    // digits_in must hold at most 48 characters.
    char digits[48];
    std::size_t count = digits_in.size();
    std::memcpy(digits, digits_in.data(), count);

    // 1234567890123456 x 10^0 has 16 digits. The last one, 6, rounds up, which leaves
    // 123456789012346 x 10^1.
    if (count > kMaxSignificant) {
        // Round half up to 15 significant digits.
        const bool up = digits[kMaxSignificant] >= '5';
        // Each digit cut off raises the exponent by one, so the magnitude stays the same.
        exponent += static_cast<int>(count - kMaxSignificant);
        count = kMaxSignificant;
        if (up) {
            std::size_t i = count;
            // Carries the increment leftwards through nines, as in 1299 to 1300. The loop stops at
            // the first digit below 9, or at i == 0 when all fifteen were nines.
            while (i > 0 && digits[i - 1] == '9') {
                digits[i - 1] = '0';
                --i;
            }
            if (i == 0) {
                // 999..9 rounded up: one digit more, then trimmed below.
                std::memmove(digits + 1, digits, count);
                digits[0] = '1';
                ++count;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // 1200 x 10^-2 becomes 12 x 10^0, so the text does not show the precision of the source: 12.50
    // reads 12.5. One digit is kept so that zero still has a digit to test below.
    while (count > 1 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }
    // Zero drops its sign and its exponent here, so a float -0.0 also reads 0.
    if (count == 1 && digits[0] == '0') {
        set_text(out, "0");
        return;
    }

    const std::size_t sign = negative ? 1 : 0;
    // For 12345 x 10^-2 this is 5 - 1 - 2 = 2, as the value is 1.2345 x 10^2.
    const int sci = static_cast<int>(count) - 1 + exponent; // exponent of the leading digit
    // Values from 10^-9 up to just below 10^15 are written out in full; those outside get the E
    // form. This also bounds the zeros that the branches below can add.
    if (sci >= 15 || sci < -9) {
        char exponent_digits[12];
        char* const end = exponent_digits + sizeof exponent_digits;
        // The exponent digits are built before the text because their count is part of its size.
        // Twelve characters are enough for the ten digits of a 32-bit int.
        const char* first = write_digits_backwards(end, static_cast<std::uint64_t>(sci < 0 ? -sci : sci));
        const auto exponent_count = static_cast<std::size_t>(end - first);
        const std::size_t fraction = count > 1 ? separator.size() + count - 1 : 0;
        // In all four layouts the size must equal the number of characters the callback writes.
        // For -12345 x 10^20 it is 1 + 1 + 5 + 1 + 0 + 2 = 10, the length of -1.2345E24.
        set_text_of_size(out, sign + 1 + fraction + 1 + (sci < 0 ? 1 : 0) + exponent_count, [&](char* p) {
            if (negative)
                *p++ = '-';
            *p++ = digits[0];
            // A single digit takes no separator: 1 x 10^20 reads 1E20.
            if (count > 1) {
                p = put_text(p, separator);
                std::memcpy(p, digits + 1, count - 1);
                p += count - 1;
            }
            *p++ = 'E';
            if (sci < 0)
                *p++ = '-';
            std::memcpy(p, first, exponent_count);
        });
    } else if (exponent >= 0) {
        // 12 x 10^3 appends three zeros and reads 12000.
        const auto zeros = static_cast<std::size_t>(exponent);
        set_text_of_size(out, sign + count + zeros, [&](char* p) {
            if (negative)
                *p++ = '-';
            std::memcpy(p, digits, count);
            std::memset(p + count, '0', zeros);
        });
    } else if (const int integer_digits = static_cast<int>(count) + exponent; integer_digits > 0) {
        const auto whole = static_cast<std::size_t>(integer_digits);
        set_text_of_size(out, sign + count + separator.size(), [&](char* p) {
            if (negative)
                *p++ = '-';
            std::memcpy(p, digits, whole);
            p += whole;
            p = put_text(p, separator);
            std::memcpy(p, digits + whole, count - whole);
        });
    } else {
        // All digits lie behind the separator. 5 x 10^-3 has 1 - 3 = -2 integer digits, so two
        // zeros go in front and the text is 0.005.
        const auto zeros = static_cast<std::size_t>(-integer_digits);
        set_text_of_size(out, sign + 1 + separator.size() + zeros + count, [&](char* p) {
            if (negative)
                *p++ = '-';
            *p++ = '0';
            p = put_text(p, separator);
            std::memset(p, '0', zeros);
            std::memcpy(p + zeros, digits, count);
        });
    }
}

// --- Dates and times --------------------------------------------------------------

// "7" -> "07"; numbers from 10 up unchanged. The time point fields are masked
// to at most 127.
char* put_two_digits(char* p, unsigned value)
{
    // Only the seven-bit year can get here. After the hundreds digit the rest still takes two
    // places, so 105 does not shrink to 15.
    if (value >= 100) {
        *p++ = static_cast<char>('0' + value / 100);
        value %= 100;
    }
    *p++ = static_cast<char>('0' + value / 10);
    *p++ = static_cast<char>('0' + value % 10);
    return p;
}

// Type G date from two bytes: dd/mm/yy.
char* put_date_g(char* p, std::uint8_t b0, std::uint8_t b1)
{
    const unsigned day = b0 & 0x1Fu;
    const unsigned month = b1 & 0x0Fu;
    // The year is split over both bytes: four high bits from b1, three low bits from b0. EF 2C
    // gives day 15, month 12 and year (2 << 3) | 7 = 23, so 15/12/23. Nothing is range checked; a
    // day 0 or a month 15 is printed as it stands.
    const unsigned year = ((b1 >> 4) << 3) | (b0 >> 5);
    p = put_two_digits(p, day);
    *p++ = '/';
    p = put_two_digits(p, month);
    *p++ = '/';
    return put_two_digits(p, year);
}

// hh:mm, or hh:mm:ss when `seconds` is given.
char* put_time(char* p, unsigned hours, unsigned minutes, const unsigned* seconds)
{
    p = put_two_digits(p, hours);
    *p++ = ':';
    p = put_two_digits(p, minutes);
    if (seconds) {
        *p++ = ':';
        p = put_two_digits(p, *seconds);
    }
    return p;
}

// Indexed by a three-bit field, so eight entries cover all its values. The day names carry their
// own trailing space, so the date can follow directly.
constexpr std::array<std::string_view, 8> kWeekday = {
    "", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday ",
};

// Room for the longest time point text: "Wednesday 31/15/127 31:63:63".
using TimeBuffer = char[48];

// The text in the buffer has no terminator; its length comes from the two pointers alone.
void set_from(std::string& out, const char* begin, const char* end)
{
    set_text(out, std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// Decimal digits of BCD too long for 64 bits, least significant byte first.
// A nibble above 9 counts by its weight, as in bcd_value(); a last byte of F0
// or above makes the number negative.
void long_bcd_digits(Numeric& n, std::span<const std::uint8_t> v)
{
    // One decimal digit per element, so the number is not limited by a machine word.
    std::uint8_t sum[sizeof n.digits] = {}; // decimal places, least significant first
    std::size_t places = 0;
    // Adds a nibble at its place and carries on in decimal. A nibble of 12 at place 0 leaves 2
    // there and 1 at place 1. A zero nibble touches nothing, so places ends at the highest nonzero
    // digit and no leading zeros come out, as layout_decimal() requires.
    const auto add = [&](std::size_t place, unsigned nibble) {
        unsigned carry = nibble;
        for (std::size_t i = place; carry != 0 && i < sizeof sum; ++i) {
            carry += sum[i];
            sum[i] = static_cast<std::uint8_t>(carry % 10);
            carry /= 10;
            places = std::max(places, i + 1);
        }
    };
    // Reads the last byte, so v must not be empty; numeric_value() calls this only with more than
    // 9 bytes.
    n.negative = v.back() >= 0xF0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        add(2 * i, v[i] & 0x0Fu);
        // In a negative number the high nibble of the last byte is the sign and not a digit; its
        // low nibble still counts.
        if (!(n.negative && i + 1 == v.size()))
            add(2 * i + 1, v[i] >> 4);
    }
    n.kind = Numeric::Kind::Digits;
    n.count = 0;
    if (places == 0)
        places = 1; // the number 0
    for (std::size_t i = places; i-- > 0;)
        n.digits[n.count++] = static_cast<char>('0' + sum[i]);
}

// Decimal digits of a two's complement binary number of 9 to 15 bytes.
void long_binary_digits(Numeric& n, std::span<const std::uint8_t> v)
{
    // Turned round to most significant first, because the division below starts at the top.
    std::uint8_t magnitude[16]; // most significant first
    const std::size_t size = v.size();
    n.negative = (v.back() & 0x80) != 0;
    // The initial 1 is the one added after inverting the bits; it moves from the least significant
    // byte upwards. FE FF .. FF inverts to 01 00 .. 00 and becomes the magnitude 2.
    unsigned carry = 1;
    for (std::size_t i = 0; i < size; ++i) {
        unsigned b = v[i];
        if (n.negative) {
            b = (~b & 0xFFu) + carry;
            carry = b >> 8;
            b &= 0xFFu;
        }
        magnitude[size - 1 - i] = static_cast<std::uint8_t>(b);
    }
    char reversed[sizeof n.digits];
    std::size_t count = 0;
    std::size_t first = 0;
    // Each pass divides the whole magnitude by ten and takes the remainder as the next digit,
    // lowest first. 256 gives 6, then 5, then 2. The test comes last so that zero still yields one
    // digit.
    do {
        unsigned remainder = 0;
        for (std::size_t i = first; i < size; ++i) {
            // The remainder is at most 9, so current is at most 9 * 256 + 255 = 2559 and the
            // quotient fits in a byte.
            const unsigned current = remainder * 256 + magnitude[i];
            magnitude[i] = static_cast<std::uint8_t>(current / 10);
            remainder = current % 10;
        }
        reversed[count++] = static_cast<char>('0' + remainder);
        // Skips bytes that have become zero, which shortens later passes and ends the outer loop
        // once the whole quotient is zero.
        while (first < size && magnitude[first] == 0)
            ++first;
    } while (first < size);
    n.kind = Numeric::Kind::Digits;
    n.count = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i)
        n.digits[i] = reversed[count - 1 - i];
}

// The shortest decimal digits of a finite float: digits x 10^exponent.
void float_digits(float value, std::int64_t& digits, int& exponent)
{
    // Works from the scientific text: 2.5f prints as 2.5e+00, which gives digits 25 and exponent 0
    // - 1 = -1. The value must be finite, because the texts of infinity and NaN contain no e to
    // search for.
    char buf[48];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');
    std::int64_t d = 0;
    int count = 0;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') {
            d = d * 10 + (text[i] - '0');
            ++count;
        }
    }
    int sci = 0;
    // std::from_chars rejects a leading plus sign, so it is stepped over; a minus sign is left for
    // it to read.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), sci);
    digits = std::signbit(value) ? -d : d;
    exponent = sci - (count - 1);
}

// The index is the exponent. 10^18 is the largest power of ten that fits in a signed 64-bit
// integer, so the table size doubles as the range check in add_offsets().
constexpr std::int64_t kPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};

// digits x 10^exponent + the sum of 10^a over `offsets`, exactly as
// sum x 10^common when it fits in 64 bits.
bool add_offsets(std::int64_t digits, int exponent, std::span<const int> offsets, std::int64_t& sum,
                 int& common)
{
    // With the smallest exponent as the common one, no term needs a fraction. 215 x 10^-1 with the
    // offset 10^0 becomes 215 + 10 = 225 x 10^-1, which is 22.5.
    common = exponent;
    for (const int a : offsets)
        common = std::min(common, a);
    const int shift = exponent - common;
    // Must come before the table access, as the distance between two exponents can exceed the
    // table.
    if (shift >= static_cast<int>(std::size(kPowersOfTen)))
        return false;
    // The builtin returns true on overflow. After a false return sum and common may hold partial
    // results, so the caller must not use them.
    if (__builtin_mul_overflow(digits, kPowersOfTen[shift], &sum))
        return false;
    for (const int a : offsets) {
        const int s = a - common;
        if (s >= static_cast<int>(std::size(kPowersOfTen)) ||
            __builtin_add_overflow(sum, kPowersOfTen[s], &sum))
            return false;
    }
    return true;
}

} // namespace

// The low four bits of the DIF choose the coding. Data fields 0, 8 and 15, and the variable length
// codings without a number, leave n as constructed.
Numeric numeric_value(const RawRecord& r)
{
    Numeric n;
    const std::span<const std::uint8_t> v = r.value;
    switch (r.dif & 0x0F) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        n.kind = Numeric::Kind::Integer;
        n.integer = signed_le(v);
        break;
    case 5:
        n.kind = Numeric::Kind::Real;
        {
            // The cast keeps the low 32 bits, so the sign extension of signed_le() has no effect.
            // The bit pattern is then copied into the float, not converted by value.
            std::uint32_t bits = static_cast<std::uint32_t>(signed_le(v));
            std::memcpy(&n.real, &bits, sizeof n.real);
        }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
        n.kind = Numeric::Kind::Integer;
        n.integer = bcd_value(v);
        break;
    case 13:
        if (r.length_byte >= 0xC0 && r.length_byte <= 0xDF) {
            // Positive (C0..CF) and negative (D0..DF) BCD of up to 15 bytes.
            const bool negated = r.length_byte >= 0xD0;
            // Nine bytes are 18 digits and fit in 64 bits; longer numbers are kept as a digit
            // string.
            if (v.size() <= 9) {
                n.kind = Numeric::Kind::Integer;
                n.integer = negated ? -bcd_value(v) : bcd_value(v);
            } else {
                long_bcd_digits(n, v);
                // The length range and a last byte of F0 or above can both make the number
                // negative, and together they cancel. The short form behaves the same way by
                // negating the result of bcd_value().
                if (negated)
                    n.negative = !n.negative;
            }
        } else if (r.length_byte >= 0xE0 && r.length_byte <= 0xEF) {
            // Binary of up to 15 bytes, signed as the fixed integer widths.
            if (v.size() <= 8) {
                n.kind = Numeric::Kind::Integer;
                n.integer = signed_le(v);
            } else {
                long_binary_digits(n, v);
            }
        }
        // Text (00..BF) and the floating point and reserved codings (F0..FF)
        // have no number here.
        break;
    default:
        break;
    }
    return n;
}

void assign_decimal(std::string& out, std::int64_t value, int exponent, std::string_view separator)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude 2^63
    // has no signed counterpart.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1u : static_cast<std::uint64_t>(value);
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
    layout_decimal(out, negative, std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)), exponent,
                   separator);
}

void assign_decimal(std::string& out, float value, int exponent, std::string_view separator)
{
    // NaN and infinity must leave before the digit extraction, which relies on an e in the text.
    if (std::isnan(value)) {
        set_text(out, "NAN");
        return;
    }
    if (std::isinf(value)) {
        set_text(out, value < 0 ? "-INF" : "INF");
        return;
    }
    // The float's own shortest digits, so that 0.1f reads "0.1", not the
    // binary value's long expansion.
    char buf[48];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');
    char digits[32];
    std::size_t count = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits[count++] = text[i];
    int sci = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), sci);
    // Moves the point behind the last digit: 2.5 has digits 25 and sci 0, so the exponent drops by
    // one. With a passed exponent of -2 this makes 25 x 10^-3, written 0.025.
    exponent += sci - static_cast<int>(count - 1);
    layout_decimal(out, std::signbit(value), std::string_view(digits, count), exponent, separator);
}

// Fills value with the caller's separator and number with a point. Returns false only for NaN and
// infinity, where both strings still receive the text.
bool assign_number(std::string& value, std::string& number, const Numeric& n, int exponent,
                   std::span<const int> offsets, std::string_view separator)
{
    // Formats once and copies when the separator is a point already; otherwise the writer runs a
    // second time for number.
    const auto both = [&](auto write) {
        write(value, separator);
        if (separator == ".")
            set_text(number, value);
        else
            write(number, std::string_view("."));
    };
    std::int64_t digits = 0;
    switch (n.kind) {
    case Numeric::Kind::None:
    case Numeric::Kind::Integer:
        digits = n.integer;
        break;
    case Numeric::Kind::Real:
        if (!std::isfinite(n.real)) {
            set_text(value, std::isnan(n.real) ? "NAN" : n.real < 0 ? "-INF" : "INF");
            set_text(number, value);
            return false;
        }
        if (offsets.empty()) {
            both([&](std::string& out, std::string_view sep) { assign_decimal(out, n.real, exponent, sep); });
            return true;
        }
        // With offsets the float is first turned into its decimal digits, so the addition is exact
        // in decimal and brings in no binary rounding.
        float_digits(n.real, digits, exponent);
        break;
    case Numeric::Kind::Digits:
        // Up to 36 digits: a correction offset below the 15 digits shown is
        // left out.
        both([&](std::string& out, std::string_view sep) {
            layout_decimal(out, n.negative && !(n.count == 1 && n.digits[0] == '0'),
                           std::string_view(n.digits, n.count), exponent, sep);
        });
        return true;
    }
    if (!offsets.empty()) {
        std::int64_t sum = 0;
        int common = 0;
        // digits and exponent are replaced only on success, so after a failed addition the
        // uncorrected number is written.
        if (add_offsets(digits, exponent, offsets, sum, common)) {
            digits = sum;
            exponent = common;
        } else {
            // Beyond 64 bits: the offsets are far below the digits shown.
        }
    }
    both([&](std::string& out, std::string_view sep) { assign_decimal(out, digits, exponent, sep); });
    return true;
}

// Reads two bytes without checking the size; the caller must supply them. The other time point
// functions likewise need 4, 3 and 5 bytes.
void assign_date_g(std::string& out, std::span<const std::uint8_t> d)
{
    TimeBuffer buf;
    set_from(out, buf, put_date_g(buf, d[0], d[1]));
}

void assign_date_f(std::string& out, std::span<const std::uint8_t> d)
{
    TimeBuffer buf;
    // The date sits in the last two bytes but is written first; minutes are in byte 0 and hours in
    // byte 1. The masks drop the upper bits of both.
    char* p = put_date_g(buf, d[2], d[3]);
    *p++ = ' ';
    set_from(out, buf, put_time(p, d[1] & 0x1Fu, d[0] & 0x3Fu, nullptr));
}

void assign_time_j(std::string& out, std::span<const std::uint8_t> d)
{
    TimeBuffer buf;
    const unsigned seconds = d[0] & 0x3Fu;
    set_from(out, buf, put_time(buf, d[2] & 0x1Fu, d[1] & 0x3Fu, &seconds));
}

void assign_date_time_i(std::string& out, std::span<const std::uint8_t> d)
{
    TimeBuffer buf;
    // Byte 2 holds the weekday in its top three bits and the hour in the lower five: 0x6E is
    // Wednesday, 14 hours.
    const std::string_view weekday = kWeekday[d[2] >> 5];
    std::memcpy(buf, weekday.data(), weekday.size());
    char* p = put_date_g(buf + weekday.size(), d[3], d[4]);
    *p++ = ' ';
    // Bits 7..6 of the second and minute bytes are flags, not part of the number.
    const unsigned seconds = d[0] & 0x3Fu;
    set_from(out, buf, put_time(p, d[2] & 0x1Fu, d[1] & 0x3Fu, &seconds));
}

} // namespace coding

// Returns value x 10^exponent as text: 12345 with exponent -2 and a point reads 123.45.
std::string decimal_text(std::int64_t value, int exponent, std::string_view separator)
{
    std::string out;
    coding::assign_decimal(out, value, exponent, separator);
    return out;
}

std::string decimal_text(float value, int exponent, std::string_view separator)
{
    std::string out;
    coding::assign_decimal(out, value, exponent, separator);
    return out;
}

// Two digits per byte, lowest byte first: {0x34, 0x12} is 1234 and {0x34, 0xF2} is -234. A nibble
// above 9 is not rejected: 0x1A counts as 10 + 10 = 20.
std::int64_t bcd_value(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    // At most 9 bytes reach here from a record; even with nibbles above 9 the
    // sum stays below 2^63 then. Longer inputs wrap, they never overflow.
    std::uint64_t value = 0;
    std::uint64_t scale = 1;
    const bool negative = bytes.back() >= 0xF0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        value += (b & 0x0Fu) * scale;
        scale *= 10;
        // The high nibble of the last byte is left out when it marks the sign.
        if (!(negative && i + 1 == bytes.size()))
            value += (b >> 4) * scale;
        scale *= 10;
    }
    const auto result = static_cast<std::int64_t>(value);
    return negative ? -result : result;
}

} // namespace tessera::mbus
