#pragma once

// Output shared by the M-Bus commands (mbus-decode, scan, wmbus): the JSON form of a
// decoded telegram and the listing with the scan window's texts.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Json.h"
#include "mbus/Record.h"
#include "mbus/ScanSave.h"
#include "shell/ProjectStore.h"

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

// Where a scan's meters are saved: the project's M-Bus network, added to
// (with `append`) only when the project has one already.
mbus::TSaveConfXML scan_save_target(const Project& project, bool append);

// Tells on the error stream what saving a scan's meters into `file` did;
// false when the save failed. `nothing_heard` opens the line for an empty scan.
bool report_scan_save(std::ostream& err, std::string_view command, const mbus::SaveResult& saved,
                      const std::filesystem::path& file, std::size_t meters, bool appended,
                      std::string_view nothing_heard);

}  // namespace tessera::cli
