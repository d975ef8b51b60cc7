#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessera {

// How wide the integer that a cell is converted to is. Decimal text must lie
// within the width's range; hexadecimal text may use all of its bits and is
// then read as the width's two's-complement value (so "$FFFFFFFF" as I32 is -1).
enum class CellWidth { I32, U32, I64 };

// The one conversion for integers typed in cells and read from documents:
// optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Anything else (an empty
// text, trailing blanks, a stray character, a value too wide) is not a number.
std::optional<std::int64_t> cell_integer(std::string_view text, CellWidth width = CellWidth::I32);

// The common case of cell_integer(): one to nine decimal digits and nothing
// else, which every width holds. Gives false for any other text.
inline bool short_decimal(std::string_view text, std::int64_t& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    std::int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The conversion with a fallback for text that is not a number.
inline std::int64_t cell_integer_or(std::string_view text, std::int64_t fallback,
                                    CellWidth width = CellWidth::I32)
{
    std::int64_t value = 0;
    if (short_decimal(text, value))
        return value;
    return cell_integer(text, width).value_or(fallback);
}

}  // namespace tessera
