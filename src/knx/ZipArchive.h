#pragma once

// A zip archive read as untrusted input: entries are only ever read into
// memory, by index, with a size cap and a compression-ratio check; nothing is
// extracted to disk and no entry name is used as a path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Largest entry read: a project's 0.xml of thousands of group addresses is a
// few MiB.
inline constexpr std::size_t kMaxZipEntryBytes = 64u * 1024u * 1024u;
// Deflate packs repetitive XML about 10 to 50 times; a far higher ratio on an
// entry of some size marks a zip bomb.
inline constexpr std::uint64_t kMaxZipRatio = 200;
inline constexpr std::size_t kRatioCheckFrom = 1024u * 1024u;

class Secret;

enum class ZipFailure {
    None,
    Damaged,       // the archive or the entry cannot be read (detail says why)
    TooLarge,      // larger than the cap
    Bomb,          // packed more tightly than kMaxZipRatio
    NeedsPassword, // encrypted, and no password given
    WrongPassword, // encrypted, and the password does not open it
};

struct ZipRead {
    std::string bytes;
    ZipFailure failure = ZipFailure::None;
    std::string detail;
    bool ok() const { return failure == ZipFailure::None; }
};

class ZipArchive final {
public:
    // Opens an archive file, or an archive held in memory (the bytes are
    // kept by the object). Nothing, and the reason in `error`, when it is no
    // readable zip archive.
    static std::unique_ptr<ZipArchive> open_file(const std::filesystem::path& path, std::string& error);
    static std::unique_ptr<ZipArchive> open_bytes(std::string bytes, std::string& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::size_t size() const { return names_.size(); }
    const std::string& name(std::size_t index) const { return names_[index]; }
    // The first entry whose name is `name` (ASCII case ignored).
    std::optional<std::size_t> find(std::string_view name) const;
    bool encrypted(std::size_t index) const;

    // The whole entry, decrypted with `password` when it is encrypted;
    // at most `cap` bytes.
    ZipRead read(std::size_t index, const Secret* password = nullptr,
                 std::size_t cap = kMaxZipEntryBytes) const;
    // Its first bytes only (up to `count`), for a look at a header.
    ZipRead read_prefix(std::size_t index, std::size_t count) const;

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    ZipRead read_entry(std::size_t index, const Secret* password, std::size_t cap, bool prefix) const;

    std::unique_ptr<Handle> handle_;
    std::vector<std::string> names_;
};

// True when the bytes begin as a zip archive does.
bool looks_like_zip(std::string_view head);
// Entry names compared as the archives' writers treat them: ASCII case ignored.
bool same_entry_name(std::string_view a, std::string_view b);

} // namespace tessera
