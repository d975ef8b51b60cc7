// Decoding speed of M-Bus telegrams: a corpus of long frames whose records are
// drawn from the coding tables (primary VIFs, FD and FB tables, combinable and
// extension VIFEs, DIFEs, BCD, reals, variable length, time points, plain-text
// units), and the answers of many kinds of meters. A hex dump of the same
// records areas runs as the reference of each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/FrameText.h"
#include "mbus/LongFrame.h"
#include "mbus/MeterCorpus.h"
#include "mbus/RecordDecoder.h"

namespace {

using namespace tessera::mbus;
using tessera::test::hex;

constexpr std::string_view kRecordKinds[] = {
    "04 06 3F 4E 00 00",             // energy kWh
    "04 13 40 E2 01 00",             // volume litres
    "04 14 2D 01 00 00",             // volume
    "02 3B 1F 00",                   // volume flow
    "02 2B 10 00",                   // power
    "02 59 B8 1A",                   // flow temperature
    "02 5D 3C 11",                   // return temperature
    "02 61 2C 09",                   // temperature difference
    "02 6A 10 27",                   // pressure
    "04 6D 2D 08 0F 36",             // type F date
    "02 6C 81 3C",                   // type G date
    "06 6D 05 1E 2D 81 3C 00",       // type I date and time
    "0C 78 21 43 65 87",             // fabrication number
    "0B 13 12 34 F5",                // negative BCD
    "0E 03 90 78 56 34 12 00",       // 12-digit BCD
    "05 2B CD CC CC 3D",             // real
    "07 03 FF FF FF FF FF FF FF 7F", // 64-bit integer
    "01 FD 0C 03",                   // model version
    "02 FD 1B 05 00",                // digital input
    "02 FD 5A 99 01",                // current
    "02 FB 1A 5E 01",                // relative humidity
    "02 FB 00 0C 00",                // energy MWh
    "02 7C 03 72 61 62 31 32",       // plain-text unit
    "0D FD 11 06 41 42 43 44 45 46", // customer text
    "0D 13 C2 34 12",                // variable-length BCD
    "84 50 13 40 E2 01 00",          // tariff and subunit
    "C4 D3 25 13 40 E2 01 00",       // storage, tariff, subunit
    "44 06 3F 4E 00 00",             // stored energy
    "14 2B 10 00 00 00",             // maximum power
    "04 93 BB 00 01 00 00 00",       // combinable VIFEs
    "01 AB FC 01 05",                // phase extension
    "02 93 6A 81 3C",                // date VIFE
    "2F",                            // filler
};

struct Corpus {
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t records = 0;
};

const Corpus& corpus()
{
    static const Corpus c = [] {
        Corpus out;
        std::vector<std::vector<std::uint8_t>> kinds;
        for (const std::string_view k : kRecordKinds)
            kinds.push_back(hex(k));
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        const std::vector<std::uint8_t> header = hex("08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00");
        for (int t = 0; t < 256; ++t) {
            std::vector<std::uint8_t> body = header;
            const unsigned wanted = 4 + next() % 20; // 4..23 records
            for (unsigned i = 0; i < wanted; ++i) {
                const auto& k = kinds[next() % kinds.size()];
                if (body.size() + k.size() > 252)
                    break;
                body.insert(body.end(), k.begin(), k.end());
                if (k.size() > 1)
                    ++out.records;
            }
            out.frames.push_back(tessera::test::long_frame_of(body));
        }
        return out;
    }();
    return c;
}

void set_rates(benchmark::State& state, const Corpus& c)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["records/s"] =
        benchmark::Counter(iterations * static_cast<double>(c.records), benchmark::Counter::kIsRate);
    state.counters["telegrams/s"] =
        benchmark::Counter(iterations * static_cast<double>(c.frames.size()), benchmark::Counter::kIsRate);
}

// Records areas only, into a list reused per telegram as the scan does per slave.
template <class List>
void decode_records_areas(benchmark::State& state, const Corpus& c, List& records)
{
    const DecodeStamp stamp = decode_stamp(0);
    const DecodeContext context{stamp.date, stamp.time, "."};
    for (auto _ : state) {
        for (const auto& frame : c.frames) {
            records.clear();
            decode_records(long_frame_records(frame), records, context);
            benchmark::DoNotOptimize(records.begin());
        }
    }
    set_rates(state, c);
}

void decode_records_areas(benchmark::State& state, const Corpus& c)
{
    std::vector<TVariable_MBus> records;
    records.reserve(64);
    decode_records_areas(state, c, records);
}

void BM_MbusDecodeRecords(benchmark::State& state)
{
    decode_records_areas(state, corpus());
}
BENCHMARK(BM_MbusDecodeRecords);

// What a scan does per answer: acceptance test, fixed header, records.
void BM_MbusAcceptAndDecodeFrames(benchmark::State& state)
{
    const Corpus& c = corpus();
    const DecodeStamp stamp = decode_stamp(0);
    const DecodeContext context{stamp.date, stamp.time, "."};
    std::vector<TVariable_MBus> records;
    records.reserve(64);
    for (auto _ : state) {
        for (const auto& frame : c.frames) {
            if (check_long_frame(frame) != FrameFault::None)
                state.SkipWithError("corpus frame rejected");
            const LongFrameHeader header = read_long_frame_header(frame);
            benchmark::DoNotOptimize(header.identification);
            records.clear();
            decode_long_frame(frame, records, context);
            benchmark::DoNotOptimize(records.data());
        }
    }
    set_rates(state, c);
}
BENCHMARK(BM_MbusAcceptAndDecodeFrames);

// Reference: the hex text of every records area, one string per telegram.
void hex_dump_records_areas(benchmark::State& state, const Corpus& c)
{
    constexpr char digits[] = "0123456789ABCDEF";
    for (auto _ : state) {
        for (const auto& frame : c.frames) {
            const auto area = long_frame_records(frame);
            std::string text;
            text.reserve(area.size() * 2);
            for (const std::uint8_t b : area) {
                text.push_back(digits[b >> 4]);
                text.push_back(digits[b & 0x0F]);
            }
            benchmark::DoNotOptimize(text.data());
        }
    }
    set_rates(state, c);
}

void BM_MbusReferenceHexDump(benchmark::State& state)
{
    hex_dump_records_areas(state, corpus());
}
BENCHMARK(BM_MbusReferenceHexDump);

// --- Answers of many kinds of meters --------------------------------------------

struct MeterCorpus : Corpus {
    bool sound = true; // every frame accepted and decoded to its end
};

const MeterCorpus& meter_corpus()
{
    static const MeterCorpus c = [] {
        MeterCorpus out;
        const DecodeContext context{"01/01/2026", "00:00:00", "."};
        for (const auto& meter : tessera::test::kCorpusMeters) {
            std::vector<std::uint8_t> frame = tessera::test::corpus_frame(meter);
            std::vector<TVariable_MBus> records;
            std::size_t stop = 0xFFFF;
            if (check_long_frame(frame) != FrameFault::None)
                out.sound = false;
            decode_records(long_frame_records(frame), records, context, &stop);
            if (stop != 0xFFFF)
                out.sound = false;
            out.records += records.size();
            out.frames.push_back(std::move(frame));
        }
        return out;
    }();
    return c;
}

// The meters' answers one after another into one list, as a caller that
// decodes telegram after telegram does.
void BM_MbusDecodeMeterCorpus(benchmark::State& state)
{
    const MeterCorpus& c = meter_corpus();
    if (!c.sound)
        state.SkipWithError("a corpus frame is rejected or cut short");
    decode_records_areas(state, c);
}
BENCHMARK(BM_MbusDecodeMeterCorpus);

// The same with one record list whose records keep their storage from
// telegram to telegram.
void BM_MbusDecodeMeterCorpusReusingRecords(benchmark::State& state)
{
    const MeterCorpus& c = meter_corpus();
    if (!c.sound)
        state.SkipWithError("a corpus frame is rejected or cut short");
    RecordList records;
    decode_records_areas(state, c, records);
}
BENCHMARK(BM_MbusDecodeMeterCorpusReusingRecords);

// Reference: the hex text of the meters' records areas.
void BM_MbusReferenceHexDumpMeterCorpus(benchmark::State& state)
{
    hex_dump_records_areas(state, meter_corpus());
}
BENCHMARK(BM_MbusReferenceHexDumpMeterCorpus);

} // namespace
