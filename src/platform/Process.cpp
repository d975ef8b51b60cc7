#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessera {

namespace {

// A child whose Process object went away while it still ran is waited for by
// a thread of its own, by its pid (never waitpid(-1), which would take the
// exit status of children that other parts of the program wait for), so it
// does not linger as a zombie once it ends.
void reap_when_ended(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

ProcessExit decode(int status)
{
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

}  // namespace

std::optional<Process> Process::spawn(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments, const Options& options,
                                      std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        if (error)
            *error = "no such program file";
        return std::nullopt;
    }

    const std::string path = program.string();
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program runs in a process group of its own, away from the
    // terminal's job control: it never reads the terminal (that would stop
    // it), and a Ctrl+C or a closed terminal does not end it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.hidden) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Nothing this program has open (a connection in flight, a file being
    // written) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The child starts with default signal handling and an empty signal mask,
    // whatever the caller (a GUI toolkit, a test runner) has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = std::strerror(rc);
        return std::nullopt;
    }
    return Process(pid);
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), exit_(other.exit_)
{
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        release();
        pid_ = other.pid_;
        exit_ = other.exit_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process() { release(); }

void Process::release()
{
    if (pid_ > 0 && !exit_ && !poll())
        reap_when_ended(pid_);
    pid_ = -1;
}

std::optional<ProcessExit> Process::poll()
{
    if (exit_ || pid_ <= 0)
        return exit_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_)
        exit_ = decode(status);
    else if (r < 0)
        exit_ = ProcessExit{false, -1};  // reaped elsewhere: its status is lost
    return exit_;
}

ProcessExit Process::wait()
{
    if (exit_ || pid_ <= 0)
        return exit_.value_or(ProcessExit{false, -1});
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    exit_ = r == pid_ ? decode(status) : ProcessExit{false, -1};
    return *exit_;
}

void Process::signal(int number)
{
    if (pid_ <= 0 || exit_)
        return;
    // The whole group, so helpers the program started go too; the program
    // itself in any case, should it have left its group.
    ::kill(-pid_, number);
    ::kill(pid_, number);
}

void Process::terminate() { signal(SIGTERM); }

void Process::kill() { signal(SIGKILL); }

}  // namespace tessera
