#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConverterCommand.h"
#include "editors/MeterBus.h"

namespace {

using namespace tessera::cli::test;
using ::testing::HasSubstr;
using ::testing::Not;

// Meter A ("ABC" 44332211) sends in the clear; meter C ("ABC" 55332211)
// encrypted until the module has its key.
const std::string kKey = "000102030405060708090A0B0C0D0E0F";
const std::string kRadio = R"({"speed": 1, "wireless": {"period_ms": 40, "repeat": true, "telegrams": [
    {"body": "44 4304 11223344 01 07 7A 01 00 0000 2F2F 0C13 78563412", "rssi": 80},
    {"body": "44 4304 11223355 01 07 7A 03 00 1005 0413 AABBCCDDEEFF00112233445566778899", "rssi": 90,
     "key": ")" + kKey + R"(", "decrypted": "44 4304 11223355 01 07 7A 04 00 1005 2F2F 0B13 563412"}]}})";

std::vector<std::string> wmbus_args(const MbusSim& sim, std::vector<std::string> more)
{
    return converter_args("wmbus", sim, {"--mode", "T1", "--channel", "2", "--seconds", "1"}, more);
}

TEST(WmbusCommand, ListensPrintsTheGridAndLoadsKeysFromAFile)
{
    MbusSim sim(kRadio);
    ScratchDir dir;
    std::ofstream(dir / "keys.txt") << "# meter C\n55332211 " << kKey << "\n";
    const auto r = run_cli(wmbus_args(sim, {"--json", "--keys", (dir / "keys.txt").string()}));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_THAT(first,
                HasSubstr(R"({"lla":{"manufacturer":"ABC","address":"44332211","version":1,"deviceType":7},)"
                          R"("ala":{"manufacturer":"ABC","address":"44332211","version":1,"deviceType":7},)"
                          R"("messageType":68,"rssi":-82,"encrypted":false,"records":[{"dif":)"));
    EXPECT_THAT(first, HasSubstr(R"("value":"12345.678")"));
    const std::string second = r.out.substr(first.size() + 1);
    EXPECT_THAT(second, HasSubstr(R"("address":"55332211")"));
    EXPECT_THAT(second, HasSubstr(R"("rssi":-92,"encrypted":false)"));
    EXPECT_THAT(second, HasSubstr(R"("value":"123.456")"));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    // The key reached the module and nowhere else.
    EXPECT_THAT(sim.received(), ::testing::Contains(tessera::test::hex_of_text("ATS485=15\r")));
    for (const std::string& text : {r.out, r.err}) {
        EXPECT_THAT(text, Not(HasSubstr(kKey)));
        EXPECT_THAT(text, Not(HasSubstr("0A0B0C0D")));
    }
}

TEST(WmbusCommand, GridLinesAndSaveAsWirelessNodes)
{
    MbusSim sim(kRadio);
    ScratchDir dir;
    const auto project = dir / "plant";
    std::filesystem::create_directories(project / "bin");
    const auto r = run_cli(wmbus_args(sim, {"--save", project.string()}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n')),
        "N\tDate Time\tMessage Type\tManufacturer (LLA)\tAddress (LLA)\tVersion (LLA)\tDevice Type (LLA)\t"
        "Manufacturer (ALA)\tAddress (ALA)\tVersion (ALA)\tDevice Type (ALA)\tRSSI\tCripted");
    EXPECT_THAT(
        r.out,
        HasSubstr(
            "\t0x44\tABC(0443)\t44332211\t1 (01)\t7 (07)\tABC(0443)\t44332211\t1 (01)\t7 (07)\t-82\tno\n"));
    EXPECT_THAT(r.out, HasSubstr("\t55332211\t1 (01)\t7 (07)\t-92\tyes\n"));
    const tessera::MBusNetwork network = tessera::read_mbus_network(project / "M_Bus.xml");
    ASSERT_EQ(network.size(), 2u);
    EXPECT_FALSE(network[0].wired());
    EXPECT_EQ(network[0].wMBus_Add, std::to_string(0x44332211));
    EXPECT_FALSE(network[1].wMBus_En_Key);
}

TEST(WmbusCommand, RefusalsAndFailures)
{
    MbusSim sim(kRadio);
    ScratchDir dir;
    std::ofstream(dir / "bad-keys.txt") << "55332211 0001020304050607\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"wmbus", "--ip", "127.0.0.1", "--mode", "T"}, 2, "--mode and --channel are required"},
        {wmbus_args(sim, {"--mode", "X"}), 2, "--mode must be"},
        {wmbus_args(sim, {"--channel", "9"}), 2, "--channel must be 0..8"},
        {wmbus_args(sim, {"--port", "70000"}), 2, "--port must be"},
        {wmbus_args(sim, {"--keys", (dir / "bad-keys.txt").string()}), 2, "bad-keys.txt: line 1: expected"},
        {wmbus_args(sim, {"--keys", (dir / "missing.txt").string()}), 3, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_THAT(r.err, Not(HasSubstr("0001020304050607")));
    }
}

TEST(WmbusCommand, SecondRadioModuleIsReportedAsNotSupported)
{
    MbusSim sim(R"({"radio_module": "RADIOCRAFTS"})");
    const auto r = run_cli(wmbus_args(sim, {}));
    EXPECT_EQ(r.code, 3);
    EXPECT_THAT(r.err, HasSubstr("The converter's radio module is not supported for wireless reception"));
    EXPECT_EQ(r.out, "");
}

std::string with_config(const std::string& config, const std::string& extra)
{
    return "{" + extra + "," + config.substr(1);
}

TEST(WmbusCommand, AKeyTheModuleRefusesKeepsTheMetersHeardAndNamesTheMeter)
{
    // The module refuses the first key byte (00) of meter C's key.
    MbusSim sim(with_config(kRadio, R"("refuse": ["ATS470=0\r"])"));
    ScratchDir dir;
    std::ofstream(dir / "keys.txt") << "55332211 " << kKey << "\n";
    const auto project = dir / "plant";
    std::filesystem::create_directories(project / "bin");
    const auto r = run_cli(wmbus_args(
        sim, {"--seconds", "5", "--keys", (dir / "keys.txt").string(), "--save", project.string()}));
    EXPECT_EQ(r.code, 3);
    EXPECT_THAT(r.err, HasSubstr("the radio module refused the key of meter ABC 55332211"));
    EXPECT_THAT(r.err, Not(HasSubstr("no converter")));
    EXPECT_THAT(r.err, Not(HasSubstr(kKey)));
    // Both meters are printed and saved, the refused one without a key.
    EXPECT_THAT(r.out, HasSubstr("\t44332211\t"));
    EXPECT_THAT(r.out, HasSubstr("\t55332211\t1 (01)\t7 (07)\t-92\tyes\n"));
    const tessera::MBusNetwork network = tessera::read_mbus_network(project / "M_Bus.xml");
    ASSERT_EQ(network.size(), 2u);
    EXPECT_FALSE(network[1].wMBus_En_Key);
    EXPECT_EQ(sim.received().back(), tessera::test::hex_of_text("Velmora_Disable_Configuration_Mode"));
}

TEST(WmbusCommand, SigtermEndsTheListeningAndKeepsWhatWasHeard)
{
    MbusSim sim(kRadio);
    ScratchDir dir;
    const auto project = dir / "plant";
    std::filesystem::create_directories(project / "bin");
    std::vector<std::string> args = wmbus_args(sim, {"--seconds", "120", "--save", project.string()});
    args.insert(args.begin(), {"--model", "10"});
    CliProcess cli(args);
    ASSERT_TRUE(cli.started());
    // Set up and past a few telegrams (one every 40 ms).
    ASSERT_TRUE(CliProcess::wait_for([&] {
        const std::vector<std::string> log = sim.received();
        return std::find(log.begin(), log.end(), tessera::test::hex_of_text("ATO\r")) != log.end();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cli.signal(SIGTERM);
    EXPECT_EQ(cli.wait(), 143) << cli.err();
    EXPECT_THAT(cli.err(), HasSubstr("stopped by SIGTERM"));
    EXPECT_THAT(cli.out(), HasSubstr("\t44332211\t"));
    EXPECT_EQ(sim.received().back(), tessera::test::hex_of_text("Velmora_Disable_Configuration_Mode"));
    EXPECT_EQ(tessera::read_mbus_network(project / "M_Bus.xml").size(), 2u);
}

TEST(WmbusCommand, HelpHasAnExample)
{
    const auto r = run_cli({"wmbus", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr("Example:\n  tessera-cli wmbus "));
}

} // namespace
