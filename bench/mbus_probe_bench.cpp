// The quick primary scan against the plain one, through the converter
// simulator at 2400 baud with the six meters, both in one run: the probed
// scan asks every address with SND_NKE on the short time-out (387 ms) and
// reads only where something answers, the plain one waits the user-data
// time-out (1602 ms) at every silent address. Both run at a speed factor on
// the engine's clock and the simulated bus alike; the times are the engine's.
// The probed scan must take at most a third of the plain one and find the
// same meters with the same records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScanBench.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;

constexpr std::uint64_t kSpeed = 20;
constexpr int kBaud = 2400;

// Every meter's header and every record's value, in scan order.
std::vector<std::string> results(const std::vector<TSlave_MBus>& slaves)
{
    std::vector<std::string> out;
    for (const TSlave_MBus& s : slaves) {
        out.push_back(std::to_string(s.Primary_Addresss) + ' ' + s.Secondary_Addresss);
        for (const auto& v : s.List_Var)
            out.push_back(v.Description + '=' + v.ValueStr);
    }
    return out;
}

void BM_ProbedAgainstPlainPrimaryScan(benchmark::State& state)
{
    bench::SimulatedBus bus(kBaud, kSpeed);
    auto scan = [&](bool probe, std::vector<TSlave_MBus>& slaves) {
        ScanSettings s = bench::converter_settings(bus.sim.port(), kBaud);
        s.Probe_SND_NKE = probe;
        return bench::timed_scan(bus.engine, s, slaves, bus.ended, bus.link.clock);
    };

    double plain_ms = 0, probed_ms = 0;
    bool same = true;
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<TSlave_MBus> plain, probed;
        const double a = scan(false, plain);
        const double b = scan(true, probed);
        if (a < 0 || b < 0) {
            state.SkipWithError("scan did not start");
            return;
        }
        plain_ms += a;
        probed_ms += b;
        same = same && results(plain) == results(probed) && plain.size() == bench::kMeters.size();
        found = probed.size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plain_ms / n;
    state.counters["probed_ms"] = probed_ms / n;
    state.counters["ratio"] = probed_ms / plain_ms;
    state.counters["meters_found"] = static_cast<double>(found);
    state.counters["same_results"] = same ? 1 : 0;
    state.counters["speed_factor"] = static_cast<double>(kSpeed);
}
BENCHMARK(BM_ProbedAgainstPlainPrimaryScan)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
