#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace tessera {

// Writes `bytes` to `target` through a temporary file in the same folder that
// is flushed to disk and then renamed over the target, so readers see either
// the old file or the complete new one, never a half-written file.
// Throws IoError on failure; the target is then left as it was.
void write_file_atomic(const std::filesystem::path& target, std::span<const unsigned char> bytes);
void write_file_atomic(const std::filesystem::path& target, std::string_view text);

}  // namespace tessera
