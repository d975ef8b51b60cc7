/*
 * Turns the first SIGINT or SIGTERM into a call of on_first on an ordinary thread. The handler
 * only counts, notes the number and writes a byte to a pipe; the watcher thread reads the pipe and
 * makes the call. The state is global, so only one StopSignals may exist at a time.
 */
#include "cli/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessera::cli {

namespace {

// Shared with the signal handler, which may only use what is
// async-signal-safe: lock-free atomics, write() and _exit().
std::atomic<int> g_signals{0};
std::atomic<int> g_first{0};
std::atomic<int> g_write_fd{-1};
// An atomic that used a lock could deadlock when the handler interrupts its holder.
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction g_old_int {};
struct sigaction g_old_term {};
int g_read_fd = -1;

extern "C" void on_stop_signal(int number)
{
    // The interrupted code may be about to read errno.
    const int saved_errno = errno;
    if (g_signals.fetch_add(1) > 0)
        ::_exit(128 + number); // the second request: no more waiting
    int expected = 0;
    g_first.compare_exchange_strong(expected, number);
    const int fd = g_write_fd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

} // namespace

StopSignals::StopSignals(std::function<void()> on_first) : on_first_(std::move(on_first))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return; // without the pipe the signals keep their usual effect
    g_read_fd = fds[0];
    g_write_fd.store(fds[1]);
    // Cleared before the handlers go in, so an earlier object's signals do not count.
    g_signals.store(0);
    g_first.store(0);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_old_int);
    ::sigaction(SIGTERM, &action, &g_old_term);
    installed_ = true;
    watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    // A zero byte is no signal: it ends the watcher.
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_write_fd.load(), &stop, 1);
    // The watcher must be finished before the pipe it reads is closed.
    watcher_.join();
    ::sigaction(SIGINT, &g_old_int, nullptr);
    ::sigaction(SIGTERM, &g_old_term, nullptr);
    const int write_fd = g_write_fd.exchange(-1);
    ::close(write_fd);
    ::close(g_read_fd);
    g_read_fd = -1;
}

int StopSignals::received() const
{
    return g_first.load();
}

void StopSignals::watch()
{
    bool stopped = false;
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(g_read_fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == 0)
            return;
        // Later bytes are read but do not repeat the call.
        if (!stopped && on_first_) {
            stopped = true;
            on_first_();
        }
    }
}

const char* signal_name(int number)
{
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "a signal";
    }
}

} // namespace tessera::cli
