#include "mbus/Slave.h"

namespace tessera::mbus {

std::string medium_name(std::uint32_t medium)
{
    static const char* const names[] = {
        "Other",          "Oil",           "Electricity",     "Gas",
        "Heat (outlet)",  "Steam",         "Warm water",      "Water",
        "Heat cost allocator", "Compressed air", "Cooling (outlet)", "Cooling (inlet)",
        "Heat (inlet)",   "Heat / Cooling", "Bus / System",   "Unknown medium",
        "Reserved",       "Reserved",      "Reserved",        "Reserved",
        "Reserved",       "Hot water",     "Cold water",      "Dual register water",
        "Pressure",       "A/D converter",
    };
    if (medium < std::size(names))
        return names[medium];
    return "Reserved";
}

} // namespace tessera::mbus
