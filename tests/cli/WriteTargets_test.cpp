// Where the commands write: a bank pair stays a pair when the second bank
// cannot be written, and targets that are not regular files are written as
// they are or refused, never replaced by a file.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRun.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using tessera::cli::test::run_cli;

namespace {

const fs::path kExamples = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples";

using tessera::test::read_file;

fs::path copy_example(const std::string& name, const fs::path& into)
{
    const fs::path project = into / name;
    fs::create_directories(project);
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples / name))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), project / entry.path().filename());
    return project;
}

TEST(WriteTargets, BankPairStaysOldWhenTheSecondBankCannotBeWritten)
{
    tessera::test::ScratchDir scratch{"tessera-pair"};
    const fs::path project = copy_example("mbus-demo", scratch.path());
    fs::create_directories(project / "bin");
    std::ofstream(project / "bin" / "bank1.bin", std::ios::binary) << "old bank 1";
    fs::create_directories(project / "bin" / "bank2.bin"); // a folder where bank 2 goes

    const auto failed = run_cli({"--model", "10", "compile", project.string()}, 10);
    EXPECT_EQ(failed.code, 3) << failed.err;
    EXPECT_NE(failed.err.find("bank2.bin"), std::string::npos) << failed.err;
    EXPECT_EQ(read_file(project / "bin" / "bank1.bin"), "old bank 1");

    fs::remove(project / "bin" / "bank2.bin");
    const auto done = run_cli({"--model", "10", "compile", project.string()}, 10);
    ASSERT_EQ(done.code, 0) << done.err;
    EXPECT_NE(read_file(project / "bin" / "bank1.bin"), "old bank 1");
    EXPECT_TRUE(fs::is_regular_file(project / "bin" / "bank2.bin"));
}

// inspect and diff read the other bank beside a bank file and say when the
// two were not written by one compile.
TEST(WriteTargets, BanksOfTwoCompilesBesideEachOtherAreReported)
{
    tessera::test::ScratchDir scratch{"tessera-pair-inspect"};
    const fs::path project = copy_example("mbus-demo", scratch.path());
    const fs::path bin = project / "bin";
    ASSERT_EQ(run_cli({"--model", "10", "compile", project.string()}, 10).code, 0);
    const auto sound = run_cli({"--model", "10", "inspect", (bin / "bank1.bin").string()}, 10);
    EXPECT_EQ(sound.err.find("does not belong"), std::string::npos) << sound.err;
    fs::copy_file(bin / "bank2.bin", scratch / "bank2-at-300-baud.bin");

    // The same network at another bit rate and parity.
    const fs::path settings = project / "ParGen.xml";
    std::string text = read_file(settings);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<Meter_Baud>0</Meter_Baud>",
                                                                        "<Meter_Baud>3</Meter_Baud>"},
                                   {"<Meter_Par>2</Meter_Par>", "<Meter_Par>0</Meter_Par>"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(settings, std::ios::binary) << text;
    ASSERT_EQ(run_cli({"--model", "10", "compile", project.string()}, 10).code, 0);
    fs::copy_file(scratch / "bank2-at-300-baud.bin", bin / "bank2.bin", fs::copy_options::overwrite_existing);

    for (const fs::path& bank : {bin / "bank1.bin", bin / "bank2.bin"}) {
        SCOPED_TRACE(bank.filename().string());
        const auto mixed = run_cli({"--model", "10", "inspect", bank.string()}, 10);
        EXPECT_EQ(mixed.code, 1) << mixed.err;
        EXPECT_NE(mixed.err.find("does not belong with this bank: bank 1 has the M-Bus bit rate 2400, bank 2 300"),
                  std::string::npos)
            << mixed.err;
        EXPECT_NE(mixed.err.find("the M-Bus parity code 0, bank 2 3"), std::string::npos) << mixed.err;
    }
    const auto diff = run_cli({"--model", "10", "diff", (scratch / "bank2-at-300-baud.bin").string(),
                               (bin / "bank2.bin").string()},
                              10);
    EXPECT_EQ(diff.code, 1) << diff.err;
    EXPECT_NE(diff.err.find("bank1.bin beside it does not belong"), std::string::npos) << diff.err;
}

// Each writing command, aimed at a pipe nobody reads and at a folder.
TEST(WriteTargets, WritersNeverReplaceWhatIsNotAFile)
{
    tessera::test::ScratchDir scratch{"tessera-targets"};
    const fs::path canopen = copy_example("canopen-demo", scratch.path());
    const fs::path can = copy_example("can-demo", scratch.path());
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(scratch / "folder");

    const struct {
        int model;
        std::vector<std::string> args;
    } writers[] = {
        {6, {"eds", canopen.string()}},
        {5, {"table", "export", can.string(), "KNX_SetAccess.xml"}},
    };
    for (const auto& w : writers) {
        for (const fs::path& target : {pipe, scratch / "folder"}) {
            std::vector<std::string> args = {"--model", std::to_string(w.model)};
            args.insert(args.end(), w.args.begin(), w.args.end());
            args.push_back(target.string());
            SCOPED_TRACE(args[2] + " to " + target.string());
            const auto run = run_cli(args, w.model);
            EXPECT_EQ(run.code, 3) << run.err;
            EXPECT_NE(run.err.find(target.string()), std::string::npos) << run.err;
        }
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_TRUE(fs::is_directory(scratch / "folder"));
    }
}

TEST(WriteTargets, DeviceNodeIsWrittenInPlaceAndStaysADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making device nodes needs root";
    tessera::test::ScratchDir scratch{"tessera-devices"};
    const fs::path canopen = copy_example("canopen-demo", scratch.path());
    // Nodes of the null and the full device, made here, never the system's.
    const fs::path null_node = scratch / "null";
    const fs::path full_node = scratch / "full";
    ASSERT_EQ(::mknod(null_node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(full_node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);

    const auto to_null = run_cli({"--model", "6", "eds", canopen.string(), null_node.string()}, 6);
    EXPECT_EQ(to_null.code, 0) << to_null.err;
    const auto to_full = run_cli({"--model", "6", "eds", canopen.string(), full_node.string()}, 6);
    EXPECT_EQ(to_full.code, 3) << to_full.err;
    EXPECT_TRUE(fs::is_character_file(null_node));
    EXPECT_TRUE(fs::is_character_file(full_node));
}

} // namespace
