#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <pugixml.hpp>

namespace tessera::compiler {

// The attributes of one row element, looked up once each. Names are listed in
// the order the editors write them: pugixml then finds each one right after
// the previous one, so a row costs one pass over its attributes instead of a
// scan per attribute (the tables have hundreds of rows of ~16 attributes).
template <std::size_t N>
class RowAttributes {
public:
    RowAttributes(pugi::xml_node node, const std::array<const char*, N>& names)
    {
        pugi::xml_attribute hint = node.first_attribute();
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i][0] == '\0')  // a slot this kind of row does not have
                continue;
            const pugi::xml_attribute attribute = node.attribute(names[i], hint);
            if (attribute)
                values_[i] = std::string_view(attribute.value());
        }
    }

    // The attribute's text, or nothing when the row lacks it.
    const std::optional<std::string_view>& operator[](std::size_t index) const { return values_[index]; }

private:
    std::array<std::optional<std::string_view>, N> values_{};
};

}  // namespace tessera::compiler
