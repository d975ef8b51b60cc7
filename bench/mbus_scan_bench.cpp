// A full primary scan (addresses 0 to 250) through the converter simulator
// with six meters at 2400 baud, run at a high speed factor: the engine's clock
// and the simulated bus both run that many times faster than real time. The
// total, on the engine's clock, is set against the protocol floor: the
// time-outs of every request nobody answers plus the bus time of every
// exchange that is answered, in the order the scan sends them.
#include <benchmark/benchmark.h>

#include "ScanBench.h"
#include "mbus/LinkLayer.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using bench::Meter;

constexpr std::uint64_t kSpeed = 20;
constexpr int kBaud = 2400;

double protocol_floor_ms()
{
    // Broadcast SND_NKE: nobody answers.
    double floor = short_answer_timeout_ms(kBaud);
    for (int a = 0; a <= kLastPrimaryAddress; ++a) {
        const Meter* meter = bench::meter_at(a);
        if (!meter) {
            floor += user_data_timeout_ms(kBaud); // REQ_UD2 with no answer
            continue;
        }
        floor += bench::read_ms(kBaud, *meter); // every telegram read (Cut After 3)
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
