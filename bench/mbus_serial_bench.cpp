// Primary and secondary scans over a serial M-Bus master, against the
// simulator's pseudo-terminal in real time, at 2400 and 9600 baud with the
// six meters. Each is set against the line's floor: the transfer time of
// every request and every answer (11 bits a character) plus 330 bit times +
// 50 ms for every request nobody answers, as the scan must send them. The
// floor is worked out here from the meters alone; the scan must stay within
// 1.2 times it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScanBench.h"
#include "mbus/LinkLayer.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using bench::chars_ms;
using bench::kMeters;
using bench::Meter;
using bench::read_ms;

double silent_ms(int baud)
{
    return 330.0 * 1000.0 / baud + 50.0;
}

double primary_floor_ms(int baud)
{
    double floor = chars_ms(baud, 5) + silent_ms(baud); // the broadcast SND_NKE
    for (int a = 0; a <= kLastPrimaryAddress; ++a) {
        const Meter* meter = bench::meter_at(a);
        floor += meter ? read_ms(baud, *meter) : chars_ms(baud, 5) + silent_ms(baud);
    }
    return floor;
}

// The digit search: each mask a 17-character selection; no meter under it
// is silent, one is acknowledged and read, several (their acknowledges on
// the line) are searched one digit further.
double search_ms(int baud, const std::string& prefix)
{
    double ms = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const std::string mask = prefix + d;
        std::vector<const Meter*> under;
        for (const Meter& m : kMeters)
            if (std::to_string(m.id()).rfind(mask, 0) == 0)
                under.push_back(&m);
        ms += chars_ms(baud, 17);
        if (under.empty())
            ms += silent_ms(baud);
        else if (under.size() == 1)
            ms += chars_ms(baud, 1) + read_ms(baud, *under[0]);
        else
            ms += chars_ms(baud, under.size()) + search_ms(baud, mask);
    }
    return ms;
}

double secondary_floor_ms(int baud)
{
    return chars_ms(baud, 5) + silent_ms(baud) + search_ms(baud, "");
}

void scan_against_floor(benchmark::State& state, TScanType type)
{
    const int baud = static_cast<int>(state.range(0));
    test::MbusSim sim(bench::meters_config(baud, 1), {"--serial"});
    SteadyClock clock;
    UdpSocket unused;
    test::EndListener ended;
    TMBusScanDecode engine(clock, unused);
    const ScanSettings s = test::serial_scan_settings(sim.serial_path(), baud, type);
    const double floor = type == saPrimaryAddress ? primary_floor_ms(baud) : secondary_floor_ms(baud);
    bench::scan_against_floor(state, engine, s, ended, clock, floor);
}

void BM_SerialPrimaryScanAgainstLineFloor(benchmark::State& state)
{
    scan_against_floor(state, saPrimaryAddress);
}
void BM_SerialSecondaryScanAgainstLineFloor(benchmark::State& state)
{
    scan_against_floor(state, saSecondaryAddress);
}
BENCHMARK(BM_SerialPrimaryScanAgainstLineFloor)
    ->Arg(2400)
    ->Arg(9600)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialSecondaryScanAgainstLineFloor)
    ->Arg(2400)
    ->Arg(9600)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
