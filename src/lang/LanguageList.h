#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessera {

// The languages the user can pick: the names of the ordinary, writable files
// "<name>.lng" in `languageDir` (folders and read-only files are left out),
// sorted alphabetically without regard to letter case. Empty when the folder
// is missing or unreadable.
std::vector<std::string> list_languages(const std::filesystem::path& languageDir);

// The flag bitmap shown for a language: "<name>.bmp" in the language folder,
// else "DefaultFlag.bmp" there, else none.
std::optional<std::filesystem::path> language_flag(const std::filesystem::path& languageDir,
                                                   const std::string& languageName);

}  // namespace tessera
