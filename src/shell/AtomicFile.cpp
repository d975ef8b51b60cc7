#include "shell/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "shell/Errors.h"

namespace tessera {

namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

void write_file_atomic(const std::filesystem::path& target, std::span<const unsigned char> bytes)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw IoError(target, "cannot create a temporary file: " + errno_text());
    const std::filesystem::path temp = pattern;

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
    if (::fchmod(fd, 0644) != 0)
        fail("cannot set permissions");
    if (::fsync(fd) != 0)
        fail("cannot flush");
    if (::close(fd) != 0) {
        const std::string reason = "cannot close: " + errno_text();
        ::unlink(temp.c_str());
        throw IoError(target, reason);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string reason = "cannot replace the file: " + errno_text();
        ::unlink(temp.c_str());
        throw IoError(target, reason);
    }
}

void write_file_atomic(const std::filesystem::path& target, std::string_view text)
{
    write_file_atomic(target, std::span<const unsigned char>(
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace tessera
