#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <string_view>

#include <pugixml.hpp>

#include "shell/CellNumber.h"

namespace tessera {

// The attributes of one row element, looked up once each, as views into the
// parsed document. Names are listed in the order the editors write them.
// The row's attributes are walked once into a small table; each name is then
// searched from just after the previous match onwards (wrapping round to the
// first attribute), which finds it at once in rows the editors wrote. The
// tables have hundreds of rows of ~16 attributes.
template <std::size_t N>
class RowAttributes {
public:
    RowAttributes(pugi::xml_node node, const std::array<const char*, N>& names)
    {
        // Rows with more attributes than this (no editor writes them) take
        // the document's own lookup, which finds the same attributes.
        constexpr std::size_t kMaxAttributes = 48;
        const char* attribute_names[kMaxAttributes];
        const char* attribute_values[kMaxAttributes];
        std::size_t count = 0;
        for (pugi::xml_attribute a = node.first_attribute();; a = a.next_attribute()) {
            // Parsed attributes have names: an empty one is the end of the list.
            const char* name = a.name();
            if (name[0] == '\0' && !a)
                break;
            if (count == kMaxAttributes) {
                look_up_in_document(node, names);
                return;
            }
            attribute_names[count] = name;
            attribute_values[count] = a.value();
            ++count;
        }

        std::size_t hint = 0; // the attribute after the last match
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i][0] == '\0') // a slot this kind of row does not have
                continue;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t at = hint + k < count ? hint + k : hint + k - count;
                if (same_name(attribute_names[at], names[i])) {
                    values_[i] = text_of(attribute_values[at]);
                    hint = at + 1;
                    break;
                }
            }
        }
    }

    // The attribute's text, or nothing when the row lacks it.
    const std::optional<std::string_view>& operator[](std::size_t index) const { return values_[index]; }

    // The attribute's text, empty when the row lacks it.
    std::string_view text(std::size_t index) const { return values_[index].value_or(std::string_view()); }
    // The attribute's number by the cell number rule, or nothing when the
    // row lacks it or it is not a number.
    std::optional<std::int64_t> integer(std::size_t index, CellWidth width = CellWidth::I32) const
    {
        return values_[index] ? cell_integer(*values_[index], width) : std::nullopt;
    }
    std::int64_t integer_or(std::size_t index, std::int64_t fallback, CellWidth width = CellWidth::I32) const
    {
        return integer(index, width).value_or(fallback);
    }
    // Flags set exactly by the text "1".
    bool is_one(std::size_t index) const { return values_[index] && *values_[index] == "1"; }

private:
    static bool same_name(const char* a, const char* b)
    {
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    // Values are short: counted here rather than by a library call.
    static std::string_view text_of(const char* value)
    {
        std::size_t size = 0;
        while (value[size] != '\0')
            ++size;
        return {value, size};
    }

    void look_up_in_document(pugi::xml_node node, const std::array<const char*, N>& names)
    {
        pugi::xml_attribute hint = node.first_attribute();
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i][0] == '\0')
                continue;
            const pugi::xml_attribute attribute = node.attribute(names[i], hint);
            if (attribute)
                values_[i] = text_of(attribute.value());
        }
    }

    std::array<std::optional<std::string_view>, N> values_{};
};

}  // namespace tessera
