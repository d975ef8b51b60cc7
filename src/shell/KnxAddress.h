#pragma once

#include <string_view>

namespace tessera {

// A destination is a group address unless it contains "." (so a plain number
// or a slash form counts as a group address).
bool is_group_form(std::string_view text);

// The KNX address syntax check. Group form: "a/b/c" (0-31, 0-7, 0-255, not all
// zero), "a/b" (0-31, 0-2047, not both zero) or a plain number 1..65535.
// Individual form: "a.b.c" (0-15, 0-15, 0-255; 0.0.0 only when allow_zero) or
// a plain number 1..65535. Parts are trimmed and read as decimal numbers.
// allow_zero has no effect on group addresses.
bool check_knx_address(std::string_view text, bool group_form, bool allow_zero);

}  // namespace tessera
