#include "editors/DNet.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"

using namespace tessera;

namespace {

namespace col = dnet_col;

void put_slave(DNet& editor, int row, const std::string& id, const std::string& in = "4",
               const std::string& out = "2")
{
    Table& t = editor.table();
    t.set_cell(row, col::Id, id);
    t.set_cell(row, col::NbIn, in);
    t.set_cell(row, col::NbOut, out);
}

using tessera::test::text_of;

}  // namespace

TEST(DNet, RowChecks)
{
    struct Case {
        std::string id, in, out, expected;
        int focus = 0;  // the column a failure points at
    };
    const std::vector<Case> cases = {
        {"0", "0", "0", "(passes)"},
        {"63", "65535", "65535", "(passes)"},
        {"$3F", "0x10", "2", "(passes)"},
        {"64", "0", "0", "Error in row 1!! ID must be 0 or 63", col::Id},
        {"-1", "0", "0", "Error in row 1!! ID must be 0 or 63", col::Id},
        {" ", "0", "0", "Error in row 1!! ID must be 0 or 63", col::Id},  // blanks keep the row in use
        {"1 ", "0", "0", "Error in row 1!! ID must be 0 or 63", col::Id},
        {"1", "65536", "0", "Error in row 1!! Number Byte IN must be 0 or 65535", col::NbIn},
        {"1", "", "0", "Error in row 1!! Number Byte IN must be 0 or 65535", col::NbIn},
        {"1", "0", "-1", "Error in row 1!! Number Byte OUT must be 0 or 65535", col::NbOut},
        {"1", "0", "x", "Error in row 1!! Number Byte OUT must be 0 or 65535", col::NbOut},
    };
    RowClipboard clipboard;
    DNet editor(7, clipboard);
    for (const Case& c : cases) {
        editor.reset_tables();
        put_slave(editor, 1, c.id, c.in, c.out);
        const CheckResult result = editor.Controllo_dati();
        EXPECT_EQ(text_of(result), c.expected) << c.id << "/" << c.in << "/" << c.out;
        if (result)
            test::expect_place(result, CellPlace{"ASG", 1, c.focus});
    }
}

TEST(DNet, AllSixtyFourRowsAreCheckedAndAnEmptyIdEndsTheTable)
{
    RowClipboard clipboard;
    DNet editor(7, clipboard);
    for (int r = 1; r <= kDNetRows; ++r)
        put_slave(editor, r, std::to_string(r - 1));
    EXPECT_EQ(editor.table().rows_in_use(), 64);
    EXPECT_EQ(text_of(editor.Controllo_dati()), "(passes)");
    put_slave(editor, 64, "64");
    EXPECT_EQ(text_of(editor.Controllo_dati()), "Error in row 64!! ID must be 0 or 63");

    editor.table().set_cell(3, col::Id, "");
    EXPECT_EQ(editor.table().rows_in_use(), 2);
    EXPECT_EQ(text_of(editor.Controllo_dati()), "(passes)");
}

TEST(DNet, DocumentAndRequiredAttributes)
{
    RowClipboard clipboard;
    DNet editor(7, clipboard);
    editor.load_text(R"(<DNET_Net><row ID="1" NB_IN="4" NB_OUT="2" Mnemonic="Valve &lt;A&gt;"/>)"
                     R"(<row ID=" 5" NB_IN="0" NB_OUT="16" Mnemonic=""/></DNET_Net><!--SW_VERSION = 1.000-->)",
                     "DNETM_Net.xml");
    EXPECT_EQ(editor.table().rows_in_use(), 2);
    EXPECT_EQ(editor.text(),
              R"(<DNET_Net><row ID="1" NB_IN="4" NB_OUT="2" Mnemonic="Valve &lt;A>"/>)"
              R"(<row ID=" 5" NB_IN="0" NB_OUT="16" Mnemonic=""/></DNET_Net><!--SW_VERSION = 1.000-->)");
    EXPECT_EQ(DNet(8, clipboard).text(), "<DNET_Net/>");

    // Every attribute is required: the load stops at the row that lacks one.
    try {
        editor.load_text(R"(<DNET_Net><row ID="1" NB_IN="4" NB_OUT="2" Mnemonic=""/><row ID="2" NB_IN="4" Mnemonic=""/></DNET_Net>)",
                         "DNETM_Net.xml");
        FAIL() << "no load error";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.row(), 2);
        EXPECT_EQ(e.attribute(), "NB_OUT");
    }
    EXPECT_TRUE(editor.damaged());
    EXPECT_TRUE(dnet_applies(7));
    EXPECT_FALSE(dnet_applies(8));
}
