/*
 * Checks how the receive and transmit CAN frame tables judge, load and save their rows. Check
 * tests put a passing row with a few cells changed into an editor and call Controllo_dati, which
 * gives an empty result for a pass or else the first failure, with its message text and the cell
 * it points at. Load tests feed XML through load_text and read the cells or the whole document
 * back with text(). Cells set earlier in a test stay until they are overwritten or reset_tables is
 * called, so the order of statements matters.
 */
#include "editors/CANFrames.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RowChecks.h"

using namespace tessera;

namespace {

namespace rx = can_rx_col;
namespace tx = can_tx_col;

using namespace row_checks;

// A row that passes every check of each table.
const row_checks::GoodRow put_receive{{{rx::CobId, "100"}, {rx::Type, "2.0A (11 bits)"},
                                       {rx::Dim, "2"},     {rx::TimeOut, "0"},
                                       {rx::Byte1, "0"},   {rx::Byte1 + 1, "1"}}};
// Dim is 1, so only Byte1 is looked at, and OnTimer is N, so Time can be left out; a case that
// ticks OnTimer has to set Time as well.
const row_checks::GoodRow put_transmit{{
    {tx::CobId, "200"}, {tx::Type, "2.0A (11 bits)"}, {tx::Dim, "1"},     {tx::OnChange, "Y"},
    {tx::OnCmd, "N"},   {tx::OnTimer, "N"},           {tx::Byte1, "None"}}};

using CanFramesTest = row_checks::FrameTables<ReceiveCAN, TransmitCAN, 5>;

}  // namespace

TEST_F(CanFramesTest, ReceiveChecks)
{
    // The limits follow the type: 11 bits end at 2047 and 29 bits at 0x1FFFFFFF, so 2048 fails
    // under one and passes under the other. The third value of a case names the failing column
    // where it is not the last one changed: 0x20000000 sits in CobId though Type is changed after
    // it. The Byte8 case leaves Byte3 to Byte7 blank and the failure still lands on Byte8, because
    // a blank byte passes like None, while a lower-case none is refused.
    const std::vector<Case> cases = {
        {{}, "(passes)"},
        {{{rx::CobId, "2048"}}, "Error row 1!! CobID must be between 0 and 2047"},
        {{{rx::CobId, "2048"}, {rx::Type, "2.0B (29 bits)"}}, "(passes)"},
        {{{rx::CobId, "0x1FFFFFFF"}, {rx::Type, "2.0B (29 bits)"}}, "(passes)"},
        {{{rx::CobId, "0x20000000"}, {rx::Type, "2.0B (29 bits)"}},
         "Error row 1!! CobID must be between 0x00000000 and 0x1FFFFFFF", rx::CobId},
        {{{rx::CobId, "4000"}, {rx::Type, ""}}, "(passes)"},  // no type: checked as 29-bit
        {{{rx::CobId, "$7FF"}}, "(passes)"},
        {{{rx::CobId, "-1"}}, "Error row 1!! CobID must be between 0 and 2047"},
        {{{rx::Dim, "0"}}, "Error row 1!! Dimension must be between 1 and 8"},
        {{{rx::Dim, "9"}}, "Error row 1!! Dimension must be between 1 and 8"},
        {{{rx::TimeOut, ""}}, "Error row 1!! TimeOut must be between 0 and 100000000 milliseconds"},
        {{{rx::TimeOut, "100000001"}}, "Error row 1!! TimeOut must be between 0 and 100000000 milliseconds"},
        {{{rx::Dim, "2"}, {rx::Byte1 + 2, "5000"}}, "(passes)"},  // above the dimension: not checked
        {{{rx::Dim, "1"}, {rx::Byte1, "None"}}, "(passes)"},
        {{{rx::Dim, "1"}, {rx::Byte1, " "}}, "(passes)"},
        {{{rx::Byte1, "1439"}}, "Error row 1!! Byte1 must be between 0 and 1438 or None"},
        {{{rx::Byte1 + 1, "none"}}, "Error row 1!! Byte2 must be between 0 and 1438 or None"},
        {{{rx::Dim, "8"}, {rx::Byte8, "x"}}, "Error row 1!! Byte8 must be between 0 and 1438 or None"},
        {{{rx::Enable, "N"}, {rx::CobId, "9999"}}, "(passes)"},
        {{{rx::Enable, " y"}, {rx::CobId, "9999"}}, "Error row 1!! CobID must be between 0 and 2047"},
    };
    expect_row_checks(receive, put_receive, "ACG_CAN_Receive", cases);
}

TEST_F(CanFramesTest, FirstFailingRowIsReportedAndEmptyCobIdEndsTheTable)
{
    // Three passing rows come first, so the row number 4 in the message can only come from walking
    // down the table; row 5 is wrong too but must not be reported.
    for (int r = 1; r <= 3; ++r)
        put_receive(receive, r);
    put_receive(receive, 4, {{rx::Dim, "3"}, {rx::Byte1 + 2, "1439"}});
    put_receive(receive, 5, {{rx::CobId, "99999"}});
    const CheckResult failure = receive.Controllo_dati();
    EXPECT_EQ(text_of(failure), "Error row 4!! Byte3 must be between 0 and 1438 or None");
    ASSERT_NO_FATAL_FAILURE(expect_place(failure, CellPlace{"ACG_CAN_Receive", 4, rx::Byte1 + 2}));
    // Byte3 is still wrong at this point, so getting Dim back shows that the dimension is checked
    // before the bytes.
    receive.table().set_cell(4, rx::Dim, "9");
    EXPECT_EQ(receive.Controllo_dati()->place()->column, rx::Dim);
    // With a blank CobID the walk ends at row 4 and does not reach the 99999 in row 5.
    receive.table().set_cell(4, rx::CobId, "  ");
    EXPECT_EQ(text_of(receive.Controllo_dati()), "(passes)");
}

TEST_F(CanFramesTest, TransmitChecks)
{
    const std::vector<Case> cases = {
        {{}, "(passes)"},
        {{{tx::Time, "100000001"}}, "(passes)"},  // OnTimer not ticked
        {{{tx::OnTimer, "Y"}, {tx::Time, "100000001"}},
         "Error row 1!! Time must be between 0 and 100000000 milliseconds"},
        {{{tx::OnTimer, "y"}, {tx::Time, ""}}, "Error row 1!! Time must be between 0 and 100000000 milliseconds"},
        {{{tx::OnTimer, "Y"}, {tx::Time, "100000000"}}, "(passes)"},
        {{{tx::CobId, "2048"}}, "Error row 1!! CobID must be between 0 and 2047"},
        {{{tx::Dim, "x"}}, "Error row 1!! Dimension must be between 1 and 8"},
        {{{tx::Byte1, "-1"}}, "Error row 1!! Byte1 must be between 0 and 1438 or None"},
    };
    expect_row_checks(transmit, put_transmit, "ACG_CAN_Transmit", cases);
    // The messages come from the transmit dialog's own entries.
    transmit.reset_tables();
    put_transmit(transmit, 1, {{tx::Byte1, "2000"}});
    const auto failure = transmit.Controllo_dati();
    ASSERT_TRUE(failure);
    // The wording matches that of the receive table, so the text could not tell the two dialogs
    // apart and the entry numbers are compared instead.
    EXPECT_EQ(failure->entries(), (std::vector<int>{1147, 1152, 1153}));
    EXPECT_EQ(*failure->place(), (CellPlace{"ACG_CAN_Transmit", 1, tx::Byte1}));
    put_transmit(transmit, 1, {{tx::OnTimer, "Y"}, {tx::Time, "x"}});
    EXPECT_EQ(transmit.Controllo_dati()->place()->column, tx::Time);
    put_transmit(transmit, 1, {{tx::CobId, "x"}});
    EXPECT_EQ(transmit.Controllo_dati()->place()->column, tx::CobId);
}

TEST_F(CanFramesTest, ReceiveLoadDefaultsAndDocument)
{
    // Row 1 lacks Enable and TimeOut, which load as Y and 0; its missing CAN_Type, Byte2 and
    // Mnemonic load as empty text. The defaults then become part of the saved document.
    receive.load_text(R"(<Receive_Frames><row COBID="$181" Dim="2" Byte1="4"/><row Enable="N" COBID="7"/></Receive_Frames>)",
                      "CAN_Rec_Frames.xml");
    const Table& t = receive.table();
    EXPECT_EQ(t.cell(1, rx::Enable), "Y");
    EXPECT_EQ(t.cell(1, rx::TimeOut), "0");
    EXPECT_EQ(t.cell(1, rx::Type), "");
    EXPECT_EQ(t.cell(1, rx::Byte1 + 1), "");
    EXPECT_EQ(t.cell(1, rx::Mnemonic), "");
    EXPECT_EQ(t.cell(2, rx::Enable), "N");
    EXPECT_EQ(t.rows_in_use(), 2);
    EXPECT_EQ(receive.text(),
              R"(<Receive_Frames><row Enable="Y" COBID="$181" CAN_Type="" Dim="2" TimeOut="0" Byte1="4" Byte2="" )"
              R"(Byte3="" Byte4="" Byte5="" Byte6="" Byte7="" Byte8="" Mnemonic=""/>)"
              R"(<row Enable="N" COBID="7" CAN_Type="" Dim="" TimeOut="0" Byte1="" Byte2="" Byte3="" Byte4="" )"
              R"(Byte5="" Byte6="" Byte7="" Byte8="" Mnemonic=""/></Receive_Frames>)");
}

TEST_F(CanFramesTest, TransmitLoadDefaults)
{
    // The default of Time depends on OnTimer: row 1 has no OnTimer, which loads as N, and Time
    // stays empty; row 2 has Y and gets 0; row 3 keeps its own 50.
    transmit.load_text(R"x(<Transmit_Frames><row COBID="1"/><row COBID="2" OnTimer="Y"/><row COBID="3" OnTimer="Y" Time="50" OnChange="N"/></Transmit_Frames>)x",
                       "CAN_Send_Frames.xml");
    const Table& t = transmit.table();
    EXPECT_EQ(t.cell(1, tx::Enable), "Y");
    EXPECT_EQ(t.cell(1, tx::Type), "2.0A (11 bits)");
    EXPECT_EQ(t.cell(1, tx::OnChange), "Y");
    EXPECT_EQ(t.cell(1, tx::OnCmd), "N");
    EXPECT_EQ(t.cell(1, tx::OnTimer), "N");
    EXPECT_EQ(t.cell(1, tx::Time), "");
    EXPECT_EQ(t.cell(2, tx::Time), "0");
    EXPECT_EQ(t.cell(3, tx::Time), "50");
    EXPECT_EQ(t.cell(3, tx::OnChange), "N");
}

TEST_F(CanFramesTest, TransmitDocumentKeepsBytesAboveTheDimension)
{
    put_transmit(transmit, 1, {{tx::Dim, "2"}, {tx::Byte1 + 2, "5000"}, {tx::Mnemonic, "a&b"}});
    EXPECT_FALSE(transmit.Controllo_dati());
    // The raw strings need the x delimiter because the type text ends in a bracket followed by a
    // quote, which would close a plain one.
    EXPECT_EQ(transmit.text(),
              R"x(<Transmit_Frames><row Enable="Y" COBID="200" CAN_Type="2.0A (11 bits)" Dim="2" OnChange="Y" )x"
              R"x(OnCMD="N" OnTimer="N" Time="" Byte1="None" Byte2="" Byte3="5000" Byte4="" Byte5="" Byte6="" )x"
              R"x(Byte7="" Byte8="" Mnemonic="a&amp;b"/></Transmit_Frames>)x");
}

TEST(CanFramesDocument, VersionCommentOnlyForModel7)
{
    RowClipboard clipboard;
    ReceiveCAN on7(7, clipboard);
    EXPECT_NE(on7.text().find("<!--SW_VERSION = 1.101-->"), std::string::npos);
    ReceiveCAN on5(5, clipboard);
    EXPECT_EQ(on5.text(), "<Receive_Frames/>");
    EXPECT_TRUE(can_frames_apply(5));
    EXPECT_FALSE(can_frames_apply(6));
}

TEST_F(CanFramesTest, HeaderHintsAndByteItems)
{
    ASSERT_EQ(receive.Hint_ReceiveCAN().size(), 14u);
    EXPECT_EQ(receive.Hint_ReceiveCAN()[0], 1029);
    EXPECT_EQ(header_hint(receive.table(), rx::TimeOut), 1034);
    EXPECT_EQ(header_hint(receive.table(), rx::Byte8), 1042);
    EXPECT_EQ(header_hint(receive.table(), rx::Mnemonic), 1043);
    EXPECT_EQ(header_hint(receive.table(), 0), 0);
    ASSERT_EQ(transmit.Hint_TransmitCAN().size(), 17u);
    EXPECT_EQ(header_hint(transmit.table(), tx::OnCmd), 1163);
    EXPECT_EQ(header_hint(transmit.table(), tx::Time), 1137);
    EXPECT_EQ(header_hint(transmit.table(), tx::Mnemonic), 1146);
    // None comes first, then 0 to 1438, which is 1 + 1439 = 1440 items.
    const auto items = receive.table().items(rx::Byte1);
    ASSERT_EQ(items.size(), 1440u);
    EXPECT_EQ(items.front(), "None");
    EXPECT_EQ(items.back(), "1438");
    EXPECT_EQ(receive.spec().texts.button_hints, (std::array<int, 6>{1023, 1024, 1025, 1026, 1027, 1028}));
    EXPECT_EQ(transmit.spec().texts.delete_question, 1161);
}
