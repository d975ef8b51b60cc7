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
using namespace std::chrono;

namespace {

// Midnight: the first second of 14 December 2026.
class FixedClock final : public tessera::WallClock {
public:
    local_seconds now_local() const override { return local_days{year{2026} / December / 14}; }
};

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

using tessera::test::read_file;

class GsdmlCommand : public ::testing::Test {
protected:
    GsdmlCommand()
    {
        fs::create_directories(project / "bin");
        fs::create_directories(out);
        std::ofstream(project / "ParGen.xml")
            << "<Par_Gen><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Par_Gen>";
    }

    CliRun run(const std::vector<std::string>& args, int model = 12) const
    {
        std::istringstream in;
        std::ostringstream o, e;
        tessera::cli::Io io{in, o, e};
        tessera::cli::Context context;
        context.model = model;
        context.program_dir = scratch.path();
        context.wall_clock = &clock;
        const int code = tessera::cli::run_cli(args, context, io);
        return {code, o.str(), e.str()};
    }

    tessera::test::ScratchDir scratch{"tessera-cli-gsdml"};
    fs::path project = scratch / "plant";
    fs::path out = scratch / "out";
    FixedClock clock;
};

} // namespace

TEST_F(GsdmlCommand, WritesTheFileNamedLikeTheWindowAndPrintsItsPath)
{
    const CliRun r = run({"gsdml", project.string(), out.string(), "--user-part", "hall 2"});
    ASSERT_EQ(r.code, 0) << r.err;
    const fs::path file = out / "GSDML-V2.31-Velmora-HD24112_hall 2-20261214.xml";
    EXPECT_EQ(r.out, file.string() + "\n");
    const std::string text = read_file(file);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find(R"(<DataItem DataType="OctetString" Length="20" TextId="IDT_Input_1" />)"),
              std::string::npos);
    EXPECT_NE(text.find(R"(<DataItem DataType="OctetString" Length="100" TextId="IDT_Output_1" />)"),
              std::string::npos);

    // No user part, the partner edition's brand.
    const CliRun partner = run({"gsdml", project.string(), out.string()}, 1012);
    ASSERT_EQ(partner.code, 0) << partner.err;
    EXPECT_EQ(partner.out, (out / "GSDML-V2.31-Halvyra-HD24112-20261214.xml").string() + "\n");
    EXPECT_NE(read_file(out / "GSDML-V2.31-Halvyra-HD24112-20261214.xml").find("Halvyra Gateways"),
              std::string::npos);
}

TEST_F(GsdmlCommand, ExistingFileIsReplacedOnlyWithForce)
{
    const fs::path file = out / "GSDML-V2.31-Velmora-HD24112_x-20261214.xml";
    std::ofstream(file) << "keep me";
    const CliRun refused = run({"gsdml", project.string(), out.string(), "--user-part", "_x"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(read_file(file), "keep me");

    const CliRun forced = run({"gsdml", "--force", project.string(), out.string(), "--user-part", "_x"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    EXPECT_NE(read_file(file).find("ISO15745Profile"), std::string::npos);
}

TEST_F(GsdmlCommand, BadInputWritesNothing)
{
    struct Case {
        std::vector<std::string> args;
        int model;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"gsdml", "PROJECT", "OUT", "--user-part", "../../escape"},
         12,
         "--user-part: Error! The User Part must not contain / \\ : * ? \" < > | or control characters"},
        {{"gsdml", "PROJECT", "OUT", "--user-part", std::string(300, 'a')}, 12, "file name is too long"},
        {{"gsdml", "PROJECT", "OUT"}, 5, "model 5 has no PROFINET GSDML file"},
        {{"gsdml", "PROJECT"}, 12, "usage: tessera-cli gsdml PROJECT OUT_DIR [--user-part TEXT] [--force]"},
        {{"gsdml", "PROJECT", "OUT", "--user-part"}, 12, "usage:"},
        {{"gsdml", "PROJECT", "OUT", "--overwrite"}, 12, "usage:"},
        {{"gsdml", "NOPROJECT", "OUT"}, 12, "no such project folder"},
    };
    for (Case c : cases) {
        for (std::string& arg : c.args) {
            if (arg == "PROJECT")
                arg = project.string();
            if (arg == "OUT")
                arg = out.string();
            if (arg == "NOWHERE")
                arg = (scratch / "nowhere").string();
            if (arg == "NOPROJECT")
                arg = (scratch / "noproject").string();
        }
        const CliRun r = run(c.args, c.model);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(scratch / "escape"));
    EXPECT_FALSE(fs::exists(scratch.path().parent_path() / "escape-20261214.xml"));

    // Settings that cannot be parsed are reported, not replaced by the default lengths.
    std::ofstream(project / "ParGen.xml") << "<Par_Gen><PROFINET_NB_IN>100</Par_Gen>";
    const CliRun r = run({"gsdml", project.string(), out.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find((project / "ParGen.xml").string()), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(out));
}
