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

// What became of a program run.
struct ProgramResult {
    enum class Outcome {
        NotStarted,    // missing, not executable, or the start failed
        Ended,         // ended within the time limit: see `exit`
        StillRunning,  // still running at the time limit; it is left running
    };
    Outcome outcome = Outcome::NotStarted;
    ProcessExit exit;             // Ended only
    std::string error;            // NotStarted only: why
    pid_t pid = -1;               // the started process (Ended, StillRunning)
    std::uint64_t elapsed_ms = 0;  // from the start to the last look
};

// A program run that the caller drives: start it, then call poll() every
// kStartProgramPoll until it reports the run over. A window drives it from a
// timer and so stays responsive while the program runs.
class ProgramRun final {
public:
    explicit ProgramRun(std::chrono::milliseconds limit = kStartProgramLimit);
    ProgramRun(const Clock& clock, std::chrono::milliseconds limit);

    // Starts `NomeSW` with the argument vector `Parameter` (no shell). `tipo`
    // true runs it hidden, without a console. Returns false when it cannot be
    // started; the run is then over with Outcome::NotStarted.
    bool start(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter, bool tipo);

    // Looks at the program once; true when the run is over (the program ended,
    // or the time limit has been reached).
    bool poll();

    bool finished() const { return finished_; }
    const ProgramResult& result() const { return result_; }

private:
    const Clock& clock_;
    std::chrono::milliseconds limit_;
    std::optional<Process> process_;
    std::uint64_t started_ms_ = 0;
    bool finished_ = true;
    ProgramResult result_;
};

// Runs `NomeSW` with the argument vector `Parameter` and blocks until it ends
// or `limit` has passed, looking every 10 ms. Returns at once when the program
// cannot be started. A program still running at the limit is left running.
ProgramResult Start_Program(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter,
                            bool tipo, std::chrono::milliseconds limit = kStartProgramLimit);

// What the update dialog shows while it waits for the update program, and
// afterwards: whether it could be started and how it ended.
Message program_waiting_message();
Message program_result_message(const ProgramResult& result);

}  // namespace tessera
