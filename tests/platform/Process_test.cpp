#include "platform/Process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "ScratchDir.h"
#include "StubUpdate.h"

namespace tessera {
namespace {

const std::filesystem::path kStub = std::filesystem::path(TESSERA_TOOLS_DIR) / "stub_update";

TEST(Process, WaitAndPollReportTheExitCode)
{
    ::setenv("TESSERA_STUB_EXIT_CODE", "42", 1);
    auto process = Process::spawn(kStub, {});
    ::unsetenv("TESSERA_STUB_EXIT_CODE");
    ASSERT_TRUE(process);
    EXPECT_EQ(process->wait(), (ProcessExit{false, 42}));
    EXPECT_EQ(process->poll(), (ProcessExit{false, 42}));  // remembered
}

TEST(Process, PollIsEmptyWhileRunningAndKillEndsWithTheSignal)
{
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    auto process = Process::spawn(kStub, {});
    ::unsetenv("TESSERA_STUB_SLEEP_MS");
    ASSERT_TRUE(process);
    EXPECT_FALSE(process->poll());
    process->kill();
    EXPECT_EQ(process->wait(), (ProcessExit{true, SIGKILL}));
}

TEST(Process, MissingOrNonProgramFilesDoNotStart)
{
    std::string error;
    EXPECT_FALSE(Process::spawn("/nonexistent/program", {}, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Process::spawn("/", {}));
    EXPECT_FALSE(Process::spawn(TESSERA_TEST_DATA_DIR, {}));
}

TEST(Process, ObjectGoingAwayLeavesTheProgramRunning)
{
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    pid_t pid = -1;
    {
        auto process = Process::spawn(kStub, {});
        ::unsetenv("TESSERA_STUB_SLEEP_MS");
        ASSERT_TRUE(process);
        pid = process->pid();
    }
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGKILL);
}

// Sets the stub's environment for one test and clears it afterwards.
class StubEnv {
public:
    StubEnv(std::initializer_list<std::pair<const char*, std::string>> values)
    {
        for (const auto& [name, value] : values) {
            ::setenv(name, value.c_str(), 1);
            names_.push_back(name);
        }
    }
    ~StubEnv()
    {
        for (const char* name : names_)
            ::unsetenv(name);
    }
    StubEnv(const StubEnv&) = delete;
    StubEnv& operator=(const StubEnv&) = delete;

private:
    std::vector<const char*> names_;
};

// Whether `pid` still has an entry in the process table (running or a zombie).
bool in_process_table(pid_t pid)
{
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(Process, ChildInheritsNoDescriptorAboveStandardError)
{
    // Descriptors this program holds without close-on-exec, as a library's
    // connection in flight would: a socket pair and an open file.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);

    test::ScratchDir scratch("tessera-fds");
    const auto listed = scratch.path() / "fds.txt";
    const StubEnv env{{"TESSERA_STUB_FDS_FILE", listed.string()}};
    auto process = Process::spawn(kStub, {});
    ASSERT_TRUE(process);
    EXPECT_EQ(process->wait(), (ProcessExit{false, 0}));
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(file);
    ASSERT_TRUE(std::filesystem::exists(listed));
    EXPECT_EQ(test::recorded_arguments(listed), std::vector<std::string>{});
}

TEST(Process, ChildRunsInAProcessGroupOfItsOwnWithoutTheTerminal)
{
    const StubEnv env{{"TESSERA_STUB_SLEEP_MS", "20000"}};
    auto process = Process::spawn(kStub, {});
    ASSERT_TRUE(process);
    // A Ctrl+C or a hang-up goes to the terminal's group, which is ours.
    EXPECT_EQ(::getpgid(process->pid()), process->pid());
    EXPECT_NE(::getpgid(process->pid()), ::getpgrp());
    char input[64] = {};
    const auto in_link = "/proc/" + std::to_string(process->pid()) + "/fd/0";
    const ssize_t n = ::readlink(in_link.c_str(), input, sizeof input - 1);
    EXPECT_EQ(std::string(input, n > 0 ? static_cast<std::size_t>(n) : 0), "/dev/null");
    process->kill();
    EXPECT_EQ(process->wait(), (ProcessExit{true, SIGKILL}));
}

TEST(Process, TerminateAsksAndKillForces)
{
    {
        const StubEnv env{{"TESSERA_STUB_SLEEP_MS", "20000"}};
        auto process = Process::spawn(kStub, {});
        ASSERT_TRUE(process);
        process->terminate();
        EXPECT_EQ(process->wait(), (ProcessExit{true, SIGTERM}));
    }
    {
        test::ScratchDir scratch("tessera-term");
        const auto args = scratch.path() / "args.txt";
        const StubEnv env{{"TESSERA_STUB_SLEEP_MS", "20000"},
                          {"TESSERA_STUB_IGNORE_TERM", "1"},
                          {"TESSERA_STUB_ARGS_FILE", args.string()}};
        auto process = Process::spawn(kStub, {});
        ASSERT_TRUE(process);
        // Once the stub has written its arguments, it ignores SIGTERM.
        for (int i = 0; i < 500 && test::recorded_arguments(args).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        process->terminate();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(process->poll());
        process->kill();
        EXPECT_EQ(process->wait(), (ProcessExit{true, SIGKILL}));
    }
}

TEST(Process, ProgramLeftRunningIsReapedWhenItEnds)
{
    pid_t pid = -1;
    {
        const StubEnv env{{"TESSERA_STUB_SLEEP_MS", "200"}};
        auto process = Process::spawn(kStub, {});
        ASSERT_TRUE(process);
        pid = process->pid();
    }
    EXPECT_TRUE(in_process_table(pid));
    // No later spawn or poll is needed for it to go.
    for (int i = 0; i < 1000 && in_process_table(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(in_process_table(pid)) << "still a zombie";
}

}  // namespace
}  // namespace tessera
