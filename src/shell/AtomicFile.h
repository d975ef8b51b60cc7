#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace tessera {

// Writes `bytes` to `target` through a temporary file in the same folder that
// is flushed to disk and then renamed over the target, so readers see either
// the old file or the complete new one, never a half-written file. The folder
// is flushed after the rename, so a save reported done survives a power loss.
//
// The temporary file has no name while it is written (where the file system
// supports unnamed files), so a writer killed meanwhile leaves nothing behind.
// It is named ("." + name + ".tessera-" + six letters) just before the
// rename; such a name left by a killed writer, or by a file system without
// unnamed files, is locked by its living writer and removed by the next write
// into the same folder once nobody holds it.
//
// A target that is a symbolic link is written through to the file it names
// (the temporary file lies beside that file) and stays a link. The new file
// keeps the mode of the file it replaces (and its owner, as far as this
// process may set it); a new file gets 0666 less the umask. The temporary
// file is never inherited by programs started meanwhile.
//
// Throws IoError on failure; the target is then left as it was, except when
// only the final flush of the folder fails (the message says so).
void write_file_atomic(const std::filesystem::path& target, std::span<const unsigned char> bytes);
void write_file_atomic(const std::filesystem::path& target, std::string_view text);

// Tests: false makes every write take the named temporary file, as on a file
// system without unnamed files.
void allow_unnamed_temporary_files(bool allowed);

}  // namespace tessera
