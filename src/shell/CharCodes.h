#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

// One byte per character of a UTF-8 text: the low byte of the character's
// code, as the converter stores texts. A broken sequence counts its lead byte
// as one character.
inline std::string char_code_low_bytes(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t code = lead;
        std::size_t length = 1;
        if (lead >= 0xC0 && lead < 0xE0) {
            code = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            code = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            code = lead & 0x07u;
            length = 4;
        }
        if (i + length > utf8.size())
            length = 1, code = lead;
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out.push_back(static_cast<char>(code & 0xFFu));
        i += length;
    }
    return out;
}

}  // namespace tessera
