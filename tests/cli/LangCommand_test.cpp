#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "lang/LanguageCheck.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::read_file;
using tessera::cli::test::run_cli;

const fs::path kShipped = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "data" / "LANGUAGE";

class LangCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder; leftovers under the same id are removed first.
        dir_ = fs::temp_directory_path() / ("tessera_lang_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(LangCommand, ShippedLanguagesPassTheCheck)
{
    for (const char* name : {"English", "Deutsch", "Italiano", "Fran\xC3\xA7" "ais", "Espa\xC3\xB1ol"}) {
        const fs::path file = kShipped / (std::string(name) + ".lng");
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::exists(file));
        ASSERT_TRUE(fs::exists(kShipped / (std::string(name) + ".bmp")));
        const CliRun r = run_cli({"lang", "check", file.string()});
        EXPECT_EQ(r.code, 0) << r.out.substr(0, 2000) << r.err;
        EXPECT_EQ(read_file(file).rfind("\xEF\xBB\xBF", 0), 0u) << "no UTF-8 byte-order mark";
    }
}

TEST_F(LangCommand, ExportThenCheckAndAFaultyFile)
{
    const fs::path file = dir_ / "Neu.lng";
    CliRun r = run_cli({"lang", "export", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run_cli({"lang", "check", file.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, file.string() + ": OK\n");

    // Drop entry 0 and the pilcrow pair of entry 55: two faults, exit 1, one line each and a count.
    std::string text = read_file(file);
    text.replace(text.find("STR0 = Begin\r\n"), 14, "");
    const std::string to = "STR55 = \xC2\xB6 to \xC2\xB6";
    text.replace(text.find(to), to.size(), "STR55 = to");
    std::ofstream(file, std::ios::binary) << text;
    r = run_cli({"lang", "check", file.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(file.string() + ": STR0: missing\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("STR55 (line 56): leading blanks differ"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("STR55 (line 56): trailing blanks differ"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": 3 problems\n"), std::string::npos) << r.out;
}

TEST_F(LangCommand, StatsCountsEachLanguage)
{
    const fs::path file = dir_ / "Neu.lng";
    ASSERT_EQ(run_cli({"lang", "export", file.string()}).code, 0);
    // Three entries go in but 2 are expected, so being present in the file is not enough to count.
    std::ofstream(dir_ / "Halb.lng", std::ios::binary) << "\xEF\xBB\xBFSTR0 = Anfang\r\nSTR23 = spare\r\nSTR1 = Schritt 1\r\n";
    const CliRun r = run_cli({"lang", "stats", dir_.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string total = std::to_string(tessera::language_coverage(tessera::export_language_file()).total);
    EXPECT_EQ(r.out, "Halb 2/" + total + "\nNeu " + total + "/" + total + "\n");
}

TEST_F(LangCommand, BadUse)
{
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::vector<Case> cases = {
        {{"lang"}, 2},
        {{"lang", "translate", "x.lng"}, 2},
        {{"lang", "check"}, 2},
        {{"lang", "check", (dir_ / "none.lng").string()}, 3},
        {{"lang", "export", (dir_ / "no" / "such" / "x.lng").string()}, 3},
        {{"lang", "stats", (dir_ / "empty").string()}, 2},
        {{"lang", "stats", (dir_ / "missing").string()}, 3},
    };
    // The folder must exist before the loop, or stats would meet a missing folder and return 3, as
    // in the last case.
    fs::create_directories(dir_ / "empty");
    for (const Case& c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
