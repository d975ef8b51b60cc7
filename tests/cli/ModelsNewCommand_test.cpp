#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command.h"
#include "CliRun.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using namespace tessera::cli;

namespace {

using tessera::cli::test::lines_of;

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

// With the default empty program_dir a test has to pass --root to new, as there is no program
// folder to build under. Standard input is empty, so a command that tried to read it would meet
// the end at once.
CliResult run_command(const std::vector<std::string>& argv, const fs::path& program_dir = {})
{
    std::istringstream in;
    std::ostringstream out, err;
    Io io{in, out, err};
    Context context;
    context.program_dir = program_dir;
    const int code = run_cli(argv, context, io);
    return {code, out.str(), err.str()};
}

TEST(ModelsCommand, OneLinePerModelType)
{
    const CliResult r = run_command({"models"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = lines_of(r.out);
    // One header and 21 models.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "model\tcode\tdescription\tversion");  // the header line
    // With the header gone, index 0 is the first model and index 20 the last.
    lines.erase(lines.begin());
    EXPECT_EQ(lines[0], "1\tSW24101\tModbus Master / KNX - Converter\t1.200");
    EXPECT_EQ(lines[4], "5\tSW24105\tCAN / KNX - Converter\t1.101");
    EXPECT_EQ(lines[16], "1003\tHV-R03-TCP\tGateway Modbus TCP/IP master - KNX TP\t1.101");
    EXPECT_EQ(lines[20], "1014\tHV-R14\tInterface Ethernet - KNX TP\t1.003");
    EXPECT_EQ(run_command({"models", "extra"}).code, 2);
}

class NewCommandTest : public ::testing::Test {
protected:
    tessera::test::ScratchDir scratch_{"tessera-cli-new"};
    // A reference into scratch_, so it has to be declared after it: members are initialised in the
    // order of declaration.
    const fs::path& dir_ = scratch_.path();
};

TEST_F(NewCommandTest, CreatesUnderProjectsBesideTheProgram)
{
    // The name holds a space but is one argument, and the folder keeps it as given.
    const CliResult r = run_command({"new", "Plant 1"}, dir_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir_ / "PROJECTS" / "Plant 1").string() + "\n");
    EXPECT_TRUE(fs::is_directory(dir_ / "PROJECTS" / "Plant 1" / "bin"));
    EXPECT_TRUE(fs::is_empty(dir_ / "PROJECTS" / "Plant 1" / "bin"));
    // MASTER and LANGUAGE are created beside PROJECTS in the program folder, not inside the
    // project.
    EXPECT_TRUE(fs::is_directory(dir_ / "MASTER"));
    EXPECT_TRUE(fs::is_directory(dir_ / "LANGUAGE"));

    // A second run with the same name fails, with empty stdout so that a script cannot take the
    // path for a new project.
    const CliResult again = run_command({"new", "Plant 1"}, dir_);
    EXPECT_EQ(again.code, 2);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "tessera-cli new: " + (dir_ / "PROJECTS" / "Plant 1").string() +
                             ": Error! Name project is not valid because directory already exists\n");
}

TEST_F(NewCommandTest, CreatesUnderRoot)
{
    const fs::path root = dir_ / "elsewhere";
    fs::create_directory(root);
    // The program folder given here does not exist. With --root it is not needed, and the check
    // below shows that it is not created either.
    const CliResult r = run_command({"new", "--root", root.string(), "P"}, dir_ / "program");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (root / "P").string() + "\n");
    EXPECT_TRUE(fs::is_directory(root / "P" / "bin"));
    EXPECT_FALSE(fs::exists(dir_ / "program"));

    // Name first works as well; a missing root folder is an I/O failure.
    EXPECT_EQ(run_command({"new", "Q", "--root", root.string()}).code, 0);
    // The root itself is not created on demand: a missing one gives 3, where a bad argument gives
    // 2.
    EXPECT_EQ(run_command({"new", "R", "--root", (dir_ / "missing").string()}).code, 3);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(NewCommandTest, RefusedNamesAndBadArguments)
{
    const fs::path root = dir_ / "root";
    fs::create_directory(root);
    struct Case {
        std::vector<std::string> args;
        int code;
        // Null where only the exit code is checked, as for wrong usage.
        const char* err;  // exact stderr for refused names
    };
    // The empty name follows "--", which ends the options. The later cases are no name, two names,
    // --root without a value, an unknown option and --root given twice.
    const Case cases[] = {
        {{"new", "--root", root.string(), "--", ""}, 2,
         "tessera-cli new: \"\" is not a valid project name: a project name must not be empty\n"},
        {{"new", "--root", root.string(), "../out"}, 2,
         "tessera-cli new: \"../out\" is not a valid project name: a project name must not hold \"/\" or \"\\\"\n"},
        {{"new", "--root", root.string(), ".."}, 2,
         "tessera-cli new: \"..\" is not a valid project name: a project name must not be \".\" or \"..\"\n"},
        {{"new"}, 2, nullptr},
        {{"new", "a", "b"}, 2, nullptr},
        {{"new", "a", "--root"}, 2, nullptr},
        {{"new", "a", "--force"}, 2, nullptr},
        {{"new", "a", "--root", root.string(), "--root", root.string()}, 2, nullptr},
    };
    for (const auto& c : cases) {
        const CliResult r = run_command(c.args, dir_);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args);
        if (c.err) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, "");
    }
    // No refused name may leave a folder. "../out" taken relative to root would have become "out"
    // in dir_, which the next line looks for.
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(NewCommandTest, NameStartingWithDashesAfterSeparator)
{
    // Without the separator a word with leading dashes is read as an option, as --force is in the
    // refused cases.
    const CliResult r = run_command({"new", "--root", dir_.string(), "--", "--odd"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "--odd" / "bin"));
}

}  // namespace
