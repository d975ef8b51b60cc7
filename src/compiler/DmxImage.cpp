#include "compiler/DmxImage.h"

#include <algorithm>

#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace tessera::compiler {

void DmxValues::pack(std::span<std::uint8_t> out) const
{
    std::copy(values.begin(), values.end(), out.begin());
}

void read_dmx_values(const std::filesystem::path& document, DmxValues& dmx)
{
    const auto loaded = read_document(document);
    if (!loaded)
        return;

    std::size_t channel = 0;
    for (pugi::xml_node row = loaded->root().first_child(); row && channel < kDmxChannels;
         row = row.next_sibling(), ++channel) {
        const pugi::xml_attribute value = row.attribute("Default_Value");
        // Only the low byte goes to the converter: "300" gives 44, "-1" gives 255.
        dmx.values[channel] =
            value ? static_cast<std::uint8_t>(cell_integer_or(value.value(), 0) & 0xFF) : std::uint8_t{0};
    }
}

} // namespace tessera::compiler
