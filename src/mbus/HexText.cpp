/*
 * Turns hexadecimal text into bytes in one pass, holding the first digit of a pair until the
 * second arrives, so blanks may fall even inside a byte. A stray character stops the pass at once,
 * while an unpaired digit shows only at the end.
 */
#include "mbus/HexText.h"

#include "shell/HexDigits.h"

namespace tessera::mbus {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parse_hex_text(std::string_view text, std::string& error)
{
    // Files saved by some Windows editors begin with a UTF-8 byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // -1 means no first digit is waiting; 0 to 15 is a digit that still needs its partner.
    int high = -1;
    std::size_t line = 1;
    for (const char c : text) {
        // Counted before blanks are skipped, so CR LF counts as one line.
        if (c == '\n')
            ++line;
        if (is_blank(c))
            continue;
        const int v = hex_digit(c);
        if (v < 0) {
            error = "not hexadecimal text: unexpected character ";
            if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                error += std::string("'") + c + "'";
            else
                error += "code " + std::to_string(static_cast<unsigned char>(c));
            error += " on line " + std::to_string(line);
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) {
        error = "not hexadecimal text: odd number of hexadecimal digits";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tessera::mbus
