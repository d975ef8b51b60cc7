/*
 * Drives the serial and TCP Modbus access editors and compares their messages, saved documents and
 * table contents with exact expectations. Case lists go through run_cases, which resets the
 * editor, puts a valid row in both tables, applies the changed cells, runs Controllo_dati and
 * compares the message and the cell it points at. Other tests fill rows with put_row and then look
 * at saving, loading, damaged files, copying and column setup. The row defaults in put_row must
 * pass each check, so a changed range in the editors has to be followed there and in the case
 * lists.
 */
#include "editors/ModbusAccess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "ScratchDir.h"
#include "lang/LangStrings.h"

using namespace tessera;
using tessera::test::ScratchDir;

namespace {

// Names a cell by its attribute instead of a column number, so one list of cells serves tables
// whose columns sit at different positions.
struct Cell {
    std::string attribute;
    std::string text;
};

// A row that passes every check of its table, changed in the given cells.
void put_row(TableEditor& editor, int t, int row, const std::vector<Cell>& changes = {})
{
    Table& table = editor.table(t);
    // The write table has the OnChange and OnCMD columns and the read table does not, so their
    // absence is accepted below for the read table only.
    const bool write = t == kModbusWrite;
    // The list covers the columns of the serial and TCP tables together. Enable and Mnemonic are
    // not in it, so they keep what the table already holds: after a reset Enable is "Y", but a
    // second put_row on the same row does not restore a changed one.
    std::vector<Cell> cells = {
        {"IP_Address", "192.168.1.125"}, {"Port", "502"}, {"Slave_ID", "1"}, {"Type", "Holding Register"},
        {"Address", "0"}, {"NPoint", "2"}, {"PollTime", "1000"}, {"OnChange", "Y"}, {"OnCMD", "N"},
        {"MaxError", "3"}, {"Position", "0"}, {"Bit", ""}, {"Swap", "N"},
    };
    // Changes follow the defaults, so the later set_cell wins for a repeated attribute: {"NPoint",
    // "126"} first writes "2" and then "126".
    cells.insert(cells.end(), changes.begin(), changes.end());
    for (const Cell& c : cells) {
        const int col = table.column_of(c.attribute);
        // A column number above 0 means that the table has the attribute. Any other missing
        // attribute than the four named here is reported, because a misspelt name would otherwise
        // leave the valid default in place and the case would test nothing.
        if (col > 0)
            table.set_cell(row, col, c.text);
        else if (!(c.attribute == "IP_Address" || c.attribute == "Port" ||
                   (!write && (c.attribute == "OnChange" || c.attribute == "OnCMD"))))
            ADD_FAILURE() << "no column " << c.attribute;
    }
}

using tessera::test::text_of;

// One check of row 1. Cases near a limit come in pairs, the last value that passes and the first
// that fails. For Position, the start plus the bytes occupied may reach 1439: 125 registers take
// 250 bytes, so 1189 passes (1439) and 1190 fails (1440). For bits the start bit counts too: 2000
// points from bit 7 reach over 2007 bits, rounded up to 251 bytes, so 1188 is the last position
// that fits.
struct Case {
    // The table that gets the changes. The other one holds an unchanged valid row, so a failure
    // can only come from this one.
    int table;
    // An empty list checks the default row itself. With more than one entry, a case that expects a
    // failure must also set focus, since the failing cell can't be told from the list.
    std::vector<Cell> changes;
    std::string expected;  // with "[T]" for the table's tag
    // The attribute of the cell a failure points at; empty: the one cell changed.
    std::string focus = {};
};

// The cases both editors share: the table's tag stands for "[Modbus Read]" or "[Modbus Write]".
const std::vector<Case> kSharedCases = {
    {kModbusRead, {}, "(passes)"},
    {kModbusWrite, {}, "(passes)"},
    {kModbusRead, {{"Slave_ID", "0"}}, "Error row 1!! [T] Slave ID must be between 1 and 247"},
    {kModbusWrite, {{"Slave_ID", "248"}}, "Error row 1!! [T] Slave ID must be between 1 and 247"},
    {kModbusRead, {{"Slave_ID", "$F7"}}, "(passes)"},
    {kModbusRead, {{"Slave_ID", "1 "}}, "Error row 1!! [T] Slave ID must be between 1 and 247"},
    {kModbusRead, {{"Type", ""}},
     "Error row 1!! [T] Type must be Coil Status or Input Status or Holding Register or Input Register"},
    {kModbusRead, {{"Type", "Discrete Input"}},
     "Error row 1!! [T] Type must be Coil Status or Input Status or Holding Register or Input Register"},
    {kModbusWrite, {{"Type", "Input Register"}}, "Error row 1!! [T] Type must be Coil Status or Holding Register"},
    {kModbusRead, {{"Type", " input register "}}, "(passes)"},
    {kModbusRead, {{"Address", "65536"}}, "Error row 1!! [T] Address must be between 0 and 65535"},
    {kModbusWrite, {{"Address", "0xFFFF"}}, "(passes)"},
    {kModbusRead, {{"NPoint", "0"}}, "Error row 1!! [T] NPoint must be between 1 and 125"},
    {kModbusRead, {{"NPoint", "126"}}, "Error row 1!! [T] NPoint must be between 1 and 125"},
    {kModbusRead, {{"Type", "Input Status"}, {"Bit", "0"}, {"NPoint", "2000"}}, "(passes)"},
    {kModbusRead, {{"Type", "Coil Status"}, {"Bit", "0"}, {"NPoint", "2001"}},
     "Error row 1!! [T] NPoint must be between 1 and 2000", "NPoint"},
    {kModbusWrite, {{"NPoint", "124"}}, "Error row 1!! [T] NPoint must be between 1 and 123"},
    {kModbusWrite, {{"Type", "Coil Status"}, {"Bit", "0"}, {"NPoint", "1969"}},
     "Error row 1!! [T] NPoint must be between 1 and 1968", "NPoint"},
    {kModbusRead, {{"PollTime", "0"}}, "Error row 1!! [T] Poll Time must be between 1 and 100000000"},
    {kModbusWrite, {{"PollTime", "0"}}, "(passes)"},
    {kModbusWrite, {{"PollTime", "100000001"}}, "Error row 1!! [T] Poll Time must be between 0 and 100000000"},
    {kModbusRead, {{"MaxError", "-1"}}, "Error row 1!! [T] Max Error must be between 0 and 100000000"},
    {kModbusWrite, {{"MaxError", "100000000"}}, "(passes)"},
    {kModbusRead, {{"Position", "1439"}}, "Error row 1!! [T] Position must be between 0 and 1438"},
    {kModbusWrite, {{"Position", ""}}, "Error row 1!! [T] Position must be between 0 and 1438"},
    // Bytes a row occupies: registers 2 per point, bits from the start bit on.
    {kModbusRead, {{"NPoint", "125"}, {"Position", "1189"}}, "(passes)"},
    {kModbusRead, {{"NPoint", "125"}, {"Position", "1190"}},
     "Error row 1!! [T] Too many bytes to save starting from the Position indicate", "Position"},
    {kModbusRead, {{"Type", "Coil Status"}, {"NPoint", "2000"}, {"Bit", "7"}, {"Position", "1188"}}, "(passes)"},
    {kModbusRead, {{"Type", "Coil Status"}, {"NPoint", "2000"}, {"Bit", "7"}, {"Position", "1189"}},
     "Error row 1!! [T] Too many bytes to save starting from the Position indicate", "Position"},
    {kModbusWrite, {{"NPoint", "123"}, {"Position", "1193"}}, "(passes)"},
    {kModbusWrite, {{"NPoint", "123"}, {"Position", "1194"}},
     "Error row 1!! [T] Too many bytes to read starting from the Position indicate", "Position"},
    {kModbusWrite, {{"Type", "Coil Status"}, {"NPoint", "9"}, {"Bit", "0"}, {"Position", "1437"}}, "(passes)"},
    {kModbusWrite, {{"Type", "Coil Status"}, {"NPoint", "9"}, {"Bit", "0"}, {"Position", "1438"}},
     "Error row 1!! [T] Too many bytes to read starting from the Position indicate", "Position"},
    // The start bit: needed by the bit types only, and a bit of a byte.
    {kModbusRead, {{"Type", "Coil Status"}, {"Bit", ""}}, "Error row 1!! [T] Bit must be between 0 and 7", "Bit"},
    {kModbusWrite, {{"Type", "coil status"}, {"Bit", "8"}}, "Error row 1!! [T] Bit must be between 0 and 7", "Bit"},
    {kModbusRead, {{"Type", "Input Status"}, {"Bit", "x"}}, "Error row 1!! [T] Bit must be between 0 and 7", "Bit"},
    {kModbusRead, {{"Type", "Input Register"}, {"Bit", ""}}, "(passes)"},
    {kModbusWrite, {{"Bit", "9"}}, "(passes)"},
    // Enable: trimmed, "Y" in any case, as the image reads it; other rows are not checked.
    {kModbusRead, {{"Enable", "N"}, {"Slave_ID", "999"}}, "(passes)"},
    {kModbusRead, {{"Enable", "y"}, {"Slave_ID", "999"}}, "Error row 1!! [T] Slave ID must be between 1 and 247", "Slave_ID"},
    {kModbusRead, {{"Enable", "Yes"}, {"Slave_ID", "999"}}, "(passes)"},
    {kModbusWrite, {{"Enable", ""}, {"Slave_ID", "999"}}, "(passes)"},
    {kModbusRead, {{"Enable", " Y "}, {"Slave_ID", "999"}}, "Error row 1!! [T] Slave ID must be between 1 and 247", "Slave_ID"},
};

// Lets one expected text serve both tables by filling in the tag. Only the first "[T]" is
// replaced; a text without one, such as "(passes)", comes back unchanged.
std::string tagged(const std::string& expected, int table)
{
    std::string text = expected;
    if (const auto at = text.find("[T]"); at != std::string::npos)
        text.replace(at, 3, table == kModbusRead ? "[Modbus Read]" : "[Modbus Write]");
    return text;
}

// Runs each case on the same editor. A wrong message is reported and the loop goes on, while a
// failing case without a known focus cell stops the whole run, because the cell comparison would
// have nothing to compare with.
void run_cases(ModbusAccessEditor& editor, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Clears what the case before left behind, including Enable and Mnemonic, which put_row
        // does not set by itself.
        editor.reset_tables();
        // Both tables need a valid row before the changes go in. The read table is checked first,
        // so a fault there would hide the message that a write case expects.
        put_row(editor, kModbusRead, 1);
        put_row(editor, kModbusWrite, 1);
        // Writes the defaults again and then the changes, so this table ends with exactly the
        // cells of the case.
        put_row(editor, c.table, 1, c.changes);
        const CheckResult result = editor.Controllo_dati();
        // text_of turns a result without a failure into "(passes)", so passing and failing cases
        // go through the same comparison.
        EXPECT_EQ(text_of(result), tagged(c.expected, c.table))
            << (c.table == kModbusRead ? "read: " : "write: ") << c.expected;
        // An empty result has no place to compare, so a passing case ends here.
        if (!result)
            continue;
        // The dialog focuses the cell that failed, not the key.
        ASSERT_TRUE(c.changes.size() == 1 || !c.focus.empty()) << c.expected;
        // With a single change the failing cell is the changed one, so {{"NPoint", "0"}} needs no
        // focus. The front element exists here, since the assertion above has ruled out an empty
        // list without a focus.
        const std::string& focus = c.focus.empty() ? c.changes.front().attribute : c.focus;
        const Table& table = editor.table(c.table);
        // The place is the table's own name, row 1 and the column looked up in the same table, so
        // a column that moves does not break the cases.
        test::expect_place(result, CellPlace{table.spec().name, 1, table.column_of(focus)});
    }
}

// GoogleTest builds a new fixture for each test, so rows, byte counts and the copied row never
// pass from one test to the next.
class ModbusAccessTest : public ::testing::Test {
protected:
    // Declared before the editors because members are initialised in order of declaration and both
    // constructors take it.
    RowClipboard clipboard;
    // Model 1 has the serial table and model 3 the TCP one, as the last test of these editors
    // confirms.
    SetAccess serial{1, clipboard};
    Modbus_TCP_Master_Set_Access tcp{3, clipboard};
};

}  // namespace

// The serial tables have no IP_Address or Port column, so put_row passes over those two defaults
// here.
TEST_F(ModbusAccessTest, SerialChecks) { run_cases(serial, kSharedCases); }

// The shared cases come first, to show that the extra address and port columns change none of
// their messages. The cases after them cover only what the TCP tables add.
TEST_F(ModbusAccessTest, TcpChecks)
{
    run_cases(tcp, kSharedCases);
    // Keeps the "[T]" mark, because run_cases fills in the tag of the table that each case names.
    const std::string bad_ip =
        "Error row 1!! [T] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)";
    const std::vector<Case> cases = {
        {kModbusRead, {{"IP_Address", "0.0.0.0"}}, "(passes)"},
        {kModbusWrite, {{"IP_Address", "255.255.255.255"}}, "(passes)"},
        {kModbusRead, {{"IP_Address", "192.168.1"}}, bad_ip},
        {kModbusRead, {{"IP_Address", "192.168.1.125.7"}}, bad_ip},
        {kModbusWrite, {{"IP_Address", "192.168.1.256"}}, bad_ip},
        {kModbusRead, {{"IP_Address", "192.168..1"}}, bad_ip},
        {kModbusRead, {{"IP_Address", "192.168.1.125."}}, bad_ip},
        {kModbusRead, {{"IP_Address", "192.168.1.-1"}}, bad_ip},
        {kModbusRead, {{"IP_Address", "$C0.168.1.1"}}, "(passes)"},
        {kModbusRead, {{"Port", "65536"}}, "Error row 1!! [T] Port must be between 0 and 65535"},
        {kModbusWrite, {{"Port", ""}}, "Error row 1!! [T] Port must be between 0 and 65535"},
        {kModbusWrite, {{"Port", "0"}}, "(passes)"},
        // The address is checked first, then the port, then the slave.
        {kModbusRead, {{"IP_Address", "1.2.3"}, {"Port", "x"}, {"Slave_ID", "0"}}, bad_ip, "IP_Address"},
        {kModbusRead, {{"Port", "x"}, {"Slave_ID", "0"}}, "Error row 1!! [T] Port must be between 0 and 65535", "Port"},
    };
    run_cases(tcp, cases);
}

// Compares entry numbers instead of texts, since the serial and TCP dialogs could show equal words
// taken from different entries. The first number is the prefix and the second the message.
// Position 2000 is above the limit of 1438 in each of the four tables.
TEST_F(ModbusAccessTest, MessagesComeFromEachDialogsOwnEntries)
{
    // Serial read, serial write, TCP read, TCP write: prefix and the Position message.
    put_row(serial, kModbusWrite, 1, {{"Position", "2000"}});
    // Makes sure that there is a failure before the next line dereferences the result.
    ASSERT_TRUE(serial.Controllo_dati());
    EXPECT_EQ(serial.Controllo_dati()->entries(), (std::vector<int>{261, 277}));
    // The bad write row stays in place. The message still changes from 277 to 268, because the
    // read table is checked before the write table.
    put_row(serial, kModbusRead, 1, {{"Position", "2000"}});
    EXPECT_EQ(serial.Controllo_dati()->entries(), (std::vector<int>{261, 268}));
    put_row(tcp, kModbusWrite, 1, {{"Position", "2000"}});
    EXPECT_EQ(tcp.Controllo_dati()->entries(), (std::vector<int>{314, 334}));
    put_row(tcp, kModbusRead, 1, {{"Position", "2000"}});
    EXPECT_EQ(tcp.Controllo_dati()->entries(), (std::vector<int>{314, 323}));
}

// The serial key is Slave_ID. The rows in use run from row 1 to the row before the first empty
// key, and what lies below a gap is not checked.
TEST_F(ModbusAccessTest, RowsInUseEndAtTheFirstEmptyKeyAndTheReadTableComesFirst)
{
    for (int r = 1; r <= 3; ++r)
        put_row(serial, kModbusRead, r);
    // 900 is above the limit of 247 in both tables, so the row number and tag in the message show
    // which table was looked at first.
    put_row(serial, kModbusRead, 3, {{"Slave_ID", "900"}});
    put_row(serial, kModbusWrite, 1, {{"Slave_ID", "900"}});
    EXPECT_EQ(text_of(serial.Controllo_dati()), "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247");
    // A key made only of blanks counts as empty. It ends the read table after row 1, so the bad
    // row 3 is no longer reached and the fault in the write table comes to light.
    serial.table(kModbusRead).set_cell(2, serial.table(kModbusRead).column_of("Slave_ID"), " ");
    EXPECT_EQ(text_of(serial.Controllo_dati()), "Error row 1!! [Modbus Write] Slave ID must be between 1 and 247");

    // The TCP key is the IP address: an empty one ends the table whatever the row holds.
    put_row(tcp, kModbusRead, 1);
    // Slave 900 would fail if the row were checked. Only the empty address keeps it out, which
    // shows that the slave number is not the key here.
    put_row(tcp, kModbusRead, 2, {{"IP_Address", ""}, {"Slave_ID", "900"}});
    EXPECT_EQ(tcp.table(kModbusRead).rows_in_use(), 1);
    EXPECT_EQ(text_of(tcp.Controllo_dati()), "(passes)");
}

TEST(ModbusAccessIp, CheckIpAddress)
{
    // Blanks before a number are accepted, also inside the address, and so is hexadecimal: "0x0A"
    // is 10.
    for (const char* good : {"192.168.1.125", "0.0.0.0", " 10.0.0.1", "10. 0.0.1", "0x0A.0.0.1"})
        EXPECT_TRUE(Check_IP_Address(good)) << good;
    // A blank after the last number is refused, unlike one before a number. A dot at either end
    // leaves an empty octet, which is refused as well.
    for (const char* bad : {"", "192.168.1", "192.168.1.125.7", "192.168.1.256", "192.168..1", "...",
                            "1.2.3.4 ", "a.b.c.d", "1.2.3.4.", ".1.2.3"})
        EXPECT_FALSE(Check_IP_Address(bad)) << bad;
}

// Compares the whole text, so the order of attributes, the escaping and the version comment are
// all fixed. A blank at the end of a literal piece belongs to the document, because adjacent
// pieces are joined without a separator.
TEST_F(ModbusAccessTest, SerialDocumentIsWrittenExactly)
{
    // The blanks around the mnemonic are kept and only "<" is escaped, which gives " a&lt;b ".
    put_row(serial, kModbusRead, 1, {{"Type", "Coil Status"}, {"Bit", "3"}, {"Mnemonic", " a<b "}});
    // A switched-off row is saved like the others, and slave 300 shows that building the text does
    // not refuse values outside their range.
    put_row(serial, kModbusRead, 2, {{"Enable", "N"}, {"Slave_ID", "300"}, {"Swap", "Y"}});
    put_row(serial, kModbusWrite, 1, {{"OnCMD", "Y"}, {"Bit", "5"}});
    put_row(serial, kModbusWrite, 3);  // after the gap at row 2: not saved
    EXPECT_EQ(serial.text(),
              R"(<EtherNetIP_to_Modbus><Modbus_Read>)"
              R"(<row Enable="Y" Slave_ID="1" Type="Coil Status" Address="0" NPoint="2" PollTime="1000" )"
              R"(MaxError="3" Position="0" Bit="3" Swap="N" Mnemonic=" a&lt;b "/>)"
              R"(<row Enable="N" Slave_ID="300" Type="Holding Register" Address="0" NPoint="2" PollTime="1000" )"
              R"(MaxError="3" Position="0" Bit="" Swap="Y" Mnemonic=""/>)"
              R"(</Modbus_Read><Modbus_Write>)"
              R"(<row Enable="Y" Slave_ID="1" Type="Holding Register" Address="0" NPoint="2" PollTime="1000" )"
              R"(OnChange="Y" OnCMD="Y" MaxError="3" Position="0" Bit="5" Swap="N" Mnemonic=""/>)"
              R"(</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.200-->)");
}

// In the TCP rows the address and port stand between Enable and Slave_ID. The leading blank of the
// address and the empty Swap are written as they are, with no trimming and no default put in.
TEST_F(ModbusAccessTest, TcpDocumentIsWrittenExactly)
{
    put_row(tcp, kModbusRead, 1, {{"IP_Address", " 10.0.0.9"}, {"Port", "1502"}});
    put_row(tcp, kModbusWrite, 1, {{"Type", "Coil Status"}, {"Bit", "0"}, {"Swap", ""}});
    EXPECT_EQ(tcp.text(),
              R"(<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>)"
              R"(<row Enable="Y" IP_Address=" 10.0.0.9" Port="1502" Slave_ID="1" Type="Holding Register" )"
              R"(Address="0" NPoint="2" PollTime="1000" MaxError="3" Position="0" Bit="" Swap="N" Mnemonic=""/>)"
              R"(</Modbus_Read><Modbus_Write>)"
              R"(<row Enable="Y" IP_Address="192.168.1.125" Port="502" Slave_ID="1" Type="Coil Status" )"
              R"(Address="0" NPoint="2" PollTime="1000" OnChange="Y" OnCMD="N" MaxError="3" Position="0" )"
              R"(Bit="0" Swap="" Mnemonic=""/>)"
              R"(</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.101-->)");

    // Partner editions write the same version; an empty document keeps both sections.
    RowClipboard clipboard;
    // Model 1003 writes the same root and version as model 3. With no rows in use each section
    // shrinks to an empty element but is still there, which matters because loading refuses a
    // document that lacks one.
    EXPECT_EQ(Modbus_TCP_Master_Set_Access(1003, clipboard).text(),
              "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/><Modbus_Write/>"
              "</PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.101-->");
    EXPECT_EQ(SetAccess(1001, clipboard).text(),
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></EtherNetIP_to_Modbus><!--SW_VERSION = 1.200-->");
}

// The read row leaves out Enable and Swap, and the write row leaves out OnCMD. These may be
// missing and get defaults, while a missing attribute such as Port makes the document damaged.
TEST_F(ModbusAccessTest, LoadFillsDefaultsAndSaveGivesTheSameDocumentBack)
{
    serial.load_text(R"(<EtherNetIP_to_Modbus><Modbus_Read>)"
                     R"(<row Slave_ID="7" Type="Input Register" Address="10" NPoint="4" PollTime="500" )"
                     R"(MaxError="0" Position="12" Bit="" Mnemonic="m"/>)"
                     R"(</Modbus_Read><Modbus_Write>)"
                     R"(<row Enable="N" Slave_ID="8" Type="Coil Status" Address="1" NPoint="1" PollTime="0" )"
                     R"(OnChange="N" MaxError="1" Position="3" Bit="2" Swap="Y" Mnemonic=""/>)"
                     R"(</Modbus_Write></EtherNetIP_to_Modbus>)",
                     "ModbusM_SetAccess.xml");
    const Table& read = serial.table(kModbusRead);
    const Table& write = serial.table(kModbusWrite);
    EXPECT_EQ(read.cell(1, read.column_of("Enable")), "Y");
    EXPECT_EQ(read.cell(1, read.column_of("Swap")), "N");
    EXPECT_EQ(write.cell(1, write.column_of("OnCMD")), "N");
    // A stored value is kept; the default "N" is only for a row that has no Swap at all.
    EXPECT_EQ(write.cell(1, write.column_of("Swap")), "Y");
    EXPECT_EQ(read.rows_in_use(), 1);
    EXPECT_EQ(write.rows_in_use(), 1);
    // Every table row starts unticked below the loaded ones but Enable.
    EXPECT_EQ(read.cell(2, read.column_of("Enable")), "Y");
    // The "N" for Swap is given to loaded rows only. A row that was never loaded has an empty Swap
    // cell.
    EXPECT_EQ(read.cell(2, read.column_of("Swap")), "");

    RowClipboard clipboard;
    SetAccess again(1, clipboard);
    // The round trip starts from the saved text, not from the literal above, because the first
    // load has already added the defaults that the literal leaves out.
    again.load_text(serial.text(), "ModbusM_SetAccess.xml");
    EXPECT_EQ(again.text(), serial.text());
}

// A row or section fault keeps the rows read before it, while a document that is not well formed
// gives no rows at all. In each case the editor remembers the damage and refuses to overwrite the
// file without being told to.
TEST_F(ModbusAccessTest, DamagedDocumentKeepsTheRowsBeforeTheFaultAndIsNotReplacedSilently)
{
    const std::string row = R"(<row IP_Address="1.2.3.4" Port="502" Slave_ID="1" Type="Coil Status" Address="0" )"
                            R"(NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0" Mnemonic=""/>)";
    struct Damage {
        std::string document;
        std::string what;
    };
    // The three faults are a second row without Port, a document without its write section, and a
    // root element that is never closed.
    const std::vector<Damage> damages = {
        {"<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + row +
             R"(<row IP_Address="1.2.3.4" Slave_ID="1"/></Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>)",
         R"(ModbusTCPM_SetAccess.xml: a row lacks a required attribute (row 2, attribute "Port"))"},
        {"<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + row + "</Modbus_Read></PROFINET_Master_to_Modbus_TCP_Master>",
         R"(ModbusTCPM_SetAccess.xml: the section element "Modbus_Write" is missing)"},
        {"<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + row + "</Modbus_Read>",
         "ModbusTCPM_SetAccess.xml: the document cannot be read"},
    };
    for (const Damage& d : damages) {
        ScratchDir dir;
        const Project project = Project::at(dir.path());
        // The stream is a temporary, so it is closed at the end of this statement and the text is
        // on disk before show reads it.
        std::ofstream(project.file(SectionFile::ModbusTcpMSetAccess)) << d.document;
        // The exception leaves show, yet the editor stays usable: the error, the rows and the
        // damaged state are examined afterwards. The same editor serves all three documents, so
        // show also has to drop the rows of the one before.
        EXPECT_THROW(tcp.show(project), ParseError) << d.what;
        ASSERT_TRUE(tcp.damaged());
        // Calling rfind with position 0 tests for a prefix: the message must begin with the full
        // path of the file.
        EXPECT_EQ(std::string(tcp.load_error()->what()).rfind(project.file(SectionFile::ModbusTcpMSetAccess).string(), 0), 0u);
        // The expected text has only the bare file name in front, so the comparison starts at its
        // first colon and leaves the path to the line above.
        EXPECT_NE(std::string(tcp.load_error()->what()).find(d.what.substr(d.what.find(':'))), std::string::npos)
            << tcp.load_error()->what();
        EXPECT_EQ(tcp.table(kModbusRead).cell(1, tcp.table(kModbusRead).column_of("IP_Address")),
                  d.what.find("cannot be read") == std::string::npos ? "1.2.3.4" : "");
        EXPECT_EQ(tcp.table(kModbusRead).rows_in_use(), d.what.find("cannot be read") == std::string::npos ? 1 : 0);
        // The outcome differs from a normal save, so a caller can ask before the damaged file is
        // replaced.
        EXPECT_EQ(tcp.save(), TableEditor::SaveOutcome::DamagedNotReplaced);
        EXPECT_THROW(check_modbus_tcp_master_set_access(3, project), ParseError);
    }
}

// The clipboard is shared, but a row copied from one table is not offered to the other, whose
// columns differ. The refused paste does not use up the copied row, as the paste into the read
// table then shows.
TEST_F(ModbusAccessTest, CopyInReadThenPasteInWriteIsRefused)
{
    put_row(serial, kModbusRead, 1);
    serial.copy_row(kModbusRead, 1);
    EXPECT_EQ(serial.paste_row(kModbusWrite, 1), PasteOutcome::NothingCopied);
    EXPECT_EQ(serial.paste_row(kModbusRead, 2), PasteOutcome::Pasted);
    EXPECT_EQ(serial.table(kModbusRead).cell(2, serial.table(kModbusRead).column_of("Type")), "Holding Register");
}

TEST_F(ModbusAccessTest, ShowSetsTheByteCountsAndThePositionItems)
{
    ScratchDir dir;
    // A value that show must overwrite; without it, a count that was already right could hide a
    // missing assignment.
    tcp.NByte_IN = 5;
    // The directory holds no document, and show accepts that without throwing.
    tcp.show(Project::at(dir.path()));
    EXPECT_EQ(tcp.NByte_IN, 1439);
    EXPECT_EQ(tcp.NByte_OUT, 1439);
    for (int t : {kModbusRead, kModbusWrite}) {
        const Table& table = tcp.table(t);
        // Positions run from 0 to 1438, so there are 1439 items, the same number as the byte
        // counts.
        const auto items = table.items(table.column_of("Position"));
        ASSERT_EQ(items.size(), 1439u);
        EXPECT_EQ(items.front(), "0");
        EXPECT_EQ(items.back(), "1438");
        EXPECT_EQ(table.row_count(), 512);
        EXPECT_EQ(table.items(table.column_of("Bit")).size(), 8u);
    }
    EXPECT_EQ(tcp.table(kModbusWrite).items(tcp.table(kModbusWrite).column_of("Type")),
              (std::vector<std::string>{"Coil Status", "Holding Register"}));
}

TEST_F(ModbusAccessTest, EveryColumnHasAHintAndAHeader)
{
    const LangStrings lang;
    // The casts give both pointers the base type; a braced list of two different pointer types
    // would not compile in this loop.
    for (const ModbusAccessEditor* editor : {static_cast<const ModbusAccessEditor*>(&serial),
                                             static_cast<const ModbusAccessEditor*>(&tcp)}) {
        for (int t : {kModbusRead, kModbusWrite}) {
            const Table& table = editor->table(t);
            // Starts at 1 because attribute columns have numbers above 0, the same rule that
            // put_row relies on.
            for (int c = 1; c < table.column_count(); ++c) {
                const Column& column = table.column(c);
                EXPECT_GE(column.hint, 974) << column.attribute;
                EXPECT_LE(column.hint, 999) << column.attribute;
                // A text of one blank counts as no text, so each hint and header must lead to an
                // entry with real words.
                EXPECT_NE(lang[column.hint], " ") << column.attribute;
                EXPECT_NE(lang[column.header], " ") << column.attribute;
            }
        }
    }
    // Ranges the hints state are the ranges the checks apply.
    const Table& read = serial.table(kModbusRead);
    const Table& write = serial.table(kModbusWrite);
    // Ties the wording to the checks: the register limits are 125 for reading and 123 for writing,
    // and a poll time of 0 is allowed only for writing. Whoever changes a range has to change the
    // hint as well.
    EXPECT_NE(lang[read.column(read.column_of("NPoint")).hint].find("1 to 125 registers"), std::string::npos);
    EXPECT_NE(lang[write.column(write.column_of("NPoint")).hint].find("1 to 123 holding registers"), std::string::npos);
    EXPECT_NE(lang[read.column(read.column_of("PollTime")).hint].find("1 to 100000000 ms"), std::string::npos);
    EXPECT_NE(lang[write.column(write.column_of("PollTime")).hint].find("0 to 100000000 ms"), std::string::npos);
}

TEST(ModbusAccessModels, WhichModelsHaveWhichTable)
{
    // The pairs 1 and 1001, and 3 and 1003, answer alike, and no model tested here has both
    // tables.
    for (ModelType m : {1, 1001})
        EXPECT_TRUE(set_access_applies(m) && !modbus_tcp_master_applies(m));
    for (ModelType m : {3, 1003})
        EXPECT_TRUE(modbus_tcp_master_applies(m) && !set_access_applies(m));
    for (ModelType m : {2, 4, 5, 6})
        EXPECT_FALSE(set_access_applies(m) || modbus_tcp_master_applies(m));
}
