// inspect and diff on the example CAN project's bank file: what a support
// engineer reads, what a script parses, and the exit codes of damaged input.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "cli/CliRun.h"

namespace fs = std::filesystem;
using tessera::cli::test::run_cli;

namespace {

class InspectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path example = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples" / "can-demo";
        fs::create_directories(dir_ / "plant" / "bin");
        for (const char* name : {"ParGen.xml", "KNX_SetAccess.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
            fs::copy_file(example / name, dir_ / "plant" / name);
        ASSERT_EQ(run_cli({"compile", (dir_ / "plant").string()}).code, 0);
        bank_ = (dir_ / "plant" / "bin" / "bank.bin").string();
    }

    std::vector<char> bytes() const
    {
        std::ifstream in(bank_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string write(const std::string& name, const std::vector<char>& content) const
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    tessera::test::ScratchDir dir_{"tessera-inspect"};
    std::string bank_;
};

}  // namespace

TEST_F(InspectCommands, InspectListsTheRecordsInUseAndCountsTheEmptyOnes)
{
    const auto r = run_cli({"inspect", bank_});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The example's receive frame $181 with a 5000 ms time-out, and 250 kbit/s (index 6).
    EXPECT_NE(r.out.find("model 5 (SW24105 CAN / KNX - Converter), told by the image"), std::string::npos);
    EXPECT_NE(r.out.find("CAN frame table (offset 0, 32768 bytes): 2 records in use, 1022 empty"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    COB-ID: 0x181\n"), std::string::npos);
    EXPECT_NE(r.out.find("    time-out (ms): 5000\n"), std::string::npos);
    EXPECT_NE(r.out.find("  CAN/CANopen bit rate: 250000\n"), std::string::npos);
    EXPECT_EQ(r.out.find("record 2 "), r.out.find("record 2 (offset 43048)"));  // only the KNX table has a third

    const auto j = run_cli({"inspect", "--json", bank_});
    EXPECT_EQ(j.code, 0);
    EXPECT_EQ(j.out.rfind("{\"file\":", 0), 0u);
    EXPECT_NE(j.out.find("{\"name\":\"time-out (ms)\",\"value\":\"5000\",\"offset\":8}"), std::string::npos);
    EXPECT_NE(j.out.find("\"recordsInUse\":2,\"recordsEmpty\":1022"), std::string::npos);
    EXPECT_NE(j.out.find("\"problems\":[]}"), std::string::npos);
}

TEST_F(InspectCommands, DiffNamesTheChangedField)
{
    std::vector<char> edited = bytes();
    // Record 0's time-out (u32 at 8): 5000 -> 5001.
    edited[8] = static_cast<char>(static_cast<unsigned char>(edited[8]) + 1);
    const std::string other = write("edited.bin", edited);
    const auto r = run_cli({"diff", bank_, other});
    // The edit was made by hand, so the tables' bytes changed and no checksum covers them.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "CAN frame table, record 0, time-out (ms): 5000 -> 5001\n1 field differs\n");

    const auto j = run_cli({"diff", "--json", bank_, other});
    EXPECT_NE(j.out.find("\"changes\":[{\"structure\":\"CAN frame table\",\"record\":\"record 0\",\"field\":"
                         "\"time-out (ms)\",\"old\":\"5000\",\"new\":\"5001\"}]}"),
              std::string::npos)
        << j.out;
    EXPECT_EQ(run_cli({"diff", bank_, bank_}).out, "0 fields differ\n");
}

TEST_F(InspectCommands, DamagedInputAndBadArgumentsGiveTheirExitCodes)
{
    std::vector<char> checksum = bytes();
    checksum[32768 + 20480 + 54] ^= 1;  // TCP port of the general block, checksum left as it was
    std::vector<char> short_file = bytes();
    short_file.resize(1000);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"inspect", write("sum.bin", checksum)}, 1, "general block: checksum"},
        {{"inspect", write("short.bin", short_file)}, 2, "the file holds 1000 bytes; the image of model 5 holds 55296"},
        {{"inspect", write("one.bin", {'\x01'})}, 2, "the file holds 1 byte; the image of model 5 holds 55296"},
        {{"inspect", "--model", "99", write("short2.bin", short_file)}, 2, "model 99 is not a known model"},
        {{"inspect", (dir_ / "missing.bin").string()}, 3, "cannot be read"},
        {{"inspect", dir_.path().string()}, 3, "it is a folder"},
        {{"inspect", "--model"}, 2, "--model needs a model number"},
        {{"inspect", "--model", "x", bank_}, 2, "not \"x\""},
        {{"inspect"}, 2, "usage: tessera-cli [--model N] inspect BANK"},
        {{"inspect", bank_, bank_}, 2, "usage: tessera-cli [--model N] inspect BANK"},
        {{"diff", bank_}, 2, "usage: tessera-cli [--model N] diff OLD"},
        {{"diff", bank_, write("sum2.bin", checksum)}, 1, "does not match"},
        {{"diff", bank_, (dir_ / "missing.bin").string()}, 3, "cannot be read"},
        {{"inspect", write("big.bin", std::vector<char>((1 << 20) + 1, 0))}, 2, "larger than any bank file"},
    };
    for (const Case& c : cases) {
        const auto r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}
