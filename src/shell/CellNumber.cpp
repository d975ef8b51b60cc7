/*
 * Converts text to a 64-bit integer in one left-to-right pass: short plain decimals return early,
 * otherwise one index moves past blanks, sign and prefix, and everything left must be digits.
 * Width and sign fix a limit before the digit loop, so a value too wide is refused while it
 * accumulates. The sign is applied last, because hexadecimal is first read as a bit pattern.
 */
#include "shell/CellNumber.h"

#include <limits>

#include "shell/HexDigits.h"

namespace tessera {

std::optional<std::int64_t> cell_integer(std::string_view text, CellWidth width)
{
    if (std::int64_t value = 0; short_decimal(text, value))
        return value;

    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Blanks alone, a lone sign or a bare prefix such as "0x" end here.
    if (i >= text.size())
        return std::nullopt;

    // Magnitude limits: the largest value the digits may spell.
    const unsigned bits = width == CellWidth::I64 ? 64 : 32;
    const std::uint64_t hex_limit =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull;
    std::uint64_t dec_limit = 0;
    switch (width) {
    case CellWidth::I32: dec_limit = negative ? 0x80000000ull : 0x7FFFFFFFull; break;
    // A limit of 0 still accepts "-0" but refuses "-1".
    case CellWidth::U32: dec_limit = negative ? 0 : 0xFFFFFFFFull; break;
    case CellWidth::I64: dec_limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull; break;
    }
    const std::uint64_t limit = hex ? hex_limit : dec_limit;
    const unsigned base = hex ? 16 : 10;

    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hex_digit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Tests magnitude * base + digit > limit without computing it, since that could wrap. The
        // first condition keeps the subtraction from wrapping when the limit is 0.
        if (static_cast<std::uint64_t>(digit) > limit ||
            magnitude > (limit - static_cast<std::uint64_t>(digit)) / base)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }

    // Reinterpret hexadecimal in the width's two's complement, then apply the sign.
    std::int64_t value = 0;
    if (hex) {
        switch (width) {
        case CellWidth::I32: value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)); break;
        case CellWidth::U32: value = static_cast<std::int64_t>(magnitude); break;
        case CellWidth::I64: value = static_cast<std::int64_t>(magnitude); break;
        }
        if (negative) {
            if (width == CellWidth::U32)
                return magnitude == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
            // Negating as unsigned avoids signed overflow at the minimum. As I32, "-$FFFFFFFF"
            // gives 1, while "-$80000000" gives 2147483648, which the narrowing below turns back
            // into -2147483648.
            value = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value));
            if (width == CellWidth::I32)
                value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        }
        return value;
    }
    // Unsigned again, so that a magnitude of 2^63 becomes the I64 minimum.
    if (negative)
        return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace tessera
