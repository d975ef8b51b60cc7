#include "knx/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>

#include "knx/Secret.h"

namespace tessera {

namespace {

// An archive with more entries than this is refused before its names are read
// (a project with its manufacturers' product data holds a few thousand).
constexpr zip_int64_t kMaxEntries = 100000;

std::string error_text(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown error";
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    std::string bytes; // the archive itself when it was opened from memory
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }

    // Opens the archive over `source` (which it then owns); the reason on failure.
    bool open(zip_source_t* source, zip_error_t* error, std::string& reason)
    {
        if (source) {
            archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, error);
            if (!archive)
                zip_source_free(source);
        }
        if (!archive) {
            reason = error_text(error);
        } else if (zip_get_num_entries(archive, 0) > kMaxEntries) {
            reason = "more than " + std::to_string(kMaxEntries) + " entries";
            zip_discard(archive);
            archive = nullptr;
        }
        zip_error_fini(error);
        return archive != nullptr;
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle))
{
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        names_.emplace_back(name ? name : "");
    }
}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open_file(const std::filesystem::path& path, std::string& error)
{
    auto handle = std::make_unique<Handle>();
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &zerror);
    if (!handle->open(source, &zerror, error))
        return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

std::unique_ptr<ZipArchive> ZipArchive::open_bytes(std::string bytes, std::string& error)
{
    auto handle = std::make_unique<Handle>();
    handle->bytes = std::move(bytes);
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &zerror);
    if (!handle->open(source, &zerror, error))
        return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (same_entry_name(names_[i], name))
            return i;
    return std::nullopt;
}

bool ZipArchive::encrypted(std::size_t index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(handle_->archive, index, 0, &st) != 0)
        return false;
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

ZipRead ZipArchive::read(std::size_t index, const Secret* password, std::size_t cap) const
{
    return read_entry(index, password, cap, false);
}

ZipRead ZipArchive::read_prefix(std::size_t index, std::size_t count) const
{
    return read_entry(index, nullptr, count, true);
}

ZipRead ZipArchive::read_entry(std::size_t index, const Secret* password, std::size_t cap, bool prefix) const
{
    ZipRead out;
    const auto fail = [&](ZipFailure failure, std::string detail) {
        out.bytes.clear();
        out.failure = failure;
        out.detail = std::move(detail);
        return std::move(out);
    };
    zip_t* archive = handle_->archive;
    zip_stat_t st;
    zip_stat_init(&st);
    if (index >= names_.size() || zip_stat_index(archive, index, 0, &st) != 0)
        return fail(ZipFailure::Damaged, error_text(zip_get_error(archive)));
    // The sizes in the archive are only claims: the cap and the ratio are
    // checked again on the bytes as they come.
    if (!prefix && (st.valid & ZIP_STAT_SIZE) && st.size > cap)
        return fail(ZipFailure::TooLarge, {});
    const bool is_encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    if (is_encrypted && !password)
        return fail(ZipFailure::NeedsPassword, {});
    zip_file_t* file =
        zip_fopen_index_encrypted(archive, index, 0, is_encrypted ? password->c_str() : nullptr);
    if (!file) {
        zip_error_t* error = zip_get_error(archive);
        switch (zip_error_code_zip(error)) {
        case ZIP_ER_NOPASSWD:
            return fail(ZipFailure::NeedsPassword, {});
        case ZIP_ER_WRONGPASSWD:
            return fail(ZipFailure::WrongPassword, {});
        default:
            return fail(ZipFailure::Damaged, error_text(error));
        }
    }
    const std::uint64_t packed =
        (st.valid & ZIP_STAT_COMP_SIZE) ? std::max<std::uint64_t>(st.comp_size, 1) : 1;
    std::array<char, 65536> buffer;
    while (out.bytes.size() < cap || !prefix) {
        const std::size_t want = prefix ? std::min(buffer.size(), cap - out.bytes.size()) : buffer.size();
        const zip_int64_t n = zip_fread(file, buffer.data(), want);
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(file);
            const int code = zip_error_code_zip(error);
            std::string detail = error_text(error);
            zip_fclose(file);
            // An encrypted entry that a wrong password opened by chance (the
            // check value is one or two bytes) fails as garbage here.
            if (is_encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA))
                return fail(ZipFailure::WrongPassword, {});
            return fail(ZipFailure::Damaged, std::move(detail));
        }
        if (n == 0)
            break;
        const std::size_t got = static_cast<std::size_t>(n);
        if (!prefix && out.bytes.size() + got > cap) {
            zip_fclose(file);
            return fail(ZipFailure::TooLarge, {});
        }
        out.bytes.append(buffer.data(), got);
        if (!prefix && out.bytes.size() > kRatioCheckFrom && out.bytes.size() / packed > kMaxZipRatio) {
            zip_fclose(file);
            return fail(ZipFailure::Bomb, {});
        }
    }
    zip_fclose(file);
    return out;
}

bool same_entry_name(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

bool looks_like_zip(std::string_view head)
{
    return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06");
}

} // namespace tessera
