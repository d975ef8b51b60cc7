#include "editors/DMXDefVal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "ScratchDir.h"
#include "editors/SectionCheck.h"
#include "lang/LangStrings.h"

using namespace tessera;

namespace {

using tessera::test::text_of;

namespace col = dmx_col;

class DmxDefValTest : public ::testing::Test {
protected:
    DmxDefValTest() : project(Project::at(dir.path())) {}

    void settings(const std::string& children) const
    {
        std::ofstream(dir / "ParGen.xml") << "<Par_Gen>" << children << "</Par_Gen><!--SW_VERSION = 1.104-->";
    }
    void document(const std::string& text) const { std::ofstream(dir / "DMX_Default_Values.xml") << text; }
    std::string saved() const { return tessera::test::read_file(dir / "DMX_Default_Values.xml"); }
    // `count` Row elements, row i with Default_Value "<i>" and Mnemonic "m<i>".
    static std::string numbered_rows(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text +=
                "<Row Default_Value=\"" + std::to_string(i) + "\" Mnemonic=\"m" + std::to_string(i) + "\"/>";
        return text;
    }
    static std::string dmx_document(const std::string& rows)
    {
        return "<DMX_Default_Values>" + rows + "</DMX_Default_Values>";
    }

    test::ScratchDir dir{"tessera-dmx"};
    Project project;
    RowClipboard clipboard;
    DMXDefVal dmx{11, clipboard};
};

} // namespace

TEST_F(DmxDefValTest, ChannelCountFollowsTheSettingsAtEveryShow)
{
    struct Case {
        const char* settings; // nullptr: no settings document
        int rows;
    };
    const std::vector<Case> cases = {
        {nullptr, 512},
        {"<DMX_Num_Channels>24</DMX_Num_Channels>", 24},
        {"<DMX_Num_Channels>$20</DMX_Num_Channels>", 32}, // the cell number rule
        {"<DMX_DMX>0</DMX_DMX>", 512},                    // no such key
        {"<DMX_Num_Channels>abc</DMX_Num_Channels>", 512},
        {"<DMX_Num_Channels></DMX_Num_Channels>", 512},
        // Counts the settings dialog never writes: a table of every channel,
        // not an empty one and not millions of rows.
        {"<DMX_Num_Channels>0</DMX_Num_Channels>", 512},
        {"<DMX_Num_Channels>-3</DMX_Num_Channels>", 512},
        {"<DMX_Num_Channels>100000000</DMX_Num_Channels>", 512},
        {"<DMX_Num_Channels>1</DMX_Num_Channels>", 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "ParGen.xml");
        if (c.settings)
            settings(c.settings);
        dmx.show(project);
        EXPECT_EQ(dmx.channels(), c.rows) << (c.settings ? c.settings : "no settings");
        EXPECT_EQ(dmx.table().cell(c.rows, 0), std::to_string(c.rows));
        EXPECT_EQ(dmx.table().cell(c.rows, col::DefaultValue), "0");
        EXPECT_EQ(dmx.table().cell(c.rows, col::Mnemonic), "");
    }

    // A settings document that cannot be parsed gives every channel too.
    std::ofstream(dir / "ParGen.xml") << "<Par_Gen><DMX_Num_Channels>24</Par_Gen>";
    dmx.show(project);
    EXPECT_EQ(dmx.channels(), 512);
}

TEST_F(DmxDefValTest, MoreRowsThanChannelsAreDroppedOnTheNextSave)
{
    settings("<DMX_Num_Channels>24</DMX_Num_Channels>");
    document(dmx_document(numbered_rows(512)));
    dmx.show(project);
    ASSERT_EQ(dmx.channels(), 24);
    EXPECT_EQ(dmx.table().cell(24, col::DefaultValue), "24");
    EXPECT_EQ(dmx.table().cell(24, col::Mnemonic), "m24");
    ASSERT_FALSE(dmx.Controllo_dati());
    dmx.save();
    const std::string expected = dmx_document(numbered_rows(24)) + "<!--SW_VERSION = 1.104-->";
    EXPECT_EQ(saved(), expected);
}

TEST_F(DmxDefValTest, FewerRowsThanChannelsLeaveTheRestAtZeroAndAllAreSaved)
{
    document(dmx_document(numbered_rows(10)));
    dmx.show(project);
    ASSERT_EQ(dmx.channels(), 512);
    EXPECT_EQ(dmx.table().cell(10, col::DefaultValue), "10");
    EXPECT_EQ(dmx.table().cell(11, col::DefaultValue), "0");
    EXPECT_EQ(dmx.table().cell(512, col::DefaultValue), "0");
    dmx.save();
    std::string rows = numbered_rows(10);
    for (int i = 11; i <= 512; ++i)
        rows += "<Row Default_Value=\"0\" Mnemonic=\"\"/>";
    EXPECT_EQ(saved(), dmx_document(rows) + "<!--SW_VERSION = 1.104-->");
}

TEST_F(DmxDefValTest, MissingAttributesTakeTheirDefaultsAndValuesStayAsTyped)
{
    settings("<DMX_Num_Channels>3</DMX_Num_Channels>");
    document(
        R"(<DMX_Default_Values><Row Mnemonic="lamp"/><Row Default_Value=" 0x10"/><Anything Default_Value="7"/></DMX_Default_Values>)");
    dmx.show(project);
    EXPECT_EQ(dmx.table().cell(1, col::DefaultValue), "0");
    EXPECT_EQ(dmx.table().cell(1, col::Mnemonic), "lamp");
    EXPECT_EQ(dmx.table().cell(2, col::DefaultValue), " 0x10");
    EXPECT_EQ(dmx.table().cell(2, col::Mnemonic), "");
    EXPECT_EQ(dmx.table().cell(3, col::DefaultValue), "7"); // the row element's name is not checked
    dmx.table().set_cell(3, col::Mnemonic, " spot & <wash> ");
    EXPECT_EQ(
        dmx.text(),
        R"(<DMX_Default_Values><Row Default_Value="0" Mnemonic="lamp"/><Row Default_Value=" 0x10" Mnemonic=""/>)"
        R"(<Row Default_Value="7" Mnemonic=" spot &amp; &lt;wash> "/></DMX_Default_Values><!--SW_VERSION = 1.104-->)");
}

TEST_F(DmxDefValTest, EveryChannelIsCheckedForAValueFrom0To255)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"255", "(passes)"},
        {"0x10", "(passes)"},
        {"$FF", "(passes)"},
        {"  7", "(passes)"},
        {"256", "Error row 7!! Default Value must be between 0 and 255"},
        {"-1", "Error row 7!! Default Value must be between 0 and 255"},
        {"", "Error row 7!! Default Value must be between 0 and 255"},
        {"7 ", "Error row 7!! Default Value must be between 0 and 255"},
        {"x", "Error row 7!! Default Value must be between 0 and 255"},
    };
    dmx.set_channels(512);
    for (const Case& c : cases) {
        dmx.table().set_cell(7, col::DefaultValue, c.value);
        EXPECT_EQ(text_of(dmx.Controllo_dati()), c.expected) << '"' << c.value << '"';
    }
    // No key column ends the table: the last channel is checked as well, and
    // the first failing channel is the one reported.
    dmx.table().set_cell(7, col::DefaultValue, "1");
    dmx.table().set_cell(512, col::DefaultValue, "");
    EXPECT_EQ(text_of(dmx.Controllo_dati()), "Error row 512!! Default Value must be between 0 and 255");
    dmx.table().set_cell(300, col::DefaultValue, "999");
    const CheckResult failure = dmx.Controllo_dati();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->entries(), (std::vector<int>{886, 887}));
    EXPECT_EQ(text_of(failure), "Error row 300!! Default Value must be between 0 and 255");
    test::expect_place(failure, CellPlace{"ACG_DMX_Default", 300, col::DefaultValue});
}

TEST_F(DmxDefValTest, SectionCheckOfTheCommandLine)
{
    const auto checks = section_checks();
    const auto entry = std::find_if(checks.begin(), checks.end(), [](const SectionCheck& c) {
        return c.section == "DMX_Default_Values.xml";
    });
    ASSERT_NE(entry, checks.end());
    for (ModelType model : all_model_types())
        EXPECT_EQ(entry->applies(model), model == 11 || model == 1011) << model;

    settings("<DMX_Num_Channels>24</DMX_Num_Channels>");
    EXPECT_FALSE(entry->run(11, project)); // no document: 24 channels of "0"
    document(
        R"(<DMX_Default_Values><Row Default_Value="1"/><Row Default_Value="300"/></DMX_Default_Values>)");
    EXPECT_EQ(text_of(entry->run(1011, project)), "Error row 2!! Default Value must be between 0 and 255");
    document("<DMX_Default_Values><Row Default_Value=\"1\">");
    EXPECT_THROW(entry->run(11, project), ParseError);
}

TEST_F(DmxDefValTest, NoRowOperationsAndTheDialogTexts)
{
    const EditorSpec& spec = dmx_defval_spec();
    EXPECT_FALSE(spec.row_operations);
    EXPECT_FALSE(spec.copy_paste);
    EXPECT_EQ(spec.texts.caption, 879);
    EXPECT_EQ(spec.texts.ok, 881);
    EXPECT_EQ(spec.texts.cancel, 882);
    const LangStrings lang;
    const Table& t = dmx.table();
    EXPECT_EQ(lang[t.column(0).header], "Channel");
    EXPECT_EQ(lang[t.column(col::DefaultValue).header], "Default Value");
    EXPECT_EQ(lang[t.column(col::Mnemonic).header], "Mnemonic");
    for (int c = 0; c < t.column_count(); ++c)
        EXPECT_NE(t.column(c).hint, 0) << "column " << c << " has no hint";
}
