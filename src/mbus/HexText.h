#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::mbus {

// Bytes written as hexadecimal text, as telegrams are pasted or saved: blanks
// and line breaks anywhere, digits of either case, an optional leading UTF-8
// byte order mark. On failure `error` says why (stray character and its line,
// or an odd number of digits). Empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> parse_hex_text(std::string_view text, std::string& error);

}  // namespace tessera::mbus
