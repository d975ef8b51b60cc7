#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace tessera {

// Millisecond tick source, replaceable in tests so that time-outs are tested
// without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now_ms() const = 0;
};

class SteadyClock final : public Clock {
public:
    std::uint64_t now_ms() const override
    {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

// Local wall-clock time, for dates that go into file names; replaceable in
// tests so that a date at midnight or a year's end is tested without waiting.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::chrono::local_seconds now_local() const = 0;
};

// The system's time in the local time zone.
class LocalWallClock final : public WallClock {
public:
    std::chrono::local_seconds now_local() const override
    {
        using namespace std::chrono;
        const std::time_t now = system_clock::to_time_t(system_clock::now());
        std::tm tm{};
        localtime_r(&now, &tm);
        const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                                  day{static_cast<unsigned>(tm.tm_mday)}};
        return local_days{date} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
    }
};

}  // namespace tessera
