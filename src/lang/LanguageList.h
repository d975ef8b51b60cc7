#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// The two-letter code of a language under the names its own speakers and
// English speakers give it ("Deutsch", "German" -> "de"); empty for English
// and for names this program does not know. The desktop program loads Qt's
// own translation of that code for standard buttons and file dialogs.
std::string qt_language_code(std::string_view languageName);

}  // namespace tessera
