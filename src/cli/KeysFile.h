#pragma once

// The keys file of wireless meters, read the same way by wmbus and
// wmbus-decode.

#include <iosfwd>
#include <string>
#include <string_view>

#include "mbus/WirelessTelegram.h"

namespace tessera::cli {

// Reads `path` into `keys` (one "ID KEY" per line, mbus::parse_key_file).
// Returns kOk; kBadInput for a line that is no key (named by its number,
// never by the key) or a file over 1 MiB; kIoFailure when the file cannot be
// read, with the system's reason. Messages go to `err`, opened by
// "tessera-cli COMMAND: ". The file's text is wiped once it is read.
int read_keys_file(const std::string& path, std::string_view command, mbus::KeyRing& keys, std::ostream& err);

} // namespace tessera::cli
