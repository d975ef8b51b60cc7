#pragma once

#include <chrono>
#include <cstdint>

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

}  // namespace tessera
