/*
 * Runs the check and compile commands on small Modbus projects and compares the exit code, both
 * output streams and the bytes of the compiled image. Each test writes its documents into a fresh
 * project folder, built from one valid row per master that is wrapped in that master's XML
 * envelope. The model number passed to run_cli decides which document counts: the serial one for 1
 * and 1001, the TCP one for 3 and 1003. Faulty input is made by altering a copy of the valid row,
 * so that a message can be traced to one change.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::run_cli;

// An empty project folder; the Modbus documents are written by each test.
class ModbusCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, so the folder is emptied before each of them.
        project_ = fs::temp_directory_path() / ("tessera_modbus_cli_" + std::to_string(::getpid()));
        fs::remove_all(project_);
        fs::create_directories(project_ / "bin");
    }
    void TearDown() override { fs::remove_all(project_); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // command reads it. Writing the same name again replaces the earlier document.
    void write(const char* name, const std::string& text) const { std::ofstream(project_ / name) << text; }
    fs::path bank() const { return project_ / "bin" / "bank.bin"; }

    fs::path project_;
};

// Tests search this text for NPoint="2", so that attribute has to keep its exact spelling. If it
// were not found, replace would throw std::out_of_range.
const std::string kSerialRow =
    R"(<row Enable="Y" Slave_ID="1" Type="Holding Register" Address="0" NPoint="2" PollTime="1000" )"
    R"(MaxError="3" Position="0" Bit="" Swap="N" Mnemonic=""/>)";
const std::string kTcpRow =
    R"(<row Enable="Y" IP_Address="192.168.1.10" Port="502" Slave_ID="1" Type="Coil Status" Address="0" )"
    R"(NPoint="8" PollTime="1000" MaxError="3" Position="0" Bit="0" Swap="N" Mnemonic=""/>)";

std::string serial_document(const std::string& read_rows)
{
    return "<EtherNetIP_to_Modbus><Modbus_Read>" + read_rows + "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";
}

std::string tcp_document(const std::string& read_rows)
{
    return "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + read_rows +
           "</Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>";
}

}  // namespace

TEST_F(ModbusCommands, CheckCoversTheDocumentOfEachMaster)
{
    write("ModbusM_SetAccess.xml", serial_document(kSerialRow));
    write("ModbusTCPM_SetAccess.xml", tcp_document(kTcpRow));
    // Both documents lie in the folder at once, so each model must report its own and leave the
    // other unmentioned.
    for (int model : {1, 1001}) {
        const CliRun r = run_cli({"check", project_.string()}, model);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("ModbusM_SetAccess.xml: OK\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("ModbusTCPM_SetAccess.xml"), std::string::npos) << r.out;
    }
    for (int model : {3, 1003}) {
        const CliRun r = run_cli({"check", project_.string()}, model);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("ModbusTCPM_SetAccess.xml: OK\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("ModbusM_SetAccess.xml"), std::string::npos) << r.out;
    }

    // Exit code 2 stands for a document that cannot be read as a table, while a readable row with
    // a refused value gives 1 further down.
    write("ModbusTCPM_SetAccess.xml", tcp_document(kTcpRow + R"(<row IP_Address="1.2.3" Slave_ID="1"/>)"));
    CliRun r = run_cli({"check", project_.string()}, 3);
    EXPECT_EQ(r.code, 2);  // the second row lacks attributes: the document is damaged
    EXPECT_NE(r.err.find("ModbusTCPM_SetAccess.xml: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(R"((row 2, attribute "Port"))"), std::string::npos) << r.err;

    std::string bad_ip = kTcpRow;
    bad_ip.replace(bad_ip.find("192.168.1.10"), 12, "192.168.1.256");
    write("ModbusTCPM_SetAccess.xml", tcp_document(kTcpRow + bad_ip));
    r = run_cli({"check", project_.string()}, 3);
    EXPECT_EQ(r.code, 1);
    // The whole of stderr is compared, so the valid first row must add no message of its own. Rows
    // are counted from 1.
    EXPECT_EQ(r.err, "ModbusTCPM_SetAccess.xml: Error row 2!! [Modbus Read] Slave IP Address must be a valid "
                     "TCP IP Address (Ex. 192.168.1.125)\n");
}

TEST_F(ModbusCommands, CompileChecksThenWritesTheImage)
{
    std::string bad = kSerialRow;
    // The 10 is the length of NPoint="2", and 126 is the first value above the limit of 125.
    bad.replace(bad.find(R"(NPoint="2")"), 10, R"(NPoint="126")");
    write("ModbusM_SetAccess.xml", serial_document(kSerialRow + bad));
    CliRun r = run_cli({"compile", project_.string()}, 1);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ModbusM_SetAccess.xml: Error row 2!! [Modbus Read] NPoint must be between 1 and 125\n");
    // A refused document must leave no image behind, not even a partial one.
    EXPECT_FALSE(fs::exists(bank()));

    // Two identical rows are accepted and become two records.
    write("ModbusM_SetAccess.xml", serial_document(kSerialRow + kSerialRow));
    r = run_cli({"compile", project_.string()}, 1);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, bank().string() + " 55296\nImageLength 55296\n");
    EXPECT_EQ(r.err, "");
    std::ifstream in(bank(), std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 55296u);
    // Records are 32 bytes apart with the function code at offset 9, so the codes are at 9, 41 and
    // 73.
    EXPECT_EQ(bytes[9], 3);               // first record: read holding registers
    EXPECT_EQ(bytes[32 + 9], 3);          // second record
    EXPECT_EQ(bytes[64 + 9], 0);          // no third
    EXPECT_EQ(bytes[53248 + 72], 2);      // record count in the general block

    // The serial document is still in the folder, so the image shows that model 1003 compiles the
    // TCP one and replaces the earlier bank.bin.
    write("ModbusTCPM_SetAccess.xml", tcp_document(kTcpRow));
    r = run_cli({"compile", project_.string()}, 1003);
    ASSERT_EQ(r.code, 0) << r.err;
    in = std::ifstream(bank(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 55296u);
    // Coil Status is read with Modbus function 1.
    EXPECT_EQ(bytes[9], 1);
    // The byte is the first octet of 192.168.1.10. Where char is signed it would compare as -64
    // without the cast.
    EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 192);
    EXPECT_EQ(bytes[53248 + 72], 1);
}
