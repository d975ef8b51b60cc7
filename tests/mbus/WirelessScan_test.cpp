// Wireless reception against the converter simulator in configuration mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FrameText.h"
#include "MbusSim.h"
#include "ScaledTime.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanKit.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using ::testing::ElementsAre;

constexpr std::uint64_t kSpeed = 4;

// Telegram bodies (C field to the end of the data) the simulated meters send.
// "ABC" = 0x0443, "XYZ" = 0x633A.
// Meter A, short header, clear: 8-digit BCD volume 12345678 x 10^-3 m3.
constexpr const char* kMeterA = "44 4304 11223344 01 07 7A 01 00 0000 2F2F 0C13 78563412";
// Meter A again with another C field and a new reading (1111 x 10^-3 m3).
constexpr const char* kMeterAAgain = "46 4304 11223344 01 07 7A 02 00 0000 2F2F 0C13 11110000";
// Meter B, long header: link layer "ABC" 00000001, application layer "XYZ"
// 87654321 version 5 device type 6; 6-digit BCD volume.
constexpr const char* kMeterB = "44 4304 01000000 02 04 72 21436587 3A63 05 06 03 00 0000 0B13 563412";
// Meter C, short header, encrypted (its data do not begin with 2F 2F).
constexpr const char* kMeterCEncrypted =
    "44 4304 11223355 01 07 7A 03 00 1005 0413 AABBCCDDEEFF00112233445566778899";
constexpr const char* kMeterCClear = "44 4304 11223355 01 07 7A 04 00 1005 2F2F 0C13 78563412";
constexpr const char* kKeyC = "000102030405060708090A0B0C0D0E0F";

std::string sim_config(const std::string& extra, const std::string& telegrams, bool repeat = false,
                       int period_ms = 150)
{
    return R"({"speed": )" + std::to_string(kSpeed) + extra + R"(, "wireless": {"period_ms": )" +
           std::to_string(period_ms) + R"(, "repeat": )" + (repeat ? "true" : "false") +
           R"(, "telegrams": [)" + telegrams + "]}}";
}

std::string telegram(const char* body, int rssi)
{
    return R"({"body": ")" + std::string(body) + R"(", "rssi": )" + std::to_string(rssi) + "}";
}

WirelessSettings settings(std::uint16_t port, int mode = 5, int channel = 0)
{
    WirelessSettings s;
    s.IP_Address = "127.0.0.1";
    s.Port_Wireless = port;
    s.local_port = 0;
    s.wMBusMode = mode;
    s.wMBusRadioChannel = channel;
    return s;
}

struct SimReception : ScaledLoopback {
    SimReception() : ScaledLoopback(kSpeed) {}
    RecordingListener listener;
    WirelessSlaves slaves;
    TMBusScanDecode engine{clock, transport};

    void start(const WirelessSettings& s)
    {
        ASSERT_EQ(engine.Start_Scan_Wireless(s, slaves, listener), TMBusScanDecode::StartResult::Started)
            << engine.start_error();
    }
    bool wait_receiving()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!engine.Wireless_Receive_Message()) {
            if (!engine.InScan() || std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void stop()
    {
        engine.Stop_Scan();
        ASSERT_TRUE(listener.wait_ended());
        EXPECT_FALSE(engine.InScan());
    }
};

std::vector<std::string> hex_lines(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    for (const std::string& t : texts)
        out.push_back(hex_of_text(t));
    return out;
}

// The module set-up written out register by register.
std::vector<std::string> expected_setup(int mode, int channel)
{
    const bool n_mode = mode == 15 || mode == 17;
    std::vector<std::string> c{"Velmora_Enable_Configuration_Mode",
                               "Velmora_Type_Radio_Module",
                               "+++",
                               "ATR\r",
                               "ATS400=" + std::to_string(mode) + "\r",
                               "ATS401=0\r",
                               "ATS402=191\r",
                               "ATS420=" + std::to_string(channel) + "\r"};
    if (!n_mode)
        c.push_back("ATS421=0\r");
    for (const char* s : {"ATS422=3\r", "ATS430=5\r", "ATS431=5\r", "ATS440=0\r", "ATS441=0\r"})
        c.push_back(s);
    if (!n_mode)
        c.push_back("ATS442=0\r");
    c.push_back("ATS452=0\r");
    c.push_back("ATS453=0\r");
    if (!n_mode)
        c.push_back("ATS454=0\r");
    c.push_back("ATO\r");
    return c;
}

TEST(ScanEngineWireless, SetsTheModuleUpForEachModeAndEndsConfigurationModeOnStop)
{
    struct Case {
        int mode;
        int channel;
    };
    for (const Case& c : {Case{1, 0}, Case{5, 3}, Case{15, 6}, Case{17, 8}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        MbusSim sim(sim_config("", ""));
        SimReception r;
        r.start(settings(sim.port(), c.mode, c.channel));
        ASSERT_TRUE(r.wait_receiving());
        r.stop();
        EXPECT_EQ(r.engine.Result(), 1);
        std::vector<std::string> expected = expected_setup(c.mode, c.channel);
        expected.push_back("Velmora_Disable_Configuration_Mode");
        EXPECT_EQ(sim.received(), hex_lines(expected));
    }
}

TEST(ScanEngineWireless, KnownMeterKeepsFirstCFieldAndSignalAndGetsNewRecords)
{
    // A datagram that breaks the length rule lies between the telegrams.
    MbusSim sim(sim_config("", telegram(kMeterA, 0x50) + "," + telegram(kMeterB, 0x40) +
                                   R"(, {"raw": "05 44 4304 11"},)" + telegram(kMeterAAgain, 0x30)));
    SimReception r;
    r.start(settings(sim.port()));
    ASSERT_TRUE(r.listener.wait_telegrams(3));
    // Let a fourth datagram (none is due) have its chance before stopping.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    r.stop();
    EXPECT_THAT(r.listener.telegrams(), ElementsAre(0u, 1u, 0u));

    const std::vector<TSlave_wMBus> s = r.slaves.snapshot();
    ASSERT_EQ(s.size(), 2u);
    const TSlave_wMBus& a = s[0];
    EXPECT_EQ(a.Message_Type, 0x44); // the first telegram's, not 0x46
    EXPECT_EQ(a.RSSI, -82);          // signal byte 0x50
    EXPECT_EQ(a.LLA_Manu_str, "ABC");
    EXPECT_EQ(a.ALA_Address, 0x44332211u);
    EXPECT_FALSE(a.Cripted);
    ASSERT_EQ(a.List_Var.size(), 1u);
    EXPECT_EQ(a.List_Var[0].ValueStr, "1.111"); // the second telegram's reading
    EXPECT_FALSE(a.DateTime.empty());

    const TSlave_wMBus& b = s[1];
    EXPECT_EQ(b.LLA_Address, 0x00000001u);
    EXPECT_EQ(b.ALA_Address, 0x87654321u);
    EXPECT_EQ(b.ALA_Manu_str, "XYZ");
    EXPECT_EQ(b.ALA_Version, 5);
    EXPECT_EQ(b.ALA_DeviceType, 6);
    EXPECT_EQ(b.LLA_Version, 2);
    EXPECT_EQ(b.RSSI, -66);
    ASSERT_EQ(b.List_Var.size(), 1u);
    EXPECT_EQ(b.List_Var[0].ValueStr, "123.456");
}

TEST(ScanEngineWireless, LoadsAKeyWithTheExactCommandsAndTheMeterTurnsClear)
{
    MbusSim sim(sim_config("",
                           R"({"body": ")" + std::string(kMeterCEncrypted) + R"(", "rssi": 90, "key": ")" +
                               kKeyC + R"(", "decrypted": ")" + kMeterCClear + R"("})",
                           true));
    SimReception r;
    const std::array<std::uint8_t, 16> key{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Before reception the module takes no key.
    EXPECT_FALSE(r.engine.Insert_Wireless_Key(0, key));
    r.start(settings(sim.port()));
    ASSERT_TRUE(r.listener.wait_telegrams(1));
    {
        auto guard = r.slaves.lock();
        ASSERT_EQ(r.slaves.list().size(), 1u);
        EXPECT_TRUE(r.slaves.list()[0].Cripted);
        EXPECT_TRUE(r.slaves.list()[0].List_Var.empty());
    }
    EXPECT_FALSE(r.engine.Insert_Wireless_Key(1, key)); // no such slave
    ASSERT_TRUE(r.engine.Insert_Wireless_Key(0, key));
    {
        auto guard = r.slaves.lock();
        EXPECT_TRUE(r.slaves.list()[0].Enable_Key);
        EXPECT_EQ(r.slaves.list()[0].Key, key);
    }
    // Wait for the clear telegram after the module took the key.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            auto guard = r.slaves.lock();
            if (!r.slaves.list()[0].Cripted)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), give_up);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.stop();
    const std::vector<TSlave_wMBus> s = r.slaves.snapshot();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].List_Var.size(), 1u);
    EXPECT_EQ(s[0].List_Var[0].ValueStr, "12345.678");

    // After the set-up: the link-layer identity (address least significant
    // byte first), the key bytes, take it, back to reception.
    std::vector<std::string> expected{"+++",         "ATS461=67\r", "ATS462=4\r",
                                      "ATS463=17\r", "ATS464=34\r", "ATS465=51\r",
                                      "ATS466=85\r", "ATS467=1\r",  "ATS468=7\r"};
    for (int i = 0; i < 16; ++i)
        expected.push_back("ATS" + std::to_string(470 + i) + "=" + std::to_string(i) + "\r");
    expected.push_back("ATS460=5\r");
    expected.push_back("ATO\r");
    const std::vector<std::string> log = sim.received();
    const std::size_t setup = expected_setup(5, 0).size();
    ASSERT_GE(log.size(), setup + expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(setup),
                                       log.begin() + static_cast<long>(setup + expected.size())),
              hex_lines(expected));
}

TEST(ScanEngineWireless, FailuresEndWithResultTwoAndTheDisableAttempts)
{
    struct Case {
        const char* name;
        const char* extra;
        std::size_t commands_before_end; // datagrams before the first disable attempt
        int disable_attempts;
    };
    const Case cases[] = {
        {"no configuration mode", R"(, "configuration": false)", 1, 1},
        {"unknown module", R"(, "radio_module": "OTHER")", 2, 1},
        {"command refused", R"(, "refuse": ["ATS422=3\r"])", 2 + 8, 1},
        {"disable never confirmed", R"(, "refuse": ["ATR\r"], "disable_answer": false)", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbusSim sim(sim_config(c.extra, ""));
        SimReception r;
        r.start(settings(sim.port()));
        ASSERT_TRUE(r.listener.wait_ended());
        EXPECT_EQ(r.engine.Result(), 2);
        const std::vector<std::string> log = sim.received();
        ASSERT_EQ(log.size(), c.commands_before_end + static_cast<std::size_t>(c.disable_attempts));
        for (std::size_t i = c.commands_before_end; i < log.size(); ++i)
            EXPECT_EQ(log[i], hex_of_text("Velmora_Disable_Configuration_Mode"));
    }
}

TEST(ScanEngineWireless, SecondRadioModuleIsRecognisedAndNotSetUp)
{
    MbusSim sim(sim_config(R"(, "radio_module": "RADIOCRAFTS")", ""));
    SimReception r;
    r.start(settings(sim.port()));
    ASSERT_TRUE(r.listener.wait_ended());
    EXPECT_EQ(r.engine.Result(), 3);
    EXPECT_EQ(sim.received(), hex_lines({"Velmora_Enable_Configuration_Mode", "Velmora_Type_Radio_Module",
                                         "Velmora_Disable_Configuration_Mode"}));
}

TEST(ScanEngineWireless, AbortDuringReceptionAndRefusedStarts)
{
    MbusSim sim(sim_config("", telegram(kMeterA, 0x50), true, 20));
    SimReception r;
    WirelessSettings bad = settings(sim.port());
    bad.Port_Wireless = 0;
    EXPECT_EQ(r.engine.Start_Scan_Wireless(bad, r.slaves, r.listener),
              TMBusScanDecode::StartResult::BadSettings);
    bad = settings(sim.port());
    bad.IP_Address = "127.0.0";
    EXPECT_EQ(r.engine.Start_Scan_Wireless(bad, r.slaves, r.listener),
              TMBusScanDecode::StartResult::BadAddress);

    r.start(settings(sim.port()));
    EXPECT_EQ(r.engine.Start_Scan_Wireless(settings(sim.port()), r.slaves, r.listener),
              TMBusScanDecode::StartResult::Busy);
    ASSERT_TRUE(r.listener.wait_telegrams(5));
    // The window reads the list while telegrams keep arriving.
    for (int i = 0; i < 20; ++i) {
        auto guard = r.slaves.lock();
        EXPECT_EQ(r.slaves.list().size(), 1u);
    }
    r.engine.Abort_Scan();
    ASSERT_TRUE(r.listener.wait_ended());
    EXPECT_EQ(r.engine.Result(), 1);
    const std::vector<std::string> log = sim.received();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), hex_of_text("Velmora_Disable_Configuration_Mode"));
}

TEST(ScanEngineWireless, AKeyTheModuleRefusesIsNotKeptAndTheSlaveIsNamed)
{
    // The module answers ERROR to the first key byte of meter C's key (0).
    MbusSim sim(sim_config(R"(, "refuse": ["ATS470=0\r"])",
                           telegram(kMeterA, 0x50) + "," + telegram(kMeterCEncrypted, 0x40), true, 40));
    SimReception r;
    r.start(settings(sim.port()));
    ASSERT_TRUE(r.listener.wait_telegrams(2));
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(r.engine.Insert_Wireless_Key(1, key));
    ASSERT_TRUE(r.listener.wait_ended());
    EXPECT_EQ(r.engine.Result(), 2);
    EXPECT_EQ(r.engine.refused_key_slave(), std::optional<std::size_t>(1));
    const std::vector<TSlave_wMBus> s = r.slaves.snapshot();
    ASSERT_EQ(s.size(), 2u); // every meter heard stays
    EXPECT_FALSE(s[1].Enable_Key);
    EXPECT_EQ(s[1].Key, (std::array<std::uint8_t, 16>{}));
    EXPECT_EQ(sim.received().back(), hex_of_text("Velmora_Disable_Configuration_Mode"));

    // A reception that loads no key names none.
    MbusSim quiet(sim_config("", telegram(kMeterA, 0x50)));
    SimReception q;
    q.start(settings(quiet.port()));
    ASSERT_TRUE(q.listener.wait_telegrams(1));
    q.stop();
    EXPECT_EQ(q.engine.refused_key_slave(), std::nullopt);
}

// The converter in configuration mode played by a script: it confirms every
// command, and after the module's "ATO" relays `telegrams`.
struct ScriptedReception {
    ManualClock clock;
    ScriptedTransport transport{clock};
    WirelessSlaves slaves;
    TMBusScanDecode engine{clock, transport};

    explicit ScriptedReception(std::function<std::vector<Bytes>()> telegrams)
    {
        transport.respond = [telegrams, first = true](const Bytes& sent) mutable {
            const std::string text(sent.begin(), sent.end());
            std::vector<Bytes> out;
            if (text == kEnableConfiguration)
                out.push_back(text_bytes(kConfigurationEnabled));
            else if (text == kRadioModuleQuery)
                out.push_back(text_bytes(kRadioTelit));
            else if (text == kDisableConfiguration)
                out.push_back(text_bytes(kConfigurationDisabled));
            else
                out.push_back(text_bytes(kModuleOk));
            if (text == "ATO\r" && first) {
                first = false;
                for (Bytes& t : telegrams())
                    out.push_back(std::move(t));
            }
            return out;
        };
    }
    std::vector<std::string> sent_texts() const
    {
        std::vector<std::string> out;
        for (const Bytes& b : transport.sent())
            out.emplace_back(b.begin(), b.end());
        return out;
    }
};

// L, the body given in hexadecimal, and the module's two trailing bytes.
Bytes radio(const std::string& body)
{
    Bytes b = hex(body);
    b.insert(b.begin(), static_cast<std::uint8_t>(b.size()));
    b.push_back(0);
    b.push_back(0x50);
    return b;
}

// Runs `on_telegram` on the engine thread for every telegram taken.
class TelegramHook final : public ScanListener {
public:
    std::function<void(std::size_t)> on_telegram;
    RecordingListener inner;
    void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) override
    {
        inner.Proc_Slave_List(kind, value, found, scan);
    }
    void Scan_Ended() override { inner.Scan_Ended(); }
    void UpdateListWirelessSlave(std::size_t index) override
    {
        if (on_telegram)
            on_telegram(index);
        inner.UpdateListWirelessSlave(index);
    }
};

TEST(ScanEngineWireless, AKeyRefusedWhileAnotherLoadsLeavesTheWaitingKeyAlone)
{
    ScriptedReception r([] { return std::vector<Bytes>{radio(kMeterA), radio(kMeterB)}; });
    TelegramHook hook;
    std::array<std::uint8_t, 16> key_a{};
    std::array<std::uint8_t, 16> key_b{};
    key_a.fill(0xA0);
    key_b.fill(0xB0);
    std::vector<bool> taken;
    // Both keys are offered before the engine goes on: the second finds the
    // first waiting to be loaded.
    hook.on_telegram = [&](std::size_t index) {
        if (index != 1)
            return;
        taken.push_back(r.engine.Insert_Wireless_Key(0, key_a));
        taken.push_back(r.engine.Insert_Wireless_Key(1, key_b));
    };
    ASSERT_EQ(r.engine.Start_Scan_Wireless(settings(10000), r.slaves, hook),
              TMBusScanDecode::StartResult::Started);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto loaded = [&] {
        const std::vector<std::string> sent = r.sent_texts();
        return std::count(sent.begin(), sent.end(), "ATS460=5\r") > 0;
    };
    while (!loaded()) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.engine.Stop_Scan();
    ASSERT_TRUE(hook.inner.wait_ended());
    EXPECT_EQ(taken, (std::vector<bool>{true, false}));

    const std::vector<std::string> sent = r.sent_texts();
    // Meter A's link-layer address (44332211, least significant byte first) and key A went out.
    EXPECT_THAT(sent, ::testing::Contains("ATS463=17\r"));
    EXPECT_THAT(sent, ::testing::Contains("ATS470=160\r"));
    EXPECT_THAT(sent, ::testing::Not(::testing::Contains("ATS470=176\r")));
    const std::vector<TSlave_wMBus> s = r.slaves.snapshot();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0].Enable_Key);
    EXPECT_EQ(s[0].Key, key_a);
    EXPECT_FALSE(s[1].Enable_Key);
    EXPECT_EQ(s[1].Key, (std::array<std::uint8_t, 16>{}));
}

TEST(ScanEngineWireless, AFloodOfNewMetersStopsAtTheListsBoundAndIsCounted)
{
    constexpr std::size_t kPast = 300;
    ScriptedReception r([] {
        std::vector<Bytes> telegrams;
        for (std::size_t n = 0; n < kMaxWirelessSlaves + kPast; ++n) {
            // A new identity in every telegram (BCD-looking or not, it is only compared).
            char address[9];
            std::snprintf(address, sizeof address, "%08zX", n);
            telegrams.push_back(
                radio(std::string("44 4304 ") + address + " 01 07 7A 01 00 0000 2F2F 0C13 78563412"));
        }
        // A meter already heard is still taken past the bound.
        telegrams.push_back(radio(std::string("44 4304 00000000 01 07 7A 01 00 0000 2F2F 0C13 11110000")));
        return telegrams;
    });
    RecordingListener listener;
    ASSERT_EQ(r.engine.Start_Scan_Wireless(settings(10000), r.slaves, listener),
              TMBusScanDecode::StartResult::Started);
    ASSERT_TRUE(listener.wait_telegrams(kMaxWirelessSlaves + 1));
    r.engine.Stop_Scan();
    ASSERT_TRUE(listener.wait_ended());
    EXPECT_EQ(r.engine.wireless_dropped(), kPast);
    EXPECT_EQ(r.slaves.dropped_count(), kPast);
    const std::vector<std::size_t> heard = listener.telegrams();
    EXPECT_EQ(heard.back(), 0u);
    const std::vector<TSlave_wMBus> s = r.slaves.snapshot();
    ASSERT_EQ(s.size(), kMaxWirelessSlaves);
    EXPECT_EQ(s[0].List_Var.at(0).ValueStr, "1.111");
}

} // namespace
