#pragma once

#include <string>
#include <string_view>

namespace tessera::compiler {

// Small text helpers shared by the document readers of the compiler.

// Blanks as the editors trim them: every character up to and including space,
// so the compiler and the editors agree on what a trimmed cell holds.
inline std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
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
