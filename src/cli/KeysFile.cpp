#include "cli/KeysFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "cli/Command.h"
#include "platform/Wipe.h"

namespace tessera::cli {

namespace {

// A keys file of thousands of meters fits many times over.
constexpr std::size_t kKeysFileCap = 1024 * 1024;

} // namespace

int read_keys_file(const std::string& path, std::string_view command, mbus::KeyRing& keys, std::ostream& err)
{
    const auto fail = [&](std::string_view why, int code) {
        err << "tessera-cli " << command << ": " << path << ": " << why << '\n';
        return code;
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return fail("cannot be read: it is a folder", kIoFailure);
    errno = 0;
    std::ifstream in;
    // Unbuffered, so that no copy of the keys stays in a stream buffer.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    if (!in)
        return fail(std::string("cannot be read: ") + (errno ? std::strerror(errno) : "open failed"), kIoFailure);
    std::string text;
    text.reserve(kKeysFileCap + 4096); // grown in place: no reallocation leaves a copy behind
    char chunk[4096];
    while (in && text.size() <= kKeysFileCap) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    wipe_memory(chunk, sizeof chunk);
    const bool failed = in.bad();
    const bool too_long = text.size() > kKeysFileCap;
    mbus::KeyFile parsed;
    if (!failed && !too_long)
        parsed = mbus::parse_key_file(text);
    wipe_memory(text.data(), text.size());
    if (failed)
        return fail("read error", kIoFailure);
    if (too_long)
        return fail("longer than 1 MiB, not a keys file", kBadInput);
    if (!parsed.error.empty())
        return fail(parsed.error, kBadInput);
    keys = std::move(parsed.keys);
    return kOk;
}

} // namespace tessera::cli
