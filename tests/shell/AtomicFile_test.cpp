#include "shell/AtomicFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ScratchDir.h"
#include "shell/Errors.h"

namespace fs = std::filesystem;

// Every fsync of this test program passes through here and is recorded by the
// path of what was flushed, then done for real.
namespace {
std::mutex fsync_mutex;
std::vector<std::string> fsynced_paths;
}  // namespace

extern "C" int fsync(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    {
        const std::lock_guard lock(fsync_mutex);
        fsynced_paths.emplace_back(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace tessera {
namespace {

std::string read_all(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

class AtomicFileTest : public ::testing::Test {
protected:
    void write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().filename().string().rfind('.', 0) == 0)
                names.push_back(e.path().string());
        return names;
    }

    test::ScratchDir scratch{"tessera-atomic"};
    const fs::path& dir = scratch.path();
};

TEST_F(AtomicFileTest, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    write(dir / "ParGen.xml", "old content that is longer");
    write_file_atomic(dir / "ParGen.xml", std::string_view("new"));
    EXPECT_EQ(read_all(dir / "ParGen.xml"), "new");
    write_file_atomic(dir / "fresh.xml", std::string_view(""));
    EXPECT_TRUE(fs::exists(dir / "fresh.xml"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, LinkedDocumentIsWrittenThroughAndStaysALink)
{
    fs::create_directories(dir / "shared");
    write(dir / "shared" / "KNX_SetAccess.xml", "old");
    fs::create_directories(dir / "project");
    // A relative link, a chain of two, and an absolute link.
    fs::create_symlink("../shared/KNX_SetAccess.xml", dir / "project" / "relative.xml");
    fs::create_symlink("relative.xml", dir / "project" / "chain.xml");
    fs::create_symlink(dir / "shared" / "KNX_SetAccess.xml", dir / "project" / "absolute.xml");

    for (const char* link : {"relative.xml", "chain.xml", "absolute.xml"}) {
        SCOPED_TRACE(link);
        const std::string text = std::string("through ") + link;
        write_file_atomic(dir / "project" / link, text);
        EXPECT_TRUE(fs::is_symlink(dir / "project" / link));
        EXPECT_EQ(read_all(dir / "shared" / "KNX_SetAccess.xml"), text);
        EXPECT_EQ(read_all(dir / "project" / link), text);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "project" / "relative.xml"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, LinkToAMissingFileCreatesThatFile)
{
    fs::create_symlink("target.xml", dir / "link.xml");
    write_file_atomic(dir / "link.xml", std::string_view("made"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(read_all(dir / "target.xml"), "made");
}

TEST_F(AtomicFileTest, LinkLoopIsAnIoErrorAndWritesNothing)
{
    fs::create_symlink("b.xml", dir / "a.xml");
    fs::create_symlink("a.xml", dir / "b.xml");
    EXPECT_THROW(write_file_atomic(dir / "a.xml", std::string_view("x")), IoError);
    EXPECT_TRUE(fs::is_symlink(dir / "a.xml"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsMode)
{
    const UmaskScope mask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}, mode_t{0640}, mode_t{0755}}) {
        SCOPED_TRACE(std::to_string(mode));
        const fs::path file = dir / ("doc" + std::to_string(mode) + ".xml");
        write(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        write_file_atomic(file, std::string_view("new"));
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(read_all(file), "new");
    }
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualModeUnderTheUmask)
{
    for (const auto& [mask, expected] : {std::pair{mode_t{022}, mode_t{0644}}, std::pair{mode_t{027}, mode_t{0640}},
                                         std::pair{mode_t{002}, mode_t{0664}}}) {
        const UmaskScope scope(mask);
        const fs::path file = dir / ("new" + std::to_string(mask) + ".xml");
        write_file_atomic(file, std::string_view("x"));
        EXPECT_EQ(mode_of(file), expected) << "umask " << mask;
    }
}

TEST_F(AtomicFileTest, RootKeepsTheOwnerOfTheReplacedFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    const fs::path file = dir / "Ethernet_Update.xml";
    write(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    write_file_atomic(file, std::string_view("new"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(AtomicFileTest, FolderIsFlushedAfterTheFile)
{
    fs::create_directories(dir / "bin");
    {
        const std::lock_guard lock(fsync_mutex);
        fsynced_paths.clear();
    }
    write_file_atomic(dir / "bin" / "bank.bin", std::string_view("image"));
    const std::lock_guard lock(fsync_mutex);
    ASSERT_EQ(fsynced_paths.size(), 2u);
    EXPECT_EQ(fs::path(fsynced_paths[0]).parent_path(), fs::canonical(dir / "bin"));  // the temporary file
    EXPECT_EQ(fs::path(fsynced_paths[1]), fs::canonical(dir / "bin"));
}

TEST_F(AtomicFileTest, NamedTemporaryFileWhereUnnamedOnesAreMissing)
{
    allow_unnamed_temporary_files(false);
    write(dir / "ParGen.xml", "old");
    ASSERT_EQ(::chmod((dir / "ParGen.xml").c_str(), 0640), 0);
    write_file_atomic(dir / "ParGen.xml", std::string_view("new"));
    allow_unnamed_temporary_files(true);
    EXPECT_EQ(read_all(dir / "ParGen.xml"), "new");
    EXPECT_EQ(mode_of(dir / "ParGen.xml"), 0640u);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, LeftoversOfDeadWritersGoAndEverythingElseStays)
{
    // Left by killed writers: nobody holds them.
    write(dir / ".bank.bin.tessera-a1B2c3", "half");
    write(dir / ".ParGen.xml.tessera-zzzzzz", "half");
    // A living writer's file: locked.
    write(dir / ".bank1.bin.tessera-LIVE00", "being written");
    const int held = ::open((dir / ".bank1.bin.tessera-LIVE00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Names of the user's or of other programs, however close.
    const std::vector<std::string> kept{".bank.bin.backup", ".bank.bin.tessera-abc", ".bank.bin.tessera-abc!ef",
                                        ".tessera-abcdef", "notes.tessera-abcdef"};
    for (const std::string& name : kept)
        write(dir / name, "keep");
    // Something that is not a regular file is left alone.
    ASSERT_EQ(::mkfifo((dir / ".bank.bin.tessera-PIPE00").c_str(), 0600), 0);

    write_file_atomic(dir / "bank.bin", std::string_view("image"));
    EXPECT_TRUE(fs::is_fifo(dir / ".bank.bin.tessera-PIPE00"));
    EXPECT_FALSE(fs::exists(dir / ".bank.bin.tessera-a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / ".ParGen.xml.tessera-zzzzzz"));
    EXPECT_TRUE(fs::exists(dir / ".bank1.bin.tessera-LIVE00"));
    for (const std::string& name : kept)
        EXPECT_EQ(read_all(dir / name), "keep") << name;
    ::close(held);
}

TEST_F(AtomicFileTest, MissingFolderIsAnIoError)
{
    EXPECT_THROW(write_file_atomic(dir / "none" / "x.xml", std::string_view("x")), IoError);
}

}  // namespace
}  // namespace tessera
