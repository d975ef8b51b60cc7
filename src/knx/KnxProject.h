#pragma once

// The group addresses of a KNX engineering tool project file (.knxproj): a
// zip archive holding the project as a folder "P-xxxx/" or, when the project
// is protected by a password (and in some versions always), as an inner
// archive "P-xxxx.zip" whose entries are encrypted. The installation document
// "0.xml" holds the group ranges and group addresses (Address a 16-bit
// number, Name, Description, DatapointType); "project.xml" says how the
// project writes its addresses: three levels "1/2/3", two levels "1/515" or
// free "2563".
//
// Protected projects: ETS 4 and 5 (schema versions below 21) use the password
// as typed (UTF-8) as the zip password; ETS 6 uses the Base64 text of
// PBKDF2-HMAC-SHA256 over the password in UTF-16LE, salt
// "21.project.ets.knx.org", 65536 iterations, 32 bytes. The archive's
// knx_master.xml tells the version; both are tried, its own first.

#include <filesystem>
#include <string>
#include <string_view>

#include "editors/KnxGroupImport.h"
#include "knx/Secret.h"

namespace tessera {

class ZipArchive;

// Schema versions of the engineering tool's project files that this reader
// knows: ETS 4 (10, 11), ETS 5 (12 to 14, 20), ETS 6 (21 to 23).
bool known_project_schema(int version);

struct KnxProjectRead {
    GroupAddressFile file;       // the address lines (ranges marked), or the error
    bool needs_password = false; // protected, and no password or a wrong one given
    int schema = 0;              // of 0.xml, once read
    std::string style;           // "ThreeLevel", "TwoLevel" or "Free"
};

KnxProjectRead read_knx_project(const ZipArchive& archive, const Secret* password);
KnxProjectRead read_knx_project_file(const std::filesystem::path& path, const Secret* password);
KnxProjectRead read_knx_project_bytes(std::string bytes, const Secret* password);
// The installation document 0.xml itself, in a project of `style`.
KnxProjectRead read_installation(std::string_view xml, std::string_view style);

// The zip password of an ETS 6 project for the password the user types.
Secret ets6_zip_password(const Secret& password);

// A group address number as a project of `style` writes it.
std::string group_address_text(unsigned number, std::string_view style);

} // namespace tessera
