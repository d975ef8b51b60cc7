#include "shell/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "shell/Errors.h"

namespace tessera {

namespace fs = std::filesystem;

namespace {

std::string errno_text()
{
    return std::strerror(errno);
}

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinkHops = 40;

// A named temporary file is "." + the file's name + "." + kTempLetters
// letters or digits + kTempTail. Only names of that shape are ever removed as
// leftovers, and only when they are this user's and older than kLeftoverAge:
// no user or other program writes such a name.
constexpr std::string_view kTempTail = ".tessera-partial";
constexpr std::size_t kTempLetters = 16;
constexpr auto kLeftoverAge = std::chrono::minutes(5);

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
        throw IoError(target,
                      "saved, but the folder cannot be flushed: " + std::string(std::strerror(saved)));
}

bool is_temp_name(std::string_view name)
{
    if (name.size() < 2 + 1 + kTempLetters + kTempTail.size() || name.front() != '.' ||
        !name.ends_with(kTempTail))
        return false;
    const std::string_view random = name.substr(name.size() - kTempTail.size() - kTempLetters, kTempLetters);
    if (name[name.size() - kTempTail.size() - kTempLetters - 1] != '.')
        return false;
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string temp_name(const fs::path& file)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[kTempLetters] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        const auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++ + now;
        for (std::size_t i = 0; i < kTempLetters; ++i)
            random[i] = static_cast<unsigned char>((seed >> ((i * 5) % 27)) + i * 7);
    }
    std::string letters;
    for (const unsigned char r : random)
        letters += kLetters[r % (sizeof kLetters - 1)];
    return temporary_file_name(file, letters);
}

// True when the file's content has not changed for `age`.
bool untouched_for(const struct stat& st, std::chrono::seconds age)
{
    return std::time(nullptr) - st.st_mtim.tv_sec >= age.count();
}

// Removes the named temporary files of writers that died between naming their
// file and renaming it over the document. A living writer holds a lock on its
// temporary file from its creation to the rename, so a file that can be locked
// belongs to nobody; the age and owner checks keep away from file systems
// where locks do not reach other machines. Best effort: anything unexpected
// is left alone.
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
        if (::fstatat(::dirfd(dir), entry->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(before.st_mode))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat open_stat {};
        struct stat name_stat {};
        if (::fstat(fd, &open_stat) == 0 && S_ISREG(open_stat.st_mode) && open_stat.st_uid == ::geteuid() &&
            untouched_for(open_stat, kLeftoverAge) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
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
    fs::path named; // empty while the file has no name
};

bool still_named(int fd, const fs::path& name)
{
    struct stat open_stat {};
    struct stat name_stat {};
    return ::fstat(fd, &open_stat) == 0 && ::lstat(name.c_str(), &name_stat) == 0 &&
           open_stat.st_ino == name_stat.st_ino && open_stat.st_dev == name_stat.st_dev;
}

// The new file's temporary file in `folder`, or fd -1 with errno saying why
// none can be created.
TempFile create_temp(const fs::path& folder, const fs::path& file)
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
            return temp;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / temp_name(file);
        temp.fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (temp.fd >= 0) {
            ::flock(temp.fd, LOCK_EX);
            // Between the creation and the lock another writer's clean-up may
            // have taken the file for a leftover and removed its name; write
            // only into a file that still has its name.
            if (still_named(temp.fd, name)) {
                temp.named = name;
                return temp;
            }
            ::close(temp.fd);
            temp.fd = -1;
            continue;
        }
        if (errno != EEXIST)
            return temp;
    }
    errno = EEXIST;
    return temp;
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

// How one file of a write reaches its target.
enum class Way {
    Replace, // a complete temporary file renamed over the target
    InPlace, // the target itself, truncated and flushed: its folder may not be written
    Device,  // a pipe or a character device, written as it is
};

struct Prepared {
    fs::path target; // as the caller named it, for messages
    fs::path file;   // the file written, links resolved
    fs::path folder;
    Way way = Way::Replace;
    TempFile temp; // Replace: the temporary file; otherwise fd is the target's
    std::span<const unsigned char> bytes;
};

void release(Prepared& p)
{
    if (p.way == Way::Replace && !p.temp.named.empty())
        ::unlink(p.temp.named.c_str());
    if (p.temp.fd >= 0)
        ::close(p.temp.fd);
    p.temp = TempFile{};
}

// Every prepared file is released when a later step fails.
class PreparedSet {
public:
    ~PreparedSet()
    {
        for (Prepared& p : files)
            release(p);
    }
    std::vector<Prepared> files;
};

[[noreturn]] void fail(const fs::path& target, const std::string& what, int error)
{
    throw IoError(target, what + ": " + std::strerror(error));
}

void write_all(int fd, std::span<const unsigned char> bytes, const fs::path& target)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(target, "cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Opens a pipe or a character device to write to it as it is. A pipe that no
// program reads is refused rather than waited on.
void open_device(Prepared& p)
{
    p.way = Way::Device;
    p.temp.fd = ::open(p.file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (p.temp.fd < 0) {
        if (errno == ENXIO)
            throw IoError(p.target, "is a pipe that no program is reading; nothing was written");
        fail(p.target, "cannot open", errno);
    }
    struct stat st {};
    if (::fstat(p.temp.fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
        throw IoError(p.target, "changed while it was opened; nothing was written");
    const int flags = ::fcntl(p.temp.fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(p.temp.fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The document itself, when its folder refuses a new file: writable in place.
bool open_in_place(Prepared& p)
{
    const int fd = ::open(p.file.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    p.way = Way::InPlace;
    p.temp.fd = fd;
    return true;
}

void prepare(Prepared& p)
{
    p.file = resolve_links(p.target);
    p.folder = p.file.has_parent_path() ? p.file.parent_path() : ".";

    struct stat old {};
    const bool exists = ::stat(p.file.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode))
            return open_device(p);
        throw IoError(p.target, "is " + kind_of(old.st_mode) + ", not a file; nothing was written");
    }

    // The new file takes over the mode of the file it replaces (and its owner
    // where this process may set it); a new file gets what creating it
    // directly would have given.
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());

    remove_dead_leftovers(p.folder);
    p.temp = create_temp(p.folder, p.file);
    if (p.temp.fd < 0) {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && exists && open_in_place(p))
            return;
        fail(p.target, "cannot create the new file in " + p.folder.string(), error);
    }

    write_all(p.temp.fd, p.bytes, p.target);
    if (exists) {
        // Best effort: a file system that refuses leaves the owner of this
        // process, as any newly created file would have.
        if (::geteuid() == 0)
            (void)::fchown(p.temp.fd, old.st_uid, old.st_gid);
        else if (old.st_gid != ::getegid())
            (void)::fchown(p.temp.fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After fchown, which clears the set-user and set-group bits.
    if (::fchmod(p.temp.fd, mode) != 0)
        fail(p.target, "cannot set permissions", errno);
    if (::fsync(p.temp.fd) != 0)
        fail(p.target, "cannot flush", errno);
    // A name can only be linked where none exists, so the complete file gets a
    // temporary name first and is renamed over the document: the only moment
    // a killed writer leaves a file behind, which a later write removes.
    if (p.temp.named.empty())
        name_temp(p.temp, p.folder, p.file, p.target);
}

std::mutex notice_mutex;
WriteNotice notice_receiver;

void notify(const fs::path& target, const std::string& text)
{
    WriteNotice receiver;
    {
        const std::lock_guard lock(notice_mutex);
        receiver = notice_receiver;
    }
    if (receiver)
        receiver(target, text);
}

// Puts the prepared file in place. Throws IoError.
void commit(Prepared& p)
{
    switch (p.way) {
    case Way::Replace:
        if (::rename(p.temp.named.c_str(), p.file.c_str()) != 0)
            fail(p.target, "cannot replace the file", errno);
        p.temp.named.clear();
        // The lock is held up to here, so no other writer takes the named
        // file for a leftover. The content was flushed, so closing loses nothing.
        ::close(p.temp.fd);
        p.temp.fd = -1;
        return;
    case Way::Device:
        write_all(p.temp.fd, p.bytes, p.target);
        // Pipes and most devices cannot be flushed; there is nothing to keep.
        ::close(p.temp.fd);
        p.temp.fd = -1;
        return;
    case Way::InPlace: {
        std::size_t done = 0;
        while (done < p.bytes.size()) {
            const ssize_t n =
                ::pwrite(p.temp.fd, p.bytes.data() + done, p.bytes.size() - done, static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(p.target, "cannot write in place (the file may now be incomplete)", errno);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::ftruncate(p.temp.fd, static_cast<off_t>(p.bytes.size())) != 0)
            fail(p.target, "cannot set the length in place (the file may now be incomplete)", errno);
        if (::fsync(p.temp.fd) != 0)
            fail(p.target, "written in place, but cannot be flushed", errno);
        ::close(p.temp.fd);
        p.temp.fd = -1;
        notify(p.target, "written in place, not atomically: its folder " + p.folder.string() +
                             " does not allow a new file beside it");
        return;
    }
    }
}

} // namespace

std::string temporary_file_name(const fs::path& file, std::string_view random_part)
{
    return "." + file.filename().string() + "." + std::string(random_part) + std::string(kTempTail);
}

void allow_unnamed_temporary_files(bool allowed)
{
    unnamed_allowed = allowed;
}

WriteNoticeScope::WriteNoticeScope(WriteNotice receiver)
{
    const std::lock_guard lock(notice_mutex);
    previous_ = std::exchange(notice_receiver, std::move(receiver));
}

WriteNoticeScope::~WriteNoticeScope()
{
    const std::lock_guard lock(notice_mutex);
    notice_receiver = std::move(previous_);
}

void write_files_atomic(std::span<const FileContent> files)
{
    PreparedSet set;
    set.files.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        set.files[i].target = files[i].target;
        set.files[i].bytes = files[i].bytes;
        prepare(set.files[i]);
    }
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        try {
            commit(set.files[i]);
        } catch (const IoError& e) {
            if (i == 0)
                throw;
            // The files before this one are already new.
            throw IoError(files[i].target, std::string(e.what()).substr(files[i].target.string().size() + 2) +
                                               "; " + files[0].target.filename().string() +
                                               " was already replaced and no longer belongs with this file");
        }
    }
    // Every file is in place before any folder is flushed, so a failing flush
    // cannot keep a later file of the set from being replaced.
    std::vector<fs::path> flushed;
    for (const Prepared& p : set.files) {
        if (p.way != Way::Replace || std::find(flushed.begin(), flushed.end(), p.folder) != flushed.end())
            continue;
        flushed.push_back(p.folder);
        flush_folder(p.folder, p.target);
    }
}

void write_file_atomic(const fs::path& target, std::span<const unsigned char> bytes)
{
    const FileContent file{target, bytes};
    write_files_atomic(std::span<const FileContent>(&file, 1));
}

void write_file_atomic(const fs::path& target, std::string_view text)
{
    write_file_atomic(target, std::span<const unsigned char>(
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

} // namespace tessera
