#include "shell/ProjectStore.h"

#include <algorithm>
#include <system_error>

#include "shell/Errors.h"

namespace tessera {

namespace fs = std::filesystem;

const char* section_file_name(SectionFile file)
{
    static constexpr const char* kNames[kSectionFileCount] = {
        "ParGen.xml",
        "KNX_SetAccess.xml",
        "ModbusM_SetAccess.xml",
        "ModbusTCPM_SetAccess.xml",
        "CAN_Rec_Frames.xml",
        "CAN_Send_Frames.xml",
        "CAN_Rec_Info.xml",
        "CAN_Send_Info.xml",
        "SDO_Server_CANopen.xml",
        "SDO_Client_CANopen.xml",
        "PDO_CANopen.xml",
        "DNETM_Net.xml",
        "DNETM_DefOff.xml",
        "J1939_Rec_Frames.xml",
        "J1939_Send_Frames.xml",
        "M_Bus.xml",
        "DMX_Default_Values.xml",
    };
    const auto index = static_cast<std::size_t>(file);
    return index < static_cast<std::size_t>(kSectionFileCount) ? kNames[index] : "";
}

ProgramPaths ProgramPaths::beside(const fs::path& program_dir)
{
    ProgramPaths paths;
    paths.ProgramDir = program_dir;
    paths.MasterDir = program_dir / "MASTER";
    paths.ProjectsRoot = program_dir / "PROJECTS";
    paths.LanguageDir = program_dir / "LANGUAGE";
    return paths;
}

void ProgramPaths::create_folders() const
{
    for (const fs::path* dir : {&MasterDir, &ProjectsRoot, &LanguageDir}) {
        std::error_code ec;
        fs::create_directories(*dir, ec);
        if (ec || !fs::is_directory(*dir))
            throw IoError(*dir, "cannot create folder" + (ec ? ": " + ec.message() : ""));
    }
}

void Project::Set_Files()
{
    for (int i = 0; i < kSectionFileCount; ++i)
        SectionFiles[static_cast<std::size_t>(i)] =
            ProjectDir / section_file_name(static_cast<SectionFile>(i));
}

Project Project::at(const fs::path& project_dir)
{
    Project project;
    project.ProjectDir = project_dir;
    project.ProjectName = project_dir.filename().string();
    if (project.ProjectName.empty())  // a path given with a trailing separator
        project.ProjectName = project_dir.parent_path().filename().string();
    project.Set_Files();
    return project;
}

std::string_view project_name_rule(const std::string& name)
{
    if (name.empty())
        return "a project name must not be empty";
    if (name == "." || name == "..")
        return "a project name must not be \".\" or \"..\"";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "a project name must not hold \"/\" or \"\\\"";
    if (name.find('\0') != std::string::npos)
        return "a project name must not hold a NUL character";
    return {};
}

bool leaves_projects_root(const std::string& name)
{
    // Every rule but the empty name, which is refused on its own (entry 32).
    return !name.empty() && !project_name_rule(name).empty();
}

CheckResult create_project(const ProgramPaths& paths, const std::string& name, Project& out,
                           std::error_code* os_error)
{
    const auto failed = [os_error](const std::error_code& ec) {
        if (os_error)
            *os_error = ec;
        return Message(30);
    };
    if (name.empty())
        return Message(32);
    if (leaves_projects_root(name))
        return Message(30);
    const fs::path dir = paths.ProjectsRoot / name;
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return Message(31);
    // One level only: the projects folder itself must already be there.
    if (!fs::create_directory(dir, ec) || ec) {
        const std::error_code reason = ec ? ec : std::make_error_code(std::errc::file_exists);
        if (fs::is_directory(dir, ec))
            return Message(31);  // created by someone else in the meantime
        return failed(reason);
    }
    fs::create_directories(dir / "bin", ec);
    if (ec) {
        const std::error_code reason = ec;
        std::error_code ignored;
        fs::remove(dir, ignored);
        return failed(reason);
    }
    Project project;
    project.ProjectName = name;
    project.ProjectDir = dir;
    project.Set_Files();
    out = std::move(project);
    return std::nullopt;
}

Project reopen_project(const ProgramPaths& paths, const std::string& remembered)
{
    Project project;
    if (remembered.empty() || leaves_projects_root(remembered)) {
        project.Set_Files();
        return project;  // no project, and nothing to remember
    }
    project.ProjectName = remembered;
    const fs::path dir = paths.ProjectsRoot / remembered;
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        project.ProjectDir = dir;
    project.Set_Files();
    return project;
}

std::vector<std::string> list_projects(const fs::path& projects_root)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(projects_root, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec))
            names.push_back(it->path().filename().string());
    }
    return names;
}

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               const auto lower = [](unsigned char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::optional<std::size_t> preselected_project(const std::vector<std::string>& names,
                                               const fs::path& current_project_dir)
{
    if (names.empty())
        return std::nullopt;
    std::string current = current_project_dir.filename().string();
    if (current.empty())
        current = current_project_dir.parent_path().filename().string();
    if (!current_project_dir.empty())
        for (std::size_t i = 0; i < names.size(); ++i)
            if (equal_ignoring_case(names[i], current))
                return i;
    return 0;
}

}  // namespace tessera
