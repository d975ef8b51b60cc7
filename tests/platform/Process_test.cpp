#include "platform/Process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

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

}  // namespace
}  // namespace tessera
