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
    finished_ = false;
    return true;
}

bool ProgramRun::poll()
{
    if (finished_)
        return true;
    result_.elapsed_ms = clock_.now_ms() - started_ms_;
    if (const auto exit = process_->poll()) {
        result_.outcome = ProgramResult::Outcome::Ended;
        result_.exit = *exit;
        finished_ = true;
    } else if (result_.elapsed_ms >= static_cast<std::uint64_t>(limit_.count())) {
        // The program keeps running; only the wait ends.
        result_.outcome = ProgramResult::Outcome::StillRunning;
        finished_ = true;
    }
    return finished_;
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

// The text table has no entries for these status texts, so they are values
// (English) until entries are assigned to them.
namespace {

constexpr int kWaitingEntry = 1480;
constexpr int kNotStartedEntry = 1481;
constexpr int kSignalEntry = 1482;
constexpr int kExitCodeEntry = 1483;
constexpr int kStillRunningEntry = 1484;
constexpr int kSecondsEntry = 1485;

}  // namespace

Message program_waiting_message()
{
    return Message(kWaitingEntry);
}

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
