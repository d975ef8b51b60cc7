#include "platform/ProgramDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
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

namespace {

// Copies `source` to `target`, which does not exist, as a whole or not at
// all: the copy is written unnamed and linked under its name once complete,
// so a copy cut short never stays behind (an existing file is never seeded
// again). Where the file system has no unnamed files, a plain copy.
bool seed_file(const fs::path& source, const fs::path& target)
{
    std::ifstream in(source, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    const int fd = ::open(target.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::error_code ec;
        return fs::copy_file(source, target, fs::copy_options::skip_existing, ec) && !ec;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    // linkat never replaces: a file that appeared meanwhile is kept.
    const bool linked = done == bytes.size() && ::fsync(fd) == 0 &&
                        ::linkat(AT_FDCWD, proc_path, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ::close(fd);
    return linked;
}

}  // namespace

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
        if (seed_file(entry.path(), target))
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
