#include "platform/ProgramDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace tessera {

namespace fs = std::filesystem;

fs::path executable_dir()
{
    std::error_code ec;
    const auto self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    return self.parent_path();
}

fs::path user_data_dir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "tessera";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return fs::path(home) / ".local" / "share" / "tessera";
}

ProgramLocation locate_program(const fs::path& exe_dir)
{
    ProgramLocation location;
    location.program_dir = exe_dir;
    std::error_code ec;
    const fs::path shipped = exe_dir.parent_path() / "share" / "tessera";
    if (fs::is_directory(shipped, ec))
        location.shipped_dir = shipped.lexically_normal();
    // The shipped data folder marks an installed copy even where the bin
    // folder happens to be writable (root, a prefix in the home folder):
    // the program's folders must not be created in a shared bin folder.
    const bool installed = !location.shipped_dir.empty() || access(exe_dir.c_str(), W_OK) != 0;
    if (installed) {
        const fs::path data = user_data_dir();
        if (!data.empty()) {
            location.program_dir = data;
            location.installed = true;
        }
    }
    return location;
}

int seed_language_files(const fs::path& shipped_dir, const fs::path& language_dir)
{
    if (shipped_dir.empty())
        return 0;
    std::error_code ec;
    const fs::path source = shipped_dir / "LANGUAGE";
    if (!fs::is_directory(source, ec))
        return 0;
    fs::create_directories(language_dir, ec);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        std::error_code entry_ec;
        if (!entry.is_regular_file(entry_ec))
            continue;
        const fs::path target = language_dir / entry.path().filename();
        if (fs::exists(fs::symlink_status(target, entry_ec)))
            continue;
        if (fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, entry_ec) && !entry_ec)
            ++copied;
    }
    return copied;
}

std::string describe_location(const ProgramLocation& location)
{
    return location.program_dir.string() +
           (location.installed ? " (the user's data folder)" : " (beside the program)");
}

}  // namespace tessera
