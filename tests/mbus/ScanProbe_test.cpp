// The quick primary scan: each address is probed with SND_NKE on the short
// time-out, and only where something answers is the meter read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "FrameText.h"
#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanKit.h"
#include "mbus/ScanTexts.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using ::testing::ElementsAre;

bool is_snd_nke(const Bytes& b, std::uint8_t address)
{
    return b.size() == 5 && b[1] == 0x40 && b[2] == address;
}
bool is_req_ud2(const Bytes& b)
{
    return b.size() == 5 && (b[1] == 0x7B || b[1] == 0x5B);
}

// A converter whose bus holds a meter at 3, two meters sharing address 7
// (their acknowledges arrive together), noise on the line at 9 where the
// meter then sends nothing readable, and a stale answer of meter 3 that
// comes in while address 4 is probed.
std::vector<Bytes> converter(const Bytes& b)
{
    if (b == text_bytes(kEnableAnalyzer))
        return {text_bytes(kAnalyzerEnabled)};
    if (b == text_bytes(kDisableAnalyzer))
        return {text_bytes(kAnalyzerDisabled)};
    if (is_snd_nke(b, 3))
        return {{0xE5}};
    if (is_snd_nke(b, 4))
        return {long_frame("08 03 72 03000000 2D2C 01 07 00 00 0000 0413 03000000")};
    if (is_snd_nke(b, 7))
        return {{0xE5, 0xE5}};
    if (is_snd_nke(b, 9))
        return {{0x00, 0xFF, 0x3C}};
    if (b.size() == 9)
        return {{0xE5}}; // application reset
    if (is_req_ud2(b) && b[2] == 3)
        return {long_frame("08 03 72 03000000 2D2C 01 07 00 00 0000 0413 03000000")};
    if (is_req_ud2(b) && b[2] == 7)
        return {long_frame("08 07 72 07000000 2D2C 01 07 00 00 0000 0413 07000000")};
    return {};
}

// Telegrams sent to the bus (analyzer texts left out), as "C A" pairs or
// "reset A".
std::vector<std::string> bus_requests(const std::vector<Bytes>& sent)
{
    std::vector<std::string> out;
    for (const Bytes& b : sent) {
        if (b.size() == 5 && b[0] == 0x10)
            out.push_back(hex_digits(b[1], 2) + " " + hex_digits(b[2], 2));
        else if (b.size() == 9 && b[0] == 0x68)
            out.push_back("reset " + hex_digits(b[5], 2));
    }
    return out;
}

// A probed primary scan against the converter above, stopped once address
// `last` has been reported.
void run_probed(ScriptedScan& scan, std::uint32_t last, bool app_reset = false, bool snd_nke = false)
{
    scan.transport.respond = converter;
    scan.listener.on_report = [&scan, last](const Report& r) {
        if (r.kind == 2 && r.value == last)
            scan.engine.Stop_Scan();
    };
    ScanSettings s = scan.settings();
    s.Probe_SND_NKE = true;
    s.App_Reset = app_reset;
    s.SND_NKE = snd_nke;
    ASSERT_EQ(scan.engine.Start_Scan(s, scan.slaves, scan.listener), TMBusScanDecode::StartResult::Started);
    ASSERT_TRUE(scan.listener.wait_ended());
}

TEST(ScanProbe, OnlyAddressesWhereSomethingAnswersAreReadAndEachSilentOneCostsTheShortTimeout)
{
    ScriptedScan scan;
    const std::uint64_t start = scan.clock.now_ms();
    run_probed(scan, 10);

    EXPECT_THAT(bus_requests(scan.transport.sent()),
                ElementsAre("40 FF", "40 00", "40 01", "40 02", "40 03", "7B 03", "40 04", "40 05", "40 06",
                            "40 07", "7B 07", "40 08", "40 09", "7B 09", "40 0A"));
    // The collision at 7 is a meter too (one of the two answered the read);
    // the noise at 9 was read and gave nothing.
    EXPECT_THAT(scan.listener.found(), ElementsAre(3u, 7u));
    EXPECT_EQ(scan.listener.reports().size(), 1u + 11u + 1u);
    ASSERT_EQ(scan.slaves.size(), 2u);
    EXPECT_EQ(scan.slaves[1].Primary_Addresss, 7);

    // At 2400 baud the short time-out is 330000 / 2400 + 250 = 387 ms, the
    // user-data one 3245000 / 2400 + 250 = 1602 ms; the scripted converter
    // lets a whole time-out (and 1 ms) pass on every silent wait. Silent:
    // the broadcast, the probes of 0, 1, 2, 4 (the stale answer is no
    // acknowledge), 5, 6, 8 and 10, and the read at 9.
    EXPECT_EQ(scan.clock.now_ms() - start, 9u * 388u + 1603u);
}

TEST(ScanProbe, TheProbeStandsForTheSndNkeOptionButNotForTheOneAfterAReset)
{
    struct Case {
        bool app_reset;
        bool snd_nke;
        std::vector<std::string> at_3; // the requests to address 3
    };
    const Case cases[] = {
        {false, false, {"40 03", "7B 03"}},
        {false, true, {"40 03", "7B 03"}},
        {true, false, {"40 03", "reset 03", "7B 03"}},
        {true, true, {"40 03", "reset 03", "40 03", "7B 03"}},
    };
    for (const Case& c : cases) {
        ScriptedScan scan;
        run_probed(scan, 3, c.app_reset, c.snd_nke);
        std::vector<std::string> requests = bus_requests(scan.transport.sent());
        // Silent addresses 0..2 get the probe and nothing else.
        ASSERT_GE(requests.size(), 4u);
        EXPECT_THAT(std::vector<std::string>(requests.begin() + 1, requests.begin() + 4),
                    ElementsAre("40 00", "40 01", "40 02"));
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 4, requests.end()), c.at_3)
            << c.app_reset << c.snd_nke;
        EXPECT_THAT(scan.listener.found(), ElementsAre(3u));
    }
}

} // namespace
