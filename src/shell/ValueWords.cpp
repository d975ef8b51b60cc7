/*
 * Translates words typed in the KNX access table into image codes, and format codes back into
 * words. The value functions try their fixed words first and fall back to a default, so they
 * return a code for any text and report no error. kFormatWords serves both directions, which keeps
 * format_word_value and format_word_name in step.
 */
#include "shell/ValueWords.h"

#include <array>
#include <utility>

#include "shell/CellNumber.h"

namespace tessera {

namespace {

// Only `text` is folded, and only its ASCII letters, so `upper_word` must already be upper case.
// Blanks count: "SWAP  ALL" with two blanks does not match "SWAP ALL".
bool equal_upper(std::string_view text, std::string_view upper_word)
{
    if (text.size() != upper_word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper_word[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> decimal_integer(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Catches the empty text and a lone sign, which the digit loop below would let through.
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    return cell_integer(text, CellWidth::I32);
}

std::uint16_t apci_word_value(std::string_view text)
{
    if (equal_upper(text, "READ"))
        return 0;
    if (equal_upper(text, "WRITE"))
        return 0x0080;
    // The low 16 bits of the number, as images compiled by earlier tools carry
    // them (70000 gives 4464, -1 gives 65535).
    const auto number = decimal_integer(text);
    if (!number)
        return 0;
    // Widening to unsigned before masking gives negative numbers their two's complement bits: -128
    // becomes 0xFF80.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(*number) & 0xFFFFu);
}

int priority_word_value(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, int>, 4> kWords{{
        {"SYSTEM", 0}, {"NORMAL", 1}, {"URGENT", 2}, {"LOW", 3},
    }};
    for (const auto& [word, value] : kWords)
        if (equal_upper(text, word))
            return value;
    // Numbers are not read here, so "3" also ends up as NORMAL.
    return 1;
}

namespace {

constexpr std::array<std::pair<std::string_view, std::uint16_t>, 10> kFormatWords{{
    {"NONE", 0x0000},
    {"SWAP16", 0x1000},
    {"SWAP32", 0x2000},
    {"SWAP ALL", 0x3000},
    {"INT TO FLOAT", 0x4000},
    {"FLOAT TO INT", 0x5000},
    {"FLOAT16 TO FLOAT32", 0x6000},
    {"FLOAT16 TO INT", 0x7000},
    {"FLOAT16 TO INT * 10", 0x8000},
    {"FLOAT16 TO INT * 100", 0x9000},
}};

}  // namespace

std::uint16_t format_word_value(std::string_view text)
{
    for (const auto& [word, value] : kFormatWords)
        if (equal_upper(text, word))
            return value;
    return 0x0000;
}

std::string_view format_word_name(std::uint16_t code)
{
    // The whole code must match: 0x1001 has no word, although 0x1000 has one. The returned view
    // points at a string literal and stays valid.
    for (const auto& [word, value] : kFormatWords)
        if (value == code)
            return word;
    return {};
}

}  // namespace tessera
