// A full primary scan (addresses 0 to 250) through the converter simulator
// with six meters at 2400 baud, run at a high speed factor: the engine's clock
// and the simulated bus both run that many times faster than real time. The
// total, on the engine's clock, is set against the protocol floor: the
// time-outs of every request nobody answers plus the bus time of every
// exchange that is answered, in the order the scan sends them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "MbusSim.h"
#include "ScaledTime.h"
#include "ScanBench.h"
#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using bench::kMeters;
using bench::Meter;

constexpr std::uint64_t kSpeed = 20;
constexpr int kBaud = 2400;

// Milliseconds of bus time for `chars` characters of 11 bits.
double bus_ms(std::size_t chars) { return static_cast<double>(chars) * 11.0 * 1000.0 / kBaud; }

double protocol_floor_ms()
{
    // Broadcast SND_NKE: nobody answers.
    double floor = short_answer_timeout_ms(kBaud);
    for (int a = 0; a <= kLastPrimaryAddress; ++a) {
        const Meter* meter = nullptr;
        for (const Meter& m : kMeters)
            if (m.address == a)
                meter = &m;
        if (!meter) {
            floor += user_data_timeout_ms(kBaud); // REQ_UD2 with no answer
            continue;
        }
        // Cut After 3 reads every telegram of these meters: REQ_UD2 (5
        // characters) and the answer (21 characters plus the records).
        for (const std::string& t : meter->telegrams)
            floor += bus_ms(5) + bus_ms(21 + t.size() / 2);
    }
    return floor;
}

void BM_PrimaryScanAgainstProtocolFloor(benchmark::State& state)
{
    bench::SimulatedBus bus(kBaud, kSpeed);
    const ScanSettings s = bench::converter_settings(bus.sim.port(), kBaud);
    bench::scan_against_floor(state, bus.engine, s, bus.ended, bus.link.clock, protocol_floor_ms());
    state.counters["speed_factor"] = static_cast<double>(kSpeed);
}
BENCHMARK(BM_PrimaryScanAgainstProtocolFloor)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
