#pragma once

#include <string>
#include <string_view>

namespace tessera::compiler {

// Small text helpers shared by the document readers of the compiler.

inline std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

inline std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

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

}  // namespace tessera::compiler
