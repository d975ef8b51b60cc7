/*
 * Checks the three CANopen table dialogs: which rows they refuse and where a failure points, what
 * they save, what they load and how their tables are built. Each dialog holds a read table and a
 * write table. Check tests write rows with fill, run Controllo_dati and compare the result, which
 * is empty on a pass; the long case lists go through run_cases, which clears the editor before
 * each case. Document tests compare text() with a literal, and load tests feed XML to load_text,
 * where a missing section or attribute throws ParseError.
 */
#include "editors/CANopenTables.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "RowChecks.h"
#include "shell/Errors.h"

using namespace tessera;

namespace {

namespace srv = sdo_server_col;
namespace cr = sdo_client_read_col;
namespace cw = sdo_client_write_col;
namespace prx = pdo_rx_col;
namespace ptx = pdo_tx_col;

using row_checks::Cell;

// Changes are written after the base row, so a column named in both ends up with the changed text.
// Cells named in neither keep what they held, so a row that was used before has to be cleared with
// reset_tables first.
void fill(Table& t, int row, const std::vector<Cell>& base, const std::vector<Cell>& changes)
{
    for (const Cell& c : base)
        t.set_cell(row, c.col, c.text);
    for (const Cell& c : changes)
        t.set_cell(row, c.col, c.text);
}

// Rows that pass every check, before the changes of a case.
const std::vector<Cell> kServerRow = {{srv::Index, "0x2000"}, {srv::SubIndex, "1"}, {srv::NByte, "1"},
                                      {srv::AddByte1, "0"}};
// N Byte is 2, so both of the first two addresses have to be filled; a case can then spoil Byte2
// without touching N Byte.
const std::vector<Cell> kClientReadRow = {{cr::DeviceId, "5"}, {cr::Index, "0x6000"}, {cr::SubIndex, "0"},
                                          {cr::NByte, "2"},    {cr::PollTime, "100"}, {cr::AddByte1, "10"},
                                          {cr::AddByte1 + 1, "11"}};
const std::vector<Cell> kClientWriteRow = {{cw::DeviceId, "5"}, {cw::Index, "0x6000"}, {cw::SubIndex, "0"},
                                           {cw::NByte, "1"},    {cw::PollTime, "0"},   {cw::OnChange, "N"},
                                           {cw::AddByte1, "20"}};
const std::vector<Cell> kReceiveRow = {{prx::CobId, "0x201"}, {prx::Dimension, "1"}, {prx::AddB1, "0"},
                                       {prx::TimeOut, "0"}};
// With Dimension 1 a single address is enough. A case that raises it has to fill the further
// addresses too, since an empty one within the dimension fails.
const std::vector<Cell> kTransmitRow = {{ptx::CobId, "0x181"}, {ptx::Dimension, "1"}, {ptx::AddB1, "0"},
                                        {ptx::SendTime, "1000"}, {ptx::OnChange, "Y"}};

using tessera::test::text_of;

// One row to try: the table picks both the place and the base row, the changes are laid over that
// row, and an expected text of (passes) stands for an empty result.
struct Case {
    int table;
    std::vector<Cell> changes;
    std::string expected;
    int focus = 0;  // the column a failure points at; 0: the last cell changed
};

// Runs each case on row 1 of its table, the other table left empty.
template <typename Editor>
void run_cases(Editor& editor, const std::vector<Cell>& read_row, const std::vector<Cell>& write_row,
               const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Without the reset a wrong row left in the read table by an earlier case would be
        // reported ahead of anything in the write table, because the read table is checked first.
        editor.reset_tables();
        fill(editor.table(c.table), 1, c.table == kReadTable ? read_row : write_row, c.changes);
        const CheckResult result = editor.Controllo_dati();
        EXPECT_EQ(text_of(result), c.expected) << "table " << c.table << ": " << c.expected;
        if (!result)
            continue;
        const Table& table = editor.table(c.table);
        // A case that fails unexpectedly with no changes and no focus makes size() - 1 wrap round
        // to the largest value, and at throws instead of reading outside the vector. A case
        // expected to fail therefore needs a change or a focus.
        const int focus = c.focus != 0 ? c.focus : c.changes.at(c.changes.size() - 1).col;
        test::expect_place(result, CellPlace{table.spec().name, 1, focus});
    }
}

class CanOpenTablesTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the clipboard has to stand before the
    // three editors that receive it.
    RowClipboard clipboard;
    Set_SDO_Server_Access server{6, clipboard};
    Set_SDO_Client_Access client{6, clipboard};
    Set_PDO_Access pdo{6, clipboard};
};

}  // namespace

TEST_F(CanOpenTablesTest, SdoServerChecks)
{
    // Both server tables have the same columns, so one base row serves for both. The Index range
    // is tried from both sides: 8192 is 0x2000 and passes, while 0x1FFF and 0x6000 lie one step
    // outside. With N Byte 4 and only Byte2 and Byte3 added, Byte4 is empty and fails, so focus
    // names a cell that no change touched. In the Byte3 case of the write table Byte4 is changed
    // last, and focus points back at the x.
    run_cases(server, kServerRow, kServerRow,
              {
                  {kReadTable, {}, "(passes)"},
                  {kReadTable, {{srv::Index, "8192"}}, "(passes)"},
                  {kReadTable, {{srv::Index, "$5FFF"}}, "(passes)"},
                  {kReadTable, {{srv::Index, "0x6000"}},
                   "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {kReadTable, {{srv::Index, "0x1FFF"}},
                   "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {kReadTable, {{srv::SubIndex, "256"}},
                   "Error row 1!! [SDO in Read] SubIndex must be between 0x00 and 0xFF"},
                  {kReadTable, {{srv::SubIndex, ""}},
                   "Error row 1!! [SDO in Read] SubIndex must be between 0x00 and 0xFF"},
                  {kReadTable, {{srv::NByte, "3"}}, "Error row 1!! [SDO in Read] N Byte must be 1 or 2 or 4"},
                  {kReadTable, {{srv::NByte, "0"}}, "Error row 1!! [SDO in Read] N Byte must be 1 or 2 or 4"},
                  {kReadTable, {{srv::AddByte1, "1439"}},
                   "Error row 1!! [SDO in Read] Address Byte1 must be between 0 and 1438"},
                  {kReadTable, {{srv::AddByte1, "1438"}}, "(passes)"},
                  // Cells beyond N Byte are not checked.
                  {kReadTable, {{srv::NByte, "2"}, {srv::AddByte1 + 1, "7"}, {srv::AddByte1 + 2, "9999"}}, "(passes)"},
                  {kReadTable, {{srv::NByte, "2"}, {srv::AddByte1 + 1, ""}},
                   "Error row 1!! [SDO in Read] Address Byte2 must be between 0 and 1438"},
                  {kReadTable, {{srv::NByte, "4"}, {srv::AddByte1 + 1, "1"}, {srv::AddByte1 + 2, "2"}},
                   "Error row 1!! [SDO in Read] Address Byte4 must be between 0 and 1438", srv::AddByte1 + 3},
                  {kWriteTable, {{srv::Index, "0x6000"}},
                   "Error row 1!! [SDO in Write] Index must be between 0x2000 and 0x5FFF"},
                  {kWriteTable, {{srv::SubIndex, "-1"}},
                   "Error row 1!! [SDO in Write] SubIndex must be between 0x00 and 0xFF"},
                  {kWriteTable, {{srv::NByte, "8"}}, "Error row 1!! [SDO in Write] N Byte must be 1 or 2 or 4"},
                  {kWriteTable,
                   {{srv::NByte, "4"}, {srv::AddByte1 + 1, "1"}, {srv::AddByte1 + 2, "x"}, {srv::AddByte1 + 3, "3"}},
                   "Error row 1!! [SDO in Write] Address Byte3 must be between 0 and 1438", srv::AddByte1 + 2},
              });
}

// One object of the dictionary per Index and SubIndex across both tables: the
// later row is refused, naming the earlier one.
TEST_F(CanOpenTablesTest, SdoServerEntryMayStandInOneRowOnly)
{
    // When the earlier row is in the other table the message names that table as well as the row;
    // within one table it gives only the row number.
    const struct {
        int first_table, first_row, second_table, second_row;
        const char* expected;
    } cases[] = {
        {kReadTable, 1, kWriteTable, 1, "Error row 1!! [SDO in Write] Index and SubIndex repeat SDO in Read row 1"},
        {kReadTable, 1, kReadTable, 3, "Error row 3!! [SDO in Read] Index and SubIndex repeat row 1"},
        {kWriteTable, 2, kWriteTable, 3, "Error row 3!! [SDO in Write] Index and SubIndex repeat row 2"},
    };
    for (const auto& c : cases) {
        server.reset_tables();
        for (const int t : {kReadTable, kWriteTable})
            for (int r = 1; r <= 3; ++r)  // distinct sub-indexes: 10 + row, 20 + row
                fill(server.table(t), r, kServerRow, {{srv::SubIndex, std::to_string(10 * (t + 1) + r)}});
        ASSERT_EQ(text_of(server.Controllo_dati()), "(passes)");
        // The later row takes over the number of the earlier one. In the first case 10 * (0 + 1) +
        // 1 = 11 goes from read row 1 into write row 1; in the third 10 * (1 + 1) + 2 = 22 goes
        // from write row 2 into write row 3. The read table counts as 0 here and the write table
        // as 1.
        server.table(c.second_table)
            .set_cell(c.second_row, srv::SubIndex, std::to_string(10 * (c.first_table + 1) + c.first_row));
        const CheckResult result = server.Controllo_dati();
        EXPECT_EQ(text_of(result), c.expected);
        ASSERT_TRUE(result && result->place());
        EXPECT_EQ(result->place()->row, c.second_row);
        // The place is the Index cell, although the cell changed above was SubIndex.
        EXPECT_EQ(result->place()->column, srv::Index);
    }
    // The same SubIndex under another Index is another object.
    server.reset_tables();
    fill(server.table(kReadTable), 1, kServerRow, {});
    fill(server.table(kWriteTable), 1, kServerRow, {{srv::Index, "0x2001"}});
    EXPECT_EQ(text_of(server.Controllo_dati()), "(passes)");
}

TEST_F(CanOpenTablesTest, SdoClientChecks)
{
    // Poll Time 0 fails in the read table but is part of the passing write row. 4095 is 0x0FFF,
    // one below the lowest Index, so the decimal and the hexadecimal form meet the same limit. The
    // case with N Byte 4 fills Byte2 and Byte3 and leaves Byte4 empty, which is why its focus is
    // given.
    run_cases(client, kClientReadRow, kClientWriteRow,
              {
                  {kReadTable, {}, "(passes)"},
                  {kWriteTable, {}, "(passes)"},
                  {kReadTable, {{cr::DeviceId, "0"}}, "Error row 1!! [SDO Read] Device ID must be between 1 and 127"},
                  {kReadTable, {{cr::DeviceId, "128"}}, "Error row 1!! [SDO Read] Device ID must be between 1 and 127"},
                  {kReadTable, {{cr::Index, "0x1000"}}, "(passes)"},
                  {kReadTable, {{cr::Index, "0x0FFF"}},
                   "Error row 1!! [SDO Read] Index must be between 0x1000 and 0xFFFF"},
                  {kReadTable, {{cr::Index, "0x10000"}},
                   "Error row 1!! [SDO Read] Index must be between 0x1000 and 0xFFFF"},
                  {kReadTable, {{cr::SubIndex, "0x100"}},
                   "Error row 1!! [SDO Read] SubIndex must be between 0x00 and 0xFF"},
                  {kReadTable, {{cr::NByte, "3"}}, "Error row 1!! [SDO Read] N Byte must be 1 or 2 or 4"},
                  {kReadTable, {{cr::PollTime, "0"}},
                   "Error row 1!! [SDO Read] Poll Time must be between 1 and 100000000"},
                  {kReadTable, {{cr::PollTime, "100000000"}}, "(passes)"},
                  {kReadTable, {{cr::AddByte1 + 1, "1439"}},
                   "Error row 1!! [SDO Read] Address Byte2 must be between 0 and 1438"},
                  {kWriteTable, {{cw::DeviceId, "x"}}, "Error row 1!! [SDO Write] Device ID must be between 1 and 127"},
                  {kWriteTable, {{cw::Index, "4095"}},
                   "Error row 1!! [SDO Write] Index must be between 0x1000 and 0xFFFF"},
                  {kWriteTable, {{cw::SubIndex, ""}},
                   "Error row 1!! [SDO Write] SubIndex must be between 0x00 and 0xFF"},
                  {kWriteTable, {{cw::NByte, "5"}}, "Error row 1!! [SDO Write] N Byte must be 1 or 2 or 4"},
                  {kWriteTable, {{cw::PollTime, "100000001"}},
                   "Error row 1!! [SDO Write] Poll Time must be between 0 and 100000000"},
                  // On Change is never checked; the write table's positions sit one column further right.
                  {kWriteTable, {{cw::OnChange, "maybe"}, {cw::AddByte1, "1439"}},
                   "Error row 1!! [SDO Write] Address Byte1 must be between 0 and 1438"},
                  {kWriteTable, {{cw::NByte, "4"}, {cw::AddByte1 + 1, "1"}, {cw::AddByte1 + 2, "2"}},
                   "Error row 1!! [SDO Write] Address Byte4 must be between 0 and 1438", cw::AddByte1 + 3},
              });
}

TEST_F(CanOpenTablesTest, PdoChecks)
{
    // Addresses run to 5999 here, not 1438. The cases with Dimension 8 fill Byte2 to Byte7 because
    // an empty one would fail before Byte8 is reached; Byte1 comes from the base row. In the case
    // with TimeOut -1 both cells are wrong, and the address is the one reported. The two time
    // limits differ: 65535 for TimeOut in the receive table and 100000000 for Send Time in the
    // transmit table.
    run_cases(pdo, kReceiveRow, kTransmitRow,
              {
                  {kReadTable, {}, "(passes)"},
                  {kWriteTable, {}, "(passes)"},
                  {kReadTable, {{prx::CobId, "0x800"}}, "Error row 1!! [Receive PDO] COB-ID must be between 0x000 and 0x7FF"},
                  {kReadTable, {{prx::CobId, "2047"}}, "(passes)"},
                  {kReadTable, {{prx::Dimension, "0"}}, "Error row 1!! [Receive PDO] Dimension must be between 1 and 8"},
                  {kReadTable, {{prx::Dimension, "9"}}, "Error row 1!! [Receive PDO] Dimension must be between 1 and 8"},
                  {kReadTable,
                   {{prx::Dimension, "8"}, {prx::AddB1 + 1, "1"}, {prx::AddB1 + 2, "2"}, {prx::AddB1 + 3, "3"},
                    {prx::AddB1 + 4, "4"}, {prx::AddB1 + 5, "5"}, {prx::AddB1 + 6, "6"}, {prx::AddB8, "5999"}},
                   "(passes)"},
                  {kReadTable,
                   {{prx::Dimension, "8"}, {prx::AddB1 + 1, "1"}, {prx::AddB1 + 2, "2"}, {prx::AddB1 + 3, "3"},
                    {prx::AddB1 + 4, "4"}, {prx::AddB1 + 5, "5"}, {prx::AddB1 + 6, "6"}, {prx::AddB8, "6000"}},
                   "Error row 1!! [Receive PDO] Address Byte8 must be between 0 and 5999"},
                  // Beyond the dimension nothing is checked.
                  {kReadTable, {{prx::Dimension, "1"}, {prx::AddB1 + 1, "70000"}}, "(passes)"},
                  {kReadTable, {{prx::TimeOut, "65535"}}, "(passes)"},
                  {kReadTable, {{prx::TimeOut, "65536"}}, "Error row 1!! [Receive PDO] TimeOut must be between 0 and 65535"},
                  // The addresses come before the time.
                  {kReadTable, {{prx::TimeOut, "-1"}, {prx::AddB1, ""}},
                   "Error row 1!! [Receive PDO] Address Byte1 must be between 0 and 5999"},
                  {kWriteTable, {{ptx::CobId, "-1"}}, "Error row 1!! [Transmit PDO] COB-ID must be between 0x000 and 0x7FF"},
                  {kWriteTable, {{ptx::Dimension, "x"}}, "Error row 1!! [Transmit PDO] Dimension must be between 1 and 8"},
                  {kWriteTable, {{ptx::Dimension, "2"}, {ptx::AddB1 + 1, "6000"}},
                   "Error row 1!! [Transmit PDO] Address Byte2 must be between 0 and 5999"},
                  {kWriteTable, {{ptx::SendTime, "100000000"}}, "(passes)"},
                  {kWriteTable, {{ptx::SendTime, "100000001"}},
                   "Error row 1!! [Transmit PDO] Send Time must be between 0 and 100000000"},
                  {kWriteTable, {{ptx::OnChange, ""}}, "(passes)"},
              });
}

TEST_F(CanOpenTablesTest, ReadTableFirstThenWriteTableDownToTheFirstEmptyKey)
{
    fill(server.table(kReadTable), 1, kServerRow, {});
    // The blank Index ends the read table at row 2, but checking goes on with the write table.
    fill(server.table(kReadTable), 2, kServerRow, {{srv::Index, "  "}});
    fill(server.table(kReadTable), 3, kServerRow, {{srv::NByte, "3"}});  // below the end: not checked
    // This row has the same Index and SubIndex as read row 1, 0x2000 and 1, yet the expected
    // message is about write row 2. Repeats therefore have to be looked for after the range
    // checks, or this row would be reported first.
    fill(server.table(kWriteTable), 1, kServerRow, {});
    fill(server.table(kWriteTable), 2, kServerRow, {{srv::SubIndex, "300"}});
    EXPECT_EQ(text_of(server.Controllo_dati()), "Error row 2!! [SDO in Write] SubIndex must be between 0x00 and 0xFF");
    server.table(kReadTable).set_cell(1, srv::NByte, "3");
    EXPECT_EQ(text_of(server.Controllo_dati()), "Error row 1!! [SDO in Read] N Byte must be 1 or 2 or 4");

    // A row with an Index and nothing else fails on SubIndex.
    server.reset_tables();
    server.table(kReadTable).set_cell(1, srv::Index, "0x2000");
    EXPECT_EQ(text_of(server.Controllo_dati()), "Error row 1!! [SDO in Read] SubIndex must be between 0x00 and 0xFF");

    // Each dialog has its own entries.
    const auto failure = pdo.Controllo_dati();
    EXPECT_FALSE(failure);
    fill(pdo.table(kWriteTable), 1, kTransmitRow, {{ptx::Dimension, "3"}, {ptx::AddB1 + 1, "1"}});
    const auto message = pdo.Controllo_dati();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->entries(), (std::vector<int>{601, 617}));
}

TEST_F(CanOpenTablesTest, DocumentsAsSaved)
{
    // Address cells beyond N Byte or Dimension are saved as they stand; On
    // Change cells as typed; a new table is entirely empty.
    fill(server.table(kReadTable), 1, kServerRow, {{srv::AddByte1 + 2, "9999"}, {srv::Mnemonic, " T&1 "}});
    // text() is called without a check first, so it has to save whatever the cells hold. The Index
    // keeps its $ prefix instead of being turned into another notation.
    fill(server.table(kWriteTable), 1, kServerRow, {{srv::Index, "$2001"}, {srv::NByte, "2"}, {srv::AddByte1 + 1, "5"}});
    // Rows not in use are left out, the leading and trailing spaces of Mnemonic stay, and its
    // ampersand is escaped. The version comment follows the closed root element rather than
    // standing inside it.
    EXPECT_EQ(server.text(),
              R"(<SDO_Server_CANopen><SDO_Read><row Index="0x2000" SubIndex="1" NByte="1" Address_B1="0" )"
              R"(Address_B2="" Address_B3="9999" Address_B4="" Mnemonic=" T&amp;1 "/></SDO_Read><SDO_Write>)"
              R"(<row Index="$2001" SubIndex="1" NByte="2" Address_B1="0" Address_B2="5" Address_B3="" )"
              R"(Address_B4="" Mnemonic=""/></SDO_Write></SDO_Server_CANopen><!--SW_VERSION = 1.000-->)");

    fill(client.table(kReadTable), 1, kClientReadRow, {});
    fill(client.table(kWriteTable), 1, kClientWriteRow, {});
    EXPECT_EQ(client.text(),
              R"(<SDO_Client_CANopen><SDO_Read><row Device_ID="5" Index="0x6000" SubIndex="0" NByte="2" )"
              R"(Poll_Time="100" Address_B1="10" Address_B2="11" Address_B3="" Address_B4="" Mnemonic=""/></SDO_Read>)"
              R"(<SDO_Write><row Device_ID="5" Index="0x6000" SubIndex="0" NByte="1" Poll_Time="0" On_Change="N" )"
              R"(Address_B1="20" Address_B2="" Address_B3="" Address_B4="" Mnemonic=""/></SDO_Write>)"
              R"(</SDO_Client_CANopen><!--SW_VERSION = 1.000-->)");

    fill(pdo.table(kReadTable), 1, kReceiveRow, {});
    fill(pdo.table(kWriteTable), 1, kTransmitRow, {{ptx::AddB8, "77"}});
    EXPECT_EQ(pdo.text(),
              R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="1" Address_B1="0" Address_B2="" )"
              R"(Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" TimeOut="0" )"
              R"(Mnemonic=""/></Receive_PDO><Transmit_PDO><row COB-ID="0x181" Dimension="1" Address_B1="0" )"
              R"(Address_B2="" Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" )"
              R"(Address_B8="77" Send_Time="1000" On_Change="Y" Mnemonic=""/></Transmit_PDO></PDO_CANopen>)"
              R"(<!--SW_VERSION = 1.000-->)");

    // OK with no row in use: the root, both empty sections and the comment.
    pdo.reset_tables();
    EXPECT_EQ(pdo.text(), "<PDO_CANopen><Receive_PDO/><Transmit_PDO/></PDO_CANopen><!--SW_VERSION = 1.000-->");
    for (int c = 1; c < pdo.table(kWriteTable).column_count(); ++c)
        EXPECT_EQ(pdo.table(kWriteTable).cell(1, c), "") << "column " << c;
}

TEST_F(CanOpenTablesTest, LoadRoundTripsAndAMissingAttributeIsAnError)
{
    // The literal has to match the output of text() character for character, with every address
    // present even when empty, because it is both loaded and compared. It also shows that the
    // comment after the root does not disturb loading.
    const std::string saved =
        R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="2" Address_B1="0" Address_B2="1" )"
        R"(Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" TimeOut="50" )"
        R"(Mnemonic="a"/></Receive_PDO><Transmit_PDO/></PDO_CANopen><!--SW_VERSION = 1.000-->)";
    pdo.load_text(saved, "PDO_CANopen.xml");
    EXPECT_EQ(pdo.table(kReadTable).rows_in_use(), 1);
    EXPECT_EQ(pdo.table(kReadTable).cell(1, prx::TimeOut), "50");
    EXPECT_EQ(pdo.text(), saved);

    // Every attribute is required: a row without On_Change stops the load with
    // file, row and attribute, keeping the rows read before it.
    pdo.reset_tables();
    // The first transmit row is complete and the second lacks only On_Change, so the exception can
    // name one attribute and one row is left to keep.
    const std::string damaged =
        R"(<PDO_CANopen><Receive_PDO/><Transmit_PDO><row COB-ID="1" Dimension="1" Address_B1="0" Address_B2="" )"
        R"(Address_B3="" Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" Send_Time="0" )"
        R"(On_Change="N" Mnemonic=""/><row COB-ID="2" Dimension="1" Address_B1="0" Address_B2="" Address_B3="" )"
        R"(Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" Send_Time="0" Mnemonic=""/>)"
        R"(</Transmit_PDO></PDO_CANopen>)";
    try {
        pdo.load_text(damaged, "PDO_CANopen.xml");
        // Reached only if load_text returns normally; FAIL then leaves the test, so the checks
        // after the try block do not run on a load that went through.
        FAIL() << "no error";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.row(), 2);
        EXPECT_EQ(e.attribute(), "On_Change");
        EXPECT_EQ(e.file(), "PDO_CANopen.xml");
    }
    // The row with COB-ID 2 was being read when the load stopped and does not count as in use.
    EXPECT_EQ(pdo.table(kWriteTable).rows_in_use(), 1);
    EXPECT_TRUE(pdo.damaged());

    // A missing section is a load error as well.
    EXPECT_THROW(server.load_text("<SDO_Server_CANopen><SDO_Read/></SDO_Server_CANopen>", "x.xml"), ParseError);
}

TEST(CanOpenTablesSpec, ShapeOfTheThreeDialogs)
{
    RowClipboard clipboard;
    const Set_SDO_Server_Access server(6, clipboard);
    const Set_SDO_Client_Access client(6, clipboard);
    const Set_PDO_Access pdo(6, clipboard);
    // The column counts include the row number in column 0. Server rows have Index, SubIndex, N
    // Byte, four addresses and Mnemonic, which makes 8 + 1 = 9; the write tables of the other two
    // dialogs have one column more than their read tables, for On Change. The limit is the number
    // of bytes, so the highest address is one less: 1438 or 5999.
    struct Shape {
        const TableEditor* editor;
        int rows, read_columns, write_columns, limit;
    };
    for (const Shape& s : {Shape{&server, 500, 9, 9, 1439}, Shape{&client, 256, 11, 12, 1439},
                           Shape{&pdo, 30, 13, 14, 6000}}) {
        ASSERT_EQ(s.editor->table_count(), 2);
        EXPECT_FALSE(s.editor->spec().copy_paste);
        for (int t = 0; t < 2; ++t) {
            const Table& table = s.editor->table(t);
            EXPECT_EQ(table.row_count(), s.rows);
            EXPECT_EQ(table.column_count(), t == 0 ? s.read_columns : s.write_columns);
            EXPECT_EQ(table.byte_count(), s.limit);
            // Every column but the row number has a hint, and no attribute has a load default.
            for (int c = 1; c < table.column_count(); ++c) {
                EXPECT_NE(table.column(c).hint, 0) << s.editor->spec().root << " column " << c;
                // This goes with the load test above: without a default a missing attribute is an
                // error, unlike in the CAN frame tables, where a missing Enable loads as Y.
                EXPECT_FALSE(table.column(c).load_default) << s.editor->spec().root << " column " << c;
            }
        }
    }
    EXPECT_EQ(client.table(kWriteTable).column(cw::OnChange).kind, ColumnKind::Check);
    EXPECT_EQ(pdo.table(kWriteTable).column(ptx::OnChange).kind, ColumnKind::Check);
    EXPECT_EQ(pdo.table(kReadTable).column(prx::AddB8).kind, ColumnKind::Text);
    EXPECT_EQ(pdo.spec().texts.delete_question, 624);
    EXPECT_EQ(client.table(kWriteTable).spec().page_caption, 522);
    // Only model 6 writes the version comment and runs these checks.
    Set_PDO_Access on5(5, clipboard);
    EXPECT_EQ(on5.text(), "<PDO_CANopen><Receive_PDO/><Transmit_PDO/></PDO_CANopen>");
    EXPECT_TRUE(canopen_tables_apply(6));
    EXPECT_FALSE(canopen_tables_apply(5));
}

TEST_F(CanOpenTablesTest, FailuresPointAtTheirTableRowAndColumn)
{
    // Inside this test the name hides the Case used by run_cases. Editors are held by their common
    // base and the base rows by pointer, so one list can mix the three dialogs.
    struct Case {
        TableEditor* editor;
        int table;
        const std::vector<Cell>* base;
        std::vector<Cell> changes;
        CellPlace place;
    };
    // Every wrong row is row 2 under a passing row 1, so a place that was fixed at row 1 would be
    // noticed. In the server's write case both rows have the same Index and SubIndex, yet the
    // empty Byte4 is reported, since range checks come before the search for repeats. The server
    // and client tables have the same names, ACG_SDO_Read and ACG_SDO_Write, so the table name
    // alone does not tell those dialogs apart.
    const std::vector<Case> cases = {
        {&server, kReadTable, &kServerRow, {{srv::Index, "1"}}, {"ACG_SDO_Read", 2, srv::Index}},
        {&server, kWriteTable, &kServerRow, {{srv::NByte, "4"}, {srv::AddByte1 + 1, "1"}, {srv::AddByte1 + 2, "2"}},
         {"ACG_SDO_Write", 2, srv::AddByte4}},
        {&client, kReadTable, &kClientReadRow, {{cr::PollTime, "0"}}, {"ACG_SDO_Read", 2, cr::PollTime}},
        {&client, kWriteTable, &kClientWriteRow, {{cw::AddByte1, "x"}}, {"ACG_SDO_Write", 2, cw::AddByte1}},
        {&client, kWriteTable, &kClientWriteRow, {{cw::DeviceId, "0"}}, {"ACG_SDO_Write", 2, cw::DeviceId}},
        {&pdo, kReadTable, &kReceiveRow, {{prx::TimeOut, "x"}}, {"ACG_Receive_PDO", 2, prx::TimeOut}},
        {&pdo, kWriteTable, &kTransmitRow, {{ptx::Dimension, "2"}}, {"ACG_Transmit_PDO", 2, ptx::AddB1 + 1}},
        {&pdo, kWriteTable, &kTransmitRow, {{ptx::SendTime, ""}}, {"ACG_Transmit_PDO", 2, ptx::SendTime}},
    };
    for (const Case& c : cases) {
        // Several cases share an editor; the wrong read row of one case would otherwise be found
        // before the write row of the next.
        c.editor->reset_tables();
        fill(c.editor->table(c.table), 1, *c.base, {});
        fill(c.editor->table(c.table), 2, *c.base, c.changes);
        const CheckResult failure = c.editor->Controllo_dati();
        ASSERT_TRUE(failure && failure->place()) << c.place.table << " " << c.place.column;
        EXPECT_EQ(*failure->place(), c.place);
    }
}
