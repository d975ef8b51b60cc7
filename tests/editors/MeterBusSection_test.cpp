/*
 * Writes small M-Bus documents into a scratch project and holds three project-level functions to
 * their exact answers. check_mbus_network returns a result that tests false when the network is
 * accepted and otherwise carries a message; strict_mbus_document returns a list of findings;
 * saved_meters_left_out reads the communication settings and tells why wired or wireless meters
 * would be left out. Documents are overwritten between cases, so an expectation belongs to the
 * write just above it.
 */
#include "editors/MeterBus.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "ScratchDir.h"
#include "compiler/ProjectDir.h"
#include "editors/MeterBusLists.h"
#include "shell/Errors.h"
#include "shell/ProjectStore.h"

using namespace tessera;
using tessera::test::entry_of;
using tessera::test::ScratchDir;
using tessera::test::ScratchProject;
using tessera::test::text_of;

// The network's checks over the project: the section check, the strict
// reading, and the settings that leave nodes out.
TEST(MeterBusSectionCheck, MBusTypeOutsideItsListIsRefusedNamingNodeAndAttribute)
{
    ScratchProject p;
    for (const char* value : {"0", "1"}) {
        p.write(SectionFile::MBus,
                std::string(R"(<M-Bus_Network><Nodo MBus_Type=")") + value + R"("/></M-Bus_Network>)");
        EXPECT_FALSE(check_mbus_network(10, p.project())) << value;
    }
    // Cut down to one byte, 256 would become 0 and pass as wireless, so the check has to judge the
    // whole number.
    for (const char* value : {"2", "256", "-1", "x", ""}) {
        // The first node has no MBus_Type at all and draws no message, so the refusal must name
        // node 2, counted from 1.
        p.write(SectionFile::MBus,
                std::string(R"(<M-Bus_Network><Nodo/><Nodo Descrizione="Water" MBus_Type=")") + value +
                    R"("/></M-Bus_Network>)");
        EXPECT_EQ(
            text_of(check_mbus_network(10, p.project())),
            std::string("Error!! M-Bus Type must be 0 (wM-Bus) or 1 (M-Bus on wires): node 2 (\"Water\"), "
                        "attribute MBus_Type=\"") +
                value + "\"");
    }
}

TEST(MeterBusSectionCheck, LongUnitTextAndTooManyWiredNodes)
{
    ScratchProject p;
    // Variable 2 is disabled and is refused all the same. Its text of 256 characters is one over
    // the limit.
    p.write(SectionFile::MBus,
            R"(<M-Bus_Network><Nodo Descrizione="Gas"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/>)"
            R"(<Variabile Enable="0" Desc="Unit" Type="21" Fun_Field="0" Dim="0" VIF_ASCII=")" +
                std::string(256, 'm') + R"("/></Nodo></M-Bus_Network>)");
    EXPECT_EQ(text_of(check_mbus_network(10, p.project())),
              "Error!! VIF ASCII String must be at most 255 characters long: node 1 (\"Gas\"), variable 2 "
              "(\"Unit\")");

    // Nodes without MBus_Type count as wired. Secondary IDs 0 to 255 keep the 256 nodes distinct,
    // and their one-byte variables add up to only 256 bytes, so it is the limit of 255 wired nodes
    // that is hit and not the one on bytes.
    std::string many = "<M-Bus_Network>";
    for (int i = 0; i < 256; ++i)
        many += R"(<Nodo Node_ID_Type="1" ID_Secondary=")" + std::to_string(i) +
                R"("><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)";
    p.write(SectionFile::MBus, many + "</M-Bus_Network>");
    EXPECT_EQ(entry_of(check_mbus_network(10, p.project())), 1077);
}

TEST(MeterBusStrict, ListIndicesOutsideTheirLists)
{
    ScratchProject p;
    struct Case {
        const char* node;     // node attributes
        const char* variable; // variable attributes besides the required ones
        const char* flagged;  // the attribute found, or "" for none
    };
    const Case cases[] = {
        {"", "", ""},
        {"", R"(Type="999999")", "Type"},
        {"", R"(Type="65535")", ""}, // the scan's "no Type of Data"
        {"", R"(Fun_Field="-7")", "Fun_Field"},
        {"", R"(Dim="2147483647")", "Dim"},
        {"", R"(Dim="255")", ""}, // the scan's "no dimension"
        {"", R"(VIFE="100000")", "VIFE"},
        {"", R"(VIFE="151")", ""}, // decoder codes past the editor's list
        {"", R"(Post_Operation="-3")", "Post_Operation"},
        {"", R"(Post_Operation="13")", "Post_Operation"},
        {"", R"(Unit="256")", "Unit"},
        {"", R"(Post_Operation="x")", "Post_Operation"},
        {R"(MBus_Type="2")", "", "MBus_Type"},
        {R"(Cut_After="250")", "", "Cut_After"},
        {R"(Cut_After="249")", "", ""},
        {R"(Swap_IN="2")", "", "Swap_IN"},
        {R"(Var_List_Type="-1")", "", "Var_List_Type"},
        {R"(Node_ID_Type="7")", "", "Node_ID_Type"},
    };
    for (const Case& c : cases) {
        std::string variable = c.variable;
        // The required attributes a case does not set are filled in with 0, so that the case's own
        // value is the only thing to find. A case with just Type gets Fun_Field and Dim added.
        for (const char* required : {"Type", "Fun_Field", "Dim"})
            if (variable.find(std::string(required) + "=") == std::string::npos)
                variable += std::string(" ") + required + R"(="0")";
        p.write(SectionFile::MBus, std::string("<M-Bus_Network><Nodo Descrizione=\"A\"/><Nodo ") + c.node +
                                       "><Variabile " + variable + "/></Nodo></M-Bus_Network>");
        const std::vector<StrictFinding> found = strict_mbus_document(p.project().file(SectionFile::MBus));
        // The message after EXPECT_TRUE is built only when the check fails, so front() is not
        // called on an empty list.
        if (std::string_view(c.flagged).empty()) {
            EXPECT_TRUE(found.empty()) << c.node << c.variable << ": " << found.front().problem;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.node << c.variable;
        EXPECT_EQ(found[0].attribute, c.flagged);
        EXPECT_EQ(found[0].row, 2);
        // rfind with start 0 matches only at the beginning of the text, which makes this a test
        // for a prefix.
        EXPECT_EQ(found[0].problem.rfind("node 2", 0), 0u) << found[0].problem;
    }
    p.write(SectionFile::MBus, "<Par_Gen/>");
    EXPECT_EQ(strict_mbus_document(p.project().file(SectionFile::MBus)).size(), 1u); // the root alone
}

TEST(MeterBusLeftOut, SettingsThatLeaveEveryNodeOfAKindOut)
{
    ScratchDir dir;
    const auto pargen = dir / "ParGen.xml";
    // The flag picks the kind of meter asked about, false for wired and true for wireless. No
    // ParGen.xml has been written yet, and a missing file is itself a reason to leave the meters
    // out.
    EXPECT_EQ(
        text_of(saved_meters_left_out(pargen, false)),
        "The saved meters are left out of the image until this changes: the project has no communication "
        "settings yet (ParGen.xml)");
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next line reads the file.
    std::ofstream(pargen) << "<Par_Gen><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present>"
                             "<MBus_Options_Wireless_Present>0</MBus_Options_Wireless_Present></Par_Gen>";
    EXPECT_FALSE(saved_meters_left_out(pargen, false));
    EXPECT_EQ(
        text_of(saved_meters_left_out(pargen, true)),
        "The saved meters are left out of the image until this changes: M-Bus Wireless is Not Present in the "
        "communication settings");
    std::ofstream(pargen)
        << "<Par_Gen><MBus_Options_Wireless_Present>1</MBus_Options_Wireless_Present></Par_Gen>";
    EXPECT_FALSE(saved_meters_left_out(pargen, true));
    // The file now lacks MBus_Options_Wire_Present, and a missing option leaves the wired meters
    // out.
    EXPECT_EQ(entry_of(saved_meters_left_out(pargen, false)), 1087);
    EXPECT_EQ(saved_meters_left_out(pargen, false)->entries().back(), 1081);
}
