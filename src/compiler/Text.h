#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/CharCodes.h"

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

// The converter's one byte per character (shell/CharCodes.h).
using tessera::char_code_low_bytes;

}  // namespace tessera::compiler
