#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The wireless grid: column headers, and the cells of the slave at list
// index `index` (all but the last column, which shows whether it is encrypted).
inline constexpr std::array<std::string_view, 13> kWirelessGridHeaders = {
    "N",          "Date Time",          "Message Type",  "Manufacturer (LLA)", "Address (LLA)",
    "Version (LLA)", "Device Type (LLA)", "Manufacturer (ALA)", "Address (ALA)", "Version (ALA)",
    "Device Type (ALA)", "RSSI",         "Cripted"};
inline constexpr std::array<int, 13> kWirelessGridWidths = {40, 65, 90, 120, 90, 85, 110, 120, 90, 85, 110, 50, 70};
std::array<std::string, 12> wireless_grid_cells(const TSlave_wMBus& slave, std::size_t index);
// The top item of the wireless result tree.
std::string wireless_slave_line(const TSlave_wMBus& slave);
// `digits` upper-case hexadecimal digits of `value` (its low ones), zeros in front.
std::string hex_digits(std::uint32_t value, int digits);
// Eight upper-case hexadecimal digits.
std::string hex8(std::uint32_t value);

} // namespace tessera::mbus
