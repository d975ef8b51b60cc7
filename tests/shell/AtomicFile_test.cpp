#include "shell/AtomicFile.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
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
} // namespace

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

using tessera::test::read_file;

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
    EXPECT_EQ(read_file(dir / "ParGen.xml"), "new");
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
        EXPECT_EQ(read_file(dir / "shared" / "KNX_SetAccess.xml"), text);
        EXPECT_EQ(read_file(dir / "project" / link), text);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "project" / "relative.xml"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, LinkToAMissingFileCreatesThatFile)
{
    fs::create_symlink("target.xml", dir / "link.xml");
    write_file_atomic(dir / "link.xml", std::string_view("made"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(read_file(dir / "target.xml"), "made");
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
        EXPECT_EQ(read_file(file), "new");
    }
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualModeUnderTheUmask)
{
    for (const auto& [mask, expected] :
         {std::pair{mode_t{022}, mode_t{0644}}, std::pair{mode_t{027}, mode_t{0640}},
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
    EXPECT_EQ(fs::path(fsynced_paths[0]).parent_path(), fs::canonical(dir / "bin")); // the temporary file
    EXPECT_EQ(fs::path(fsynced_paths[1]), fs::canonical(dir / "bin"));
}

TEST_F(AtomicFileTest, NamedTemporaryFileWhereUnnamedOnesAreMissing)
{
    allow_unnamed_temporary_files(false);
    write(dir / "ParGen.xml", "old");
    ASSERT_EQ(::chmod((dir / "ParGen.xml").c_str(), 0640), 0);
    write_file_atomic(dir / "ParGen.xml", std::string_view("new"));
    allow_unnamed_temporary_files(true);
    EXPECT_EQ(read_file(dir / "ParGen.xml"), "new");
    EXPECT_EQ(mode_of(dir / "ParGen.xml"), 0640u);
    EXPECT_TRUE(leftovers().empty());
}

// Moves a file's modification time `age` into the past, as a leftover of a
// writer killed that long ago has it.
void age_file(const fs::path& file, std::chrono::seconds age)
{
    const std::time_t then = std::time(nullptr) - age.count();
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

TEST_F(AtomicFileTest, OnlyOldUnlockedLeftoversOfThisUserGo)
{
    const std::string old_one = temporary_file_name("bank.bin", "A1b2C3d4E5f6G7h8");
    const std::string fresh_one = temporary_file_name("ParGen.xml", "Zz00Zz00Zz00Zz00");
    const std::string held_one = temporary_file_name("bank1.bin", "LIVE0000LIVE0000");
    write(dir / old_one, "half");
    write(dir / fresh_one, "half, just now");
    write(dir / held_one, "being written");
    age_file(dir / old_one, std::chrono::minutes(10));
    age_file(dir / held_one, std::chrono::minutes(10));
    const int held = ::open((dir / held_one).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Names of the user's or of other programs, however close; and the shape
    // that earlier versions used, which a user's file can have.
    const std::vector<std::string> kept{".notes.tessera-backup",
                                        ".bank.bin.tessera-a1B2c3",
                                        ".tessera-partial",
                                        "bank.bin.AAAAAAAAAAAAAAAA.tessera-partial",
                                        ".bank.bin.AAAAAAAAAAAAAAA.tessera-partial",
                                        ".bank.bin.AAAAAAAAAAAAAAA!.tessera-partial"};
    for (const std::string& name : kept) {
        write(dir / name, "keep");
        age_file(dir / name, std::chrono::minutes(10));
    }
    // Something that is not a regular file is left alone.
    const std::string pipe = temporary_file_name("bank.bin", "PIPE0000PIPE0000");
    ASSERT_EQ(::mkfifo((dir / pipe).c_str(), 0600), 0);
    age_file(dir / pipe, std::chrono::minutes(10));

    write_file_atomic(dir / "bank.bin", std::string_view("image"));
    EXPECT_FALSE(fs::exists(dir / old_one));
    EXPECT_TRUE(fs::exists(dir / fresh_one)) << "a file touched a moment ago may belong to a living writer";
    EXPECT_TRUE(fs::exists(dir / held_one));
    EXPECT_TRUE(fs::is_fifo(dir / pipe));
    for (const std::string& name : kept)
        EXPECT_EQ(read_file(dir / name), "keep") << name;
    ::close(held);
}

TEST_F(AtomicFileTest, LeftoversOfOtherUsersStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    const std::string theirs = temporary_file_name("bank.bin", "0ther0ther0ther0");
    write(dir / theirs, "half");
    ASSERT_EQ(::chown((dir / theirs).c_str(), 4242, 4242), 0);
    age_file(dir / theirs, std::chrono::minutes(10));
    write_file_atomic(dir / "bank.bin", std::string_view("image"));
    EXPECT_TRUE(fs::exists(dir / theirs));
}

// Several writers into one folder on a file system without unnamed files:
// none may take another's temporary file for a leftover.
TEST_F(AtomicFileTest, WritersSharingAFolderWithoutUnnamedFilesAllSucceed)
{
    allow_unnamed_temporary_files(false);
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            const fs::path file = dir / ("doc" + std::to_string(w) + ".xml");
            for (int i = 0; i < 150; ++i) {
                try {
                    write_file_atomic(file, "writer " + std::to_string(w) + " round " + std::to_string(i));
                } catch (const IoError&) {
                    ++failures;
                }
            }
        });
    for (std::thread& t : writers)
        t.join();
    allow_unnamed_temporary_files(true);
    EXPECT_EQ(failures.load(), 0);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(read_file(dir / ("doc" + std::to_string(w) + ".xml")),
                  "writer " + std::to_string(w) + " round 149");
    EXPECT_TRUE(leftovers().empty());
}

// What is not a regular file is never replaced by one: pipes and character
// devices are written as they are, everything else is refused.
TEST_F(AtomicFileTest, PipeWithAReaderIsWrittenInPlace)
{
    const fs::path pipe = dir / "export.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("export.csv", dir / "link.csv");
    for (const fs::path& target : {pipe, dir / "link.csv"}) {
        SCOPED_TRACE(target.string());
        std::string received;
        std::thread reader([&] {
            const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[256];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                received.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        });
        // The reader must hold the pipe open before the write starts.
        for (int i = 0; i < 1000; ++i) {
            try {
                write_file_atomic(target, std::string_view("1;2;3\n"));
                break;
            } catch (const IoError&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        reader.join();
        EXPECT_EQ(received, "1;2;3\n");
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, TargetsThatAreNotFilesAreRefusedAndStay)
{
    const fs::path pipe = dir / "nobody-reads";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.eds");
    const fs::path socket_path = dir / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        fs::path target;
        std::string says;
        fs::file_type stays;
    } cases[] = {
        {pipe, "no program is reading", fs::file_type::fifo},
        {dir / "folder.eds", "is a folder", fs::file_type::directory},
        {socket_path, "is a socket", fs::file_type::socket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        try {
            write_file_atomic(c.target, std::string_view("content"));
            ADD_FAILURE() << "written";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(fs::symlink_status(c.target).type(), c.stays);
    }
    ::close(sock);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, CharacterDevicesAreWrittenAsTheyAre)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making device nodes needs root";
    // Nodes of the null and the full device, made here, never the system's.
    const fs::path null_node = dir / "null";
    const fs::path full_node = dir / "full";
    ASSERT_EQ(::mknod(null_node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(full_node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);

    write_file_atomic(null_node, std::string_view("thrown away"));
    EXPECT_TRUE(fs::is_character_file(null_node));
    try {
        write_file_atomic(full_node, std::string(9000, 'x'));
        ADD_FAILURE() << "a full device took the write";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_character_file(full_node));
    EXPECT_TRUE(leftovers().empty());
}

// A writable document in a folder that may not be written is written in place,
// and the notice says so; a new file there still cannot be made.
TEST_F(AtomicFileTest, DocumentInAFolderThatCannotBeWrittenIsWrittenInPlace)
{
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    const fs::path file = locked / "ParGen.xml";
    write(file, "old content, longer than the new one");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);

    // As root every folder can be written, so the write runs as another user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        std::vector<std::string> notices;
        {
            const WriteNoticeScope scope(
                [&](const fs::path&, const std::string& text) { notices.push_back(text); });
            try {
                write_file_atomic(file, std::string_view("new"));
            } catch (const IoError&) {
                ::_exit(11);
            }
        }
        if (notices.size() != 1 || notices[0].find("not atomically") == std::string::npos)
            ::_exit(12);
        try {
            write_file_atomic(locked / "new.xml", std::string_view("x"));
            ::_exit(13);
        } catch (const IoError& e) {
            if (std::string(e.what()).find(locked.string()) == std::string::npos)
                ::_exit(14);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 cannot change user, 11 refused, 12 no notice, 13 new file made, "
                                         "14 the message does not name the folder";
    EXPECT_EQ(read_file(file), "new");
    EXPECT_FALSE(fs::exists(locked / "new.xml"));
}

TEST_F(AtomicFileTest, FilesThatBelongTogetherAreAllOldWhenOneCannotBeWritten)
{
    fs::create_directories(dir / "bin");
    write(dir / "bin" / "bank1.bin", "old 1");
    fs::create_directories(dir / "bin" / "bank2.bin"); // a folder where the second bank goes
    const std::string one = "new 1";
    const std::string two = "new 2";
    const auto bytes = [](const std::string& s) {
        return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    const FileContent banks[] = {{dir / "bin" / "bank1.bin", bytes(one)},
                                 {dir / "bin" / "bank2.bin", bytes(two)}};
    EXPECT_THROW(write_files_atomic(banks), IoError);
    EXPECT_EQ(read_file(dir / "bin" / "bank1.bin"), "old 1");
    EXPECT_TRUE(leftovers().empty());

    fs::remove(dir / "bin" / "bank2.bin");
    write_files_atomic(banks);
    EXPECT_EQ(read_file(dir / "bin" / "bank1.bin"), "new 1");
    EXPECT_EQ(read_file(dir / "bin" / "bank2.bin"), "new 2");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, MissingFolderIsAnIoError)
{
    EXPECT_THROW(write_file_atomic(dir / "none" / "x.xml", std::string_view("x")), IoError);
}

} // namespace
} // namespace tessera
