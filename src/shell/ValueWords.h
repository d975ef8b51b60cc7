#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/KnxAddress.h"  // the address check shares the decimal rule

namespace tessera {

// Words typed in the KNX access table, turned into the codes of the device
// image. Words compare without regard to letter case; the text is not trimmed.

// "READ" 0, "WRITE" 0x0080, else the low 16 bits of the text as a decimal number, else 0.
std::uint16_t apci_word_value(std::string_view text);
// "SYSTEM" 0, "NORMAL" 1, "URGENT" 2, "LOW" 3, anything else 1.
int priority_word_value(std::string_view text);
// The conversion flags of the row's option word ("SWAP16" 0x1000 ...); anything else 0.
std::uint16_t format_word_value(std::string_view text);
// The word of a format code (0x0000 to 0x9000, upper case); empty for any other code.
std::string_view format_word_name(std::uint16_t code);

// Optional sign then decimal digits only (no blanks, no hexadecimal prefix),
// within the 32-bit signed range.
std::optional<std::int64_t> decimal_integer(std::string_view text);

}  // namespace tessera
