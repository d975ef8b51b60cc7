#pragma once

// A password held only as long as it is used: one heap buffer, wiped
// (OPENSSL_cleanse) when the Secret goes, never copied. Nothing prints it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Wipe.h"

namespace tessera {

class Secret final {
public:
    Secret() = default;
    explicit Secret(std::string_view text);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // The text, followed by a NUL byte (for the C libraries).
    const char* c_str() const { return data_ ? data_.get() : ""; }
    std::string_view view() const { return {c_str(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void wipe() noexcept;

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// The password in a file: its first line, without the line end. A file that
// cannot be read, is empty or is larger than kMaxPasswordFileBytes gives the
// reason instead, never the content.
inline constexpr std::size_t kMaxPasswordFileBytes = 4096;
struct SecretFile {
    std::optional<Secret> secret;
    std::string error;
    bool io_failure = false; // the file cannot be read (else it holds no usable password)
};
SecretFile read_secret_file(const std::filesystem::path& path);

} // namespace tessera
