#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessera::compiler {

// Small text helpers shared by the document readers of the compiler.

// Splits at the first `sep`: the part before it and the rest after it; with no
// `sep` the first part is the whole text and `found` is false.
struct Split {
    std::string_view head;
    std::string_view rest;
    bool found;
};

inline Split split_first(std::string_view text, char sep)
{
    const auto at = text.find(sep);
    if (at == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, at), text.substr(at + 1), true};
}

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

}  // namespace tessera::compiler
