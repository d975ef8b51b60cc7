#pragma once

#include <filesystem>
#include <string>

namespace tessera {

// The folder that holds the running executable.
std::filesystem::path executable_dir();

// Where the program keeps its folders (MASTER, PROJECTS, LANGUAGE) and its
// settings. A build folder or a portable copy keeps them beside the
// executable. An installed copy (one with the shipped data folder
// <prefix>/share/tessera beside its bin folder, or one whose folder cannot
// be written) keeps them in the user's data folder instead.
struct ProgramLocation {
    std::filesystem::path program_dir;  // where the program's folders live
    std::filesystem::path shipped_dir;  // <prefix>/share/tessera; empty when absent
    bool installed = false;             // program_dir is the user's data folder
};

// The user's data folder for the program: $XDG_DATA_HOME/tessera when that
// variable holds an absolute path, else $HOME/.local/share/tessera (the home
// folder from the password database when HOME is unset). Empty when neither
// is known.
std::filesystem::path user_data_dir();

// Decides the location for an executable in `exe_dir`.
ProgramLocation locate_program(const std::filesystem::path& exe_dir);

// Copies the shipped language files (<shipped_dir>/LANGUAGE/*) into
// `language_dir` where a file of that name is not there yet, so a user's own
// or edited files are never replaced. Failures are ignored: the program then
// simply offers fewer languages. Returns the number of files copied.
int seed_language_files(const std::filesystem::path& shipped_dir,
                        const std::filesystem::path& language_dir);

// One line saying which folder is in use, for the About box and --version.
std::string describe_location(const ProgramLocation& location);

}  // namespace tessera
