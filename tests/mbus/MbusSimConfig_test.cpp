// The converter simulator refuses meters files it could not play faithfully.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScratchDir.h"

extern char** environ;

namespace {

using ::testing::HasSubstr;

struct SimRun {
    int code = -1;
    std::string err;
};

// Starts mbus_sim on `config`. A file it accepts leaves it running (it writes
// its port file): it is then ended and the run counts as exit code 0.
SimRun load(const std::string& config)
{
    tessera::test::ScratchDir dir("mbus-sim-config");
    std::ofstream(dir / "meters.json") << config;
    const std::string program = (std::filesystem::path(TESSERA_TOOLS_DIR) / "mbus_sim").string();
    std::vector<std::string> args{program, "--config",    (dir / "meters.json").string(), "--port",
                                  "0",     "--port-file", (dir / "port").string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    SimRun run;
    if (rc != 0)
        return run;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::filesystem::exists(dir / "port")) { // it accepted the file and runs
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.code = 0;
            return run;
        }
        ::usleep(5000);
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Records areas of `bytes` bytes: 8-bit values of volume (01 13 xx).
std::string records(std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 3 <= bytes; i += 3)
        out += "011301";
    for (std::size_t i = bytes / 3 * 3; i < bytes; ++i)
        out += "2F"; // filler
    return out;
}

TEST(MbusSimConfig, ATelegramLongerThanALongFrameIsRefusedNamingTheMeter)
{
    struct Case {
        std::size_t bytes;
        bool accepted;
    };
    for (const Case c : {Case{240, true}, Case{241, false}, Case{300, false}}) {
        SCOPED_TRACE(c.bytes);
        const std::string config =
            R"({"meters": [{"primary": 1, "id": "11112222", "telegrams": ["0C13 78563412"]},
            {"primary": 7, "id": "33334444", "telegrams": ["0C13 78563412", ")" +
            records(c.bytes) + R"("]}]})";
        const SimRun r = load(config);
        if (c.accepted) {
            EXPECT_EQ(r.code, 0) << r.err;
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_THAT(r.err,
                        HasSubstr("meter 33334444 (primary 7): telegram 2 holds " + std::to_string(c.bytes) +
                                  " record bytes; a long frame carries at most 240"));
        }
    }
}

TEST(MbusSimConfig, ADriftGoesOnlyOnARecordWithANumberOfFixedLength)
{
    struct Case {
        const char* record;
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {"04 13 E8 03 00 00", ""},
        {"84 10 13 E8 03 00 00", ""},       // a DIFE
        {"0B 2D 10 00 00", ""},             // 6-digit BCD
        {"05 FD 3A 00 00 C8 41", ""},       // a real after a VIFE
        {"0D 13 02 41 42", "fixed length"}, // variable length
        {"04 13 E8 03 00", "holds 5 bytes, not its header and 4 data bytes"},
        {"01 FC 01 41 05", "plain-text VIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const SimRun r = load(std::string(R"({"meters": [{"primary": 1, "id": "11112222", "telegrams": [[{"hex": ")") +
                              c.record + R"(", "drift": 2}]]}]})");
        if (*c.refusal == 0) {
            EXPECT_EQ(r.code, 0) << r.err;
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_THAT(r.err, HasSubstr(c.refusal));
        }
    }
}

} // namespace
