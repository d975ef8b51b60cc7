#include "update/StartProgram.h"

#include <thread>

namespace tessera {

namespace {
const SteadyClock steady_clock_instance;
}

ProgramRun::ProgramRun(std::chrono::milliseconds limit) : ProgramRun(steady_clock_instance, limit) {}

ProgramRun::ProgramRun(const Clock& clock, std::chrono::milliseconds limit) : clock_(clock), limit_(limit) {}

bool ProgramRun::start(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter,
                       bool tipo)
{
    result_ = ProgramResult{};
    process_.reset();
    stop_at_ms_.reset();
    killed_ = false;
    started_ms_ = clock_.now_ms();
    std::string error;
    process_ = Process::spawn(NomeSW, Parameter, Process::Options{tipo}, &error);
    if (!process_) {
        result_.outcome = ProgramResult::Outcome::NotStarted;
        result_.error = error;
        finished_ = true;
        return false;
    }
    result_.pid = process_->pid();
    result_.outcome = ProgramResult::Outcome::StillRunning;
    finished_ = false;
    return true;
}

bool ProgramRun::poll()
{
    if (!running())
        return finished_;
    const std::uint64_t now = clock_.now_ms();
    result_.elapsed_ms = now - started_ms_;
    if (const auto exit = process_->poll()) {
        result_.outcome = ProgramResult::Outcome::Ended;
        result_.exit = *exit;
        finished_ = true;
        return true;
    }
    if (stop_at_ms_ && !killed_ && now >= *stop_at_ms_) {
        process_->kill();
        killed_ = true;
    }
    // The program keeps running; only the wait ends.
    if (result_.elapsed_ms >= static_cast<std::uint64_t>(limit_.count()))
        finished_ = true;
    return finished_;
}

void ProgramRun::stop(std::chrono::milliseconds grace)
{
    if (!running() || stop_at_ms_)
        return;
    process_->terminate();
    stop_at_ms_ = clock_.now_ms() + static_cast<std::uint64_t>(grace.count());
}

ProgramResult Start_Program(const std::filesystem::path& NomeSW, const std::vector<std::string>& Parameter,
                            bool tipo, std::chrono::milliseconds limit)
{
    ProgramRun run(limit);
    if (run.start(NomeSW, Parameter, tipo)) {
        while (!run.poll())
            std::this_thread::sleep_for(kStartProgramPoll);
    }
    return run.result();
}

// The program's own status texts of the update dialog (entries of the text
// table's spare blocks).
namespace {

enum : int {
    kWaitingEntry = 1480,
    kNotStartedEntry,
    kSignalEntry,
    kExitCodeEntry,
    kStillRunningEntry,
    kSecondsEntry,
    kRefusedEntry = 1440,
    kStopQuestionEntry = 1442,
    kStoppingEntry,
};

}  // namespace

Message program_waiting_message()
{
    return Message(kWaitingEntry);
}

Message program_still_running_message() { return Message(kRefusedEntry); }

Message program_stop_question() { return Message(kStopQuestionEntry); }

Message program_stopping_message() { return Message(kStoppingEntry); }

Message program_result_message(const ProgramResult& result)
{
    switch (result.outcome) {
    case ProgramResult::Outcome::NotStarted:
        return Message(kNotStartedEntry).value(result.error);
    case ProgramResult::Outcome::Ended:
        if (result.exit.signaled)
            return Message(kSignalEntry).value(result.exit.code);
        return Message(kExitCodeEntry).value(result.exit.code);
    case ProgramResult::Outcome::StillRunning:
        return Message(kStillRunningEntry)
            .value(static_cast<long long>(result.elapsed_ms / 1000))
            .entry(kSecondsEntry);
    }
    return {};
}

}  // namespace tessera
