#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KnxProjectArchive.h"
#include "ScratchDir.h"
#include "cli/CliRun.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::run_cli;
using tessera::test::read_file;

class KnxImportProject : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(project_ / "bin"); }
    fs::path knx() const { return project_ / "KNX_SetAccess.xml"; }
    // A project file of ETS 6 protected by `typed` (zip password worked out with
    // Python's hashlib: Base64 of PBKDF2-HMAC-SHA256 over UTF-16LE "geheim").
    fs::path protected_project() const
    {
        tessera::test::ProjectFile file;
        file.schema = 21;
        file.zip_password = "8pqussL76WjB9C5muPqO/sN7UJruVxTWBHKyBPcdnlc=";
        const fs::path path = dir_ / "plant.knxproj";
        tessera::test::write_bytes(path, file.bytes());
        return path;
    }
    fs::path password_file(const std::string& text) const
    {
        const fs::path path = dir_ / "password.txt";
        tessera::test::write_bytes(path, text);
        return path;
    }

    tessera::test::ScratchDir dir_{"tessera-knx-import"};
    fs::path project_ = dir_ / "P";
};

TEST_F(KnxImportProject, ProtectedProjectWithItsPasswordFile)
{
    const fs::path archive = protected_project();
    const std::string secret = "geheim";
    std::vector<CliRun> runs;

    // No password: what to give, nothing written.
    runs.push_back(run_cli({"knx-import", project_.string(), archive.string()}));
    EXPECT_EQ(runs.back().code, 2);
    EXPECT_EQ(runs.back().err,
              "tessera-cli knx-import: " + archive.string() +
                  ": The project is protected by a password. Give it with --password-file FILE.\n"
                  "Nothing was imported.\n");
    // A wrong one: the file is named, nothing written.
    runs.push_back(run_cli({"knx-import", project_.string(), archive.string(), "--password-file",
                            password_file("Geheim\n").string()}));
    EXPECT_EQ(runs.back().code, 2);
    EXPECT_EQ(runs.back().err, "tessera-cli knx-import: " + archive.string() +
                                   ": The password is wrong for this project.\nNothing was imported.\n");
    EXPECT_FALSE(fs::exists(knx()));

    // The right one (first line of the file, CR LF after it): preview, then import.
    const fs::path right = password_file(secret + "\r\nnot part of it\n");
    runs.push_back(run_cli(
        {"knx-import", project_.string(), archive.string(), "--password-file", right.string(), "--preview"}));
    ASSERT_EQ(runs.back().code, 0) << runs.back().err;
    EXPECT_EQ(runs.back().out,
              "add  row 1  1/1/1  \"Light hall\"  DPST-1-1  position 0, bit 0, 1 bit, format None\n"
              "add  row 2  1/1/2  \"Dimmer hall\"  DPST-3-7  position 1, bit 0, 4 bits, format None\n"
              "add  row 3  2/1/1  \"Setpoint\"  DPT-9  position 2, 2 bytes, format Float16 to Float32\n"
              "skip  1/-/-  \"Lighting\": a group range\n"
              "skip  1/1/-  \"Ground floor\": a group range\n"
              "skip  2/-/-  \"Climate\": a group range\n"
              "skip  2/1/-  \"Heating\": a group range\n"
              "3 to add, 4 skipped\n");
    EXPECT_FALSE(fs::exists(knx()));
    runs.push_back(
        run_cli({"knx-import", "--password-file", right.string(), project_.string(), archive.string()}));
    ASSERT_EQ(runs.back().code, 0) << runs.back().err;
    EXPECT_EQ(run_cli({"check", project_.string()}).code, 0);
    const std::string document = read_file(knx());
    EXPECT_NE(document.find("Destination_Address=\"2/1/1\""), std::string::npos) << document;

    for (const CliRun& run : runs) {
        EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
    }
    EXPECT_EQ(document.find(secret), std::string::npos);
}

TEST_F(KnxImportProject, ArgumentsAndFilesThatCannotBeTaken)
{
    const fs::path archive = protected_project();
    std::string damaged = read_file(archive);
    damaged.resize(damaged.size() - 30);
    tessera::test::write_bytes(dir_ / "damaged.knxproj", damaged);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* err; // a part of the message
    } cases[] = {
        // A password is never taken from the command line itself.
        {{"knx-import", project_.string(), archive.string(), "--password", "geheim"}, 2, "usage:"},
        {{"knx-import", project_.string(), archive.string(), "--password-file"}, 2, "usage:"},
        {{"knx-import", project_.string(), archive.string(), "--password-file", (dir_ / "none").string()},
         3,
         "none: No such file or directory"},
        {{"knx-import", project_.string(), archive.string(), "--password-file", password_file("\n").string()},
         2,
         "password.txt: the file holds no password on its first line"},
        {{"knx-import", project_.string(), archive.string(), "--password-file", dir_.path().string()},
         3,
         "Is a directory"},
        {{"knx-import", project_.string(), (dir_ / "damaged.knxproj").string()},
         2,
         "damaged.knxproj: The file is not a KNX project archive, or it is damaged: "},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("geheim"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(knx()));
}

} // namespace
