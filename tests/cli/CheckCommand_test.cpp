#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::run_cli;

class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_ = fs::temp_directory_path() / ("tessera_check_" + std::to_string(::getpid()));
        fs::remove_all(project_);
        fs::create_directories(project_ / "bin");
    }
    void TearDown() override { fs::remove_all(project_); }

    void write_pargen(const std::string& text) const { std::ofstream(project_ / "ParGen.xml") << text; }

    fs::path project_;
};

TEST_F(CheckCommand, ProjectWithoutDocumentsPasses)
{
    const CliRun r = run_cli({"check", project_.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // One line per section; the other sections of the model pass too without their documents.
    EXPECT_EQ(r.out.rfind("ParGen.xml: OK\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckCommand, FirstFailurePrintedInEnglish)
{
    write_pargen("<Par_Gen><KNX_ID_DEV>0.0.0</KNX_ID_DEV><Modbus_TCP_Slave_IP1>256</Modbus_TCP_Slave_IP1></Par_Gen>");
    CliRun r = run_cli({"check", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ParGen.xml: Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)\n");

    // The same document checked as model 4: the "Modbus TCP Slave" wording of the octet message.
    write_pargen("<Par_Gen><Modbus_TCP_Slave_IP1>256</Modbus_TCP_Slave_IP1></Par_Gen>");
    r = run_cli({"--model", "4", "check", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ParGen.xml: Error Modbus TCP Slave!! IP Address 1 must be between 0 and 255\n");
    r = run_cli({"--model", "1", "check", project_.string()});
    EXPECT_EQ(r.err, "ParGen.xml: Error Ethernet!! IP Address 1 must be between 0 and 255\n");

    write_pargen("<Par_Gen><PROFINET_NB_IN>0</PROFINET_NB_IN></Par_Gen>");
    r = run_cli({"--model", "12", "check", project_.string()});
    EXPECT_EQ(r.err, "ParGen.xml: Error PROFINET!! Number Byte IN must be between 1 and 1438\n");
}

TEST_F(CheckCommand, DocumentThatIsNotWellFormedIsBadInput)
{
    write_pargen("<Par_Gen><KNX_ID_DEV>1.1.1</Par_Gen>");
    const CliRun r = run_cli({"check", project_.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find((project_ / "ParGen.xml").string()), std::string::npos) << r.err;
}

TEST_F(CheckCommand, BadArguments)
{
    EXPECT_EQ(run_cli({"check"}).code, 2);
    EXPECT_EQ(run_cli({"check", "a", "b"}).code, 2);
    const CliRun missing = run_cli({"check", (project_ / "nowhere").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("nowhere"), std::string::npos);
    EXPECT_EQ(run_cli({"--model", "16", "check", project_.string()}).code, 2);
}

}  // namespace

// The DeviceNet master and J1939 models check their own sections after KNX;
// the DeviceNet slave has none of its own.
TEST_F(CheckCommand, DeviceNetAndJ1939Sections)
{
    const auto write = [this](const char* name, const std::string& text) { std::ofstream(project_ / name) << text; };
    write("J1939_Rec_Frames.xml", R"(<Receive_J1939><row DP="0" PGN="65262" SA="240"/></Receive_J1939>)");
    write("J1939_Send_Frames.xml", R"(<Receive_J1939><row Priority="6" DP="0" PGN="1" SA="0" TP_NByte="512"/>)"
                                   R"(<row Priority="6" DP="0" PGN="2" SA="0"/></Receive_J1939>)");
    CliRun r = run_cli({"--model", "9", "check", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ParGen.xml: OK\nKNX_SetAccess.xml: OK\n");
    EXPECT_EQ(r.err, "J1939_Rec_Frames.xml: Error in row 1!! Source Address must be between 0 and 239\n"
                     "J1939_Send_Frames.xml: Error!! Too many bytes of data, the max number is 512\n");

    write("DNETM_Net.xml", R"(<DNET_Net><row ID="64" NB_IN="1" NB_OUT="1" Mnemonic=""/></DNET_Net>)");
    r = run_cli({"--model", "7", "check", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ParGen.xml: OK\nKNX_SetAccess.xml: OK\nDNETM_DefOff.xml: OK\n");
    EXPECT_EQ(r.err, "DNETM_Net.xml: Error in row 1!! ID must be 0 or 63\n");

    write("DNETM_Net.xml", R"(<DNET_Net><row ID="1" NB_IN="x" NB_OUT="1" Mnemonic=""/></DNET_Net>)");
    r = run_cli({"--model", "7", "check", project_.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("DNETM_DefOff.xml: " + (project_ / "DNETM_Net.xml").string()), std::string::npos) << r.err;

    r = run_cli({"--model", "8", "check", project_.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ParGen.xml: OK\nKNX_SetAccess.xml: OK\n");
}
