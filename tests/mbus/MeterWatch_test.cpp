#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FrameText.h"
#include "MbusSim.h"
#include "ScaledTime.h"
#include "ScopedEnv.h"
#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/MeterWatch.h"
#include "mbus/ScanKit.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using ::testing::ElementsAre;

constexpr std::uint64_t kSpeed = 20;

std::string sim_config(const std::string& meters)
{
    return R"({"baud": 38400, "speed": )" + std::to_string(kSpeed) + R"(, "meters": [)" + meters + "]}";
}

ScanSettings readout_settings(std::uint16_t port, TScanType type, std::vector<std::uint32_t> meters)
{
    ScanSettings s = loopback_scan_settings(port, type);
    s.Readout = true;
    s.Readout_Meters = std::move(meters);
    return s;
}

// ---------------------------------------------------------------- readout

struct SimReadout : ScaledLoopback {
    SimReadout() : ScaledLoopback(kSpeed) {}
    std::unique_ptr<RecordingListener> listener;
    std::vector<TSlave_MBus> slaves;
    TMBusScanDecode engine{clock, transport};

    // One readout with a listener of its own.
    void run(const ScanSettings& s)
    {
        listener = std::make_unique<RecordingListener>();
        slaves.clear();
        ASSERT_EQ(engine.Start_Scan(s, slaves, *listener), TMBusScanDecode::StartResult::Started)
            << engine.start_error();
        ASSERT_TRUE(listener->wait_ended());
    }
};

TEST(ScanReadout, PrimaryMetersGetAResetThenEveryTelegramAndAMissingOneIsReported)
{
    MbusSim sim(sim_config(R"(
        {"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00 1F", "04 13 02 00 00 00"]},
        {"primary": 9, "id": "00000009", "telegrams": ["04 13 09 00 00 00"]})"));
    SimReadout r;
    r.run(readout_settings(sim.port(), saPrimaryAddress, {1, 7, 9}));

    EXPECT_THAT(r.listener->reports(), ElementsAre(Report{1, 0, 0, 1}, Report{2, 1, 1, 1}, Report{2, 7, 0, 1},
                                                  Report{2, 9, 1, 1}, Report{3, 0, 0, 1}));
    ASSERT_EQ(r.slaves.size(), 2u);
    EXPECT_EQ(r.slaves[0].Primary_Addresss, 1);
    EXPECT_EQ(r.slaves[0].List_Var.size(), 2u); // both telegrams in one reading
    EXPECT_EQ(r.slaves[1].Primary_Addresss, 9);

    // SND_NKE 10 40 A cs 16, then REQ_UD2 with C 7B and 5B in turn.
    EXPECT_THAT(sim.received(),
                ElementsAre(hex_of_text(kEnableAnalyzer), "1040014116",
                            "107B017C16", "105B015C16", "1040074716", "107B078216", "1040094916", "107B098416",
                            hex_of_text(kDisableAnalyzer)));
}

TEST(ScanReadout, SelectedMeterIsAddressedBy253AndItsFrameCountBitGoesOnToggling)
{
    MbusSim sim(sim_config(R"(
        {"primary": 0, "id": "12345678", "telegrams": [[{"hex": "04 13 E8 03 00 00", "drift": 5}]]})"));
    SimReadout r;
    const ScanSettings s = readout_settings(sim.port(), saSecondaryAddress, {0x12345678, 0x11111111});
    r.run(s);
    ASSERT_EQ(r.slaves.size(), 1u);
    EXPECT_EQ(r.slaves[0].List_Var.at(0).NumberStr, "1");
    r.run(s);
    ASSERT_EQ(r.slaves.size(), 1u);
    // A repeated bit would have brought back the same answer.
    EXPECT_EQ(r.slaves[0].List_Var.at(0).NumberStr, "1.005");
    EXPECT_THAT(r.listener->reports(), ElementsAre(Report{1, 0, 0, 2}, Report{2, 0x12345678, 1, 2},
                                                  Report{2, 0x11111111, 0, 2}, Report{3, 0, 0, 2}));

    // 68 0B 0B 68 73 FD 52, the number least significant byte first, four FF.
    const std::string select =
        hex_of_bytes(long_frame_of({0x73, 0xFD, 0x52, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
    const std::string none =
        hex_of_bytes(long_frame_of({0x73, 0xFD, 0x52, 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0xFF, 0xFF}));
    const std::string on = hex_of_text(kEnableAnalyzer), off = hex_of_text(kDisableAnalyzer);
    EXPECT_THAT(sim.received(), ElementsAre(on, select, "107BFD7816", none, off, on, select, "105BFD5816", none, off));
}

TEST(ScanReadout, RefusesAnEmptyListAndMetersThatCannotBeAddressed)
{
    UdpSocket socket;
    SteadyClock clock;
    TMBusScanDecode engine(clock, socket);
    RecordingListener listener;
    std::vector<TSlave_MBus> slaves;
    struct Case {
        TScanType type;
        std::vector<std::uint32_t> meters;
    };
    for (const Case& c : {Case{saPrimaryAddress, {}}, Case{saPrimaryAddress, {1, 251}},
                          Case{saSecondaryAddress, {0x1234567A}}}) {
        EXPECT_EQ(engine.Start_Scan(readout_settings(1, c.type, c.meters), slaves, listener),
                  TMBusScanDecode::StartResult::BadSettings);
    }
}

// ---------------------------------------------------------------- lists, timing, rows

TEST(MeterWatchList, TakesPrimaryAddressesAndIdentificationNumbers)
{
    struct Case {
        const char* text;
        TScanType type;
        std::vector<std::uint32_t> meters; // empty: refused
    };
    const Case cases[] = {
        {"1,17,250", saPrimaryAddress, {1, 17, 250}},
        {" 0 , 5", saPrimaryAddress, {0, 5}},
        {"251", saPrimaryAddress, {}},
        {"1,,2", saPrimaryAddress, {}},
        {"1,x", saPrimaryAddress, {}},
        {"-1", saPrimaryAddress, {}},
        {"0017", saPrimaryAddress, {}},
        {"3,3", saPrimaryAddress, {}},
        {"", saPrimaryAddress, {}},
        {"11223344,00000017", saSecondaryAddress, {0x11223344, 0x17}},
        {"1122334", saSecondaryAddress, {}},
        {"112233445", saSecondaryAddress, {}},
        {"1122334A", saSecondaryAddress, {}},
    };
    for (const Case& c : cases) {
        const MeterList list = parse_meter_list(c.text, c.type);
        EXPECT_EQ(list.meters, c.meters) << c.text;
        EXPECT_EQ(list.error.empty(), !c.meters.empty()) << c.text << ": " << list.error;
    }
    EXPECT_EQ(parse_meter_list("3,3", saPrimaryAddress).error, "3 is named twice");
}

TEST(MeterWatchTiming, RoundBusTimeCountsTheLongestAnswerOfEveryTelegram)
{
    struct Case {
        TScanType type;
        std::size_t meters;
        int baud;
        int cut_after;
        std::uint64_t ms;
        std::uint32_t minimum_s;
    };
    // Primary: SND_NKE 5 + E5 1, per telegram REQ_UD2 5 + 261 characters;
    // secondary: selection 17 + E5 1. 11 bits per character, rounded up.
    const Case cases[] = {
        {saPrimaryAddress, 1, 2400, 1, 1247, 2},       // 272 chars: 2992 bits
        {saPrimaryAddress, 1, 2400, 0, 1247, 2},       // 0 reads one telegram too
        {saPrimaryAddress, 10, 2400, 3, 36850, 37},    // 8040 chars: 88440 bits
        {saSecondaryAddress, 10, 9600, 3, 9350, 10},   // 8160 chars: 89760 bits
        {saPrimaryAddress, 1, 38400, 1, 78, 1},        // 2992 bits / 38400
        {saSecondaryAddress, 2, 300, 2, 40334, 41},    // 1100 chars: 12100 bits
    };
    for (const Case& c : cases) {
        ScanSettings s;
        s.ScanType = c.type;
        s.Baudrate = c.baud;
        s.Cut_After = c.cut_after;
        s.Readout_Meters.assign(c.meters, 1);
        EXPECT_EQ(round_bus_time_ms(s), c.ms) << c.meters << " at " << c.baud;
        EXPECT_EQ(minimum_period_s(s), c.minimum_s) << c.meters << " at " << c.baud;
    }
}

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* tz) : tz_(std::in_place, "TZ", tz) { ::tzset(); }
    ~TimeZone()
    {
        tz_.reset();
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<ScopedEnv> tz_;
};

TEST(MeterWatchTiming, TimeStampsAreLocalTimeWithTheirOffset)
{
    // 2026-01-01T00:00:00Z
    const auto t = std::chrono::system_clock::from_time_t(1767225600) + std::chrono::milliseconds(999);
    struct Case {
        const char* tz;
        const char* stamp;
    };
    for (const Case c : {Case{"UTC0", "2026-01-01T00:00:00+00:00"}, Case{"IST-05:30", "2026-01-01T05:30:00+05:30"},
                         Case{"BRT3", "2025-12-31T21:00:00-03:00"}}) {
        const TimeZone zone(c.tz);
        EXPECT_EQ(iso8601_local(t), c.stamp) << c.tz;
    }
}

TEST(MeterWatchRows, OneRowPerRecordOrOneWithTheError)
{
    WatchReading r;
    r.time = "2026-01-01T00:00:00+00:00";
    r.primary = 5;
    r.identification = "12345678";
    TVariable_MBus number;
    number.value_kind = kValueNumber;
    number.NumberStr = "1.005";
    number.UnitStr = "m3";
    number.Desc_Type_Data = "Volume, \"hot\"";
    number.storage_number = 2;
    number.tarif = 1;
    number.FunctionFieldStr = "Maximum value";
    TVariable_MBus text;
    text.value_kind = kValueText;
    text.TextStr = "AB";
    text.ValueStr = "ignored";
    r.records = {number, text};
    EXPECT_EQ(watch_csv_rows(r), "2026-01-01T00:00:00+00:00,5,12345678,1,\"Volume, \"\"hot\"\"\",1.005,m3,2,1,"
                                 "Maximum value,\n"
                                 "2026-01-01T00:00:00+00:00,5,12345678,2,,AB,,0,0,,\n");
    r.records.clear();
    r.identification.clear();
    r.error = "no answer";
    EXPECT_EQ(watch_csv_rows(r), "2026-01-01T00:00:00+00:00,5,,,,,,,,,no answer\n");
    EXPECT_EQ(watch_csv_header(),
              "time,primary,identification,record,description,value,unit,storage,tariff,function,error\n");
}

// ---------------------------------------------------------------- the watch against the simulator

class Collector final : public WatchListener {
public:
    std::function<void(const WatchReading&)> on_reading;
    void reading(const WatchReading& r) override
    {
        {
            std::lock_guard lock(mutex_);
            readings_.push_back(r);
        }
        if (on_reading)
            on_reading(r);
    }
    std::vector<WatchReading> readings() const
    {
        std::lock_guard lock(mutex_);
        return readings_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<WatchReading> readings_;
};

struct SimWatch : ScaledLoopback {
    SimWatch() : ScaledLoopback(kSpeed) {}
    Collector collector;
    MeterWatch watch{clock, transport};
};

double number(const WatchReading& r, std::size_t record)
{
    return std::stod(r.records.at(record).NumberStr);
}

TEST(MeterWatchSim, DriftingMetersGiveOneReadingEachPerRoundWithRisingValuesAPeriodApart)
{
    MbusSim sim(sim_config(R"(
        {"primary": 1, "id": "00000001", "telegrams": [[{"hex": "04 13 E8 03 00 00", "drift": 5}, "02 5D 3C 11"]]},
        {"primary": 5, "id": "00000005", "telegrams": [[{"hex": "0C 14 00 10 00 00", "drift": 250}]]})"));
    SimWatch w;
    WatchSettings s;
    s.scan = readout_settings(sim.port(), saPrimaryAddress, {1, 5});
    s.every_s = 2;
    s.count = 4;
    ASSERT_EQ(w.watch.run(s, w.collector), MeterWatch::Outcome::Finished) << w.watch.error();

    const std::vector<WatchReading> readings = w.collector.readings();
    ASSERT_EQ(readings.size(), 8u);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const WatchReading& r = readings[i];
        const std::size_t round = i / 2;
        EXPECT_EQ(r.round, round + 1);
        EXPECT_TRUE(r.error.empty()) << r.error;
        if (i % 2 == 0) {
            EXPECT_EQ(r.primary, 1);
            ASSERT_EQ(r.records.size(), 2u);
            // 1000 in units of 0.001 m3, 5 more per readout; the other record stays.
            EXPECT_DOUBLE_EQ(number(r, 0), 1.0 + 0.005 * static_cast<double>(round));
            EXPECT_EQ(r.records[1].NumberStr, readings[0].records[1].NumberStr);
        } else {
            EXPECT_EQ(r.primary, 5);
            EXPECT_EQ(r.identification, "05");
            // BCD 1000 in units of 0.01 m3, 250 more per readout.
            EXPECT_DOUBLE_EQ(number(r, 0), 10.0 + 2.5 * static_cast<double>(round));
        }
        // Time stamps follow the watch's clock: one period per round (a
        // real-time stamp would move a twentieth of that), give or take the
        // time a readout takes.
        const auto since_first =
            std::chrono::duration_cast<std::chrono::milliseconds>(r.at - readings[i % 2].at).count();
        EXPECT_GE(since_first, static_cast<long>(round) * 2000 - 1000) << i;
        EXPECT_LT(since_first, static_cast<long>(round) * 2000 + 1000) << i;
    }
}

TEST(MeterWatchSim, AMeterThatFallsSilentIsReportedEachRoundAndReadAgainWhenItAnswers)
{
    MbusSim sim(sim_config(R"(
        {"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00"]},
        {"primary": 2, "id": "00000002", "silent": [2, 3], "telegrams": [[{"hex": "04 13 01 00 00 00", "drift": 1}]]})"));
    SimWatch w;
    WatchSettings s;
    s.scan = readout_settings(sim.port(), saPrimaryAddress, {1, 2});
    s.scan.Cut_After = 1;
    s.every_s = 1;
    s.count = 4;
    ASSERT_EQ(w.watch.run(s, w.collector), MeterWatch::Outcome::Finished);

    std::vector<std::string> meter2;
    for (const WatchReading& r : w.collector.readings()) {
        if (r.primary == 1)
            EXPECT_TRUE(r.error.empty()) << "round " << r.round;
        else
            meter2.push_back(r.error.empty() ? r.records.at(0).NumberStr : r.error);
    }
    // The readout of round 2 is the second and round 4 the third it answered.
    EXPECT_THAT(meter2, ElementsAre("0.001", "no answer", "no answer", "0.002"));
}

TEST(MeterWatchSim, StopMidRoundEndsAtOnceWithoutTheReadingInProgressAndLeavesAnalyzerMode)
{
    MbusSim sim(sim_config(R"(
        {"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00"]},
        {"primary": 2, "id": "00000002", "telegrams": ["04 13 01 00 00 00"]})"));
    SimWatch w;
    WatchSettings s;
    s.scan = readout_settings(sim.port(), saPrimaryAddress, {1, 2});
    s.every_s = 1;
    w.collector.on_reading = [&](const WatchReading& r) {
        if (r.round == 2 && r.primary == 1)
            w.watch.stop();
    };
    ASSERT_EQ(w.watch.run(s, w.collector), MeterWatch::Outcome::Stopped);
    const std::vector<WatchReading> readings = w.collector.readings();
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings.back().round, 2u);
    EXPECT_EQ(readings.back().primary, 1);
    const std::vector<std::string> log = sim.received();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), hex_of_text(kDisableAnalyzer));
}

TEST(MeterWatchSim, RefusesAPeriodBelowTheBusTimeAndEndsWhenNoConverterAnswers)
{
    MbusSim sim(R"({"speed": 20, "analyzer": false, "meters": []})");
    SimWatch w;
    WatchSettings s;
    s.scan = readout_settings(sim.port(), saPrimaryAddress, {1, 2, 3});
    s.scan.Baudrate = 2400; // 3 x 804 characters: 11.06 s
    s.every_s = 11;
    s.count = 1;
    EXPECT_EQ(w.watch.run(s, w.collector), MeterWatch::Outcome::BadSettings);
    EXPECT_TRUE(sim.received().empty());

    s.every_s = 12;
    EXPECT_EQ(w.watch.run(s, w.collector), MeterWatch::Outcome::NoConverter);
    EXPECT_TRUE(w.collector.readings().empty());
}

} // namespace
