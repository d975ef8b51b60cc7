#pragma once

// Where group addresses come from: the engineering tool's project file
// (.knxproj, a zip archive) or its group-address CSV export, told apart by
// the file's first bytes rather than its name.

#include <filesystem>

#include "editors/KnxGroupImport.h"
#include "knx/Secret.h"

namespace tessera {

struct GroupSourceRead {
    GroupAddressFile file;       // the address lines, or the error
    bool archive = false;        // a project file
    bool needs_password = false; // a protected project, and no password or a wrong one given
    bool io_failure = false;     // the file cannot be read at all (the system's reason)
    bool too_large = false;      // a CSV file larger than a CSV import reads
};

// The password is used for a protected project only; nothing keeps it.
GroupSourceRead read_group_source(const std::filesystem::path& path, const Secret* password);

} // namespace tessera
