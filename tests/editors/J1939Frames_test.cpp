#include "editors/J1939Frames.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RowChecks.h"

using namespace tessera;

namespace {

namespace rx = j1939_rx_col;
namespace tx = j1939_tx_col;

using namespace row_checks;

// A receive row that passes: a single frame kept whole.
const row_checks::GoodRow put_receive{
    {{rx::DataPage, "0"}, {rx::Pgn, "65262"}, {rx::SourceAddress, "0"}, {rx::TransportProtocol, "N"}, {rx::CancelData, "N"}}};
// A transmit row that passes: 8 bytes, no timer.
const row_checks::GoodRow put_transmit{{{tx::Priority, "6"}, {tx::DataPage, "0"}, {tx::Pgn, "65262"},
                                        {tx::SourceAddress, "0"}, {tx::NumBytes, "8"}, {tx::OnRequest, "N"},
                                        {tx::OnDataChange, "N"}, {tx::OnTimer, "N"}}};

// A receive row by the transport protocol keeping `count` bytes from byte 0.
std::vector<Cell> tp_row(int count)
{
    return {{rx::TransportProtocol, "Y"}, {rx::StartByte, "0"}, {rx::NumBytes, std::to_string(count)}};
}

// The dialog focuses the cell a failure names (both tables are "sga").
void expect_place(const CheckResult& result, int row, int col)
{
    row_checks::expect_place(result, CellPlace{"sga", row, col});
}

using J1939Test = row_checks::FrameTables<ReceiveJ1939, TransmitJ1939, 9>;

}  // namespace

TEST_F(J1939Test, ReceiveRowChecks)
{
    const std::vector<Case> cases = {
        {{}, "(passes)"},
        {{{rx::DataPage, ""}}, "Error in row 1!! Data Page must be 0 or 1"},
        {{{rx::Pgn, "0xFFFF"}}, "(passes)"},
        {{{rx::Pgn, "65536"}}, "Error in row 1!! PGN must be between 0x0000 and 0xFFFF"},
        {{{rx::Pgn, "abc"}}, "Error in row 1!! PGN must be between 0x0000 and 0xFFFF"},
        {{{rx::SourceAddress, "239"}}, "(passes)"},
        {{{rx::SourceAddress, "240"}}, "Error in row 1!! Source Address must be between 0 and 239"},
        // A single frame: Start Byte and N° Byte both or neither.
        {{{rx::StartByte, "1"}, {rx::NumBytes, "7"}}, "(passes)"},
        {{{rx::StartByte, "1"}, {rx::NumBytes, "8"}}, "Error in row 1!! The Number Bytes plus Start Byte must be minor of 9", rx::NumBytes},
        {{{rx::StartByte, "0"}, {rx::NumBytes, "1"}}, "Error in row 1!! The Start Byte must be between 1 and 8", rx::StartByte},
        {{{rx::StartByte, "1"}, {rx::NumBytes, "9"}}, "Error in row 1!! The Number Bytes must be between 1 and 8", rx::NumBytes},
        {{{rx::StartByte, "1"}, {rx::NumBytes, ""}}, "Error in row 1!! Start Byte and Number Bytes must be both compiled", rx::NumBytes},
        {{{rx::StartByte, ""}, {rx::NumBytes, "3"}}, "Error in row 1!! Start Byte and Number Bytes must be both compiled", rx::StartByte},
        {{{rx::StartByte, "  "}, {rx::NumBytes, " "}}, "(passes)"},
        // By the transport protocol: Start Byte plus N° Byte at most 1785.
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, "1300"}, {rx::NumBytes, "485"}}, "(passes)"},
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, "1785"}, {rx::NumBytes, "0"}}, "(passes)"},
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, "1300"}, {rx::NumBytes, "486"}},
         "Error in row 1!! Start Byte plus Number Bytes must be between 0 and 1785", rx::NumBytes},
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, "1786"}, {rx::NumBytes, "0"}},
         "Error in row 1!! Start Byte must be between 0 and 1785", rx::StartByte},
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, ""}, {rx::NumBytes, ""}},
         "Error in row 1!! Start Byte must be between 0 and 1785", rx::StartByte},
        {{{rx::TransportProtocol, "Y"}, {rx::StartByte, "0"}, {rx::NumBytes, "-1"}},
         "Error in row 1!! Start Byte plus Number Bytes must be between 0 and 1785", rx::NumBytes},
        // Only an exact "Y" means the transport protocol.
        {{{rx::TransportProtocol, "y"}, {rx::StartByte, "1300"}, {rx::NumBytes, "485"}},
         "Error in row 1!! The Start Byte must be between 1 and 8", rx::StartByte},
    };
    expect_row_checks(receive, put_receive, "sga", cases);
}

// The running total of the receive table: a single frame counts 8 bytes, or
// N° Byte when it keeps only part of the frame; a transport-protocol group
// counts N° Byte. The total message carries no row number.
TEST_F(J1939Test, ReceiveByteTotal)
{
    struct Case {
        std::vector<std::vector<Cell>> rows;
        std::string expected;
    };
    const std::vector<Cell> part_of_frame = {{rx::StartByte, "1"}, {rx::NumBytes, "7"}};
    const std::vector<Case> cases = {
        {{tp_row(512)}, "(passes)"},
        {{tp_row(513)}, "Error!! Too many bytes of data, the max number is 512"},
        {{tp_row(504), {}}, "(passes)"},
        {{tp_row(505), {}}, "Error!! Too many bytes of data, the max number is 512"},
        {{tp_row(505), part_of_frame}, "(passes)"},
        {{tp_row(506), part_of_frame}, "Error!! Too many bytes of data, the max number is 512"},
        // A row's own failure comes before the total it would reach.
        {{tp_row(512), {{rx::SourceAddress, "300"}}}, "Error in row 2!! Source Address must be between 0 and 239"},
    };
    for (const Case& c : cases) {
        receive.reset_tables();
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            put_receive(receive, static_cast<int>(r) + 1, c.rows[r]);
        const CheckResult result = receive.Controllo_dati();
        EXPECT_EQ(text_of(result), c.expected) << c.expected;
        // The total points at the bytes of the row that passes the limit.
        if (result && c.expected.starts_with("Error!!"))
            expect_place(result, static_cast<int>(c.rows.size()), rx::NumBytes);
    }

    // 62 whole single frames: 496 bytes.
    receive.reset_tables();
    for (int r = 1; r <= kJ1939Rows; ++r)
        put_receive(receive, r);
    EXPECT_EQ(text_of(receive.Controllo_dati()), "(passes)");
    receive.table().set_cell(kJ1939Rows, rx::SourceAddress, "240");
    EXPECT_EQ(text_of(receive.Controllo_dati()), "Error in row 62!! Source Address must be between 0 and 239");
    expect_place(receive.Controllo_dati(), 62, rx::SourceAddress);
}

TEST_F(J1939Test, TransmitRowChecks)
{
    const std::vector<Case> cases = {
        {{}, "(passes)"},
        {{{tx::Priority, "7"}}, "(passes)"},
        {{{tx::Priority, "8"}}, "Error in row 1!! Priority must be between 0 and 7"},
        {{{tx::Priority, ""}}, "Error in row 1!! Priority must be between 0 and 7"},
        {{{tx::DataPage, ""}}, "Error in row 1!! Data Page must be 0 or 1"},
        {{{tx::Pgn, "0x1FFFF"}}, "(passes)"},
        {{{tx::Pgn, "131072"}}, "Error in row 1!! PGN must be between 0x00000 and 0x1FFFF"},
        {{{tx::SourceAddress, "255"}}, "(passes)"},
        {{{tx::SourceAddress, "256"}}, "Error in row 1!! Source Address must be between 0 and 255"},
        // The limit follows the text without a blank.
        {{{tx::NumBytes, "0"}}, "Error in row 1!! Num Byte must be between 1 and512"},
        {{{tx::NumBytes, "513"}}, "Error in row 1!! Num Byte must be between 1 and512"},
        {{{tx::NumBytes, "512"}}, "(passes)"},
        // Send Timer only counts while On Timer is ticked.
        {{{tx::SendTimer, "0"}}, "(passes)"},
        {{{tx::OnTimer, "Y"}, {tx::SendTimer, "0"}}, "Error in row 1!! Send Timer must be between 1 and 65535 ms", tx::SendTimer},
        {{{tx::OnTimer, "Y"}, {tx::SendTimer, "65536"}}, "Error in row 1!! Send Timer must be between 1 and 65535 ms", tx::SendTimer},
        {{{tx::OnTimer, "Y"}, {tx::SendTimer, "65535"}}, "(passes)"},
        {{{tx::OnTimer, "y"}, {tx::SendTimer, "0"}}, "(passes)"},
    };
    expect_row_checks(transmit, put_transmit, "sga", cases);
}

TEST_F(J1939Test, TransmitByteTotalAndTheEndOfTheTable)
{
    put_transmit(transmit, 1, {{tx::NumBytes, "512"}});
    EXPECT_EQ(text_of(transmit.Controllo_dati()), "(passes)");
    put_transmit(transmit, 2, {{tx::NumBytes, "1"}});
    EXPECT_EQ(text_of(transmit.Controllo_dati()), "Error!! Too many bytes of data, the max number is 512");
    expect_place(transmit.Controllo_dati(), 2, tx::NumBytes);

    // The total comes before the row's timer check.
    transmit.reset_tables();
    put_transmit(transmit, 1, {{tx::NumBytes, "500"}});
    put_transmit(transmit, 2, {{tx::NumBytes, "13"}, {tx::OnTimer, "Y"}, {tx::SendTimer, ""}});
    EXPECT_EQ(text_of(transmit.Controllo_dati()), "Error!! Too many bytes of data, the max number is 512");

    // Priority without PGN ends the table: what follows is neither checked nor saved.
    transmit.reset_tables();
    put_transmit(transmit, 1);
    transmit.table().set_cell(2, tx::Priority, "9");
    put_transmit(transmit, 3, {{tx::Priority, "9"}});
    EXPECT_EQ(transmit.table().rows_in_use(), 1);
    EXPECT_EQ(text_of(transmit.Controllo_dati()), "(passes)");
    EXPECT_EQ(transmit.text(),
              R"(<Receive_J1939><row Priority="6" DP="0" PGN="65262" SA="0" TP_NByte="8" On_Request="N" )"
              R"(On_Data_Change="N" On_Timer="N" SendTimer="" Mnemonic=""/></Receive_J1939><!--SW_VERSION = 1.000-->)");

    // A PGN of blanks is content: the row is in use and fails.
    transmit.table().set_cell(2, tx::Pgn, " ");
    EXPECT_EQ(text_of(transmit.Controllo_dati()), "Error in row 2!! Priority must be between 0 and 7");
    expect_place(transmit.Controllo_dati(), 2, tx::Priority);
}

TEST_F(J1939Test, TransmitLoadsDefaultsAndOlderTriggerRows)
{
    transmit.load_text(
        R"(<Receive_J1939>)"
        R"(<row PGN="1"/>)"
        R"(<row PGN="2" TP_NByte="" On_Timer="Y" SendTimer="100"/>)"
        R"(<row PGN="3" T_Type="On Timer" On_Request="Y" On_Data_Change="Y"/>)"
        R"(<row PGN="4" T_Type="on data change" TP_NByte="16"/>)"
        R"(<row PGN="5" T_Type="Cyclic" On_Timer="Y"/>)"
        R"(</Receive_J1939>)",
        "J1939_Send_Frames.xml");
    const Table& t = transmit.table();
    struct Expected {
        int row;
        std::string num_bytes, request, data_change, timer;
    };
    const std::vector<Expected> expected = {
        {1, "8", "N", "N", "N"},
        {2, "8", "N", "N", "Y"},
        {3, "8", "N", "N", "Y"},
        {4, "16", "N", "Y", "N"},
        {5, "8", "N", "N", "N"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(t.cell(e.row, tx::NumBytes), e.num_bytes);
        EXPECT_EQ(t.cell(e.row, tx::OnRequest), e.request);
        EXPECT_EQ(t.cell(e.row, tx::OnDataChange), e.data_change);
        EXPECT_EQ(t.cell(e.row, tx::OnTimer), e.timer);
    }
    EXPECT_EQ(t.cell(1, tx::Priority), "");
    EXPECT_EQ(t.cell(1, tx::DataPage), "");
    EXPECT_EQ(t.cell(2, tx::SendTimer), "100");
    EXPECT_EQ(t.rows_in_use(), 5);

    // Saved with the three trigger attributes, never T_Type.
    EXPECT_EQ(transmit.text().find("T_Type"), std::string::npos);
    const std::string saved = transmit.text();
    EXPECT_NE(saved.find(R"(<row Priority="" DP="" PGN="3" SA="" TP_NByte="8" On_Request="N" On_Data_Change="N" )"
                         R"(On_Timer="Y" SendTimer="" Mnemonic=""/>)"),
              std::string::npos)
        << saved;
}

TEST_F(J1939Test, ReceiveLoadDefaultsAndDocument)
{
    receive.load_text(R"(<Receive_J1939><row DP="1" PGN="61444" SA="0"/>)"
                      R"(<row DP="0" PGN="65226" SA="3" TP="Y" TP_Start="0" TP_NByte="20" Delete="Y" Mnemonic=" DM1 &amp; lamps "/>)"
                      R"(</Receive_J1939>)",
                      "J1939_Rec_Frames.xml");
    const Table& t = receive.table();
    EXPECT_EQ(t.cell(1, rx::TransportProtocol), "N");
    EXPECT_EQ(t.cell(1, rx::CancelData), "N");
    EXPECT_EQ(t.cell(1, rx::StartByte), "");
    EXPECT_EQ(text_of(receive.Controllo_dati()), "(passes)");
    EXPECT_EQ(receive.text(),
              R"(<Receive_J1939><row DP="1" PGN="61444" SA="0" TP="N" TP_Start="" TP_NByte="" Delete="N" Mnemonic=""/>)"
              R"(<row DP="0" PGN="65226" SA="3" TP="Y" TP_Start="0" TP_NByte="20" Delete="Y" Mnemonic=" DM1 &amp; lamps "/>)"
              R"(</Receive_J1939><!--SW_VERSION = 1.000-->)");
}

TEST(J1939Document, EmptyTablesAndOtherModels)
{
    RowClipboard clipboard;
    EXPECT_EQ(ReceiveJ1939(9, clipboard).text(), "<Receive_J1939/><!--SW_VERSION = 1.000-->");
    EXPECT_EQ(TransmitJ1939(9, clipboard).text(), "<Receive_J1939/><!--SW_VERSION = 1.000-->");
    EXPECT_EQ(TransmitJ1939(5, clipboard).text(), "<Receive_J1939/>");
    EXPECT_TRUE(j1939_frames_apply(9));
    EXPECT_FALSE(j1939_frames_apply(7));
    EXPECT_FALSE(j1939_frames_apply(8));
}
