#pragma once

// Output shared by the M-Bus commands (mbus-decode, scan): the JSON form of a
// decoded telegram and the listing with the scan window's texts.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Json.h"
#include "mbus/Record.h"

namespace tessera::cli {

// The fixed header of a meter's answer.
struct JsonHeader {
    unsigned address = 0;
    std::string id;
    std::string manufacturer;
    unsigned manufacturer_code = 0;
    unsigned version = 0;
    unsigned medium = 0;
    unsigned status = 0;
};
void write_header_json(std::ostream& out, const JsonHeader& header);
void write_records_json(std::ostream& out, const std::vector<mbus::TVariable_MBus>& records);

// The slave line, then per record its summary line and twelve detail lines.
void write_records_listing(std::ostream& out, const std::string& slave_line,
                           const std::vector<mbus::TVariable_MBus>& records);

}  // namespace tessera::cli
