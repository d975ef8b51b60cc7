#pragma once

#include <functional>
#include <thread>

namespace tessera::cli {

// SIGINT and SIGTERM as a request to stop, while the object lives: the first
// of them runs `on_first` on a watcher thread of its own (never in the signal
// handler) and is remembered; a second one ends the process at once with
// 128 + its number. The handlers in place before are restored on destruction.
// One object at a time.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> on_first);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal received (SIGINT or SIGTERM), 0 for none.
    int received() const;
    // 128 + the signal received: the exit code of a command it stopped.
    int exit_code() const { return 128 + received(); }

private:
    void watch();

    std::function<void()> on_first_;
    std::thread watcher_;
    bool installed_ = false;
};

// "SIGINT", "SIGTERM", or "a signal" for any other.
const char* signal_name(int number);

} // namespace tessera::cli
