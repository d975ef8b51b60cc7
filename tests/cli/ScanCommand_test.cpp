/*
 * Runs the scan command of tessera-cli from its arguments to its exit code, against a simulated
 * meter bus, a peer that stays silent or a converter that echoes. The tests read progress and
 * errors from standard error, the meter list from standard output, and the M_Bus.xml that --save
 * leaves in a project. Exit codes tell the outcomes apart: 0 for a scan that finished or ran into
 * its time limit, 2 for refused arguments, 3 for a port or converter that fails, and 128 plus the
 * signal number after SIGINT or SIGTERM. Several tests also check that the converter is taken out
 * of analyzer mode at the end.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConverterCommand.h"
#include "SilentPeer.h"
#include "editors/MeterBus.h"

namespace {

using namespace tessera::cli::test;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kMeters = R"({"baud": 38400, "speed": 10, "meters": [
    {"primary": 3, "id": "11112222", "manufacturer": "ABC", "version": 2, "medium": 7,
     "telegrams": ["04 13 40 E2 01 00 1F", "02 5D 3C 11"]},
    {"primary": 9, "id": "55556666", "manufacturer": "XYZ", "telegrams": ["04 13 01 00 00 00"]}]})";

// The baud rate is the one set in kMeters. --secondary is built in, so tests of the primary scan
// have to put their arguments together themselves.
std::vector<std::string> scan_args(const MbusSim& sim, std::vector<std::string> more)
{
    return converter_args("scan", sim, {"--secondary", "--baud", "38400"}, more);
}

TEST(ScanCommand, SecondaryScanPrintsProgressThenTheMetersWithTheirRecords)
{
    MbusSim sim(kMeters);
    const auto r = run_cli(scan_args(sim, {}));
    ASSERT_EQ(r.code, 0) << r.err;
    // Standard error is compared as a whole, so one extra progress line or warning fails the test.
    EXPECT_EQ(r.err, "Start Scan By Secondary Address\nID = 11112222\nID = 55556666\n"
                     "Finish Scan By Secondary Address\n");
    // The manufacturer number packs three letters at five bits each: A = 1, B = 2, C = 3 gives 1 *
    // 1024 + 2 * 32 + 3 = 1091.
    EXPECT_THAT(r.out,
                HasSubstr("Number of Slaves 2\n"
                          "Primary Address = 3 - Secondary Address = 11112222 - Manufacturer = ABC(1091) - "
                          "Version = 2 - Type = 7\n"
                          "  Value = 123.456 - Type = Volume m3 (U0S0T0)\n"));
    // DATA keeps the bytes in the order they have in the telegram, low byte first, while the Value
    // line shows the decoded number.
    EXPECT_THAT(r.out, HasSubstr("    DATA = $40E20100\n"));
    EXPECT_THAT(r.out, HasSubstr("Primary Address = 9 - Secondary Address = 55556666 - Manufacturer = XYZ"));
}

TEST(ScanCommand, JsonGivesOneObjectPerMeter)
{
    MbusSim sim(kMeters);
    const auto r = run_cli(scan_args(sim, {"--json", "--cut-after", "1"}));
    ASSERT_EQ(r.code, 0) << r.err;
    // The output has one object per line, so the text up to the first newline is the whole object
    // of meter 3.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_THAT(first,
                HasSubstr(R"({"primary":3,"secondary":"11112222","header":{"address":3,"id":"11112222",)"
                          R"("manufacturer":"ABC","manufacturerCode":1091,"version":2,"medium":7,)"));
    // Cut after one telegram: the second telegram's record is not there.
    EXPECT_THAT(first, Not(HasSubstr("3C11")));
    // Two newlines for two meters: the last object ends its line too, and no "Number of Slaves"
    // line is mixed in.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
}

// The scans share one project, so each step starts from the network the step before it left
// behind. The order matters: the append runs need the two meters of the first save.
TEST(ScanCommand, SaveReplacesThenAppendsTheProjectNetwork)
{
    MbusSim sim(kMeters);
    ScratchDir dir;
    const auto project = dir / "plant";
    std::filesystem::create_directories(project / "bin");
    ASSERT_EQ(run_cli(scan_args(sim, {"--save", project.string()})).code, 0);
    // Two meters prove that the file was written; the later sizes are compared with this one.
    EXPECT_EQ(tessera::read_mbus_network(project / "M_Bus.xml").size(), 2u);
    // Adding the same meters again leaves each once.
    for (int i = 0; i < 2; ++i) {
        const auto appended = run_cli(scan_args(sim, {"--save", project.string(), "--append"}));
        ASSERT_EQ(appended.code, 0) << appended.err;
        EXPECT_THAT(appended.err, HasSubstr("2 meter(s) already in the network, left as they were\n"));
    }
    const tessera::MBusNetwork network = tessera::read_mbus_network(project / "M_Bus.xml");
    ASSERT_EQ(network.size(), 2u);
    // The identification is stored as a number here, while the scan prints it as text.
    EXPECT_EQ(network[0].Node_ID_Secondary, 11112222);
    EXPECT_EQ(network[0].Node_ID_Type, 1);
    EXPECT_TRUE(network[0].Enable);
    // --cut-after 3 is read as 3 frames: the index 2 of the list.
    ASSERT_EQ(run_cli(scan_args(sim, {"--save", project.string(), "--cut-after", "3"})).code, 0);
    EXPECT_EQ(tessera::read_mbus_network(project / "M_Bus.xml")[0].Cut_After, 2);
    // Without --append the list is replaced: two meters again, not four.
    ASSERT_EQ(run_cli(scan_args(sim, {"--save", project.string()})).code, 0);
    EXPECT_EQ(tessera::read_mbus_network(project / "M_Bus.xml").size(), 2u);
}

using tessera::test::SilentPeer;

TEST(ScanCommand, NoConverterIsAnIoFailureWithAClearMessage)
{
    // The peer holds a real port but does not answer, so the scan has to give up by itself rather
    // than be told that the port is closed.
    SilentPeer peer;
    const auto r =
        run_cli({"scan", "--ip", "127.0.0.1", "--port", std::to_string(peer.port), "--local-port", "0"});
    EXPECT_EQ(r.code, 3);
    EXPECT_THAT(
        r.err, HasSubstr("no converter in analyzer mode answered at 127.0.0.1:" + std::to_string(peer.port)));
    // Not even "Number of Slaves 0" may appear: a script must be able to tell a failed scan from
    // an empty bus.
    EXPECT_EQ(r.out, "");
}

// The peer already holds the port that the scan wants as its own, so opening it fails. The target
// port 10000 plays no part, and the message has to name the local port instead.
TEST(ScanCommand, LocalPortInUseIsAnIoFailure)
{
    SilentPeer peer;
    const auto r =
        run_cli({"scan", "--ip", "127.0.0.1", "--port", "10000", "--local-port", std::to_string(peer.port)});
    EXPECT_EQ(r.code, 3);
    EXPECT_THAT(r.err, HasSubstr(std::to_string(peer.port)));
    // The way out, for a simulator or a second scan on this machine.
    EXPECT_THAT(r.err, HasSubstr("--local-port 0 takes any free port"));
}

TEST(ScanCommand, BadArgumentsAreRefusedBeforeAnythingIsSent)
{
    // Ports are tried just outside their range, 0 and 65536. Some values are good on their own and
    // refused for their company: --append without --save, --serial together with --ip, --port or
    // --local-port, and --probe with --secondary.
    const std::vector<std::vector<std::string>> cases = {
        {"scan"},
        {"scan", "--ip", "192.168.1"},
        {"scan", "--ip", "127.0.0.1 "},
        {"scan", "--ip"},
        {"scan", "--ip", "127.0.0.1", "--baud", "1234"},
        {"scan", "--ip", "127.0.0.1", "--port", "0"},
        {"scan", "--ip", "127.0.0.1", "--port", "65536"},
        {"scan", "--ip", "127.0.0.1", "--cut-after", "x"},
        {"scan", "--ip", "127.0.0.1", "--append"},
        {"scan", "--ip", "127.0.0.1", "--save", "/nonexistent/project"},
        {"scan", "--ip", "127.0.0.1", "--fast"},
        {"scan", "--serial", "/dev/ttyUSB0", "--ip", "127.0.0.1"},
        {"scan", "--serial", "/dev/ttyUSB0", "--port", "10001"},
        {"scan", "--serial", "/dev/ttyUSB0", "--local-port", "0"},
        {"scan", "--serial"},
        {"scan", "--serial", ""},
        {"scan", "--serial", "/dev/ttyUSB0", "--baud", "115200"},
        {"scan", "--ip", "127.0.0.1", "--probe", "--secondary"},
    };
    for (const auto& args : cases) {
        const auto r = run_cli(args);
        // Code 2 and not 3 shows that the arguments themselves were refused; a scan that got as
        // far as looking for a converter would end with 3. The arguments are printed because a
        // bare code would not tell which case failed.
        EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args) << r.err;
        EXPECT_THAT(r.err, HasSubstr("tessera-cli scan")) << ::testing::PrintToString(args);
    }
}

// A converter that enters analyzer mode and then answers every request with
// the request itself (as an echo or line noise would): a secondary search
// then never runs out of "several meters answered". It confirms leaving
// analyzer mode only when `confirm_disable`.
class EchoConverter {
public:
    // The port is bound before the thread starts, so a test may use port() at once, and requests
    // sent early wait in the socket.
    explicit EchoConverter(bool confirm_disable) : confirm_disable_(confirm_disable)
    {
        port_ = tessera::test::bind_to_loopback(fd_);
        thread_ = std::thread([this] { run(); });
    }
    // The order counts: the flag ends the loop, join waits for it, and only then is the socket
    // closed. Closing it first would take the descriptor away from a thread still using it, and a
    // thread left unjoined would end the whole test program.
    ~EchoConverter()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    // Counts the requests to leave analyzer mode, whether or not they were confirmed.
    int disable_requests() const { return disables_.load(); }
    int requests() const { return requests_.load(); }

private:
    // Runs on the converter's own thread until the destructor sets stop_. It shares just the
    // atomic members with the test, apart from values fixed before the thread starts.
    void run()
    {
        const std::string enable = "Velmora_Enable_Analyzer_Mode";
        const std::string disable = "Velmora_Disable_Analyzer_Mode";
        char buffer[512];
        while (!stop_) {
            sockaddr_in from{};
            const std::size_t got = tessera::test::receive_briefly(fd_, buffer, sizeof buffer, from);
            // Nothing came in this time: go round again, so that stop_ is looked at even when the
            // line is quiet.
            if (got == 0)
                continue;
            // Mode changes count as requests too, not just the search itself.
            ++requests_;
            const std::string text(buffer, got);
            std::string answer = text;
            if (text == enable) {
                answer = "\n\rAnalyzer_Mode Enabled!\n\r";
            } else if (text == disable) {
                // Counted before the decision to stay silent, so a test can see the tries that got
                // no answer.
                ++disables_;
                if (!confirm_disable_)
                    continue;
                answer = "\n\rAnalyzer_Mode Disabled!\n\r";
            }
            ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }

    // Members are set up in this order, so the socket exists before the constructor body binds it.
    int fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::uint16_t port_ = 0;
    bool confirm_disable_;
    std::atomic<bool> stop_{false};
    std::atomic<int> disables_{0};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Reaching the time limit is a normal end: exit code 0 and a result, here an empty one, because an
// echo is not a meter.
TEST(ScanCommand, MaxSecondsEndsASearchThatNeverRunsOutAsStopDoes)
{
    EchoConverter converter(true);
    const auto r = run_cli({"scan", "--ip", "127.0.0.1", "--port", std::to_string(converter.port()),
                            "--local-port", "0", "--secondary", "--baud", "38400", "--max-seconds", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Start Scan By Secondary Address\n"));
    EXPECT_THAT(r.err, HasSubstr("stopped after 1 seconds (--max-seconds)"));
    EXPECT_EQ(r.out, "Number of Slaves 0\n");
    // The converter was taken out of analyzer mode.
    EXPECT_EQ(converter.disable_requests(), 1);
    // Shows that the search was really under way when the time ran out, and had not ended after
    // the first few requests.
    EXPECT_GT(converter.requests(), 10);
}

TEST(ScanCommand, PrimaryScanProgressNamesThePrimaryScan)
{
    MbusSim sim(kMeters);
    const auto r = run_cli({"scan", "--ip", "127.0.0.1", "--port", std::to_string(sim.port()), "--local-port",
                            "0", "--baud", "38400", "--max-seconds", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind with position 0 matches just at the start, so this checks the beginning of the text
    // without fixing the rest.
    EXPECT_EQ(r.err.rfind("Start Scan By Primary Address\nID = 0\t[NOT FOUND]\n", 0), 0u) << r.err;
    // A found address has nothing after its tab, where an unanswered one has [NOT FOUND].
    EXPECT_THAT(r.err, HasSubstr("\nID = 3\t\n"));
    EXPECT_THAT(r.err, HasSubstr("Finish Scan By Primary Address\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("Secondary")));
    // Taking the converter out of analyzer mode has to be the very last request it receives.
    EXPECT_EQ(sim.received().back(), tessera::test::hex_of_text("Velmora_Disable_Analyzer_Mode"));
}

TEST(ScanCommand, SignalsStopTheScanKeepWhatWasFoundAndGiveTheirExitCode)
{
    struct Case {
        int signal;
        int code;
    };
    // A shell reports a program ended by a signal as 128 plus its number: 128 + 2 = 130 and 128 +
    // 15 = 143.
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(c.signal);
        MbusSim sim(kMeters);
        ScratchDir dir;
        const auto project = dir / "plant";
        std::filesystem::create_directories(project / "bin");
        CliProcess cli({"--model", "10", "scan", "--ip", "127.0.0.1", "--port", std::to_string(sim.port()),
                        "--local-port", "0", "--baud", "38400", "--save", project.string()});
        ASSERT_TRUE(cli.started());
        // Meter 3 is found; the scan goes on toward address 250.
        ASSERT_TRUE(CliProcess::wait_for([&] { return cli.err().find("ID = 4\t") != std::string::npos; }))
            << cli.err();
        // Address 4 has been reported by now, so meter 3 is complete and the result can be stated
        // exactly: one meter.
        cli.signal(c.signal);
        EXPECT_EQ(cli.wait(), c.code) << cli.err();
        EXPECT_THAT(cli.out(),
                    HasSubstr("Number of Slaves 1\nPrimary Address = 3 - Secondary Address = 11112222"));
        EXPECT_THAT(cli.err(),
                    HasSubstr(std::string("stopped by ") + (c.signal == SIGINT ? "SIGINT" : "SIGTERM")));
        // Sixteen addresses of leeway: the scan may finish what it is doing, but must not carry on
        // through the range.
        EXPECT_THAT(cli.err(), Not(HasSubstr("ID = 20\t")));
        EXPECT_EQ(sim.received().back(), tessera::test::hex_of_text("Velmora_Disable_Analyzer_Mode"));
        // The signal does not skip --save: the one meter found is in the project.
        EXPECT_EQ(tessera::read_mbus_network(project / "M_Bus.xml").size(), 1u);
    }
}

TEST(ScanCommand, ASecondSigintEndsTheProgramWithoutWaitingForTheConverter)
{
    // The converter never confirms leaving analyzer mode: the ending would
    // try three times, a second apart.
    EchoConverter converter(false);
    CliProcess cli({"scan", "--ip", "127.0.0.1", "--port", std::to_string(converter.port()), "--local-port",
                    "0", "--secondary", "--baud", "38400"});
    ASSERT_TRUE(cli.started());
    // Wait until the search is running, so the first signal meets a scan in progress.
    ASSERT_TRUE(CliProcess::wait_for([&] { return converter.requests() > 3; }));
    cli.signal(SIGINT);
    // The second signal must come after the ending has begun. Sent at once, the two could merge
    // into one, since a pending signal of the same number is not queued.
    ASSERT_TRUE(CliProcess::wait_for([&] { return converter.disable_requests() >= 1; }));
    cli.signal(SIGINT);
    EXPECT_EQ(cli.wait(), 130);
    // Fewer than three tries prove that the second signal cut the ending short.
    EXPECT_LT(converter.disable_requests(), 3);
}

} // namespace

namespace {

// A serial master must give the same text as the converter for the same meters. A port that cannot
// be used is an I/O failure, code 3, with a reason and a hint where to look for ports.
TEST(ScanCommand, SerialMasterScansTheSameMetersAndSaysWhatIsWrongWithAPort)
{
    MbusSim sim(kMeters, {"--serial"});
    const auto r = run_cli({"scan", "--serial", sim.serial_path(), "--baud", "38400", "--secondary"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Start Scan By Secondary Address\nID = 11112222\nID = 55556666\n"
                     "Finish Scan By Secondary Address\n");
    EXPECT_THAT(r.out, HasSubstr("Number of Slaves 2\n"));
    EXPECT_THAT(r.out, HasSubstr("    DATA = $40E20100\n"));

    ScratchDir dir;
    const std::string plain = (dir.path() / "plain").string();
    // The unnamed stream closes at the end of this statement, so the file is there before the scan
    // opens it. It can be opened like a port, but is no terminal.
    std::ofstream(plain) << "x";
    struct Case {
        std::string device;
        const char* reason;
    };
    for (const Case& c : {Case{(dir.path() / "ttyUSB9").string(), "no such serial port"},
                          Case{plain, "not a terminal"}}) {
        const auto failed = run_cli({"scan", "--serial", c.device});
        EXPECT_EQ(failed.code, 3) << c.device;
        EXPECT_THAT(failed.err, HasSubstr(c.device + ": " + c.reason));
        EXPECT_THAT(failed.err, HasSubstr("/dev/serial/by-id/"));
    }
}

TEST(ScanCommand, ASerialPortThatGoesAwayPrintsAndSavesWhatWasFoundAndFails)
{
    // The line goes with the seventh request: after the broadcast, the reads
    // of addresses 0 to 2 and the two of meter 3, the read of address 4.
    MbusSim sim(kMeters, {"--serial", "--vanish-after", "7"});
    ScratchDir dir;
    const auto project = dir / "plant";
    std::filesystem::create_directories(project / "bin");
    const auto r = run_cli({"scan", "--serial", sim.serial_path(), "--baud", "38400", "--save", project.string()});
    // The failure code does not mean an empty result: meter 3, read before the line went, is still
    // printed and saved.
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("the serial port went away during the scan (" + sim.serial_path()));
    // The closing line would claim a complete scan, so it must be missing here.
    EXPECT_THAT(r.err, Not(HasSubstr("Finish Scan")));
    EXPECT_THAT(r.out, HasSubstr("Number of Slaves 1\n"));
    EXPECT_THAT(r.out, HasSubstr("Secondary Address = 11112222"));
    const tessera::MBusNetwork network = tessera::read_mbus_network(project / "M_Bus.xml");
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0].Node_ID_Primary, 3);
}

} // namespace
