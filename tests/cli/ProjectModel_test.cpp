// check and compile refuse a project whose documents are of another model.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "cli/CliRun.h"

namespace fs = std::filesystem;
using tessera::cli::test::CliRun;
using tessera::cli::test::run_cli;

namespace {

// The examples folder is found from the test data folder: two levels up, then "examples". Moving
// either folder breaks these tests.
const fs::path kExamples = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples";

// A copy of an example project, with its bin folder.
fs::path copy_example(const tessera::test::ScratchDir& scratch, const char* example)
{
    const fs::path project = scratch / example;
    // Creates the project folder as well as bin, so the files below have a place to go.
    fs::create_directories(project / "bin");
    // The walk does not enter subfolders, and copy_file throws on a directory, so an example has
    // to be a flat folder of files.
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples / example))
        fs::copy_file(entry.path(), project / entry.path().filename());
    return project;
}

TEST(CliProjectModel, AnotherModelsProjectIsRefusedNamingItsModel)
{
    // Here example is the folder to copy, used the model the command runs as, and says a part of
    // the expected message. The last two rows pair CAN with CANopen in both directions, so that
    // the two are told apart.
    const struct {
        const char* example;
        int used;
        const char* says;
    } cases[] = {
        {"mbus-demo", 5,
         "the project's documents are of model 10 or 1010 (M-Bus Master / KNX - Converter), not of model 5: "
         "use 'tessera-cli --model 10 "},
        {"can-demo", 10, "the project's documents are of model 5 (CAN / KNX - Converter), not of model 10: "},
        {"canopen-demo", 5,
         "the project's documents are of model 6 (CANopen / KNX - Converter), not of model 5"},
        {"can-demo", 6, "are of model 5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        // A new scratch folder for each case, since can-demo occurs twice and copy_file does not
        // overwrite.
        tessera::test::ScratchDir scratch;
        const fs::path project = copy_example(scratch, c.example);
        for (const char* command : {"check", "compile"}) {
            const CliRun r = run_cli({command, project.string()}, c.used);
            EXPECT_EQ(r.code, 2) << command;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // The refusal comes before any per-document result, so stdout stays empty.
            EXPECT_EQ(r.out, "");
        }
        // compile must be refused before it writes an image.
        EXPECT_TRUE(fs::is_empty(project / "bin"));
    }
}

TEST(CliProjectModel, TheProjectsOwnModelAndItsPartnerEditionAreAccepted)
{
    tessera::test::ScratchDir scratch;
    const fs::path mbus = copy_example(scratch, "mbus-demo");
    // 10 and 1010 are the two editions named together in the refusal message, so one project
    // serves both.
    for (const int model : {10, 1010})
        EXPECT_EQ(run_cli({"check", mbus.string()}, model).code, 0) << model;
    const fs::path can = copy_example(scratch, "can-demo");
    EXPECT_EQ(run_cli({"compile", can.string()}, 5).code, 0);
}

TEST(CliProjectModel, ProjectsThatTellNoModelAreNotRefused)
{
    tessera::test::ScratchDir scratch;
    // A new project: only its bin folder.
    fs::create_directories(scratch / "New" / "bin");
    // An empty project passes check, as there is no document to contradict the model.
    EXPECT_EQ(run_cli({"check", (scratch / "New").string()}, 10).code, 0);
    // A document every model has, without a version comment.
    fs::create_directories(scratch / "Plain");
    std::ofstream(scratch / "Plain" / "ParGen.xml") << "<Par_Gen><KNX_ID_DEV>1.1.1</KNX_ID_DEV></Par_Gen>";
    for (const int model : {1, 5, 11}) {
        const CliRun r = run_cli({"check", (scratch / "Plain").string()}, model);
        // Only the refusal for a foreign model is ruled out. The exit code is left open, because
        // such a sparse project may be faulted for other reasons.
        EXPECT_EQ(r.err.find("documents are of model"), std::string::npos) << model << r.err;
    }
}

} // namespace
