/*
 * Turns a text into a quoted JSON literal in one pass over its bytes, so that callers can hand
 * over field texts without escaping them first.
 */
#include "cli/Json.h"

#include <ostream>

namespace tessera::cli {

void write_json_string(std::ostream& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    out << '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                out << "\\u00" << hex[c >> 4] << hex[c & 0x0F];
            else
                out << ch; // the decoder's texts are UTF-8
        }
    }
    out << '"';
}

}  // namespace tessera::cli
