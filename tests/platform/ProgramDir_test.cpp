#include "platform/ProgramDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "ScopedEnv.h"
#include "ScratchDir.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

using tessera::test::read_file;
using tessera::test::ScopedEnv;

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ProgramDir, UserDataFolderFollowsXdgThenHome)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_data_dir(), fs::path("/srv/data/tessera"));
    }
    {
        // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_data_dir(), fs::path("/home/ann/.local/share/tessera"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_data_dir(), fs::path("/home/ann/.local/share/tessera"));
    }
}

TEST(ProgramDir, BuildFolderKeepsItsFoldersBesideTheProgram)
{
    test::ScratchDir scratch;
    fs::create_directories(scratch / "build" / "bin");
    ScopedEnv xdg("XDG_DATA_HOME", (scratch / "data").c_str());

    const ProgramLocation location = locate_program(scratch / "build" / "bin");
    EXPECT_FALSE(location.installed);
    EXPECT_EQ(location.program_dir, scratch / "build" / "bin");
    EXPECT_TRUE(location.shipped_dir.empty());
    EXPECT_NE(describe_location(location).find("beside the program"), std::string::npos);
}

TEST(ProgramDir, InstalledCopyUsesTheUserDataFolderEvenWhereBinIsWritable)
{
    // As root every folder is writable: the shipped data folder beside bin
    // is what marks the installation.
    test::ScratchDir scratch;
    fs::create_directories(scratch / "usr" / "bin");
    fs::create_directories(scratch / "usr" / "share" / "tessera");
    ScopedEnv xdg("XDG_DATA_HOME", (scratch / "data").c_str());

    const ProgramLocation location = locate_program(scratch / "usr" / "bin");
    EXPECT_TRUE(location.installed);
    EXPECT_EQ(location.program_dir, scratch / "data" / "tessera");
    EXPECT_EQ(location.shipped_dir, (scratch / "usr" / "share" / "tessera").lexically_normal());
    EXPECT_NE(describe_location(location).find("data folder"), std::string::npos);
}

TEST(ProgramDir, LanguageSeedingAddsMissingFilesAndKeepsTheUsersOwn)
{
    test::ScratchDir scratch;
    const fs::path shipped = scratch / "share";
    write(shipped / "LANGUAGE" / "Deutsch.lng", "STR0 = Anfang\n");
    write(shipped / "LANGUAGE" / "Deutsch.bmp", "BM");
    write(shipped / "LANGUAGE" / "Italiano.lng", "STR0 = Inizio\n");
    fs::create_directories(shipped / "LANGUAGE" / "not-a-file");
    const fs::path languages = scratch / "data" / "LANGUAGE";
    write(languages / "Italiano.lng", "STR0 = mine\n");

    EXPECT_EQ(seed_language_files(shipped, languages), 2);
    EXPECT_EQ(read_file(languages / "Deutsch.lng"), "STR0 = Anfang\n");
    EXPECT_EQ(read_file(languages / "Italiano.lng"), "STR0 = mine\n");  // never replaced
    EXPECT_FALSE(fs::exists(languages / "not-a-file"));

    // A second start copies nothing, and an absent shipped folder is no error.
    EXPECT_EQ(seed_language_files(shipped, languages), 0);
    EXPECT_EQ(seed_language_files({}, languages), 0);
    EXPECT_EQ(seed_language_files(scratch / "nowhere", languages), 0);
}

}  // namespace
}  // namespace tessera
