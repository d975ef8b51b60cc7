#pragma once

// tessera-cli run as its own process, for what only a process shows: signals
// and exit codes of the real program. Output goes to files in a scratch folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"

extern char** environ;

namespace tessera::cli::test {

class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{(std::filesystem::path(TESSERA_TOOLS_DIR) / "tessera-cli").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (dir_ / "out").string();
        const std::string err = (dir_ / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }

    // Waits (at most `limit`) until `ready` holds; false when it did not.
    static bool wait_for(const std::function<bool()>& ready,
                         std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // The exit code, or -(signal number) when a signal ended the process.
    int wait()
    {
        if (!status_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        return *status_;
    }
    std::string out() const { return tessera::test::read_file(dir_ / "out"); }
    std::string err() const { return tessera::test::read_file(dir_ / "err"); }

private:
    tessera::test::ScratchDir dir_{"cli-process"};
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace tessera::cli::test
