// The scan engine over a serial M-Bus master: the simulator's meters on a
// pseudo-terminal, in real time at the line's own timing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "FrameText.h"
#include "MbusSim.h"
#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanKit.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string meters_file(int baud, const std::string& meters)
{
    return R"({"baud": )" + std::to_string(baud) + R"(, "meters": [)" + meters + "]}";
}

// The engine with its own operating-system serial port, as the command line
// and the window make it, against the simulator's line.
struct SerialSimScan {
    MbusSim sim;
    SteadyClock clock;
    UdpSocket socket;
    RecordingListener listener;
    std::vector<TSlave_MBus> slaves;
    TMBusScanDecode engine{clock, socket};

    SerialSimScan(int baud, const std::string& meters, std::vector<std::string> extra = {})
        : sim(meters_file(baud, meters), with_serial(std::move(extra)))
    {
    }
    static std::vector<std::string> with_serial(std::vector<std::string> extra)
    {
        extra.push_back("--serial");
        return extra;
    }
    ScanSettings settings(int baud, TScanType type = saPrimaryAddress) const
    {
        return serial_scan_settings(sim.serial_path(), baud, type);
    }
    // A primary scan is stopped once `last` has been reported.
    void run(const ScanSettings& s, int last = -1)
    {
        if (last >= 0)
            listener.on_report = [this, last](const Report& r) {
                if (r.kind == ScanListener::kSlave && r.value == static_cast<std::uint32_t>(last))
                    engine.Stop_Scan();
            };
        ASSERT_EQ(engine.Start_Scan(s, slaves, listener), TMBusScanDecode::StartResult::Started)
            << engine.start_error();
        ASSERT_TRUE(listener.wait_ended());
        EXPECT_FALSE(engine.InScan());
    }
    std::vector<std::size_t> record_counts() const
    {
        std::vector<std::size_t> out;
        for (const TSlave_MBus& s : slaves)
            out.push_back(s.List_Var.size());
        return out;
    }
};

TEST(SerialScan, PrimaryScanReadsEveryMeterAndAllItsTelegramsStraightFromTheLine)
{
    SerialSimScan scan(38400, R"(
        {"primary": 0, "id": "00000010", "manufacturer": "ABC", "telegrams": ["04 13 40 E2 01 00"]},
        {"primary": 2, "id": "12345678", "manufacturer": "DEF", "medium": 7,
         "telegrams": ["04 13 01 00 00 00 1F", "04 13 02 00 00 00 1F", "04 13 03 00 00 00"]},
        {"primary": 4, "id": "87654321", "telegrams": ["02 5D 3C 11 1F"]})");
    scan.run(scan.settings(38400), 6);

    EXPECT_THAT(scan.listener.found(), ElementsAre(0u, 2u, 4u));
    EXPECT_EQ(scan.listener.reports().front(), (Report{1, 0, 0, 1}));
    EXPECT_EQ(scan.listener.reports().back(), (Report{3, 0, 0, 1}));
    EXPECT_EQ(scan.engine.Result(), 1);
    ASSERT_EQ(scan.slaves.size(), 3u);
    EXPECT_EQ(scan.slaves[1].Secondary_Addresss, "12345678");
    EXPECT_EQ(scan.slaves[1].List_Var[2].ValueStr, "0.003");
    // Meter 4 always says more follows: Cut After 3.
    EXPECT_THAT(scan.record_counts(), ElementsAre(1u, 3u, 3u));

    // No analyzer mode on a serial line: the telegrams themselves, the frame
    // count bit toggling from one telegram of a meter to the next.
    const std::vector<std::string> log = scan.sim.received();
    ASSERT_GE(log.size(), 6u);
    EXPECT_THAT(
        std::vector<std::string>(log.begin(), log.begin() + 6),
        ElementsAre("1040FF3F16", "107B007B16", "107B017C16", "107B027D16", "105B025D16", "107B027D16"));
}

TEST(SerialScan, SecondarySearchFindsEveryMeterAndTellsACollisionFromAnAcknowledge)
{
    // 12345612 and 12345634 both take every mask down to the seventh digit:
    // their two acknowledges arrive one behind the other.
    SerialSimScan scan(38400, R"(
        {"primary": 0, "id": "12345612", "telegrams": ["04 13 12 00 00 00"]},
        {"primary": 0, "id": "12345634", "telegrams": ["04 13 34 00 00 00"]},
        {"primary": 0, "id": "87654321", "telegrams": ["04 13 21 00 00 00 1F", "04 13 22 00 00 00"]})");
    scan.run(scan.settings(38400, saSecondaryAddress));

    EXPECT_THAT(scan.listener.found(), ElementsAre(0x12345612u, 0x12345634u, 0x87654321u));
    EXPECT_EQ(scan.listener.reports().back(), (Report{3, 0, 0, 2}));
    EXPECT_THAT(scan.record_counts(), ElementsAre(1u, 1u, 2u));
    EXPECT_EQ(scan.slaves[1].List_Var[0].ValueStr, "0.052"); // 0x34 litres
    // The search narrowed past the sixth digit only where the two collide.
    const std::vector<std::string> log = scan.sim.received();
    EXPECT_NE(std::find(log.begin(), log.end(), "680B0B6873FD521F563412FFFFFFFF7916"), log.end());
}

TEST(SerialScan, AMeterAnsweringWithinTheLimitIsReadAndOneBeyondItIsNot)
{
    // At 2400 baud a meter must start its answer within 330 bit times + 50 ms
    // (187.5 ms) of the request's end.
    SerialSimScan scan(2400, R"(
        {"primary": 1, "id": "00000001", "delay_ms": 110, "telegrams": ["04 13 01 00 00 00"]},
        {"primary": 2, "id": "00000002", "delay_ms": 320, "telegrams": ["04 13 02 00 00 00"]})");
    scan.run(scan.settings(2400), 3);
    EXPECT_THAT(scan.listener.found(), ElementsAre(1u));
    ASSERT_EQ(scan.slaves.size(), 1u);
    EXPECT_EQ(scan.slaves[0].Primary_Addresss, 1);
}

TEST(SerialScan, LineNoiseBeforeEachAnswerLeavesTheReadingsWhole)
{
    for (const bool probe : {false, true}) {
        SerialSimScan scan(9600, R"(
            {"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00 1F", "04 13 02 00 00 00"]})",
                           {"--noise", "00 FF 3C 68"});
        ScanSettings s = scan.settings(9600);
        s.Probe_SND_NKE = probe;
        scan.run(s, 2);
        EXPECT_THAT(scan.listener.found(), ElementsAre(1u)) << probe;
        EXPECT_THAT(scan.record_counts(), ElementsAre(2u)) << probe;
        if (probe) {
            // The noise in front of the probe's acknowledge counts as an answer.
            const std::vector<std::string> log = scan.sim.received();
            EXPECT_THAT(std::vector<std::string>(log.begin() + 1, log.begin() + 5),
                        ElementsAre("1040004016", "1040014116", "107B017C16", "105B015C16"));
        }
    }
}

TEST(SerialScan, APortThatGoesAwayEndsTheScanWithTheMetersFoundBefore)
{
    // The fourth request (REQ_UD2 to address 2) is the last the line takes.
    SerialSimScan scan(38400, R"(
        {"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00"]},
        {"primary": 5, "id": "00000005", "telegrams": ["04 13 05 00 00 00"]})",
                       {"--vanish-after", "4"});
    scan.run(scan.settings(38400));
    EXPECT_EQ(scan.engine.Result(), TMBusScanDecode::kResultPortLost);
    EXPECT_THAT(scan.engine.lost_reason(), HasSubstr(scan.sim.serial_path()));
    ASSERT_EQ(scan.slaves.size(), 1u);
    EXPECT_EQ(scan.slaves[0].Primary_Addresss, 1);
    // No end report: the scan did not run to its end.
    const std::vector<Report> reports = scan.listener.reports();
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.kind == 3; }), 0);
    EXPECT_LE(reports.size(), 4u);
}

// A level converter that echoes every telegram it sends, with one meter
// (primary 5, identification number 00000005) behind it, on a manual clock:
// a read that finds nothing lets its whole time-out pass at once.
class EchoingLine final : public SerialLine {
public:
    explicit EchoingLine(ManualClock& clock) : clock_(clock) {}

    std::string open(const std::string&, int) override { return {}; }
    void close() override {}
    std::string write(std::span<const std::uint8_t> bytes) override
    {
        const Bytes b(bytes.begin(), bytes.end());
        std::lock_guard lock(mutex_);
        written_.push_back(b);
        in_.insert(in_.end(), b.begin(), b.end());
        const Bytes answer = meter(b);
        in_.insert(in_.end(), answer.begin(), answer.end());
        return {};
    }
    SerialRead read(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        std::lock_guard lock(mutex_);
        if (in_.empty()) {
            clock_.advance(timeout_ms);
            return {SerialRead::Status::Timeout, 0};
        }
        const std::size_t n = std::min(in_.size(), buffer.size());
        std::copy_n(in_.begin(), n, buffer.begin());
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
        return {SerialRead::Status::Bytes, n};
    }
    void discard_input() override
    {
        std::lock_guard lock(mutex_);
        in_.clear();
    }
    void wake() override {}
    std::string lost_reason() const override { return {}; }

    std::vector<Bytes> written() const
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    Bytes meter(const Bytes& b)
    {
        const Bytes user_data = long_frame("08 05 72 05000000 2D2C 01 07 00 00 0000 0413 05000000");
        if (b.size() == 5 && b[1] == 0x40 && (b[2] == 5 || (b[2] == 0xFD && selected_))) {
            selected_ = selected_ && b[2] != 0xFD;
            return {0xE5};
        }
        if (b.size() == 5 && (b[1] == 0x7B || b[1] == 0x5B) && (b[2] == 5 || (b[2] == 0xFD && selected_)))
            return user_data;
        if (b.size() == 17 && b[6] == 0x52) {
            std::array<int, 8> digits{};
            for (std::size_t i = 0; i < 8; ++i) {
                const std::uint8_t byte = b[10 - i / 2];
                const int nibble = i % 2 == 0 ? byte >> 4 : byte & 0xF;
                digits[i] = nibble == 0xF ? -1 : nibble;
            }
            selected_ = selection_takes(digits, 0x00000005);
            return selected_ ? Bytes{0xE5} : Bytes{};
        }
        return {};
    }

    ManualClock& clock_;
    mutable std::mutex mutex_;
    std::deque<std::uint8_t> in_;
    std::vector<Bytes> written_;
    bool selected_ = false;
};

TEST(SerialScan, ALineThatEchoesTheRequestsIsReadAsIfItDidNot)
{
    for (const TScanType type : {saPrimaryAddress, saSecondaryAddress}) {
        ManualClock clock;
        ScriptedTransport unused(clock);
        EchoingLine line(clock);
        RecordingListener listener;
        std::vector<TSlave_MBus> slaves;
        TMBusScanDecode engine(clock, unused, line);
        ScanSettings s;
        s.ScanType = type;
        s.Select_Hardware = shSerial;
        s.ComPort = "/dev/ttyUSB0";
        s.Probe_SND_NKE = type == saPrimaryAddress;
        ASSERT_EQ(engine.Start_Scan(s, slaves, listener), TMBusScanDecode::StartResult::Started);
        ASSERT_TRUE(listener.wait_ended());
        // Primary address 5, or identification number 00000005.
        EXPECT_THAT(listener.found(), ElementsAre(5u)) << type;
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0].List_Var.size(), 1u);
        const auto written = line.written();
        if (type == saPrimaryAddress) {
            // The echo of a probe is no answer: only address 5 is read.
            EXPECT_EQ(std::count_if(written.begin(), written.end(),
                                    [](const auto& b) { return b.size() == 5 && b[1] == 0x7B; }),
                      1);
        } else {
            // Nor is the echo of a selection a collision: ten selections of
            // the first digit, the meter found under 0.
            EXPECT_EQ(
                std::count_if(written.begin(), written.end(), [](const auto& b) { return b.size() == 17; }),
                10);
        }
    }
}

} // namespace
