#include "knx/Secret.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tessera {

Secret::Secret(std::string_view text) : data_(std::make_unique<char[]>(text.size() + 1)), size_(text.size())
{
    std::memcpy(data_.get(), text.data(), text.size());
    data_[text.size()] = '\0';
}

Secret::~Secret()
{
    wipe();
}

Secret::Secret(Secret&& other) noexcept : data_(std::move(other.data_)), size_(other.size_)
{
    other.size_ = 0;
}

Secret& Secret::operator=(Secret&& other) noexcept
{
    if (this != &other) {
        wipe();
        data_ = std::move(other.data_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

void Secret::wipe() noexcept
{
    if (data_)
        OPENSSL_cleanse(data_.get(), size_ + 1);
    data_.reset();
    size_ = 0;
}

SecretFile read_secret_file(const std::filesystem::path& path)
{
    SecretFile out;
    // Read straight into one buffer, without a stream's own buffer holding a
    // copy that nothing would wipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = std::strerror(errno);
        out.io_failure = true;
        return out;
    }
    // One byte more than allowed, to tell a file that is too large.
    std::vector<char> buffer(kMaxPasswordFileBytes + 1);
    std::size_t got = 0;
    int read_errno = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read_errno = errno;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (read_errno != 0) {
        out.error = std::strerror(read_errno);
        out.io_failure = true;
    } else if (got > kMaxPasswordFileBytes) {
        out.error = "the file is larger than " + std::to_string(kMaxPasswordFileBytes) + " bytes";
    } else {
        std::size_t end = 0;
        while (end < got && buffer[end] != '\n' && buffer[end] != '\r')
            ++end;
        if (end == 0)
            out.error = "the file holds no password on its first line";
        else
            out.secret.emplace(std::string_view(buffer.data(), end));
    }
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return out;
}

} // namespace tessera
