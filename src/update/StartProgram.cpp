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

}  // namespace tessera
