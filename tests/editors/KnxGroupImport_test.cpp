#include "editors/KnxGroupImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"

namespace tessera {
namespace {

namespace col = knx_col;

std::string fixture(const char* name)
{
    return tessera::test::read_file(std::string(TESSERA_TEST_DATA_DIR) + "/knx_export/" + name);
}

TEST(KnxGroupImport, DatapointTypeProposals)
{
    struct Case {
        const char* dpt;
        bool bit_mode;
        int length;
        const char* format;
        int bytes;
    };
    const std::vector<Case> cases = {
        {"DPST-1-1", true, 1, "None", 1},        // 1 bit
        {"DPT-1", true, 1, "None", 1},
        {"1.001", true, 1, "None", 1},
        {"DPST-3-7", true, 4, "None", 1},        // dimming step: 4 bits
        {"DPST-5-1", false, 1, "None", 1},       // 1 byte
        {"dpst-5-10", false, 1, "None", 1},
        {"DPST-7-1", false, 2, "None", 2},       // 2-byte unsigned
        {"DPST-9-1", false, 2, "Float16 to Float32", 4},  // 2-byte float: four bytes in the array
        {"DPT-9", false, 2, "Float16 to Float32", 4},
        {"DPST-13-10", false, 4, "None", 4},     // 4 bytes
        {"DPST-14-56", false, 4, "None", 4},
        {"DPST-10-1", false, 3, "None", 3},      // the rest by their size
        {"DPST-16-0", false, 14, "None", 14},
        {"DPST-1-1, DPST-1-8", true, 1, "None", 1},
        {"", false, 1, "None", 1},               // no type: one byte
        {"DPT-999", false, 1, "None", 1},
        {"garbage", false, 1, "None", 1},
    };
    for (const Case& c : cases) {
        const DptProposal p = propose_from_dpt(c.dpt);
        EXPECT_EQ(p.bit_mode, c.bit_mode) << c.dpt;
        EXPECT_EQ(p.length, c.length) << c.dpt;
        EXPECT_EQ(p.format, c.format) << c.dpt;
        EXPECT_EQ(p.bytes, c.bytes) << c.dpt;
    }
}

std::vector<std::string> row_of(const Table& t, int r)
{
    const auto values = t.row_values(r);
    return {values.begin(), values.end()};
}

TEST(KnxGroupImport, OneColumnExportAfterTheRowsInUse)
{
    RowClipboard clipboard;
    KNXAccess editor(5, clipboard);
    // A row in use in bit mode at byte 20 (bits 6..8 reach byte 21): the first free byte is 22.
    editor.table().set_row_values(1, std::vector<std::string>{"Y", "1.1.200", "5/5/5", "Read", "Low", "None", "N",
                                                              "N", "N", "N", "N", "", "20", "6", "3", "old"});
    const GroupImportPlan plan = plan_group_import(editor, fixture("group-addresses-one-column.csv"));
    ASSERT_TRUE(plan.ok()) << plan.error->text(LangStrings());
    ASSERT_EQ(plan.added.size(), 7u);
    EXPECT_TRUE(plan.skipped.empty());

    struct Expected {
        int row;
        const char* dest;
        const char* name;
        const char* position;
        const char* bit_mode;
        const char* length;
        const char* format;
    };
    const std::vector<Expected> expected = {
        {2, "1/1/1", "Light kitchen", "22", "0", "1", "None"},
        {3, "1/1/2", "Dimmer kitchen", "23", "0", "4", "None"},
        {4, "1/1/3", "Brightness", "24", "No", "1", "None"},
        {5, "2/0/1", "Temperature, living", "25", "No", "2", "Float16 to Float32"},
        {6, "2/0/2", "Energy", "29", "No", "4", "None"},
        {7, "2/0/3", "Spare", "33", "No", "1", "None"},
        {8, "3/0/1", "Time", "34", "No", "3", "None"},
    };
    apply_group_import(editor.table(), plan);
    for (const Expected& e : expected) {
        const std::vector<std::string> row = row_of(editor.table(), e.row);
        EXPECT_EQ(row, (std::vector<std::string>{"Y", "1.1.200", e.dest, "Write", "Normal", e.format, "N", "N", "N",
                                                  "Y", "N", "", e.position, e.bit_mode, e.length, e.name}))
            << e.dest;
    }
    EXPECT_EQ(editor.table().rows_in_use(), 8);
    EXPECT_FALSE(editor.Controllo_dati());
}

TEST(KnxGroupImport, ThreeLevelExportSkipsGroupRowsAndRepeats)
{
    RowClipboard clipboard;
    KNXAccess editor(5, clipboard);
    const GroupImportPlan plan = plan_group_import(editor, fixture("group-addresses-three-levels.csv"));
    ASSERT_TRUE(plan.ok());
    std::vector<std::string> added;
    for (const GroupImportRow& row : plan.added)
        added.push_back(row.source.address + " " + row.source.name + " @" + std::to_string(row.position));
    EXPECT_EQ(added, (std::vector<std::string>{"1/1/10 Light hall @0", "1/1/11 Light\nstairs @1", "2/1/1 Setpoint @2",
                                               "2/1/2 Counter @6"}));
    std::vector<std::string> skipped;
    for (const GroupImportSkip& skip : plan.skipped)
        skipped.push_back(std::to_string(skip.source.line) + " " + skip.source.address + " " +
                          LangStrings()[skip.reason]);
    EXPECT_EQ(skipped, (std::vector<std::string>{"2 1/-/- a main or middle group", "3 1/1/- a main or middle group",
                                                 "7 2/-/- a main or middle group", "8 2/1/- a main or middle group",
                                                 "11 1/1/10 twice in the file"}));
    apply_group_import(editor.table(), plan);
    // The first row has no source to follow: 0.0.0, which the table accepts.
    EXPECT_EQ(editor.table().cell(1, col::SourceAdd), "0.0.0");
    EXPECT_FALSE(editor.Controllo_dati());
}

TEST(KnxGroupImport, SkipsWhatTheTableHoldsAndWhatDoesNotFit)
{
    RowClipboard clipboard;
    KNXAccess editor(8, clipboard);  // 455 bytes
    ASSERT_EQ(editor.Max_Num_Byte, 455);
    // Row 1 holds 1/1/1 written as a number (2305) and ends at byte 452.
    editor.table().set_row_values(1, std::vector<std::string>{"Y", "1.1.1", "2305", "Write", "Low", "None", "N", "N",
                                                              "N", "N", "N", "", "450", "No", "2", ""});
    const std::string text =
        "\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\",\"Security\"\n"
        "\"Same\",\"1/1/1\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\n"
        "\"Bad\",\"32/0/0\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\n"
        "\"Zero\",\"0/0/0\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\n"
        "\"Float\",\"1/1/2\",\"\",\"\",\"\",\"DPST-9-1\",\"Auto\"\n"
        "\"Byte\",\"1/1/3\",\"\",\"\",\"\",\"DPST-5-1\",\"Auto\"\n"
        "\"Bit\",\"1/1/4\",\"\",\"\",\"\",\"DPST-1-1\",\"Auto\"\n";
    const GroupImportPlan plan = plan_group_import(editor, text);
    ASSERT_TRUE(plan.ok());
    std::vector<std::string> skipped;
    for (const GroupImportSkip& skip : plan.skipped)
        skipped.push_back(skip.source.address + ": " + LangStrings()[skip.reason]);
    EXPECT_EQ(skipped, (std::vector<std::string>{"1/1/1: already in the table", "32/0/0: not a valid group address",
                                                 "0/0/0: not a valid group address",
                                                 "1/1/2: no room left in the data array"}));
    ASSERT_EQ(plan.added.size(), 2u);
    EXPECT_EQ(plan.added[0].position, 452);
    EXPECT_EQ(plan.added[1].position, 453);
    apply_group_import(editor.table(), plan);
    EXPECT_FALSE(editor.Controllo_dati());
}

TEST(KnxGroupImport, FullTableAndProfinetOutputArea)
{
    RowClipboard clipboard;
    KNXAccess full(5, clipboard);
    for (int r = 1; r <= kKnxRows; ++r)
        full.table().set_cell(r, col::SourceAdd, "1.1.1");
    const std::string one =
        "\"Group name\",\"Address\",\"DatapointType\"\n\"A\",\"1/1/1\",\"DPST-1-1\"\n";
    GroupImportPlan plan = plan_group_import(full, one);
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, kSkipNoRow);

    // PROFINET: "Write" rows stay below the input bytes of the settings.
    KNXAccess profinet(12, clipboard);
    profinet.apply_settings(parse_pargen_document("<Par_Gen><PROFINET_NB_IN>1</PROFINET_NB_IN></Par_Gen>"));
    ASSERT_EQ(profinet.Num_Byte_Write_OutPROFI, 1);
    const std::string two = "\"Group name\",\"Address\",\"DatapointType\"\n\"A\",\"1/1/1\",\"DPST-1-1\"\n"
                            "\"B\",\"1/1/2\",\"DPST-1-1\"\n";
    plan = plan_group_import(profinet, two);
    ASSERT_EQ(plan.added.size(), 1u);
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, kSkipNoRoom);
    apply_group_import(profinet.table(), plan);
    EXPECT_FALSE(profinet.Controllo_dati());
}

TEST(KnxGroupImport, FileThatIsNoExportChangesNothing)
{
    const LangStrings english;
    RowClipboard clipboard;
    KNXAccess editor(5, clipboard);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"Name\",\"Group\"\n\"a\",\"1/1/1\"\n",
         "The file is not a group-address export: no header row names an \"Address\" column, and no column holds a "
         "group address such as 1/2/3, 1/2/- or 1/-/- in every line."},
        // Without a header every line must hold an address in the same column.
        {"\"a\",\"1/1/1\"\n\"b\",\"x\"\n", "The file is not a group-address export: no header row names an "
                                            "\"Address\" column, and no column holds a group address such as 1/2/3, "
                                            "1/2/- or 1/-/- in every line."},
        {"\"a\",\"1/1/1\"\n\"b\"\n", "Line 2: the line holds 1 value; the table has 2 columns"},
        {"\"Group name\",\"Address\",\"DatapointType\"\n\"A\",\"1/1/1\"\n",
         "Line 2: the line holds 2 values; the table has 3 columns"},
        {"\"Group name\",\"Address\"\n\"K\xFC" "che\",\"1/1/1\"\n",
         "Line 2: the text is not UTF-8 (save the file as CSV in UTF-8)"},
        {"", "The file holds no header row."},
    };
    for (const auto& [text, message] : cases) {
        const GroupImportPlan plan = plan_group_import(editor, text);
        ASSERT_FALSE(plan.ok()) << text;
        EXPECT_EQ(plan.error->text(english), message);
        EXPECT_TRUE(plan.added.empty());
    }
}

// What a plan does with each line, without the line numbers (a file without
// its header has every line one earlier).
std::vector<std::string> outcome(const GroupImportPlan& plan)
{
    std::vector<std::string> out;
    for (const GroupImportRow& row : plan.added) {
        std::string text = "add";
        for (const std::string& value : row.values)
            text += "|" + value;
        out.push_back(text);
    }
    for (const GroupImportSkip& skip : plan.skipped)
        out.push_back("skip|" + skip.source.address + "|" + skip.source.name + "|" + std::to_string(skip.reason));
    return out;
}

std::string without_first_line(const std::string& text)
{
    return text.substr(text.find('\n') + 1);
}

TEST(KnxGroupImport, FilesWithoutTheirHeaderGiveTheSameRows)
{
    RowClipboard clipboard;
    KNXAccess editor(5, clipboard);
    struct Case {
        const char* what;
        std::string headed;
    };
    const std::vector<Case> cases = {
        {"one line per address", fixture("group-addresses-one-column.csv")},
        {"three levels", fixture("group-addresses-three-levels.csv")},
        // The older three-level form of four columns, unquoted, blank fields as a space.
        {"four columns", "Main;Middle;Sub;Address\nLighting; ; ;1/-/-\n ;Ground floor; ;1/1/-\n ; ;Light hall;1/1/10\n"
                         " ; ;Light stairs;1/1/11\n"},
        // Commas without quotes, two-level addresses, a type in the DPT-n spelling.
        {"one line, commas", "Group name,Address,Central,Unfiltered,Description,DatapointType,Security\n"
                             "Pump,3/17, , , ,DPT-5,Auto\nValve,3/18, , , ,DPST-1-1,Auto\n"},
    };
    for (const Case& c : cases) {
        const GroupImportPlan headed = plan_group_import(editor, c.headed);
        const GroupImportPlan bare = plan_group_import(editor, without_first_line(c.headed));
        ASSERT_TRUE(headed.ok()) << c.what;
        ASSERT_TRUE(bare.ok()) << c.what << ": " << bare.error->text(LangStrings());
        EXPECT_FALSE(headed.added.empty()) << c.what;
        EXPECT_EQ(outcome(bare), outcome(headed)) << c.what;
        if (!bare.added.empty())
            EXPECT_EQ(bare.added.front().source.line, headed.added.front().source.line - 1) << c.what;
    }
    // The blank fields of the four-column form take the names of their levels.
    const GroupImportPlan four = plan_group_import(editor, without_first_line(cases[2].headed));
    ASSERT_EQ(four.skipped.size(), 2u);
    EXPECT_EQ(four.skipped[1].source.name, "Ground floor");
    EXPECT_EQ(four.added[1].source.name, "Light stairs");
    const GroupImportPlan two = plan_group_import(editor, without_first_line(cases[3].headed));
    ASSERT_EQ(two.added.size(), 2u);
    EXPECT_EQ(two.added[0].source.dpt, "DPT-5");
    EXPECT_EQ(two.added[0].values[col::Length - 1], "1");
    EXPECT_EQ(two.added[1].values[col::BitMode - 1], "0");
}

}  // namespace
}  // namespace tessera
