#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "CliRun.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using tessera::cli::test::CliRun;
using tessera::cli::test::read_file;
using tessera::cli::test::run_cli;

namespace {

class EdsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(project / "bin");
        std::ofstream(project / "PDO_CANopen.xml")
            << R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="2"/></Receive_PDO><Transmit_PDO/></PDO_CANopen>)";
    }

    tessera::test::ScratchDir dir{"tessera-eds-cli"};
    fs::path project = dir / "Plant";
};

}  // namespace

TEST_F(EdsCommand, WritesTheDataSheetAndPrintsItsPath)
{
    const fs::path out = dir / "Plant.eds";
    const CliRun r = run_cli({"--model", "6", "eds", project.string(), out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, fs::absolute(out).string() + "\n");
    const std::string text = read_file(out);
    EXPECT_EQ(text.rfind("[FileInfo]\r\nFileName=CANopen_KNX.eds\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nNrOfRXPDO=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n[1600sub2]\r\n"), std::string::npos);
}

TEST_F(EdsCommand, FailuresAndTheirExitCodes)
{
    const fs::path out = dir / "out.eds";
    std::ofstream(out) << "old";
    // Bad arguments or another model: bad input, nothing written.
    EXPECT_EQ(run_cli({"--model", "6", "eds", project.string()}).code, 2);
    const CliRun wrong_model = run_cli({"--model", "5", "eds", project.string(), out.string()});
    EXPECT_EQ(wrong_model.code, 2);
    EXPECT_NE(wrong_model.err.find("--model 6"), std::string::npos) << wrong_model.err;
    EXPECT_EQ(run_cli({"--model", "6", "eds", (dir / "nothing").string(), out.string()}).code, 2);
    // A damaged document: file, row and attribute, and the old file stays.
    std::ofstream(project / "SDO_Server_CANopen.xml")
        << R"(<SDO_Server_CANopen><SDO_Read><row Index="0x2000" SubIndex="1"/></SDO_Read></SDO_Server_CANopen>)";
    const CliRun damaged = run_cli({"--model", "6", "eds", project.string(), out.string()});
    EXPECT_EQ(damaged.code, 2);
    EXPECT_NE(damaged.err.find("SDO_Server_CANopen.xml"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("row 1"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("\"NByte\""), std::string::npos) << damaged.err;
    EXPECT_TRUE(damaged.out.empty());
    EXPECT_EQ(read_file(out), "old");
    // An output path that cannot be written: an I/O failure with the reason.
    fs::remove(project / "SDO_Server_CANopen.xml");
    const CliRun unwritable = run_cli({"--model", "6", "eds", project.string(), (dir / "no" / "x.eds").string()});
    EXPECT_EQ(unwritable.code, 3);
    EXPECT_NE(unwritable.err.find("was not written"), std::string::npos) << unwritable.err;
    EXPECT_TRUE(unwritable.out.empty());
}

TEST_F(EdsCommand, CheckAndCompileCoverTheCanOpenTables)
{
    std::ofstream(project / "PDO_CANopen.xml")
        << R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x800" Dimension="1" Address_B1="0" Address_B2="" )"
           R"(Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" TimeOut="0" )"
           R"(Mnemonic=""/></Receive_PDO><Transmit_PDO/></PDO_CANopen>)";
    const CliRun check = run_cli({"--model", "6", "check", project.string()});
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find("PDO_CANopen.xml: Error row 1!! [Receive PDO] COB-ID must be between 0x000 and 0x7FF"),
              std::string::npos)
        << check.err;
    const CliRun compile = run_cli({"--model", "6", "compile", project.string()});
    EXPECT_EQ(compile.code, 1);
    EXPECT_FALSE(fs::exists(project / "bin" / "bank.bin"));

    fs::remove(project / "PDO_CANopen.xml");
    const CliRun ok = run_cli({"--model", "6", "compile", project.string()});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("ImageLength 79872"), std::string::npos);
    EXPECT_TRUE(ok.err.empty()) << ok.err;  // nothing of model 6 is left out any more
}

TEST_F(EdsCommand, DashWritesTheDataSheetToStandardOutput)
{
    const bool dash_before = fs::exists("-");
    const CliRun r = run_cli({"--model", "6", "eds", project.string(), "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("[FileInfo]\r\nFileName=CANopen_KNX.eds\r\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\r\nNrOfRXPDO=1\r\n"), std::string::npos);
    EXPECT_EQ(fs::exists("-"), dash_before);
}
