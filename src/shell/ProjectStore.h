#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lang/Message.h"

namespace tessera {

// The seventeen section documents of a project, in the fixed order.
enum class SectionFile {
    ParGen, KnxSetAccess, ModbusMSetAccess, ModbusTcpMSetAccess, CanRecFrames, CanSendFrames,
    CanRecInfo, CanSendInfo, SdoServerCanOpen, SdoClientCanOpen, PdoCanOpen, DnetmNet, DnetmDefOff,
    J1939RecFrames, J1939SendFrames, MBus, DmxDefaultValues,
};
inline constexpr int kSectionFileCount = 17;

// The file name of a section document, e.g. "ParGen.xml".
const char* section_file_name(SectionFile file);

// The program's folders, all beside the executable.
struct ProgramPaths {
    std::filesystem::path ProgramDir;
    std::filesystem::path MasterDir;     // ProgramDir/MASTER
    std::filesystem::path ProjectsRoot;  // ProgramDir/PROJECTS
    std::filesystem::path LanguageDir;   // ProgramDir/LANGUAGE

    static ProgramPaths beside(const std::filesystem::path& program_dir);
    // Creates the three sub-folders when missing. Throws IoError.
    void create_folders() const;
};

// The active project: empty ProjectDir means no project is open.
struct Project {
    std::string ProjectName;
    std::filesystem::path ProjectDir;
    std::array<std::filesystem::path, kSectionFileCount> SectionFiles;

    bool is_open() const { return !ProjectDir.empty(); }
    const std::filesystem::path& file(SectionFile which) const
    {
        return SectionFiles[static_cast<std::size_t>(which)];
    }
    std::filesystem::path bin_dir() const { return ProjectDir / "bin"; }

    // Rebuilds SectionFiles from ProjectDir.
    void Set_Files();
    // A project opened from an existing folder (any folder; used by the command line).
    static Project at(const std::filesystem::path& project_dir);
};

// Whether NAME would place a project outside ProjectsRoot: ".", "..", or a
// name holding a path separator or NUL. Such names are never used as projects.
bool leaves_projects_root(const std::string& name);

// Creates the project folder NAME (used exactly as typed) and its "bin"
// sub-folder under paths.ProjectsRoot and makes `out` that project. Returns
// entry 32 for an empty name, 31 when the folder exists, 30 when it cannot be
// created or when the name would place it outside ProjectsRoot; on failure
// nothing is created and `out` is unchanged.
// When `os_error` is given, a failure of the operating system (entry 30 for a
// valid name) also leaves its reason there.
CheckResult create_project(const ProgramPaths& paths, const std::string& name, Project& out,
                           std::error_code* os_error = nullptr);

// The rule a project name breaks, in English, or "" when it is a valid
// single folder name: not empty, not "." or "..", no "/", "\" or NUL.
std::string_view project_name_rule(const std::string& name);

// The project remembered from the settings, reopened at start-up: open when
// its folder is still there (the name is kept either way, and written back).
// A name that would leave ProjectsRoot opens nothing and is forgotten.
Project reopen_project(const ProgramPaths& paths, const std::string& remembered);

// The names of the sub-folders of projects_root, in folder-listing order
// (empty when the folder is missing or unreadable).
std::vector<std::string> list_projects(const std::filesystem::path& projects_root);

// The open dialog's preselection: the index of the entry equal, ignoring letter
// case, to the last component of current_project_dir; else 0; none for an
// empty list.
std::optional<std::size_t> preselected_project(const std::vector<std::string>& names,
                                               const std::filesystem::path& current_project_dir);

}  // namespace tessera
