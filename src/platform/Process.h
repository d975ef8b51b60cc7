#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessera {

// How a child process ended.
struct ProcessExit {
    bool signaled = false;  // ended by a signal rather than exit()
    int code = 0;           // the exit code, or the signal number when signaled

    bool operator==(const ProcessExit&) const = default;
};

// A program started with an argument vector: no shell ever sees the
// arguments, so blanks, quotes and shell characters in them reach the program
// unchanged, one argument each. It runs in a process group of its own with
// standard input from /dev/null, and inherits no descriptor above 2.
class Process final {
public:
    struct Options {
        // The program runs without a console: its standard input, output and
        // error go to /dev/null.
        bool hidden = false;
    };

    // Starts `program` (a path, not looked up in PATH) with `arguments` (not
    // including the program itself; argv[0] is the program path). Returns an
    // empty optional when the program cannot be started (missing, not
    // executable, not a program), with the reason in `error` when given.
    static std::optional<Process> spawn(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments, const Options& options,
                                        std::string* error = nullptr);
    static std::optional<Process> spawn(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments)
    {
        return spawn(program, arguments, Options{});
    }

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // A process still running when this object goes away is left running; it
    // is reaped as soon as it ends, so it does not linger as a zombie.
    ~Process();

    pid_t pid() const { return pid_; }

    // Non-blocking: how the process ended, or empty while it still runs.
    std::optional<ProcessExit> poll();

    // Blocks until the process ends.
    ProcessExit wait();

    // Send SIGTERM or SIGKILL to the process and its group (no effect once
    // the process has been seen to end).
    void terminate();
    void kill();

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    void release();
    void signal(int number);

    pid_t pid_ = -1;
    std::optional<ProcessExit> exit_;
};

}  // namespace tessera
