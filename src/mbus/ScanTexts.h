#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "lang/LangStrings.h"
#include "mbus/Record.h"
#include "mbus/Slave.h"

namespace tessera::mbus {

// The line a scan report adds to the device list, or none for a report that
// adds nothing. A primary address that did not answer reads
// "ID = 7\t[NOT FOUND]".
std::optional<std::string> device_list_line(const LangStrings& lang, int kind, std::uint32_t value, int found,
                                            int scan);

// The texts of the scan result tree.
std::string slave_line(const TSlave_MBus& slave);
// Description with subunit, storage number and tariff: "Volume (U0S0T0)".
std::string record_desc(const TVariable_MBus& record);
std::string record_line(const TVariable_MBus& record);
std::array<std::string, 12> record_details(const TVariable_MBus& record);

} // namespace tessera::mbus
