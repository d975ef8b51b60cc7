#include "shell/AtomicFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/Errors.h"

namespace tessera {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinkHops = 40;

// A named temporary file is "." + the file's name + this mark + six letters.
// Only names of that shape are ever removed as leftovers.
constexpr std::string_view kTempMark = ".tessera-";
constexpr std::size_t kTempLetters = 6;

std::atomic<bool> unnamed_allowed{true};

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

bool is_temp_name(std::string_view name)
{
    if (name.size() < 1 + kTempMark.size() + kTempLetters || name.front() != '.')
        return false;
    const std::size_t mark = name.size() - kTempLetters - kTempMark.size();
    if (mark < 1 || name.substr(mark, kTempMark.size()) != kTempMark)
        return false;
    for (const char c : name.substr(name.size() - kTempLetters))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string temp_name(const fs::path& file)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[kTempLetters] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
        for (std::size_t i = 0; i < kTempLetters; ++i)
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string name = "." + file.filename().string() + std::string(kTempMark);
    for (const unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

// Removes the named temporary files of writers that died between naming their
// file and renaming it over the document. A living writer holds a lock on its
// temporary file from its creation to the rename, so a file that can be locked
// belongs to nobody. Best effort: anything unexpected is left alone.
void remove_dead_leftovers(const fs::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temp_name(entry->d_name))
            continue;
        // Only regular files are ever opened: opening a device or a pipe can
        // have effects of its own.
        struct stat before {};
        if (::fstatat(::dirfd(dir), entry->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat open_stat {};
        struct stat name_stat {};
        if (::fstat(fd, &open_stat) == 0 && S_ISREG(open_stat.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &name_stat, AT_SYMLINK_NOFOLLOW) == 0 &&
            name_stat.st_ino == open_stat.st_ino && name_stat.st_dev == open_stat.st_dev)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The new content's file while it is written: unnamed (O_TMPFILE) where the
// file system allows it, so a writer killed meanwhile leaves nothing behind;
// otherwise a named temporary file, locked until it is renamed.
struct TempFile {
    int fd = -1;
    fs::path named;  // empty while the file has no name
};

TempFile create_temp(const fs::path& folder, const fs::path& file, const fs::path& target)
{
    TempFile temp;
    if (unnamed_allowed.load()) {
        temp.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (temp.fd >= 0) {
            ::flock(temp.fd, LOCK_EX);
            return temp;
        }
        // Kernels or file systems without unnamed files answer one of these.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw IoError(target, "cannot create a temporary file: " + errno_text());
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / temp_name(file);
        temp.fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (temp.fd >= 0) {
            ::flock(temp.fd, LOCK_EX);
            temp.named = name;
            return temp;
        }
        if (errno != EEXIST)
            break;
    }
    throw IoError(target, "cannot create a temporary file: " + errno_text());
}

// Gives the unnamed file a name in `folder`, locked as it already is.
void name_temp(TempFile& temp, const fs::path& folder, const fs::path& file, const fs::path& target)
{
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", temp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / temp_name(file);
        if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp.named = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw IoError(target, "cannot name the new file: " + errno_text());
}

}  // namespace

void allow_unnamed_temporary_files(bool allowed) { unnamed_allowed = allowed; }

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

    remove_dead_leftovers(folder);
    TempFile temp = create_temp(folder, file, target);

    auto fail = [&](const std::string& what) {
        const std::string reason = what + ": " + errno_text();
        if (!temp.named.empty())
            ::unlink(temp.named.c_str());
        ::close(temp.fd);
        throw IoError(target, reason);
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(temp.fd, bytes.data() + done, bytes.size() - done);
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
            (void)::fchown(temp.fd, old.st_uid, old.st_gid);
        else if (old.st_gid != ::getegid())
            (void)::fchown(temp.fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After fchown, which clears the set-user and set-group bits.
    if (::fchmod(temp.fd, mode) != 0)
        fail("cannot set permissions");
    if (::fsync(temp.fd) != 0)
        fail("cannot flush");
    // A name can only be linked where none exists, so the complete file gets a
    // temporary name first and is renamed over the document: the only moment
    // a killed writer leaves a file behind, which the next write removes.
    if (temp.named.empty()) {
        try {
            name_temp(temp, folder, file, target);
        } catch (const IoError&) {
            ::close(temp.fd);
            throw;
        }
    }
    if (::rename(temp.named.c_str(), file.c_str()) != 0)
        fail("cannot replace the file");
    // The lock is held up to here, so no other writer takes the named file for
    // a leftover. The content was flushed above, so closing cannot lose it.
    ::close(temp.fd);
    flush_folder(folder, target);
}

void write_file_atomic(const fs::path& target, std::string_view text)
{
    write_file_atomic(target, std::span<const unsigned char>(
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace tessera
