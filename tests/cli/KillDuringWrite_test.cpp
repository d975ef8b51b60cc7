// Writers killed at random moments: every file they write is afterwards the
// old or the new complete file, and no temporary file piles up.

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kTools = TESSERA_TOOLS_DIR;
const fs::path kExample =
    fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples" / "can-demo";

using tessera::test::read_file;

void write_all(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

pid_t spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Names in `folder` that are not in `expected`: temporary files.
std::vector<std::string> strangers(const fs::path& folder, const std::set<std::string>& expected)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!expected.contains(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

// The shape of the writer's temporary files: "." + name + "." + sixteen
// letters or digits + ".tessera-partial".
bool is_marked_temporary(const std::string& name)
{
    static const std::regex shape(R"(\..+\.[A-Za-z0-9]{16}\.tessera-partial)");
    return std::regex_match(name, shape);
}

void make_old(const fs::path& file)
{
    const std::time_t then = std::time(nullptr) - 600;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// One writer under test: `prepare(v)` sets up its input for variant v (0 or
// 1), `command(v)` runs it, `watched` are the files it writes, each inside a
// folder whose other entries are listed in `folders`.
struct Writer {
    std::function<void(int)> prepare;
    std::function<std::vector<std::string>(int)> command;
    std::vector<fs::path> watched;
    std::vector<std::pair<fs::path, std::set<std::string>>> folders;
};

void kill_at_random_moments(const Writer& w, int rounds)
{
    // The complete file of each variant, from an uninterrupted run; the timing
    // of that run sets the range of the kill moments.
    std::vector<std::vector<std::string>> complete(2);
    auto started = std::chrono::steady_clock::now();
    for (int v : {0, 1}) {
        w.prepare(v);
        const int status = wait_for(spawn(w.command(v)));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "variant " << v << " status " << status;
        for (const fs::path& file : w.watched)
            complete[static_cast<std::size_t>(v)].push_back(read_file(file));
    }
    const auto lifetime = (std::chrono::steady_clock::now() - started) / 2;
    ASSERT_NE(complete[0], complete[1]) << "the variants must give different files";

    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(lifetime).count() * 11 / 10);
    std::vector<std::string> current = complete[1];
    int finished = 0;
    for (int round = 0; round < rounds; ++round) {
        const int v = static_cast<int>(random() % 2);
        w.prepare(v);
        const pid_t pid = spawn(w.command(v));
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        const int status = wait_for(pid);
        if (WIFEXITED(status))
            ++finished;
        for (std::size_t f = 0; f < w.watched.size(); ++f) {
            const std::string now = read_file(w.watched[f]);
            // The file this round replaces, or this round's complete file.
            ASSERT_TRUE(now == current[f] || now == complete[static_cast<std::size_t>(v)][f])
                << "round " << round << ": " << w.watched[f] << " is neither the old nor the new file ("
                << now.size() << " bytes)";
            current[f] = now;
        }
        for (const auto& [folder, expected] : w.folders) {
            // A writer killed between naming its file and the rename leaves
            // that name, marked as a temporary file, and a later write removes
            // it once it is a few minutes old. Nothing else is left.
            for (const std::string& name : strangers(folder, expected))
                ASSERT_TRUE(is_marked_temporary(name))
                    << "round " << round << ": " << name << " in " << folder;
        }
    }
    // A few minutes later: what killed writers left is old enough to go.
    for (const auto& [folder, expected] : w.folders)
        for (const std::string& name : strangers(folder, expected))
            make_old(folder / name);
    // Some rounds must have been killed and some completed, or the moments
    // missed the writer's life.
    EXPECT_GT(finished, 0);
    EXPECT_LT(finished, rounds);

    // One more complete write clears whatever a killed writer left.
    w.prepare(0);
    ASSERT_EQ(wait_for(spawn(w.command(0))), 0);
    for (const auto& [folder, expected] : w.folders)
        EXPECT_TRUE(strangers(folder, expected).empty()) << folder;
}

constexpr int kRounds = 200;

class KillDuringWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(project_ / "bin");
        for (const char* name :
             {"ParGen.xml", "KNX_SetAccess.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
            fs::copy_file(kExample / name, project_ / name);
    }

    tessera::test::ScratchDir scratch_{"tessera-kill"};
    fs::path project_ = scratch_ / "demo";
    const std::set<std::string> documents_{"ParGen.xml", "KNX_SetAccess.xml", "CAN_Rec_Frames.xml",
                                           "CAN_Send_Frames.xml", "bin"};
};

TEST_F(KillDuringWrite, CompileLeavesTheOldOrTheNewBankFile)
{
    const std::string receive = read_file(project_ / "CAN_Rec_Frames.xml");
    std::string changed = receive;
    const std::size_t at = changed.find("TimeOut=\"5000\"");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 14, "TimeOut=\"4000\"");
    Writer w;
    w.prepare = [&](int v) { write_all(project_ / "CAN_Rec_Frames.xml", v == 0 ? receive : changed); };
    w.command = [&](int) {
        return std::vector<std::string>{(kTools / "tessera-cli").string(), "--model", "5", "compile",
                                        project_.string()};
    };
    w.watched = {project_ / "bin" / "bank.bin"};
    w.folders = {{project_ / "bin", {"bank.bin"}}, {project_, documents_}};
    kill_at_random_moments(w, kRounds);
}

TEST_F(KillDuringWrite, DocumentSaveLeavesTheOldOrTheNewDocument)
{
    Writer w;
    w.prepare = [](int) {};
    w.command = [&](int v) {
        return std::vector<std::string>{(kTools / "save_table").string(), project_.string(),
                                        v == 0 ? "old" : "new"};
    };
    w.watched = {project_ / "CAN_Rec_Frames.xml"};
    w.folders = {{project_, documents_}};
    kill_at_random_moments(w, kRounds);
}

} // namespace
