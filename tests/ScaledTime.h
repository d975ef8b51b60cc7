#pragma once

// Scan time-outs run to the engine's clock. These let a test or a benchmark
// run a whole scan at `factor` times the speed of a real one: the clock
// reports `factor` ms per real ms and the transport waits 1/factor as long as
// asked. The simulator runs its bus at the same factor (--speed).

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/Clock.h"
#include "platform/Udp.h"

namespace tessera::test {

class ScaledClock final : public Clock {
public:
    explicit ScaledClock(std::uint64_t factor) : factor_(factor) {}
    std::uint64_t now_ms() const override
    {
        using namespace std::chrono;
        const auto us = duration_cast<microseconds>(steady_clock::now() - start_).count();
        return 1'000'000 + static_cast<std::uint64_t>(us) * factor_ / 1000;
    }
    std::uint64_t factor() const { return factor_; }

private:
    std::uint64_t factor_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ScaledTransport final : public UdpTransport {
public:
    ScaledTransport(UdpTransport& inner, std::uint64_t factor) : inner_(inner), factor_(factor) {}
    std::string open(std::uint16_t port, bool loopback_only) override { return inner_.open(port, loopback_only); }
    void close() override { inner_.close(); }
    std::uint16_t local_port() const override { return inner_.local_port(); }
    std::string send(const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes) override
    {
        return inner_.send(to, bytes);
    }
    // Waits timeout_ms / factor exactly: whole milliseconds on the socket,
    // the fraction left over as a short sleep and a last look.
    UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        const std::uint64_t us = std::uint64_t{timeout_ms} * 1000 / factor_;
        const UdpReceive r = inner_.receive(buffer, static_cast<std::uint32_t>(us / 1000));
        if (r.status != UdpReceive::Status::Timeout || us % 1000 == 0)
            return r;
        std::this_thread::sleep_for(std::chrono::microseconds(us % 1000));
        return inner_.receive(buffer, 0);
    }
    void wake() override { inner_.wake(); }

private:
    UdpTransport& inner_;
    std::uint64_t factor_;
};

// A real UDP socket behind a clock and a transport both scaled `factor`
// times, for an engine run against the simulator at that speed.
struct ScaledLoopback {
    explicit ScaledLoopback(std::uint64_t factor) : clock(factor), transport(socket, factor) {}
    UdpSocket socket;
    ScaledClock clock;
    ScaledTransport transport;
};

}  // namespace tessera::test
