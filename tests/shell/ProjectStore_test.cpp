/*
 * Exercises project folders on the real file system: laying out the program folders, then
 * creating, reopening and listing projects, and choosing which one to preselect. Tests that touch
 * the disk work inside a scratch directory held by the fixture. The setup derives the paths but
 * makes no folders, so a test that needs them calls create_folders() first. The two creating calls
 * report failure differently: create_folders() throws IoError, while create_project() returns
 * entry numbers and leaves the caller's Project as it was.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/Errors.h"
#include "shell/ProjectStore.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using namespace tessera;

namespace {

class ProjectStoreTest : public ::testing::Test {
protected:
    // Must not create the folders: MissingProjectsFolderIsEntry30 relies on finding the program
    // folder empty.
    void SetUp() override { paths_ = ProgramPaths::beside(program_dir_); }

    // Lists files and folders at every depth, relative to dir and with forward slashes on any
    // platform. A set is used because the order of a directory walk is unspecified, so two
    // listings can be compared directly.
    std::set<std::string> entries_of(const fs::path& dir) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names.insert(fs::relative(e.path(), dir).generic_string());
        return names;
    }

    tessera::test::ScratchDir scratch_{"tessera-store"};
    // Refers to the path held by scratch_, so it must stay declared after it; members are
    // initialized in declaration order. SetUp then builds paths_ from it.
    const fs::path& program_dir_ = scratch_.path();
    ProgramPaths paths_;
};

TEST_F(ProjectStoreTest, ProgramFoldersBesideTheExecutable)
{
    EXPECT_EQ(paths_.ProgramDir, program_dir_);
    EXPECT_EQ(paths_.MasterDir, program_dir_ / "MASTER");
    EXPECT_EQ(paths_.ProjectsRoot, program_dir_ / "PROJECTS");
    EXPECT_EQ(paths_.LanguageDir, program_dir_ / "LANGUAGE");
    paths_.create_folders();
    paths_.create_folders();  // again: nothing to do, no error
    EXPECT_EQ(entries_of(program_dir_), (std::set<std::string>{"MASTER", "PROJECTS", "LANGUAGE"}));
}

TEST_F(ProjectStoreTest, CreateFoldersFailsWithIoErrorWhenAFileIsInTheWay)
{
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // create_folders() runs.
    std::ofstream(program_dir_ / "PROJECTS") << "x";
    EXPECT_THROW(paths_.create_folders(), IoError);
}

TEST(ProjectFiles, SeventeenDocumentsInFixedOrder)
{
    const char* names[] = {
        "ParGen.xml", "KNX_SetAccess.xml", "ModbusM_SetAccess.xml", "ModbusTCPM_SetAccess.xml",
        "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "CAN_Rec_Info.xml", "CAN_Send_Info.xml",
        "SDO_Server_CANopen.xml", "SDO_Client_CANopen.xml", "PDO_CANopen.xml", "DNETM_Net.xml",
        "DNETM_DefOff.xml", "J1939_Rec_Frames.xml", "J1939_Send_Frames.xml", "M_Bus.xml",
        "DMX_Default_Values.xml",
    };
    // Stops the build when the number of documents changes, until the list above is brought into
    // line.
    static_assert(std::size(names) == kSectionFileCount);
    const Project project = Project::at("/x/PROJECTS/Plant 1");
    EXPECT_EQ(project.ProjectName, "Plant 1");
    EXPECT_EQ(project.bin_dir(), fs::path("/x/PROJECTS/Plant 1/bin"));
    for (int i = 0; i < kSectionFileCount; ++i) {
        // The position in the list is the enumerator's value, so the names must stand in the order
        // of SectionFile.
        const auto which = static_cast<SectionFile>(i);
        EXPECT_STREQ(section_file_name(which), names[i]);
        EXPECT_EQ(project.file(which), fs::path("/x/PROJECTS/Plant 1") / names[i]);
    }
}

TEST_F(ProjectStoreTest, CreatesEmptyFolderWithBinAndMakesItActive)
{
    paths_.create_folders();
    Project project;
    EXPECT_EQ(create_project(paths_, " Plant A ", project), std::nullopt);
    EXPECT_EQ(project.ProjectName, " Plant A ");  // blanks kept as typed
    EXPECT_EQ(project.ProjectDir, paths_.ProjectsRoot / " Plant A ");
    EXPECT_EQ(project.file(SectionFile::ParGen), paths_.ProjectsRoot / " Plant A " / "ParGen.xml");
    // The bin folder is made together with the project folder, and no document is written at this
    // point.
    EXPECT_EQ(entries_of(paths_.ProjectsRoot),
              (std::set<std::string>{" Plant A ", " Plant A /bin"}));
}

TEST_F(ProjectStoreTest, RefusedNamesGetTheirEntryAndCreateNothing)
{
    paths_.create_folders();
    Project first;
    ASSERT_EQ(create_project(paths_, "Plant", first), std::nullopt);
    std::ofstream(paths_.ProjectsRoot / "file") << "x";  // not a folder: cannot be created
    // Covers the whole program folder and not just PROJECTS, so a folder made one level up by
    // "../escaped" would show in the comparison at the end.
    const auto before_outside = entries_of(program_dir_);

    // An empty name gives 32, an existing project folder 31, anything else that cannot be created
    // 30; "file" exists too, but as a plain file, and so gets 30. The explicit length of 8 keeps
    // the null character inside its string, which would otherwise end at "nul".
    const std::pair<std::string, int> cases[] = {
        {"", 32},
        {"Plant", 31},
        {"file", 30},
        {"..", 30},
        {".", 30},
        {"../escaped", 30},
        {"sub/dir", 30},
        {"a\\b", 30},
        {std::string("nul\0name", 8), 30},
        {std::string(300, 'n'), 30},  // longer than a file name may be
    };
    for (const auto& [name, entry] : cases) {
        SCOPED_TRACE(name);
        Project project;
        // A marker that must survive the call, showing that a refusal does not write to the output
        // argument.
        project.ProjectName = "unchanged";
        const CheckResult result = create_project(paths_, name, project);
        // ASSERT leaves the test here on failure, because the next line dereferences the result.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->entries(), std::vector<int>{entry});
        EXPECT_EQ(project.ProjectName, "unchanged");
        EXPECT_FALSE(project.is_open());
    }
    EXPECT_EQ(entries_of(program_dir_), before_outside);
}

TEST_F(ProjectStoreTest, MissingProjectsFolderIsEntry30)
{
    Project project;
    const CheckResult result = create_project(paths_, "Plant", project);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->entries(), std::vector<int>{30});
    // The missing parent folder is not made on the way: a refused project leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(program_dir_));
}

TEST_F(ProjectStoreTest, RememberedNameReopensOnlyAFolderInsideTheProjectsFolder)
{
    paths_.create_folders();
    fs::create_directories(paths_.ProjectsRoot / " Plant A");
    // Folders a crafted settings document could point at, all present.
    fs::create_directories(program_dir_ / "outside");
    fs::create_directories(paths_.ProjectsRoot / "sub" / "dir");

    const Project open = reopen_project(paths_, " Plant A");
    EXPECT_EQ(open.ProjectDir, paths_.ProjectsRoot / " Plant A");
    EXPECT_EQ(open.ProjectName, " Plant A");
    EXPECT_EQ(open.file(SectionFile::ParGen), paths_.ProjectsRoot / " Plant A" / "ParGen.xml");

    // Gone: not open, but the name is kept.
    const Project gone = reopen_project(paths_, "Gone");
    EXPECT_FALSE(gone.is_open());
    EXPECT_EQ(gone.ProjectName, "Gone");

    // Unlike "Gone", these lose their name as well, because none of them is the plain name of one
    // folder. Several point at folders created above, so the refusal cannot come from a missing
    // folder.
    const std::string names[] = {"../outside", "..", ".", "sub/dir", (program_dir_ / "outside").string(),
                                 "sub\\dir", std::string("Plant\0x", 7), ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Project project = reopen_project(paths_, name);
        EXPECT_FALSE(project.is_open());
        EXPECT_EQ(project.ProjectName, "");
    }
}

TEST_F(ProjectStoreTest, ListsSubFoldersOnly)
{
    paths_.create_folders();
    for (const char* name : {"b", "A", "c c"})
        fs::create_directory(paths_.ProjectsRoot / name);
    std::ofstream(paths_.ProjectsRoot / "file.xml") << "<x/>";
    auto names = list_projects(paths_.ProjectsRoot);
    std::sort(names.begin(), names.end());  // the listing order is the file system's
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c c"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(list_projects(program_dir_ / "nowhere").empty());
}

TEST(ProjectPreselection, MatchesIgnoringCaseElseFirstElseNone)
{
    const std::vector<std::string> names{"Alpha", "Plant", "Zeta"};
    // The folder name at the end of the path is matched, so "plant" finds "Plant" at index 1. With
    // no match, or an empty path, index 0 is taken; an empty list must give nullopt, since it has
    // no index 0.
    EXPECT_EQ(preselected_project(names, "/p/PROJECTS/plant"), 1u);
    EXPECT_EQ(preselected_project(names, "/p/PROJECTS/ZETA"), 2u);
    EXPECT_EQ(preselected_project(names, "/p/PROJECTS/Other"), 0u);
    EXPECT_EQ(preselected_project(names, ""), 0u);
    EXPECT_EQ(preselected_project({}, "/p/PROJECTS/Plant"), std::nullopt);
}

}  // namespace
