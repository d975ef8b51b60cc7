#include "shell/KnxAddress.h"

#include "shell/TextTrim.h"
#include "shell/ValueWords.h"

#include <optional>
#include <vector>

namespace tessera {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Every part a decimal number within its limit; the values in `values`.
bool parts_in_range(const std::vector<std::string_view>& parts,
                    std::initializer_list<long long> limits, std::vector<long long>& values)
{
    auto limit = limits.begin();
    for (std::string_view part : parts) {
        const auto number = decimal_integer(trimmed_text(part));
        if (!number || *number < 0 || *number > *limit)
            return false;
        values.push_back(*number);
        ++limit;
    }
    return true;
}

bool all_zero(const std::vector<long long>& values)
{
    for (long long v : values)
        if (v != 0)
            return false;
    return true;
}

bool plain_number_valid(std::string_view text)
{
    const auto number = decimal_integer(trimmed_text(text));
    return number && *number >= 1 && *number <= 65535;
}

}  // namespace

bool is_group_form(std::string_view text) { return text.find('.') == std::string_view::npos; }

bool check_knx_address(std::string_view text, bool group_form, bool allow_zero)
{
    std::vector<long long> values;
    if (group_form) {
        if (text.find('.') != std::string_view::npos)
            return false;
        const auto parts = split(text, '/');
        switch (parts.size()) {
        case 1: return plain_number_valid(text);
        case 2: return parts_in_range(parts, {31, 2047}, values) && !all_zero(values);
        case 3: return parts_in_range(parts, {31, 7, 255}, values) && !all_zero(values);
        default: return false;
        }
    }
    if (text.find('/') != std::string_view::npos)
        return false;
    const auto parts = split(text, '.');
    switch (parts.size()) {
    case 1: return plain_number_valid(text);
    case 3: return parts_in_range(parts, {15, 15, 255}, values) && (allow_zero || !all_zero(values));
    default: return false;
    }
}

}  // namespace tessera
