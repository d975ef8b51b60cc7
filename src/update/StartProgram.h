#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "lang/Message.h"
#include "platform/Clock.h"
#include "platform/Process.h"

namespace tessera {

// How long a started program is waited for, and how often it is looked at.
inline constexpr std::chrono::milliseconds kStartProgramLimit{150000};
inline constexpr std::chrono::milliseconds kStartProgramPoll{10};
// How often a program still running after the limit is looked at, so that its
// end is still seen (and it is reaped).
inline constexpr std::chrono::milliseconds kStartProgramLatePoll{1000};
// How long a program asked to stop (SIGTERM) gets before it is killed.
inline constexpr std::chrono::milliseconds kStopGrace{5000};

// What became of a program run.
struct ProgramResult {
    enum class Outcome {
        NotStarted,    // missing, not executable, or the start failed
        Ended,         // ended: see `exit`
        StillRunning,  // still running at the time limit (or later, when last looked at)
    };
    Outcome outcome = Outcome::NotStarted;
    ProcessExit exit;             // Ended only
    std::string error;            // NotStarted only: why
    pid_t pid = -1;               // the started process (Ended, StillRunning)
    std::uint64_t elapsed_ms = 0;  // from the start to the last look
};

// A program run that the caller drives: start it, then call poll() every
// kStartProgramPoll until the wait is over (the program ended, or the limit
// was reached). Whether the program still runs is decided by the process
// itself, never by the clock: a program still running at the limit is watched
// on (poll() every kStartProgramLatePoll while running()) until its end is
// seen. A window drives it from a timer and so stays responsive.
class ProgramRun final {
public:
    explicit ProgramRun(std::chrono::milliseconds limit = kStartProgramLimit);
    ProgramRun(const Clock& clock, std::chrono::milliseconds limit);

    // Starts `NomeSW` with the argument vector `Parameter` (no shell). `tipo`
    // true runs it hidden, without a console. Returns false when it cannot be
    // started; the run is then over with Outcome::NotStarted.
    bool start(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter, bool tipo);

    // Looks at the program once; true when the wait is over.
    bool poll();

    // The wait is over: the program ended, could not start, or outlived the limit.
    bool finished() const { return finished_; }
    // The program had not ended when last looked at.
    bool running() const { return process_.has_value() && result_.outcome != ProgramResult::Outcome::Ended; }
    const ProgramResult& result() const { return result_; }

    // Asks a running program to stop: SIGTERM now, and SIGKILL from the first
    // poll() after `grace` if it still runs.
    void stop(std::chrono::milliseconds grace = kStopGrace);
    bool stopping() const { return stop_at_ms_.has_value(); }

private:
    const Clock& clock_;
    std::chrono::milliseconds limit_;
    std::optional<Process> process_;
    std::uint64_t started_ms_ = 0;
    std::optional<std::uint64_t> stop_at_ms_;  // when SIGKILL follows SIGTERM
    bool killed_ = false;
    bool finished_ = true;
    ProgramResult result_;
};

// Runs `NomeSW` with the argument vector `Parameter` and blocks until it ends
// or `limit` has passed, looking every 10 ms. Returns at once when the program
// cannot be started. A program still running at the limit is left running.
ProgramResult Start_Program(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter,
                            bool tipo, std::chrono::milliseconds limit = kStartProgramLimit);

// What the update dialog shows while it waits for the update program, and
// afterwards: whether it could be started and how it ended; and its run
// control: a second start refused, the question before stopping, stopping.
Message program_waiting_message();
Message program_result_message(const ProgramResult& result);
Message program_still_running_message();
Message program_stop_question();
Message program_stopping_message();

}  // namespace tessera
