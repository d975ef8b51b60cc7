#pragma once

#include <iosfwd>
#include <string_view>

namespace tessera::cli {

// Writes `text` (UTF-8) as a JSON string literal, quotes included.
void write_json_string(std::ostream& out, std::string_view text);

}  // namespace tessera::cli
