#pragma once

// What the scan benchmarks share: six meters on the bus (addresses 1 to 250,
// one to three telegrams each), the simulator's meters file for them, the bus
// time of reading one of them, and a listener that waits for a scan's end.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MbusSim.h"
#include "ScaledTime.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanEnd.h"
#include "mbus/ScanKit.h"
#include "platform/Clock.h"

namespace tessera::bench {

struct Meter {
    int address;
    std::vector<std::string> telegrams; // records areas, hex without blanks
    std::uint32_t id() const { return 10000000u + static_cast<std::uint32_t>(address); }
};

inline const std::vector<Meter> kMeters = {
    {1, {"0413400E0100"}},
    {17, {"0413400E01001F", "025D3C11"}},
    {42, {"0406A00F0000", "02FD170000"}},
    {99, {"0C1378563412"}},
    {180, {"0413010000001F", "0413020000001F", "041303000000"}},
    {250, {"02FD170000"}},
};

// The meter at primary `address`, none when nobody is there.
inline const Meter* meter_at(int address)
{
    for (const Meter& m : kMeters)
        if (m.address == address)
            return &m;
    return nullptr;
}

// Milliseconds of bus time for `chars` characters of 11 bits at `baud`.
inline double chars_ms(int baud, std::size_t chars)
{
    return static_cast<double>(chars) * 11.0 * 1000.0 / baud;
}

// Reading a meter: REQ_UD2 (5 characters) and its answer (21 characters and
// the records) for every telegram (Cut After 3 reads them all).
inline double read_ms(int baud, const Meter& m)
{
    double ms = 0;
    for (const std::string& t : m.telegrams)
        ms += chars_ms(baud, 5) + chars_ms(baud, 21 + t.size() / 2);
    return ms;
}

// The meters file, its identification numbers 10000000 + address.
inline std::string meters_config(int baud, std::uint64_t speed)
{
    std::string meters;
    for (const Meter& m : kMeters) {
        if (!meters.empty())
            meters += ',';
        meters += "{\"primary\":" + std::to_string(m.address) + ",\"id\":\"" + std::to_string(m.id()) +
                  "\",\"telegrams\":[";
        for (std::size_t i = 0; i < m.telegrams.size(); ++i)
            meters += (i ? ",\"" : "\"") + m.telegrams[i] + '"';
        meters += "]}";
    }
    return "{\"baud\":" + std::to_string(baud) + ",\"speed\":" + std::to_string(speed) + ",\"meters\":[" +
           meters + "]}";
}

// A primary scan through the converter simulator on `port`, reading every
// telegram of these meters (Cut After 3).
inline mbus::ScanSettings converter_settings(std::uint16_t port, int baud)
{
    mbus::ScanSettings s = test::loopback_scan_settings(port);
    s.Baudrate = baud;
    return s;
}

// Runs one scan to its end: how long it took on `clock`, in ms; -1 when it
// did not start.
inline double timed_scan(mbus::TMBusScanDecode& engine, const mbus::ScanSettings& settings,
                         std::vector<mbus::TSlave_MBus>& slaves, test::EndListener& ended, const Clock& clock)
{
    const std::uint64_t start = clock.now_ms();
    if (engine.Start_Scan(settings, slaves, ended) != mbus::TMBusScanDecode::StartResult::Started)
        return -1;
    ended.wait_ended();
    ended.rearm();
    return static_cast<double>(clock.now_ms() - start);
}

// Scans once an iteration, then gives the counters: the meters found, the
// mean scan time on `clock` (ms) and its ratio to `floor_ms`. A scan that
// does not start skips the benchmark.
inline void scan_against_floor(benchmark::State& state, mbus::TMBusScanDecode& engine,
                               const mbus::ScanSettings& settings, test::EndListener& ended,
                               const Clock& clock, double floor_ms)
{
    double total_ms = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<mbus::TSlave_MBus> slaves;
        const double ms = timed_scan(engine, settings, slaves, ended, clock);
        if (ms < 0) {
            state.SkipWithError(engine.start_error().empty() ? "scan did not start"
                                                             : engine.start_error().c_str());
            return;
        }
        total_ms += ms;
        found = slaves.size();
    }
    const double mean = total_ms / static_cast<double>(state.iterations());
    state.counters["meters_found"] = static_cast<double>(found);
    state.counters["scan_ms"] = mean;
    state.counters["floor_ms"] = floor_ms;
    state.counters["ratio"] = mean / floor_ms;
}

// The engine against the converter simulator holding these meters at `baud`,
// both run `speed` times faster than real time.
struct SimulatedBus {
    SimulatedBus(int baud, std::uint64_t speed) : sim(meters_config(baud, speed)), link(speed) {}
    test::MbusSim sim;
    test::ScaledLoopback link;
    test::EndListener ended;
    mbus::TMBusScanDecode engine{link.clock, link.transport};
};

} // namespace tessera::bench
