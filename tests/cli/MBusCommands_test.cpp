/*
 * Runs check and compile on a small M-Bus project and compares exit codes, messages and the sizes
 * of both bank files. The fixture writes the settings and a network of two nodes to disk and keeps
 * the network in memory as well. A test that changes the network or the settings must write the
 * XML file again before the next run, since the command is given only the project folder. Exit
 * code 1 stands here for content that breaks a rule, 2 for a file that lacks a needed attribute.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "editors/MeterBus.h"
#include "editors/ParGen.h"

namespace fs = std::filesystem;
using namespace tessera;
using tessera::cli::test::CliRun;
using tessera::cli::test::run_cli;

namespace {

// An M-Bus project: the default settings of model 10 and a network of one
// wired meter with a 4-byte value and one with a variable-length value.
class MBusCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_ = fs::temp_directory_path() / ("tessera_mbus_cli_" + std::to_string(::getpid()));
        fs::remove_all(project_);
        fs::create_directories(project_ / "bin");
        write_pargen(ParGenValues(10), project_ / "ParGen.xml");
        TNodo meter;
        meter.Node_ID_Primary = 1;
        TVariabile value;
        value.Dimension = 2;
        meter.Var_List = {value};
        // The second node starts as a copy of the first, so both have one variable; changing the
        // copy leaves the first node as it was.
        TNodo big = meter;
        big.Node_ID_Primary = 2;
        big.Var_List[0].Dimension = kDimVariableLength;
        big.Var_List[0].Length = 191;
        network_ = {meter, big};
        write_mbus_network(network_, project_ / "M_Bus.xml");
    }
    void TearDown() override { fs::remove_all(project_); }

    fs::path project_;
    MBusNetwork network_;
};

TEST_F(MBusCommands, CompilePrintsBothBanks)
{
    for (int model : {10, 1010}) {
        // Each model starts without the bin folder, so the second run cannot lean on files of the
        // first.
        fs::remove_all(project_ / "bin");
        const CliRun r = run_cli({"compile", project_.string()}, model);
        ASSERT_EQ(r.code, 0) << r.err;
        // Head, two node records, two variable records, the parameter section.
        const std::size_t bank2 = 13 + 2 * 23 + 2 * 25 + 27;
        // The second bank comes to 13 + 46 + 50 + 27 = 136 bytes. Each size is expected twice,
        // after the file path and again as the image length.
        EXPECT_EQ(r.out, (project_ / "bin" / "bank1.bin").string() + " 23552\n" +
                             (project_ / "bin" / "bank2.bin").string() + " " + std::to_string(bank2) +
                             "\nImageLength 23552\nImageLength2 " + std::to_string(bank2) + "\n");
        // An empty error text also means that no node was left out, because that would give a
        // warning even with exit code 0.
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(MBusCommands, CheckCoversTheNetwork)
{
    CliRun r = run_cli({"check", project_.string()}, 10);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("M_Bus.xml: OK\n"), std::string::npos) << r.out;

    // Over the byte limit: the check fails and compile writes nothing.
    for (int i = 0; i < 7; ++i)
        network_[1].Var_List.push_back(network_[1].Var_List[0]);
    write_mbus_network(network_, project_ / "M_Bus.xml");
    // Seven copies plus the original make eight values of 191 bytes. 4 + 7 * 191 = 1341 would
    // still fit the limit of 1439; 4 + 8 * 191 = 1532 does not.
    ASSERT_EQ(bytes_used(network_), 4 + 8 * 191);
    r = run_cli({"check", project_.string()}, 10);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "M_Bus.xml: Error!! Bytes Used for the configuration are more of 1439\n");
    r = run_cli({"compile", project_.string()}, 10);
    EXPECT_EQ(r.code, 1);
    // This holds only because no compile has succeeded earlier in this test; the fixture creates
    // the bin folder empty.
    EXPECT_FALSE(fs::exists(project_ / "bin" / "bank1.bin"));

    // A variable without its data type is bad input, named in the message.
    std::ofstream(project_ / "M_Bus.xml")
        << R"(<M-Bus_Network><Nodo><Variabile Enable="1" Fun_Field="0" Dim="0"/></Nodo></M-Bus_Network>)";
    r = run_cli({"check", project_.string()}, 10);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("node 1, variable 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"Type\""), std::string::npos) << r.err;
}

TEST_F(MBusCommands, CompileNamesTheNodesItLeavesOut)
{
    ParGenValues settings(10);
    // With wire off and wireless on, both wired nodes lose their place in the image. Compile still
    // succeeds and gives one warning for each node.
    settings.set_choice("MBus_Options_Wire_Present", 0);
    settings.set_choice("MBus_Options_Wireless_Present", 1);
    write_pargen(settings, project_ / "ParGen.xml");
    const CliRun r = run_cli({"compile", project_.string()}, 10);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "warning: M_Bus.xml: node 1 is left out of the image: M-Bus on Wire is Not Present in the "
              "communication settings\n"
              "warning: M_Bus.xml: node 2 is left out of the image: M-Bus on Wire is Not Present in the "
              "communication settings\n");
}

TEST_F(MBusCommands, StrictCheckRefusesListIndicesOutsideTheirLists)
{
    std::ofstream(project_ / "M_Bus.xml")
        << R"(<M-Bus_Network><Nodo ID_Primary="1"><Variabile Enable="1" Type="999999" Fun_Field="-7" Dim="0"/>)"
           R"(</Nodo></M-Bus_Network>)";
    // The same file passes without --strict, so the failure below comes from the strict list
    // checks alone.
    CliRun r = run_cli({"check", project_.string()}, 10);
    EXPECT_EQ(r.code, 0) << r.err;
    r = run_cli({"check", "--strict", project_.string()}, 10);
    EXPECT_EQ(r.code, 1);
    // Type accepts 65535 besides the indices 0 to 25, so a changed range must keep that extra
    // value in the message.
    EXPECT_NE(
        r.err.find("M_Bus.xml: row 1, \"Type\": node 1, variable 1: \"999999\" is outside its list (0..25 or "
                   "65535)\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\"Fun_Field\": node 1, variable 1: \"-7\" is outside its list (0..3)"),
              std::string::npos)
        << r.err;

    // An M-Bus type outside its list fails the plain check too, and compile.
    std::ofstream(project_ / "M_Bus.xml") << R"(<M-Bus_Network><Nodo MBus_Type="2"/></M-Bus_Network>)";
    r = run_cli({"compile", project_.string()}, 10);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "M_Bus.xml: Error!! M-Bus Type must be 0 (wM-Bus) or 1 (M-Bus on wires): node 1, attribute "
              "MBus_Type=\"2\"\n");
}

TEST_F(MBusCommands, OtherModelsHaveNoNetworkSection)
{
    const CliRun r = run_cli({"check", project_.string()}, 5);
    // Only the absence of the network file's name is checked; the exit code for this model is left
    // open.
    EXPECT_EQ(r.out.find("M_Bus.xml"), std::string::npos) << r.out;
}

}  // namespace
