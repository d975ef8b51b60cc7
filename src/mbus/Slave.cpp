#include "mbus/Slave.h"

#include "mbus/LongFrame.h"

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

TSlave_MBus slave_from_header(const LongFrameHeader& h)
{
    TSlave_MBus slave;
    slave.Primary_Addresss = h.address;
    slave.Secondary_Addresss = h.Secondary_Addresss;
    slave.Manufacture = h.manufacturer;
    slave.Version = h.version;
    slave.Medium = h.medium;
    slave.Status = h.status;
    slave.descManufacture = h.manufacturer_letters;
    slave.descmedium = medium_name(h.medium);
    return slave;
}

} // namespace tessera::mbus
