#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FrameText.h"
#include "MbusSim.h"
#include "ScaledTime.h"
#include "SilentPeer.h"
#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanKit.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using ::testing::ElementsAre;

// Scans against the simulator run this many times faster than real time.
constexpr std::uint64_t kSpeed = 8;

// The engine over a real UDP socket with its time scaled like the simulator's.
struct SimScan : ScaledLoopback {
    SimScan() : ScaledLoopback(kSpeed) {}
    RecordingListener listener;
    std::vector<TSlave_MBus> slaves;
    TMBusScanDecode engine{clock, transport};

    void run(const ScanSettings& s)
    {
        // A failed ASSERT leaves only run(), not the test that called it, so the checks in the
        // caller still execute afterwards.
        ASSERT_EQ(engine.Start_Scan(s, slaves, listener), TMBusScanDecode::StartResult::Started)
            << engine.start_error();
        ASSERT_TRUE(listener.wait_ended());
        EXPECT_FALSE(engine.InScan());
    }
};

std::string sim_config(const std::string& meters)
{
    // The simulator gets the same kSpeed as ScaledClock and ScaledTransport. If they differed, the
    // engine's time-outs would no longer fit the simulator's answer times.
    return R"({"baud": 38400, "speed": )" + std::to_string(kSpeed) + R"(, "meters": [)" + meters + "]}";
}

// REQ_UD2 telegrams the simulator received for one primary address.
std::vector<std::string> requests_to(const std::vector<std::string>& log, const std::string& address_hex)
{
    std::vector<std::string> out;
    // A short frame is five bytes, so ten hex characters: 10, control, address, checksum, 16.
    // Control 7B and 5B are the same request with the frame count bit set or clear, and both are
    // wanted here.
    for (const std::string& line : log)
        if (line.size() == 10 && line.rfind("10", 0) == 0 && line.substr(4, 2) == address_hex &&
            (line.substr(2, 2) == "7B" || line.substr(2, 2) == "5B"))
            out.push_back(line);
    return out;
}

TEST(ScanEngineSim, PrimaryScanFindsMetersReadsSeveralTelegramsAndCutsAfter)
{
    MbusSim sim(sim_config(R"(
        {"primary": 1, "id": "00000001", "manufacturer": "ABC", "telegrams": ["04 13 40 E2 01 00"]},
        {"primary": 5, "id": "12345678", "manufacturer": "DEF", "medium": 7,
         "telegrams": ["04 13 01 00 00 00 1F", "04 13 02 00 00 00 1F", "04 13 03 00 00 00"]},
        {"primary": 250, "id": "87654321", "telegrams": ["02 5D 3C 11 1F", "02 5D 3C 11 1F", "02 5D 3C 11 1F",
                                                          "02 5D 3C 11 1F", "02 5D 3C 11 1F"]},
        {"primary": 251, "id": "11111111", "telegrams": ["02 5D 3C 11"]})"));
    SimScan scan;
    scan.run(loopback_scan_settings(sim.port()));

    const std::vector<Report> reports = scan.listener.reports();
    ASSERT_EQ(reports.size(), 1u + 251u + 1u);
    EXPECT_EQ(reports.front(), (Report{1, 0, 0, 1}));
    EXPECT_EQ(reports.back(), (Report{3, 0, 0, 1}));
    for (std::uint32_t a = 0; a <= 250; ++a) {
        const bool present = a == 1 || a == 5 || a == 250;
        EXPECT_EQ(reports[a + 1], (Report{2, a, present ? 1 : 0, 1})) << a;
    }
    EXPECT_EQ(scan.engine.Result(), 1);

    ASSERT_EQ(scan.slaves.size(), 3u);
    EXPECT_EQ(scan.slaves[0].Primary_Addresss, 1);
    EXPECT_EQ(scan.slaves[0].Secondary_Addresss, "01");
    EXPECT_EQ(scan.slaves[0].descManufacture, "ABC");
    EXPECT_EQ(scan.slaves[0].List_Var.size(), 1u);
    // The three telegrams of meter 5 add up in one slave, in order.
    EXPECT_EQ(scan.slaves[1].Primary_Addresss, 5);
    EXPECT_EQ(scan.slaves[1].Secondary_Addresss, "12345678");
    EXPECT_EQ(scan.slaves[1].Medium, 7u);
    ASSERT_EQ(scan.slaves[1].List_Var.size(), 3u);
    EXPECT_EQ(scan.slaves[1].List_Var[0].ValueStr, "0.001");
    EXPECT_EQ(scan.slaves[1].List_Var[2].ValueStr, "0.003");
    // Meter 250 always says more follows: three telegrams and no more.
    EXPECT_EQ(scan.slaves[2].Primary_Addresss, 250);
    EXPECT_EQ(scan.slaves[2].List_Var.size(), 3u);

    const std::vector<std::string> log = sim.received();
    EXPECT_THAT(requests_to(log, "05"), ElementsAre("107B058016", "105B056016", "107B058016"));
    EXPECT_THAT(requests_to(log, "FA"), ElementsAre("107BFA7516", "105BFA5516", "107BFA7516"));
    EXPECT_THAT(requests_to(log, "01"), ElementsAre("107B017C16"));
    EXPECT_TRUE(requests_to(log, "FB").empty());
    // Analyzer mode on first, the broadcast SND_NKE, and analyzer mode off last.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], hex_of_text(kEnableAnalyzer));
    EXPECT_EQ(log[1], "1040FF3F16");
    EXPECT_EQ(log.back(), hex_of_text(kDisableAnalyzer));
}

TEST(ScanEngineSim, SecondarySearchResolvesACollisionAtTheSeventhDigit)
{
    MbusSim sim(sim_config(R"(
        {"primary": 0, "id": "12345612", "manufacturer": "ABC", "telegrams": ["04 13 12 00 00 00"]},
        {"primary": 0, "id": "12345634", "manufacturer": "ABC", "telegrams": ["04 13 34 00 00 00 1F", "04 13 35 00 00 00"]},
        {"primary": 7, "id": "87654321", "manufacturer": "XYZ", "telegrams": ["04 13 21 00 00 00"]})"));
    SimScan scan;
    // The mask a window shows while the search runs: the selection each meter was found with.
    std::vector<std::string> masks;
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2)
            masks.push_back(scan.engine.secondary_mask());
    };
    scan.run(loopback_scan_settings(sim.port(), saSecondaryAddress));
    EXPECT_THAT(masks, ElementsAre("1234561F", "1234563F", "8FFFFFFF"));
    EXPECT_EQ(scan.engine.secondary_mask(), "") << "no mask once the search has ended";

    EXPECT_THAT(scan.listener.reports(),
                ElementsAre(Report{1, 0, 0, 2}, Report{2, 0x12345612, 1, 2}, Report{2, 0x12345634, 1, 2},
                            Report{2, 0x87654321, 1, 2}, Report{3, 0, 0, 2}));
    ASSERT_EQ(scan.slaves.size(), 3u);
    EXPECT_EQ(scan.slaves[0].Secondary_Addresss, "12345612");
    EXPECT_EQ(scan.slaves[1].Secondary_Addresss, "12345634");
    EXPECT_EQ(scan.slaves[1].List_Var.size(), 2u);
    EXPECT_EQ(scan.slaves[2].Secondary_Addresss, "87654321");
    EXPECT_EQ(scan.slaves[2].Primary_Addresss, 7);

    const std::vector<std::string> log = sim.received();
    // Selection 1234561? (sum 679) picks one meter; the eighth digit is never needed.
    EXPECT_NE(std::find(log.begin(), log.end(), "680B0B6873FD521F563412FFFFFFFF7916"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "680B0B6873FD5212563412FFFFFFFF6C16"), log.end());
    // The search starts by deselecting everyone with a broadcast SND_NKE.
    EXPECT_EQ(log[1], "1040FF3F16");
}

TEST(ScanEngineSim, StopEndsThePrimaryScanAtTheNextAddressWithItsEndReport)
{
    MbusSim sim(sim_config(""));
    SimScan scan;
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2 && r.value == 2)
            scan.engine.Stop_Scan();
    };
    scan.run(loopback_scan_settings(sim.port()));
    EXPECT_THAT(scan.listener.reports(), ElementsAre(Report{1, 0, 0, 1}, Report{2, 0, 0, 1}, Report{2, 1, 0, 1},
                                                     Report{2, 2, 0, 1}, Report{3, 0, 0, 1}));
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_EQ(sim.received().back(), hex_of_text(kDisableAnalyzer));
}

TEST(ScanEngineSim, StopEndsTheSecondarySearchWithoutTheEndReport)
{
    MbusSim sim(sim_config(R"({"id": "22222222", "telegrams": ["04 13 01 00 00 00"]},
                              {"id": "33333333", "telegrams": ["04 13 01 00 00 00"]})"));
    SimScan scan;
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2)
            scan.engine.Stop_Scan();
    };
    scan.run(loopback_scan_settings(sim.port(), saSecondaryAddress));
    EXPECT_THAT(scan.listener.reports(), ElementsAre(Report{1, 0, 0, 2}, Report{2, 0x22222222, 1, 2}));
    EXPECT_EQ(sim.received().back(), hex_of_text(kDisableAnalyzer));
}

TEST(ScanEngineSim, AbortGoesStraightToLeavingAnalyzerModeWithoutEndReport)
{
    MbusSim sim(sim_config(R"({"primary": 1, "id": "00000001", "telegrams": ["04 13 01 00 00 00"]})"));
    SimScan scan;
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2 && r.value == 0)
            scan.engine.Abort_Scan();
    };
    scan.run(loopback_scan_settings(sim.port()));
    EXPECT_THAT(scan.listener.reports(), ElementsAre(Report{1, 0, 0, 1}, Report{2, 0, 0, 1}));
    EXPECT_TRUE(scan.slaves.empty());
    const std::vector<std::string> log = sim.received();
    EXPECT_TRUE(requests_to(log, "01").empty());
    EXPECT_EQ(log.back(), hex_of_text(kDisableAnalyzer));
    // The engine is ready for the next scan.
    scan.listener.on_report = nullptr;
    RecordingListener second;
    ASSERT_EQ(scan.engine.Start_Scan(loopback_scan_settings(sim.port(), saSecondaryAddress), scan.slaves, second),
              TMBusScanDecode::StartResult::Started);
    ASSERT_TRUE(second.wait_ended());
    EXPECT_THAT(second.found(), ElementsAre(0x00000001u));
}

// --- Scripted converter on a manual clock -----------------------------------

TEST(ScanEngineScripted, NoConverterEndsAfterOneEnableAndThreeDisableAttemptsOfOneSecond)
{
    struct Case {
        const char* name;
        std::function<std::vector<Bytes>(const Bytes&)> respond;
        std::size_t sent;
        std::uint64_t elapsed;
    };
    // In the silent case, one enable and three disable attempts each wait 1001 ms, the first
    // millisecond past a one-second limit: 4004 ms in all. In the other case both answers arrive
    // at once, so the manual clock does not move and one disable is enough.
    const Case cases[] = {
        {"silent", nullptr, 4, 4 * 1001},
        // Anything but the confirmation counts as no analyzer; a converter
        // that confirms leaving analyzer mode ends the attempts at once.
        {"wrong text",
         [](const Bytes& b) {
             return b == text_bytes(kEnableAnalyzer) ? std::vector<Bytes>{text_bytes("\n\rUnknown command\n\r")}
                                                     : std::vector<Bytes>{text_bytes(kAnalyzerDisabled)};
         },
         2, 0},
    };
    for (const Case& c : cases) {
        ScriptedScan scan;
        scan.transport.respond = c.respond;
        const std::uint64_t start = scan.clock.now_ms();
        ASSERT_EQ(scan.engine.Start_Scan(scan.settings(), scan.slaves, scan.listener),
                  TMBusScanDecode::StartResult::Started);
        ASSERT_TRUE(scan.listener.wait_ended()) << c.name;
        // Result 2 means that no converter confirmed analyzer mode, as opposed to 1 for a scan
        // that ran.
        EXPECT_EQ(scan.engine.Result(), 2) << c.name;
        EXPECT_EQ(scan.clock.now_ms() - start, c.elapsed) << c.name;
        const std::vector<Bytes> sent = scan.transport.sent();
        ASSERT_EQ(sent.size(), c.sent) << c.name;
        EXPECT_EQ(sent[0], text_bytes(kEnableAnalyzer));
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], text_bytes(kDisableAnalyzer)) << c.name;
        // The end is signalled to the listener without any start or end report, so wait_ended must
        // not depend on a kind 3 report.
        EXPECT_TRUE(scan.listener.reports().empty()) << c.name;
        EXPECT_EQ(scan.transport.opened, 1);
        // The transport is closed exactly once on this failing path too.
        EXPECT_EQ(scan.transport.closed, 1);
        // The endpoint is held in host byte order: 0x7F000001 is 127.0.0.1.
        EXPECT_EQ(scan.transport.sent_to()[0], (Ipv4Endpoint{0x7F000001, 10000})) << c.name;
    }
}

TEST(ScanEngineScripted, SettingsThatCannotWorkAreRefusedBeforeAnythingIsSent)
{
    ScriptedScan scan;
    // Only four plain decimal parts from 0 to 255 are taken. The list covers too few and too many
    // parts, an empty part, 256, a sign, a leading zero, surrounding white space and a host name,
    // which is refused and not looked up.
    for (const char* address : {"", "192.168.1", "192.168.1.256", " 127.0.0.1", "127.0.0.1 ", "1.2.3.4.5",
                                "a.b.c.d", "1..2.3", "0127.0.0.1", "+1.2.3.4", "127.0.0.1\n", "localhost"}) {
        ScanSettings s = scan.settings();
        s.IP_Address = address;
        EXPECT_EQ(scan.engine.Start_Scan(s, scan.slaves, scan.listener), TMBusScanDecode::StartResult::BadAddress)
            << '"' << address << '"';
    }
    ScanSettings no_baud = scan.settings();
    no_baud.Baudrate = 0;
    EXPECT_EQ(scan.engine.Start_Scan(no_baud, scan.slaves, scan.listener), TMBusScanDecode::StartResult::BadSettings);
    ScanSettings serial = scan.settings();
    serial.Select_Hardware = shSerial;
    EXPECT_EQ(scan.engine.Start_Scan(serial, scan.slaves, scan.listener), TMBusScanDecode::StartResult::BadSettings);
    // The checks come before the transport is opened, so a refused start leaves nothing to clean
    // up.
    EXPECT_EQ(scan.transport.opened, 0);
    EXPECT_TRUE(scan.transport.sent().empty());
    EXPECT_FALSE(scan.engine.InScan());
    // Still -1, since a refused start does not count as a scan with a result.
    EXPECT_EQ(scan.engine.Result(), -1);
}

TEST(ScanEngineScripted, ASecondStartWhileScanningIsRefused)
{
    ScriptedScan scan;
    std::promise<void> release;
    // A std::function needs a callable that can be copied. A plain future cannot be, so the lambda
    // holds a shared one.
    std::shared_future<void> released = release.get_future().share();
    // Blocks the scan at its first telegram until the test lets go, which makes sure that the
    // second start really meets a running scan.
    scan.transport.respond = [released](const Bytes&) {
        released.wait();
        return std::vector<Bytes>{};
    };
    ASSERT_EQ(scan.engine.Start_Scan(scan.settings(), scan.slaves, scan.listener),
              TMBusScanDecode::StartResult::Started);
    RecordingListener other;
    EXPECT_EQ(scan.engine.Start_Scan(scan.settings(), scan.slaves, other), TMBusScanDecode::StartResult::Busy);
    EXPECT_TRUE(scan.engine.InScan());
    // Has to come before the wait below; otherwise the scan would stay blocked and never end. From
    // here on the converter is silent, and the scan runs out through its time-outs.
    release.set_value();
    ASSERT_TRUE(scan.listener.wait_ended());
    EXPECT_EQ(scan.transport.opened, 1);
}

TEST(ScanEngineScripted, OptionsSendResetAndSndNkeBeforeEachRequest)
{
    ScriptedScan scan;
    scan.transport.respond = [](const Bytes& b) {
        if (b == text_bytes(kEnableAnalyzer))
            return std::vector<Bytes>{text_bytes(kAnalyzerEnabled)};
        if (b == text_bytes(kDisableAnalyzer))
            return std::vector<Bytes>{text_bytes(kAnalyzerDisabled)};
        // Nine bytes is the application reset, five with control 40 the SND_NKE to one address.
        // Both get an acknowledge; the broadcast to FF does not match and falls through.
        if (b.size() == 9 || (b.size() == 5 && b[1] == 0x40 && b[2] != 0xFF))
            return std::vector<Bytes>{{0xE5}};
        return std::vector<Bytes>{{0x00}}; // any other answer: not found
    };
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2 && r.value == 1)
            scan.engine.Stop_Scan();
    };
    ScanSettings s = scan.settings();
    s.App_Reset = true;
    s.SND_NKE = true;
    ASSERT_EQ(scan.engine.Start_Scan(s, scan.slaves, scan.listener), TMBusScanDecode::StartResult::Started);
    ASSERT_TRUE(scan.listener.wait_ended());
    const std::vector<Bytes> sent = scan.transport.sent();
    // Enable, broadcast SND_NKE, three telegrams each for addresses 0 and 1, and disable: nine.
    ASSERT_EQ(sent.size(), 1u + 1u + 3u + 3u + 1u);
    EXPECT_EQ(sent[1], (Bytes{0x10, 0x40, 0xFF, 0x3F, 0x16}));
    // For each address the order is reset, SND_NKE, request. The length 3 covers control, address
    // and the code 50, and so does the checksum: 73 + 00 + 50 = C3.
    EXPECT_EQ(sent[2], (Bytes{0x68, 0x03, 0x03, 0x68, 0x73, 0x00, 0x50, 0xC3, 0x16}));
    EXPECT_EQ(sent[3], (Bytes{0x10, 0x40, 0x00, 0x40, 0x16}));
    EXPECT_EQ(sent[4], (Bytes{0x10, 0x7B, 0x00, 0x7B, 0x16}));
    EXPECT_EQ(sent[5], (Bytes{0x68, 0x03, 0x03, 0x68, 0x73, 0x01, 0x50, 0xC4, 0x16}));
    EXPECT_EQ(sent[6], (Bytes{0x10, 0x40, 0x01, 0x41, 0x16}));
    EXPECT_EQ(sent[7], (Bytes{0x10, 0x7B, 0x01, 0x7C, 0x16}));
}

// --- Hostile traffic over real sockets --------------------------------------

// A long frame as a meter sends it: fixed header with the identification
// number (BCD, least significant byte first), then the records.
Bytes meter_frame(std::uint8_t address, std::uint32_t id_bcd, const Bytes& records)
{
    Bytes body{0x08, address, 0x72,
               static_cast<std::uint8_t>(id_bcd), static_cast<std::uint8_t>(id_bcd >> 8),
               static_cast<std::uint8_t>(id_bcd >> 16), static_cast<std::uint8_t>(id_bcd >> 24),
               0x01, 0x04, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00};
    body.insert(body.end(), records.begin(), records.end());
    return long_frame_of(body);
}

int loopback_socket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    port = test::bind_to_loopback(fd);
    return fd;
}

// A converter that misbehaves on purpose at some addresses; every other
// address gets a one-byte answer (not a meter) so the scan runs quickly.
class HostileConverter {
public:
    HostileConverter()
    {
        // Both sockets must exist before the thread starts, as serve() uses them at once. The
        // second has a different port, so its datagrams look like those of a stranger.
        fd_ = loopback_socket(port_);
        std::uint16_t unused;
        other_fd_ = loopback_socket(unused);
        thread_ = std::thread([this] { serve(); });
    }
    ~HostileConverter()
    {
        // Set the flag, join, and only then close: the thread may still be using the descriptors
        // until it has ended.
        stop_ = true;
        thread_.join();
        ::close(fd_);
        ::close(other_fd_);
    }
    std::uint16_t port() const { return port_; }

private:
    void serve()
    {
        std::vector<std::uint8_t> buf(4096);
        const Bytes record{0x04, 0x13, 0x01, 0x00, 0x00, 0x00};
        while (!stop_) {
            sockaddr_in from{};
            const std::size_t got = test::receive_briefly(fd_, buf.data(), buf.size(), from);
            if (got == 0)
                continue;
            const Bytes in(buf.begin(), buf.begin() + got);
            auto reply = [&](int fd, const Bytes& b) {
                ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
            };
            if (in == text_bytes(kEnableAnalyzer)) {
                reply(fd_, text_bytes(kAnalyzerEnabled));
            } else if (in == text_bytes(kDisableAnalyzer)) {
                reply(fd_, text_bytes(kAnalyzerDisabled));
            } else if (in.size() == 5 && in[1] == 0x7B) {
                switch (in[2]) {
                case 3: // right frame, but first one from another port and one too long to take
                    reply(other_fd_, meter_frame(3, 0x99999999, record));
                    reply(fd_, Bytes(3000, 0x68));
                    reply(fd_, meter_frame(3, 0x00000003, record));
                    break;
                case 4: // garbage
                    reply(fd_, Bytes{0x68, 0xFF, 0x00});
                    break;
                case 6: // answered only later, after its time-out
                    break;
                case 7:
                    reply(fd_, meter_frame(6, 0x00000006, record));
                    reply(fd_, meter_frame(7, 0x00000007, record));
                    break;
                case 8: // a burst from elsewhere first (small enough for the socket buffer)
                    for (int i = 0; i < 100; ++i)
                        reply(other_fd_, Bytes(static_cast<std::size_t>(i % 300 + 1), static_cast<std::uint8_t>(i)));
                    reply(fd_, meter_frame(8, 0x00000008, record));
                    break;
                case 9: // a flood of acknowledges from the converter itself, then the answer
                    for (int i = 0; i < 150; ++i)
                        reply(fd_, Bytes{kAcknowledge});
                    reply(fd_, meter_frame(9, 0x00000009, record));
                    break;
                case 10: { // random bytes from the converter, some looking like long frames, then the answer
                    for (int i = 0; i < 40; ++i) {
                        Bytes junk(random_() % 300 + 1);
                        for (std::uint8_t& b : junk)
                            b = static_cast<std::uint8_t>(random_());
                        if (i % 4 == 0 && junk.size() > 4)
                            junk[0] = junk[3] = 0x68;
                        reply(fd_, junk);
                    }
                    reply(fd_, meter_frame(10, 0x00000010, record));
                    break;
                }
                case 11: // a meter that only answers with the acknowledge
                    reply(fd_, Bytes{kAcknowledge});
                    break;
                default:
                    reply(fd_, Bytes{0x00});
                }
            }
        }
    }

    int fd_ = -1;
    int other_fd_ = -1;
    std::uint16_t port_ = 0;
    // Written by the destructor's thread and read by serve(), hence atomic. The generator below is
    // used by serve() alone, and its fixed seed repeats the same junk.
    std::atomic<bool> stop_{false};
    std::mt19937 random_{2026};
    std::thread thread_;
};

// A stranger on another port of this machine that sends to the scan's port
// the whole time: acknowledges, random bytes, and datagrams too big to take.
class Flooder {
public:
    explicit Flooder(std::uint16_t target)
    {
        std::uint16_t unused;
        fd_ = loopback_socket(unused);
        // The thread cycles through three kinds of datagram: one acknowledge, 1 to 600 random
        // bytes, and 65000 bytes, near the UDP limit. The pause of 300 microseconds keeps it from
        // taking a whole processor core.
        thread_ = std::thread([this, target] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(target);
            std::mt19937 random(7);
            Bytes big(65000, 0x68);
            for (unsigned i = 0; !stop_; ++i) {
                Bytes b;
                if (i % 3 == 0) {
                    b = {kAcknowledge};
                } else if (i % 3 == 1) {
                    b.resize(random() % 600 + 1);
                    for (std::uint8_t& x : b)
                        x = static_cast<std::uint8_t>(random());
                } else {
                    b = big;
                }
                ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                sent_ = i + 1;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    }
    ~Flooder()
    {
        // Same order as in HostileConverter: the socket is closed only after the sending thread
        // has ended.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    unsigned sent() const { return sent_; }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> sent_{0};
    std::thread thread_;
};

TEST(ScanEngineHostile, ForeignLateOversizedAndGarbageAnswersNeverReachTheResults)
{
    HostileConverter converter;
    SimScan scan;
    // Addresses past the last misbehaving one are all alike.
    scan.listener.on_report = [&](const Report& r) {
        if (r.kind == 2 && r.value == 12)
            scan.engine.Stop_Scan();
    };
    ASSERT_EQ(scan.engine.Start_Scan(loopback_scan_settings(converter.port()), scan.slaves, scan.listener),
              TMBusScanDecode::StartResult::Started);
    std::optional<Flooder> flood(std::in_place, scan.engine.local_port());
    ASSERT_TRUE(scan.listener.wait_ended());
    EXPECT_GT(flood->sent(), 10u);
    flood.reset();
    EXPECT_FALSE(scan.engine.InScan());

    EXPECT_THAT(scan.listener.found(), ElementsAre(3u, 7u, 8u, 9u, 10u));
    ASSERT_EQ(scan.slaves.size(), 5u);
    EXPECT_EQ(scan.slaves[0].Secondary_Addresss, "03");
    EXPECT_EQ(scan.slaves[1].Primary_Addresss, 7);
    EXPECT_EQ(scan.slaves[1].Secondary_Addresss, "07");
    EXPECT_EQ(scan.slaves[2].Secondary_Addresss, "08");
    EXPECT_EQ(scan.slaves[3].Secondary_Addresss, "09");
    EXPECT_EQ(scan.slaves[4].Secondary_Addresss, "10");
    for (const TSlave_MBus& slave : scan.slaves)
        EXPECT_EQ(slave.List_Var.size(), 1u) << slave.Secondary_Addresss;
    EXPECT_EQ(scan.engine.Result(), 1);
    EXPECT_EQ(scan.listener.reports().back(), (Report{3, 0, 0, 1}));
}

// Secondary search: a meter's answer that comes late arrives while another
// meter is being read; it is not taken for that meter's answer, nor are the
// acknowledges and stray bytes around it.
TEST(ScanEngineScripted, SecondarySearchTakesOnlyUserDataOfTheSelectedMeter)
{
    const Bytes record{0x04, 0x13, 0x01, 0x00, 0x00, 0x00};
    const std::uint32_t ids[] = {0x10000000, 0x20000000};
    ScriptedScan scan;
    std::array<int, 8> mask{};
    scan.transport.respond = [&](const Bytes& b) {
        if (b == text_bytes(kEnableAnalyzer))
            return std::vector<Bytes>{text_bytes(kAnalyzerEnabled)};
        if (b == text_bytes(kDisableAnalyzer))
            return std::vector<Bytes>{text_bytes(kAnalyzerDisabled)};
        // A selection is 4 + 11 + 2 = 17 bytes. The identification fills bytes 7 to 10, low byte
        // first, so the upper half of byte 10 is the first digit.
        if (b.size() == 17) { // selection: the first digit tells the meter apart
            const int first = b[10] >> 4;
            // Remembered because the later request goes to the shared address kAddressSelected and
            // no longer says which meter is meant.
            mask[0] = first;
            return first == 1 || first == 2 ? std::vector<Bytes>{{kAcknowledge}}
                                             : std::vector<Bytes>{text_bytes(kNoSlave)};
        }
        if (b.size() == 5 && b[2] == kAddressSelected && (b[1] == 0x7B || b[1] == 0x5B)) {
            // Valid only after an acknowledged selection, when mask[0] is 1 or 2. For 1 this gives
            // ids[0] and the other is ids[1]; for 2 it is the reverse.
            const std::uint32_t mine = ids[mask[0] - 1];
            const std::uint32_t other = ids[2 - mask[0]];
            // The right frame comes last on purpose. An engine that took the first long frame, or
            // gave up at an acknowledge or at the cut-off frame, would miss it or store the wrong
            // meter.
            return std::vector<Bytes>{meter_frame(0, other, record), {kAcknowledge}, {kAcknowledge},
                                      {0x68, 0x10, 0x10, 0x68, 0x00}, meter_frame(0, mine, record)};
        }
        return std::vector<Bytes>{{kAcknowledge}};
    };
    ScanSettings s = scan.settings();
    s.ScanType = saSecondaryAddress;
    ASSERT_EQ(scan.engine.Start_Scan(s, scan.slaves, scan.listener), TMBusScanDecode::StartResult::Started);
    ASSERT_TRUE(scan.listener.wait_ended());
    EXPECT_THAT(scan.listener.found(), ElementsAre(0x10000000u, 0x20000000u));
    ASSERT_EQ(scan.slaves.size(), 2u);
    EXPECT_EQ(scan.slaves[0].Secondary_Addresss, "10000000");
    EXPECT_EQ(scan.slaves[1].Secondary_Addresss, "20000000");
    EXPECT_EQ(scan.engine.Result(), 1);
}

TEST(LinkLayer, SelectionTakesTheMetersWhoseDigitsMatch)
{
    // -1 leaves a digit open, and index 0 is the most significant digit of the BCD number.
    const std::array<int, 8> any{-1, -1, -1, -1, -1, -1, -1, -1};
    const std::array<int, 8> one_two{1, 2, -1, -1, -1, -1, -1, -1};
    const std::array<int, 8> exact{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(selection_takes(any, 0x98765432));
    EXPECT_TRUE(selection_takes(one_two, 0x12999999));
    // The same digits in the wrong order do not match. The next case agrees in the first digit and
    // fails on the second, so one match is not enough.
    EXPECT_FALSE(selection_takes(one_two, 0x21999999));
    EXPECT_FALSE(selection_takes(one_two, 0x13000000));
    EXPECT_TRUE(selection_takes(exact, 0x12345678));
    EXPECT_FALSE(selection_takes(exact, 0x12345679));
}

}  // namespace
