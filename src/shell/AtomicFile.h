#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tessera {

// Writes `bytes` to `target` through a temporary file in the same folder that
// is flushed to disk and then renamed over the target, so readers see either
// the old file or the complete new one, never a half-written file. The folder
// is flushed after the rename, so a save reported done survives a power loss.
//
// The temporary file has no name while it is written (where the file system
// supports unnamed files), so a writer killed meanwhile leaves nothing behind.
// It is named ("." + name + "." + sixteen letters + ".tessera-partial") just
// before the rename; such a name left by a killed writer, or by a file system
// without unnamed files, is locked by its living writer and removed by a later
// write into the same folder once nobody holds it, it belongs to this user and
// it has not been touched for a few minutes.
//
// A target that is a symbolic link is written through to the file it names
// (the temporary file lies beside that file) and stays a link. The new file
// keeps the mode of the file it replaces (and its owner, as far as this
// process may set it); a new file gets 0666 less the umask. The temporary
// file is never inherited by programs started meanwhile.
//
// A target that is not a regular file is never replaced: a pipe (with a
// program reading it) or a character device (/dev/null, a terminal) is
// written in place; a folder, a block device or a socket is refused.
//
// A document that may be written in a folder that may not (no temporary file
// can be created beside it) is written in place, truncated to its new length
// and flushed, as an ordinary editor would; the write notice says that the
// save was not atomic.
//
// Throws IoError on failure; the target is then left as it was, except when
// only the final flush of the folder fails (the message says so).
void write_file_atomic(const std::filesystem::path& target, std::span<const unsigned char> bytes);
void write_file_atomic(const std::filesystem::path& target, std::string_view text);

// Several files that belong together (the two banks of an image): every one
// is written completely and flushed before the first replaces its old file,
// so a failure before that point leaves all of them as they were. The
// replacements follow one another immediately, in the order given.
struct FileContent {
    std::filesystem::path target;
    std::span<const unsigned char> bytes;
};
void write_files_atomic(std::span<const FileContent> files);

// Receives what a write did that its caller should tell the user although it
// succeeded (a document written in place, not atomically). The command line
// prints it on standard error, the desktop program shows it. Set for the
// scope of one object; nested scopes restore the one before. Without a
// receiver the notice is dropped.
using WriteNotice = std::function<void(const std::filesystem::path& target, const std::string& text)>;
class WriteNoticeScope {
public:
    explicit WriteNoticeScope(WriteNotice receiver);
    ~WriteNoticeScope();
    WriteNoticeScope(const WriteNoticeScope&) = delete;
    WriteNoticeScope& operator=(const WriteNoticeScope&) = delete;

private:
    WriteNotice previous_;
};

// Tests: false makes every write take the named temporary file, as on a file
// system without unnamed files.
void allow_unnamed_temporary_files(bool allowed);

// The name a temporary file of a write to `file` has once it is named, given
// its random part; tests use it to lay out leftovers.
std::string temporary_file_name(const std::filesystem::path& file, std::string_view random_part);

} // namespace tessera
