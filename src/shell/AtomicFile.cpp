#include "shell/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/Errors.h"

namespace tessera {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinkHops = 40;

// The file a write to `target` replaces. A document that is a symbolic link is
// written through to the file it names, so the link stays a link and readers,
// which follow it, see the new content.
fs::path resolve_links(const fs::path& target)
{
    fs::path path = target;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)) || ec)
            return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            throw IoError(target, "cannot read the link: " + ec.message());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    throw IoError(target, std::strerror(ELOOP));
}

// The process's file-creation mask, read without changing it (umask() would
// have to set it, which races with other threads creating files).
mode_t current_umask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    }
    return 022;
}

// Makes the folder entry of a renamed file durable: without it a power loss
// can bring back the old file after the save was reported done.
void flush_folder(const fs::path& folder, const fs::path& target)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw IoError(target, "saved, but the folder cannot be opened to flush it: " + errno_text());
    const int rc = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    // File systems that cannot flush a folder say so; there is nothing more to do there.
    if (rc != 0 && saved != EINVAL && saved != ENOTSUP)
        throw IoError(target, "saved, but the folder cannot be flushed: " + std::string(std::strerror(saved)));
}

}  // namespace

void write_file_atomic(const fs::path& target, std::span<const unsigned char> bytes)
{
    const fs::path file = resolve_links(target);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";

    // The new file takes over the mode of the file it replaces (and its owner
    // where this process may set it); a new file gets what creating it
    // directly would have given.
    struct stat old {};
    const bool replaces = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replaces ? (old.st_mode & 07777) : (0666 & ~current_umask());

    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw IoError(target, "cannot create a temporary file: " + errno_text());
    const fs::path temp = pattern;

    auto fail = [&](const std::string& what) {
        const std::string reason = what + ": " + errno_text();
        ::close(fd);
        ::unlink(temp.c_str());
        throw IoError(target, reason);
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (replaces) {
        // Best effort: a file system that refuses leaves the owner of this
        // process, as any newly created file would have.
        if (::geteuid() == 0)
            (void)::fchown(fd, old.st_uid, old.st_gid);
        else if (old.st_gid != ::getegid())
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After fchown, which clears the set-user and set-group bits.
    if (::fchmod(fd, mode) != 0)
        fail("cannot set permissions");
    if (::fsync(fd) != 0)
        fail("cannot flush");
    if (::close(fd) != 0) {
        const std::string reason = "cannot close: " + errno_text();
        ::unlink(temp.c_str());
        throw IoError(target, reason);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const std::string reason = "cannot replace the file: " + errno_text();
        ::unlink(temp.c_str());
        throw IoError(target, reason);
    }
    flush_folder(folder, target);
}

void write_file_atomic(const fs::path& target, std::string_view text)
{
    write_file_atomic(target, std::span<const unsigned char>(
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace tessera
