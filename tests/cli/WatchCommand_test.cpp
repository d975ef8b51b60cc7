/*
 * Runs the watch command of tessera-cli against simulated meters that are read once a second, and
 * checks the log it writes as CSV or JSON. The log is built round by round: a row for each record
 * of a meter that answers, one error row for a meter that does not. A silent meter does not end
 * the watch, while a missing converter or a serial port that goes away does, with exit code 3. The
 * simulator raises the volume at each readout, so the values show which round a row belongs to,
 * and rows already written must survive signals and lost ports.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConverterCommand.h"

namespace {

using namespace tessera::cli::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Real time: the command runs on the steady clock. Meter 9 never answers.
const char* const kMeters = R"({"baud": 38400, "meters": [
    {"primary": 3, "id": "11112222", "manufacturer": "ABC",
     "telegrams": [[{"hex": "04 13 40 E2 01 00", "drift": 1000}, "02 5D 3C 11"]]},
    {"primary": 9, "id": "55556666", "silent": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
     "telegrams": ["04 13 01 00 00 00"]}]})";

// The captions are also how the command tells its own log from another file, so a changed column
// changes which files it will add to.
const char* const kHeader = "time,primary,identification,record,description,value,unit,storage,tariff,function,error";

// Uses the simulator's baud rate and a period of one second, so that a few rounds do not take
// long. The tests add the meters, the output and, where the watch is to end by itself, --count.
std::vector<std::string> watch_args(const MbusSim& sim, std::vector<std::string> more)
{
    return converter_args("watch", sim, {"--baud", "38400", "--every", "1"}, more);
}

// A row: the time stamp with its offset, then ten fields.
const std::regex kRow(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d(,[^,]*){10})");

// Each case must fail with code 2 and its own message, with nothing on standard output.
TEST(WatchCommand, RefusesBadArgumentsAndAPeriodShorterThanTheBusTime)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The last case rests on the default of 2400 baud. A character takes 11 bits on the line, so 3
    // * 804 * 11 / 2400 is about 11.06 s. A period of 11 is just too short, and rounding up gives
    // the 12 that the message asks for.
    const Case cases[] = {
        {{"watch", "--primary", "1", "--every", "10"}, "--ip (the converter) or --serial (a serial M-Bus master) is required"},
        {{"watch", "--ip", "127.0.0.1", "--serial", "/dev/ttyUSB0", "--primary", "1", "--every", "10"},
         "--serial and --ip exclude each other"},
        {{"watch", "--ip", "127.0.0.1", "--every", "10"}, "--primary LIST or --secondary LIST is required"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1"}, "--every SECONDS is required"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1", "--secondary", "12345678", "--every", "10"},
         "name the meters once"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1,251", "--every", "10"}, "\"251\" is not a primary address"},
        {{"watch", "--ip", "127.0.0.1", "--secondary", "1234", "--every", "10"}, "not an identification number"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1", "--every", "0"}, "--every must be"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1", "--every", "5", "--baud", "1000"}, "--baud must be"},
        {{"watch", "--ip", "127.0.0.1", "--primary", "1", "--every", "5", "--loud"}, "unknown argument --loud"},
        // 3 meters, 3 telegrams each at 2400 baud: 3 x 804 characters, 11.06 s.
        {{"watch", "--ip", "127.0.0.1", "--primary", "1,2,3", "--every", "11"},
         "--every 11 is shorter than one round's bus time: 3 meter(s) at 2400 baud, up to 3 telegram(s) each, "
         "need --every 12 or more"},
    };
    for (const Case& c : cases) {
        const auto r = run_cli(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(WatchCommand, WritesTheLogRoundByRoundWithAnErrorRowForTheSilentMeterAndAddsToIt)
{
    MbusSim sim(kMeters);
    ScratchDir dir;
    const auto log = dir / "watch.csv";
    auto r = run_cli(watch_args(sim, {"--primary", "3,9", "--count", "2", "--csv", log.string()}));
    // A meter without an answer is reported but is no failure of the command: the code stays 0.
    ASSERT_EQ(r.code, 0) << r.err;
    // With --csv the rows go to the file alone.
    EXPECT_TRUE(r.out.empty());
    EXPECT_THAT(r.err, HasSubstr("round 1: meter 9: no answer\n"));
    EXPECT_THAT(r.err, HasSubstr("round 2: meter 9: no answer\n"));

    std::vector<std::string> lines = lines_of(read_file(log));
    // The header, then per round two records of meter 3 and the error of meter 9.
    ASSERT_EQ(lines.size(), 1u + 2u * 3u) << read_file(log);
    EXPECT_EQ(lines[0], kHeader);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], kRow)) << lines[i];
    EXPECT_THAT(lines[1], HasSubstr(",3,11112222,1,Volume m3,123.456,m3,0,0,"));
    EXPECT_THAT(lines[2], HasSubstr(",3,11112222,2,"));
    // An error row keeps all columns: after the address come eight empty fields, from
    // identification to function, and then the error.
    EXPECT_THAT(lines[3], HasSubstr(",9,,,,,,,,,no answer"));
    // The drift of 1000 is added between readouts: 123456 + 1000 = 124456, shown as 124.456.
    EXPECT_THAT(lines[4], HasSubstr(",3,11112222,1,Volume m3,124.456,m3,0,0,"));
    EXPECT_THAT(lines[6], HasSubstr(",9,,,,,,,,,no answer"));

    // A second watch adds to the log without a second header.
    r = run_cli(watch_args(sim, {"--primary", "3", "--count", "1", "--csv", log.string()}));
    ASSERT_EQ(r.code, 0) << r.err;
    lines = lines_of(read_file(log));
    // The seven lines from before and two records of one round. A repeated header would make it
    // ten.
    ASSERT_EQ(lines.size(), 9u);
    // The simulator ran on between the two commands, so the third readout goes on from the second.
    EXPECT_THAT(lines[7], HasSubstr(",3,11112222,1,Volume m3,125.456,"));

    // A file that is not a watch log is left alone.
    const auto other = dir / "notes.csv";
    std::ofstream(other) << "a,b\n";
    r = run_cli(watch_args(sim, {"--primary", "3", "--count", "1", "--csv", other.string()}));
    // The file exists and begins with other captions, so the watch refuses it before adding a row.
    EXPECT_EQ(r.code, 2);
    EXPECT_THAT(r.err, HasSubstr("holds something other than a watch log"));
    EXPECT_EQ(read_file(other), "a,b\n");
}

TEST(WatchCommand, JsonGivesOneObjectPerReadingOnStandardOutput)
{
    MbusSim sim(kMeters);
    const auto r = run_cli(watch_args(sim, {"--secondary", "11112222,55556666", "--count", "1", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // JSON groups by meter: the two records of meter 3 share one object, where CSV gives each a
    // row of its own.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_THAT(lines[0], StartsWith("{\"round\":1,\"time\":\""));
    EXPECT_THAT(lines[0], HasSubstr("\"primary\":3,\"identification\":\"11112222\",\"error\":null,\"records\":[{"));
    EXPECT_THAT(lines[0], HasSubstr("\"number\":123.456"));
    // A meter called by its identification has no known primary address until it answers, hence
    // null here and 3 above. A failed reading still carries an empty records list.
    EXPECT_THAT(lines[1], HasSubstr("\"primary\":null,\"identification\":\"55556666\",\"error\":\"no answer\","
                                    "\"records\":[]}"));
}

TEST(WatchCommand, NoConverterIsAnIoFailure)
{
    // The simulator is running but does not take part in analyzer mode, so this is told apart from
    // a bus without meters.
    MbusSim sim(R"({"analyzer": false, "meters": []})");
    const auto r = run_cli(watch_args(sim, {"--primary", "1", "--count", "1"}));
    EXPECT_EQ(r.code, 3);
    EXPECT_THAT(r.err, HasSubstr("no converter in analyzer mode answered at 127.0.0.1:"));
}

// Without --count the watch would go on for good, so it is the signal that ends it. SIGKILL cannot
// be caught, so whole rows in that case depend on how they are written and not on any tidying up
// at the end.
TEST(WatchCommand, CtrlCOrAKillMidRoundLeavesCompleteRows)
{
    struct Case {
        int signal;
        int code; // CliProcess::wait: -(signal) when the signal ended the program
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGKILL, -SIGKILL}}) {
        SCOPED_TRACE(c.signal);
        MbusSim sim(kMeters);
        ScratchDir dir;
        const auto log = dir / "watch.csv";
        CliProcess cli(watch_args(sim, {"--primary", "3,9", "--csv", log.string()}));
        ASSERT_TRUE(cli.started());
        // Round 2 has read meter 3 and waits for meter 9, which does not answer.
        ASSERT_TRUE(CliProcess::wait_for([&] { return lines_of(read_file(log)).size() >= 5; })) << cli.err();
        cli.signal(c.signal);
        EXPECT_EQ(cli.wait(), c.code) << cli.err();

        const std::string text = read_file(log);
        ASSERT_FALSE(text.empty());
        // A row cut off in the middle would leave the file without its last line end.
        EXPECT_EQ(text.back(), '\n');
        const std::vector<std::string> lines = lines_of(text);
        EXPECT_EQ(lines[0], kHeader);
        // The pattern has to match the whole line, so a row with a missing field fails too.
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], kRow)) << lines[i];
        // A killed program can neither print a message nor take the converter out of analyzer
        // mode, so these checks are left out for SIGKILL.
        if (c.signal != SIGKILL) {
            EXPECT_THAT(cli.err(), HasSubstr(c.signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"));
            // The converter leaves analyzer mode before the program ends.
            EXPECT_EQ(sim.received().back(), tessera::test::hex_of_text("Velmora_Disable_Analyzer_Mode"));
        }
    }
}

TEST(WatchCommand, ASerialMasterReadsTheMetersAndAPortThatGoesAwayEndsTheWatch)
{
    {
        MbusSim sim(kMeters, {"--serial"});
        const auto r = run_cli({"watch", "--serial", sim.serial_path(), "--baud", "38400", "--every", "1",
                                "--primary", "3", "--count", "2"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        // Without --csv the log goes to standard output: the header and two records in each of two
        // rounds, 1 + 2 * 2 = 5.
        ASSERT_EQ(lines.size(), 5u) << r.out;
        EXPECT_THAT(lines[1], HasSubstr(",3,11112222,1,Volume m3,123.456,m3,"));
        EXPECT_THAT(lines[3], HasSubstr(",3,11112222,1,Volume m3,124.456,m3,"));
    }
    // Each round asks SND_NKE and REQ_UD2 of both meters: the line goes with
    // the second request of round 2, the readout of meter 3.
    MbusSim sim(kMeters, {"--serial", "--vanish-after", "6"});
    ScratchDir dir;
    const auto log = dir / "watch.csv";
    const auto r = run_cli({"watch", "--serial", sim.serial_path(), "--baud", "38400", "--every", "1", "--primary",
                            "3,9", "--csv", log.string()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("the serial port went away (" + sim.serial_path()));
    const std::vector<std::string> lines = lines_of(read_file(log));
    // The readout that was cut off leaves no row, not even an error row: the port failed, not the
    // meter.
    ASSERT_EQ(lines.size(), 4u) << read_file(log); // the header and round 1
    EXPECT_THAT(lines[3], HasSubstr(",9,,,,,,,,,no answer"));
}

} // namespace
