/*
 * Runs a stub in place of the update programs and checks what it received, how its end is reported
 * and what happens when it outlasts the time limit. The fixture steers the stub through
 * environment variables, which the child inherits, so they must be set before the start.
 * Start_Program waits by itself, while ProgramRun is advanced by calling poll and takes its time
 * from a clock the tests can move. With that fake clock, limits count fake time, whereas the
 * stub's sleep is real. The final test only turns hand-filled results into messages.
 */
#include "update/StartProgram.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ScratchDir.h"
#include "StubUpdate.h"
#include "update/BootTCP.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// A program folder holding the stub in place of a model's update program, and
// the stub's environment.
class StubProgramTest : public ::testing::Test {
protected:
    // Clears the exit code and the sleep as well as naming the record file, so values inherited
    // from the calling shell cannot change the stub's behaviour.
    void SetUp() override
    {
        root = scratch.path();
        paths = ProgramPaths::beside(root);
        args_file = root / "args.txt";
        ::setenv("TESSERA_STUB_ARGS_FILE", args_file.c_str(), 1);
        ::unsetenv("TESSERA_STUB_EXIT_CODE");
        ::unsetenv("TESSERA_STUB_SLEEP_MS");
    }
    // The environment belongs to the whole test process, so settings left behind would reach the
    // tests that follow.
    void TearDown() override
    {
        ::unsetenv("TESSERA_STUB_ARGS_FILE");
        ::unsetenv("TESSERA_STUB_EXIT_CODE");
        ::unsetenv("TESSERA_STUB_SLEEP_MS");
    }

    // Puts the stub where `program` is expected.
    static void install(const fs::path& program) { test::install_stub_update(program); }
    std::vector<std::string> recorded() const { return test::recorded_arguments(args_file); }

    // Declared first, so the folder exists before the other members and is removed after them.
    test::ScratchDir scratch{"tessera-start-program"};
    fs::path root;
    ProgramPaths paths;
    fs::path args_file;
};

// The stub can be installed only after the command is built, because the command says under which
// name and where it is expected.
TEST_F(StubProgramTest, ModelFiveProgramGetsItsArguments)
{
    const fs::path project = paths.ProjectsRoot / "Plant";
    const auto command = update_command(5, paths, project, "127.0.0.1", {true, false, true, false});
    ASSERT_TRUE(command);
    install(command->program);

    const ProgramResult r = Start_Program(command->program, command->arguments, false);
    ASSERT_EQ(r.outcome, ProgramResult::Outcome::Ended) << r.error;
    // The first value tells whether a signal ended the program, the second is the exit code or the
    // signal number.
    EXPECT_EQ(r.exit, (ProcessExit{false, 0}));
    // The record begins with the program's own path, so it is one entry longer than the argument
    // vector.
    EXPECT_EQ(recorded(), (std::vector<std::string>{
                              (root / "TCP_24105_Update.exe").string(), "127.0.0.1", "2007", "FW", "NO", "PW", "NO",
                              (root / "MASTER" / "sim24105.sim").string(), (project / "bin" / "bank.bin").string()}));
}

TEST_F(StubProgramTest, ModelTenProgramGetsTheBinFolder)
{
    const fs::path project = paths.ProjectsRoot / "Meters";
    const auto command = update_command(10, paths, project, "127.0.0.1", UpdateOptions{});
    install(command->program);
    ASSERT_EQ(Start_Program(command->program, command->arguments, true).outcome, ProgramResult::Outcome::Ended);
    const auto args = recorded();
    // The program path plus eight arguments; the two paths are therefore at 7 and 8 here, not at 6
    // and 7.
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[0], (root / "TCP_24110_Update.exe").string());
    EXPECT_EQ(args[7], (root / "MASTER" / "sim24110.sim").string());
    EXPECT_EQ(args[8], (project / "bin").string());
}

TEST_F(StubProgramTest, ProjectPathWithBlanksAndShellCharactersIsOneArgumentUnexpanded)
{
    // The process id keeps the marker name apart from that of another run at the same time.
    const std::string marker = "tessera_marker_" + std::to_string(::getpid());
    // If a shell ever saw this name, either touch command would create the marker, and the blanks,
    // quotes and star would split or change the argument.
    const std::string name = "My Plant $(touch " + marker + "); ;|& `touch " + marker + "` 'q' \"d\" *";
    const fs::path project = paths.ProjectsRoot / name;
    const auto command = update_command(5, paths, project, "127.0.0.1", UpdateOptions{});
    install(command->program);

    // touch would create the marker relative to the current folder, so that folder must be known
    // for the check below to find it.
    ASSERT_EQ(::chdir(root.c_str()), 0);
    const ProgramResult r = Start_Program(command->program, command->arguments, false);
    ASSERT_EQ(r.outcome, ProgramResult::Outcome::Ended);
    const auto args = recorded();
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[8], (project / "bin" / "bank.bin").string());
    EXPECT_FALSE(fs::exists(root / marker));
    EXPECT_FALSE(fs::exists(paths.ProjectsRoot / marker));
    // Leaves the scratch folder before it is removed, so later tests do not run in a folder that
    // no longer exists.
    EXPECT_EQ(::chdir(fs::temp_directory_path().c_str()), 0);
}

// A code other than 0 still counts as Ended: the outcome says that the program ran to its end, not
// that it succeeded.
TEST_F(StubProgramTest, ExitCodeIsReported)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_EXIT_CODE", "7", 1);
    const ProgramResult r = Start_Program(root / "prog", {}, false);
    EXPECT_EQ(r.outcome, ProgramResult::Outcome::Ended);
    EXPECT_EQ(r.exit, (ProcessExit{false, 7}));
}

TEST_F(StubProgramTest, ReturnsAtTheTimeLimitAndLeavesTheProgramRunning)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    // The stub sleeps for 20 s against a limit of 150 ms, so the limit is reached long before the
    // program ends.
    const ProgramResult r = Start_Program(root / "prog", {}, false, std::chrono::milliseconds(150));
    EXPECT_EQ(r.outcome, ProgramResult::Outcome::StillRunning);
    EXPECT_GE(r.elapsed_ms, 150u);
    // Must stop the test here: kill with 0 or a negative number addresses whole groups of
    // processes, possibly this one too.
    ASSERT_GT(r.pid, 0);
    // Signal 0 delivers nothing and only reports whether the process can be signalled.
    EXPECT_EQ(::kill(r.pid, 0), 0);  // still there
    ::kill(r.pid, SIGKILL);
}

// Three causes lead to the same outcome: no such file, a file without execute permission, and a
// folder.
TEST_F(StubProgramTest, ProgramThatCannotStartReturnsAtOnce)
{
    ProgramResult r = Start_Program(root / "missing.exe", {"x"}, false);
    EXPECT_EQ(r.outcome, ProgramResult::Outcome::NotStarted);
    EXPECT_FALSE(r.error.empty());

    { std::ofstream(root / "not_executable") << "data"; }
    r = Start_Program(root / "not_executable", {}, false);
    EXPECT_EQ(r.outcome, ProgramResult::Outcome::NotStarted);

    r = Start_Program(root, {}, false);  // a folder
    EXPECT_EQ(r.outcome, ProgramResult::Outcome::NotStarted);
}

class FakeClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now; }
    std::uint64_t now = 500;
};

TEST_F(StubProgramTest, DrivenRunEndsExactlyAtTheLimit)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    FakeClock clock;
    // The limit is 150 000 ms of the fake clock, so the test can stand right before it without
    // waiting.
    ProgramRun run(clock, kStartProgramLimit);
    ASSERT_TRUE(run.start(root / "prog", {}, false));
    clock.now += 149999;
    EXPECT_FALSE(run.poll());
    EXPECT_FALSE(run.finished());
    // The limit is inclusive: 149 999 ms still waits, 150 000 ms ends the wait.
    clock.now += 1;
    EXPECT_TRUE(run.poll());
    EXPECT_EQ(run.result().outcome, ProgramResult::Outcome::StillRunning);
    EXPECT_EQ(run.result().elapsed_ms, 150000u);
    ::kill(run.result().pid, SIGKILL);
}

TEST_F(StubProgramTest, DrivenRunReportsTheEnd)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_EXIT_CODE", "3", 1);
    FakeClock clock;
    ProgramRun run(clock, kStartProgramLimit);
    ASSERT_TRUE(run.start(root / "prog", {}, false));
    // The clock is never advanced, so the time limit cannot end this loop; only the program's own
    // end does.
    while (!run.poll())
        std::this_thread::sleep_for(kStartProgramPoll);
    EXPECT_EQ(run.result().outcome, ProgramResult::Outcome::Ended);
    EXPECT_EQ(run.result().exit.code, 3);
}

// Relies on Linux's /proc. A process that has ended but was not waited for still has its entry
// there, which makes a zombie visible.
bool in_process_table(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

TEST_F(StubProgramTest, ProgramOutlivingTheLimitIsWatchedOnUntilItEnds)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_SLEEP_MS", "300", 1);
    ::setenv("TESSERA_STUB_EXIT_CODE", "4", 1);
    FakeClock clock;
    // The 100 ms are fake time and pass by the addition below, while the stub really sleeps for
    // 300 ms.
    ProgramRun run(clock, std::chrono::milliseconds(100));
    ASSERT_TRUE(run.start(root / "prog", {}, false));
    EXPECT_TRUE(run.running());
    clock.now += 100;
    EXPECT_TRUE(run.poll());  // the wait is over...
    EXPECT_EQ(run.result().outcome, ProgramResult::Outcome::StillRunning);
    EXPECT_TRUE(run.running());  // ...but the program is not
    // Kept for the check at the end, when the process should be gone from the table.
    const pid_t pid = run.result().pid;
    // Gives up after about 10 s, so a program that never ends fails the test instead of hanging
    // it.
    for (int i = 0; i < 1000 && run.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Once the wait is over poll keeps returning true, so its return value does not tell that
        // the program has ended; running does. The calls are still needed to notice the end.
        EXPECT_TRUE(run.poll());
    }
    ASSERT_FALSE(run.running());
    // The earlier StillRunning is replaced once the real end is known.
    EXPECT_EQ(run.result().outcome, ProgramResult::Outcome::Ended);
    EXPECT_EQ(run.result().exit, (ProcessExit{false, 4}));
    EXPECT_FALSE(in_process_table(pid));  // reaped, no zombie
}

TEST_F(StubProgramTest, StopTerminatesAndKillsAfterTheGrace)
{
    install(root / "prog");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    // Polls for at most about 10 s of real time and leaves the clock alone, so each case decides
    // for itself how much of the grace period passes.
    const auto run_until_end = [](ProgramRun& run) {
        for (int i = 0; i < 1000 && run.running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            run.poll();
        }
    };
    {
        // A program that honours SIGTERM ends with it.
        FakeClock clock;
        ProgramRun run(clock, kStartProgramLimit);
        ASSERT_TRUE(run.start(root / "prog", {}, false));
        run.stop();
        EXPECT_TRUE(run.stopping());
        run_until_end(run);
        // The clock never moved, so the grace period cannot have run out: the end must come from
        // SIGTERM.
        EXPECT_EQ(run.result().exit, (ProcessExit{true, SIGTERM}));
    }
    {
        // One that ignores it is killed once the grace period has passed.
        ::setenv("TESSERA_STUB_IGNORE_TERM", "1", 1);
        FakeClock clock;
        ProgramRun run(clock, kStartProgramLimit);
        ASSERT_TRUE(run.start(root / "prog", {}, false));
        // A SIGTERM sent earlier would end the stub before it ignores the signal, and the case
        // would no longer test the kill. The wait is limited to about 5 s.
        for (int i = 0; i < 500 && recorded().empty(); ++i)  // it ignores SIGTERM once it has written these
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.stop(std::chrono::milliseconds(5000));
        // Real time in which the stub would die if it did not ignore SIGTERM; without it the check
        // below could pass too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        clock.now += 4999;
        run.poll();
        EXPECT_TRUE(run.running());
        // 4999 + 1 reaches the 5000 ms grace exactly, and the next poll may then kill the program.
        clock.now += 1;
        run_until_end(run);
        EXPECT_EQ(run.result().exit, (ProcessExit{true, SIGKILL}));
        ::unsetenv("TESSERA_STUB_IGNORE_TERM");
    }
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(ProgramResultMessage, SaysWhetherTheProgramStartedAndHowItEnded)
{
    // The expected texts are those of a default LangStrings, with no language loaded.
    const LangStrings lang;
    ProgramResult r;
    r.outcome = ProgramResult::Outcome::NotStarted;
    r.error = "No such file or directory";
    EXPECT_EQ(program_result_message(r).text(lang),
              "The update program could not be started: No such file or directory");

    r.outcome = ProgramResult::Outcome::Ended;
    // The same number field is read in two ways: with false it is the exit code 3, with true, as
    // below, it is signal 9.
    r.exit = {false, 3};
    EXPECT_EQ(program_result_message(r).text(lang), "The update program ended with exit code 3");
    r.exit = {true, 9};
    EXPECT_EQ(program_result_message(r).text(lang), "The update program was stopped by signal 9");

    r.outcome = ProgramResult::Outcome::StillRunning;
    // The message shows whole seconds, so 150 004 ms reads as 150 s.
    r.elapsed_ms = 150004;
    EXPECT_EQ(program_result_message(r).text(lang),
              "The update program is still running after 150 s; this window watches it until it ends.");
}

}  // namespace
}  // namespace tessera
