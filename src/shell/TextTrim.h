#pragma once

#include <string>
#include <string_view>

namespace tessera {

// The text without leading and trailing blanks and control characters (every
// byte up to and including ' '), as texts typed in fields and lines read from
// files and network answers are trimmed.
inline std::string_view trimmed_text(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// ASCII letters in upper case, every other byte as it is: the case-insensitive
// comparison of value words and answers.
inline std::string upper_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace tessera
