// Which model types a project's documents allow.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "editors/SectionCheck.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace fs = std::filesystem;
using tessera::ModelType;

namespace {

// The comment is appended after the closing root tag, so it is a sibling of the root and not its
// child; with "" the document carries no version at all.
std::string pargen(const std::string& comment)
{
    return "<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.200</KNX_ID_DEV></Par_Gen>" + comment;
}

TEST(ProjectModels, DocumentsAndTheSettingsVersionNarrowTheModels)
{
    const std::vector<ModelType>& all = tessera::all_model_types();
    std::vector<ModelType> all_but_ethernet = all;
    // Built by removal from the full list, so it keeps that list's order; the vector comparison
    // below is sensitive to order.
    std::erase_if(all_but_ethernet, [](ModelType m) { return m == 14 || m == 1014; });
    // Each document and a known version cut the list down, and the results intersect: 1.000 leaves
    // 6, 7, 8, 9 and PDO_CANopen.xml then leaves 6. Version 1.102 (10, 1010) and the CAN frames
    // (5) share nothing, so that list is empty. An unknown version or settings that do not parse
    // narrow nothing.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<ModelType> models;
    } cases[] = {
        {"empty project", {}, all},
        {"settings without a version", {{"ParGen.xml", pargen("")}}, all},
        {"settings of a version no model has", {{"ParGen.xml", pargen("<!--SW_VERSION = 9.999-->")}}, all},
        {"settings that cannot be parsed", {{"ParGen.xml", "<Par_Gen><!--SW_VERSION = 1.102-->"}}, all},
        {"a comment that is no version", {{"ParGen.xml", pargen("<!--saved by hand-->")}}, all},
        {"M-Bus settings", {{"ParGen.xml", pargen("<!--SW_VERSION = 1.102-->")}}, {10, 1010}},
        {"a version several models share",
         {{"ParGen.xml", pargen("<!--SW_VERSION = 1.000-->")}},
         {6, 7, 8, 9}},
        {"the M-Bus network", {{"M_Bus.xml", "<M_Bus/>"}}, {10, 1010}},
        {"CAN frames", {{"CAN_Rec_Frames.xml", "<Receive_Frames/>"}}, {5}},
        {"the KNX table, which nearly every model has",
         {{"KNX_SetAccess.xml", "<BACnet_to_KNX/>"}},
         all_but_ethernet},
        {"version and document together",
         {{"ParGen.xml", pargen("<!--SW_VERSION = 1.000-->")}, {"PDO_CANopen.xml", "<PDO/>"}},
         {6}},
        {"partner edition's Modbus table", {{"ModbusM_SetAccess.xml", "<x/>"}}, {1, 1001}},
        {"documents that contradict each other",
         {{"ParGen.xml", pargen("<!--SW_VERSION = 1.102-->")}, {"CAN_Rec_Frames.xml", "<Receive_Frames/>"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so documents of one case cannot narrow the models of the next.
        tessera::test::ScratchDir dir;
        // The temporary stream closes at the end of its statement, so the text is on disk before
        // project_models looks.
        for (const auto& [name, text] : c.files)
            std::ofstream(dir / name) << text;
        EXPECT_EQ(tessera::project_models(tessera::Project::at(dir.path())), c.models);
    }
}

TEST(ProjectModels, SettingsVersionIsTheCommentAfterTheRoot)
{
    tessera::test::ScratchDir dir;
    // The same Project is asked before and after the file appears, so the version has to be read
    // from the directory at each call and not kept from the first.
    const tessera::Project project = tessera::Project::at(dir.path());
    EXPECT_EQ(tessera::settings_document_version(project), "");
    std::ofstream(dir / "ParGen.xml") << pargen("<!--SW_VERSION = 1.105-->");
    EXPECT_EQ(tessera::settings_document_version(project), "1.105");
}

} // namespace
