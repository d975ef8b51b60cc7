#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "cli/Command.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

CliRun run_cli(std::vector<std::string> args, int model = 5)
{
    std::istringstream in;
    std::ostringstream out, err;
    tessera::cli::Io io{in, out, err};
    tessera::cli::Context context;
    context.model = model;
    context.program_dir = fs::temp_directory_path();
    const int code = tessera::cli::run_cli(args, context, io);
    return {code, out.str(), err.str()};
}

// A copy of the example CAN project in a scratch folder.
class CompileCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_ = fs::temp_directory_path() / ("tessera_compile_" + std::to_string(::getpid()));
        fs::remove_all(project_);
        fs::create_directories(project_ / "bin");
        const fs::path example = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples" / "can-demo";
        for (const char* name : {"ParGen.xml", "KNX_SetAccess.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
            fs::copy_file(example / name, project_ / name);
    }
    void TearDown() override { fs::remove_all(project_); }

    void write(const char* name, const std::string& text) const { std::ofstream(project_ / name) << text; }
    fs::path bank() const { return project_ / "bin" / "bank.bin"; }

    fs::path project_;
};

}  // namespace

TEST_F(CompileCommand, ExampleProjectCompiles)
{
    const CliRun r = run_cli({"compile", project_.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, bank().string() + " 55296\nImageLength 55296\n");
    EXPECT_EQ(fs::file_size(bank()), 55296u);
}

TEST_F(CompileCommand, UnparsableDocumentIsBadInputAndWritesNothing)
{
    write("CAN_Send_Frames.xml", "<Transmit_Frames><row");
    const CliRun r = run_cli({"compile", project_.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("CAN_Send_Frames.xml"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(bank()));
}

TEST_F(CompileCommand, FailingCheckStopsBeforeWriting)
{
    write("CAN_Rec_Frames.xml",
          R"x(<Receive_Frames><row Enable="Y" COBID="2048" CAN_Type="2.0A (11 bits)" Dim="1" TimeOut="0" Byte1="0"/></Receive_Frames>)x");
    const CliRun r = run_cli({"compile", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "CAN_Rec_Frames.xml: Error row 1!! CobID must be between 0 and 2047\n");
    EXPECT_FALSE(fs::exists(bank()));
}

TEST_F(CompileCommand, UnwritableBankIsAnIoFailure)
{
    fs::remove_all(project_ / "bin");
    std::ofstream(project_ / "bin") << "not a folder";
    const CliRun r = run_cli({"compile", project_.string()});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("bin"), std::string::npos) << r.err;
}

TEST_F(CompileCommand, ModelsWithoutImageWriteNothing)
{
    // A project that tells no model: the CAN documents would name model 5.
    for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
        fs::remove(project_ / name);
    const CliRun r = run_cli({"compile", project_.string()}, 8);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "model 8 compiles no image; no bank file written\n");
    EXPECT_FALSE(fs::exists(bank()));
}

TEST_F(CompileCommand, OtherModelsTellWhatIsLeftEmpty)
{
    // Only a KNX table (which most models have), so the project tells no model;
    // model 2's image is KNX tables and the general block.
    for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
        fs::remove(project_ / name);
    fs::remove(project_ / "KNX_SetAccess.xml");
    CliRun r = run_cli({"compile", project_.string()}, 2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, bank().string() + " 22528\nImageLength 22528\n");
    // The CANopen model and the Modbus masters compile their own tables: nothing is left empty.
    r = run_cli({"compile", project_.string()}, 6);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = run_cli({"compile", project_.string()}, 1);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(CompileCommand, BadArguments)
{
    EXPECT_EQ(run_cli({"compile"}).code, 2);
    EXPECT_EQ(run_cli({"compile", (project_ / "nowhere").string()}).code, 2);
}

TEST_F(CompileCommand, CheckCoversTheCanTables)
{
    CliRun r = run_cli({"check", project_.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("CAN_Rec_Frames.xml: OK\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CAN_Send_Frames.xml: OK\n"), std::string::npos) << r.out;
    write("CAN_Send_Frames.xml",
          R"x(<Transmit_Frames><row COBID="1" CAN_Type="2.0A (11 bits)" Dim="9"/></Transmit_Frames>)x");
    r = run_cli({"check", project_.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "CAN_Send_Frames.xml: Error row 1!! Dimension must be between 1 and 8\n");
    // The CAN tables are not part of other models' checks.
    r = run_cli({"check", project_.string()}, 2);
    EXPECT_EQ(r.out.find("CAN_"), std::string::npos) << r.out;
}

TEST(CompileCommandDmx, DmxModelCompilesItsDefaultValuesWithoutANote)
{
    const tessera::test::ScratchDir project("tessera-cli-dmx");
    std::ofstream(project / "DMX_Default_Values.xml")
        << R"(<DMX_Default_Values><Row Default_Value="17" Mnemonic=""/></DMX_Default_Values>)";
    const CliRun r = run_cli({"compile", project.path().string()}, 11);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("note:"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("ImageLength 23040"), std::string::npos) << r.out;
    std::ifstream in(project / "bin" / "bank.bin", std::ios::binary);
    const std::string bank{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bank.size(), 23040u);
    EXPECT_EQ(bank.at(22528), '\x11');
}
