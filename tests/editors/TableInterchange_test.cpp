#include "editors/TableInterchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/CANopenTables.h"
#include "editors/Csv.h"
#include "editors/KNXAccess.h"

namespace tessera {
namespace {

namespace col = knx_col;

// Enable, a key, a list, a check and a note; five rows.
const TableSpec& small_spec()
{
    static const TableSpec spec = [] {
        TableSpec s;
        s.name = "small";
        s.rows = 5;
        s.key_column = 2;
        s.columns = {
            Column::row_number(191),
            Column::check("Enable", 339).starts_as("Y"),
            Column::text("Key", 192),
            Column::list("Priority", 195, {"System", "Urgent", "Normal", "Low"})
                .defaults_to("Normal")
                .words_only_on_load(),
            Column::check("Extended", 197),
            Column::text("Note", 206),
        };
        return s;
    }();
    return spec;
}

std::vector<std::string> row_of(const Table& t, int r)
{
    // row_values leaves out the row number, so a row of this six-column spec gives five strings.
    // They are copied into a vector of their own to compare with the literals in the tests.
    const auto values = t.row_values(r);
    return {values.begin(), values.end()};
}

// A KNX row whose texts differ from row to row, quotes and line breaks included.
void fill_knx(Table& t, int rows)
{
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        // Sixteen values, one for each column after the row number. A multiple of 256 would give a
        // last group part of 0, so row 256 gets 1 instead. The last value cycles by three: row 1
        // gives " blank 1 ", row 2 an empty text and row 3 a text with quotes, a comma and a line
        // break, which CSV has to quote.
        const std::vector<std::string> values = {
            "Y",
            "1.1." + n,
            "1/1/" + std::to_string(r % 256 == 0 ? 1 : r % 256),
            r % 2 ? "Read" : "Write",
            "Low",
            "None",
            "N",
            "N",
            "N",
            "Y",
            "N",
            "",
            n,
            "No",
            "1",
            r % 3 == 0 ? "say \"" + n + "\", then\nmore" : (r % 3 == 1 ? " blank " + n + " " : ""),
        };
        t.set_row_values(r, values);
    }
}

TEST(TableInterchange, CsvRoundTripOfAFullKnxTable)
{
    const LangStrings english;
    RowClipboard clipboard;
    KNXAccess source(5, clipboard);
    fill_knx(source.table(), kKnxRows);
    // The export stops at the rows in use, so a gap in the keys would shorten the file and weaken
    // the comparisons below.
    ASSERT_EQ(source.table().rows_in_use(), kKnxRows);
    const std::string csv = export_table_csv(source.table(), english);
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test. The
    // prefix pins the UTF-8 byte order mark, the header, the CR LF line ends and the blanks kept
    // around the last value.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF"
                        "Enable,Source Add,Dest/Group,APCI,Priority,Format,Extended,ReTest,OnCMD,"
                        "OnChange,OnTimer,Poll Time,Position,Bit Mode,Length,Mnemonic\r\n"
                        "Y,1.1.1,1/1/1,Read,Low,None,N,N,N,Y,N,,1,No,1, blank 1 \r\n",
                        0),
              0u);

    // The importer is not told the separator; it has to find it out from the text, and both
    // exports must give the same table.
    for (const char separator : {',', ';'}) {
        KNXAccess target(5, clipboard);
        fill_knx(target.table(), 3); // replaced whole
        const std::string text = separator == ',' ? csv : export_table_csv(source.table(), english, ';');
        const TableImport import = import_table_csv(target.table(), text, english);
        // The message is evaluated only when the assertion fails, which is when error holds
        // something to read.
        ASSERT_TRUE(import.ok()) << import.error->text(english);
        EXPECT_EQ(import.imported, kKnxRows);
        apply_import(target.table(), import);
        for (int r = 1; r <= kKnxRows; ++r)
            ASSERT_EQ(row_of(target.table(), r), row_of(source.table(), r)) << "row " << r;
        // The rows were compared cell by cell; this compares the documents the two editors would
        // write.
        EXPECT_EQ(target.text(), source.text());
    }
    // Line breaks and blanks inside values come back from the document as well.
    KNXAccess reread(5, clipboard);
    reread.load_text(source.text(), "KNX_SetAccess.xml");
    for (int r = 1; r <= kKnxRows; ++r)
        ASSERT_EQ(row_of(reread.table(), r), row_of(source.table(), r)) << "row " << r;
}

TEST(TableInterchange, ImportEmptiesTheRowsAfterTheFileAndAcceptsAnyCaseOfTheHeader)
{
    const LangStrings english;
    Table t(small_spec());
    t.set_row_values(1, std::vector<std::string>{"N", "old1", "Low", "Y", "x"});
    t.set_row_values(4, std::vector<std::string>{"N", "old4", "Low", "Y", "x"});
    const TableImport import = import_table_csv(
        t, "enable ; SOURCE ADD;Priority;Extended;Mnemonic\nY;k1;normal;y;\n n ;k2;;;note\n", english);
    ASSERT_TRUE(import.ok()) << import.error->text(english);
    apply_import(t, import);
    // List words in the list's case; every other text as it stands.
    EXPECT_EQ(row_of(t, 1), (std::vector<std::string>{"Y", "k1", "Normal", "y", ""}));
    EXPECT_EQ(row_of(t, 2), (std::vector<std::string>{" n ", "k2", "", "", "note"}));
    EXPECT_EQ(row_of(t, 3), (std::vector<std::string>{"Y", "", "", "", ""}));
    EXPECT_EQ(row_of(t, 4), (std::vector<std::string>{"Y", "", "", "", ""}));
}

// What a hand-edited document put into the table comes back from its export:
// the compile reads check cells without trimming, so "Y " is not "Y".
TEST(TableInterchange, ImportGivesBackHandEditedTextsAsTheyStand)
{
    const LangStrings english;
    RowClipboard clipboard;
    KNXAccess source(5, clipboard);
    fill_knx(source.table(), 6);
    Table& t = source.table();
    const struct {
        int row, col;
        const char* text;
        const char* back;  // nullptr: the text itself
    } cells[] = {
        {1, col::Enable, "Y ", nullptr},
        {2, col::Extended, "yes", nullptr},
        {3, col::OnChange, "y", nullptr},
        {4, col::Enable, "", nullptr},
        {1, col::Format, "Swap 16", nullptr},      // not a word: OK's check names it
        {2, col::Format, " None", nullptr},        // blanks make it another text
        {3, col::Format, "swap all", "Swap All"},  // a word in another case
        {4, col::Priority, "LOW", "Low"},          // the loader keeps words only
        {5, col::BitMode, "no", "No"},
        {6, col::Apci, "write", nullptr},          // list or text: any text
        {5, col::Position, "1500", nullptr},
        {6, col::Mnemonic, "'quoted'", nullptr},
    };
    for (const auto& c : cells)
        t.set_cell(c.row, c.col, c.text);
    Table target(t.spec());
    const TableImport import = import_table_csv(target, export_table_csv(t, english), english);
    ASSERT_TRUE(import.ok()) << import.error->text(english);
    apply_import(target, import);
    for (const auto& c : cells)
        EXPECT_EQ(target.cell(c.row, c.col), c.back ? c.back : c.text) << c.row << "/" << c.col;

    // A column whose loader keeps words only could never hold another text.
    const std::string header = "Enable,Source Add,Priority,Extended,Mnemonic\n";
    Table small(small_spec());
    const TableImport refused = import_table_csv(small, header + "Y,k, low ,N,\nY,k,Lowest,N,\n", english);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->text(english),
              "Line 3: the value \"Lowest\" in column Priority is not one of: System, Urgent, Normal, Low");
}

// Texts a spreadsheet would run as formulas are written with a "'" before
// them, so that it shows them as text, and come back without it.
TEST(TableInterchange, FormulaLeadingTextsAreExportedAsTextAndComeBackUnchanged)
{
    const LangStrings english;
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+41 79 123", "'+41 79 123"},
        {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-", "'-"},
        {"-0x10", "'-0x10"},
        {"'=x", "''=x"},  // a mark of its own is kept
        {"''@", "'''@"},
        {"-5", "-5"},  // numbers stay numbers
        {"+7", "+7"},
        {"-1.5e3", "-1.5e3"},
        {"'plain", "'plain"},
        {"a=b", "a=b"},
        {" =1", " =1"},
    };
    const Table empty(small_spec());
    for (const auto& c : cases) {
        Table one(small_spec());
        one.set_row_values(1, std::vector<std::string>{"Y", "k", "Low", "N", c.text});
        const CsvText written = read_delimited(export_table_csv(one, english));
        ASSERT_EQ(written.records.size(), 2u);
        EXPECT_EQ(written.records[1].fields[4], c.written) << c.text;
        // The mark is taken off again, in the key column as anywhere.
        one.set_cell(1, 2, c.text);
        const TableImport back = import_table_csv(empty, export_table_csv(one, english), english);
        ASSERT_TRUE(back.ok()) << c.text;
        EXPECT_EQ(back.rows[0][1], c.text);
        EXPECT_EQ(back.rows[0][4], c.text);
    }
}

TEST(TableInterchange, HeaderInTheUsersLanguageIsTaken)
{
    LangStrings german;
    // Only entry 192 is replaced. The remaining headers fall back to the built-in texts, which is
    // why the file below mixes both languages.
    german.set(192, "Quelladresse");
    Table t(small_spec());
    const TableImport import =
        import_table_csv(t, "Enable,Quelladresse,Priority,Extended,Mnemonic\nY,k,Low,N,\n", german);
    ASSERT_TRUE(import.ok());
    // Skips the three bytes of the byte order mark, then takes 19 characters: "Enable", a comma
    // and the 12 letters of "Quelladresse".
    EXPECT_EQ(export_table_csv(t, german).substr(3, 19), "Enable,Quelladresse");
}

TEST(TableInterchange, FileThatCannotBeTakenNamesItsLineAndChangesNothing)
{
    const LangStrings english;
    const std::string header = "Enable,Source Add,Priority,Extended,Mnemonic\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {header + "Y,k1,Low,N,\nY,k2,Low,N\n", "Line 3: the line holds 4 values; the table has 5 columns"},
        {header + "Y,k1,Low,N,,\n", "Line 2: the line holds 6 values; the table has 5 columns"},
        {header + "Y,k1,Low,N,\nY;k2;Low;N;\n", "Line 3: the line holds 1 value; the table has 5 columns"},
        {header + "Y,k1,Low,N,\nY,k2,Lowest,N,\n",
         "Line 3: the value \"Lowest\" in column Priority is not one of: System, Urgent, Normal, Low"},
        {header + "Y,\"k\n1\",Low,N,\n1,2,3\n", "Line 4: the line holds 3 values; the table has 5 columns"},
        {"Enable,Key,Priority,Extended,Mnemonic\n", "Line 1: the header does not name the table's columns, "
                                                    "which are: Enable, Source Add, Priority, Extended, "
                                                    "Mnemonic"},
        {"Y,k1,Low,N,\n", "Line 1: the header does not name the table's columns, which are: Enable, Source "
                          "Add, Priority, Extended, "
                          "Mnemonic"},
        {header + "Y,k,Low,N,\nY,k,Low,N,\nY,k,Low,N,\nY,k,Low,N,\nY,k,Low,N,\nY,k,Low,N,\n",
         "Line 7: the table has only 5 rows"},
        {"", "The file holds no header row."},
        {header + "Y,K\xF6ln,Low,N,\n", "Line 2: the text is not UTF-8 (save the file as CSV in UTF-8)"},
    };
    for (const auto& [text, message] : cases) {
        Table t(small_spec());
        t.set_row_values(1, std::vector<std::string>{"N", "keep", "Low", "Y", "x"});
        const TableImport import = import_table_csv(t, text, english);
        ASSERT_FALSE(import.ok()) << text;
        EXPECT_EQ(import.error->text(english), message);
        apply_import(t, import);
        EXPECT_EQ(row_of(t, 1), (std::vector<std::string>{"N", "keep", "Low", "Y", "x"}));
    }
}

TEST(TableInterchange, ImportStopsAtTheFirstRowPastTheTable)
{
    // What follows the first row the table cannot take is never read: damage
    // further down, or a million more rows, change nothing in the answer.
    const LangStrings english;
    const std::string header = "Enable,Source Add,Priority,Extended,Mnemonic\n";
    std::string rows;
    for (int r = 0; r < 6; ++r)
        rows += "Y,k,Low,N,\n";
    // The tail follows the sixth row. Each of the last three would give an error of its own if it
    // were read.
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {
        {"nothing more", ""},
        {"a byte that is not UTF-8", "Y,K\xF6ln,Low,N,\n"},
        {"an unclosed quote", "Y,\"k,Low,N,\n"},
        {"a wrong number of values", "Y\n"},
    };
    for (const auto& c : cases) {
        Table t(small_spec());
        const TableImport import = import_table_csv(t, header + rows + c.tail, english);
        ASSERT_FALSE(import.ok()) << c.what;
        EXPECT_EQ(import.error->text(english), "Line 7: the table has only 5 rows") << c.what;
        // The five rows that did fit are dropped as well: a failed import hands over no partial
        // result.
        EXPECT_TRUE(import.rows.empty());
    }
}

TEST(TableInterchange, ExportOfATwoPageSectionTakesThePageAsked)
{
    const LangStrings english;
    RowClipboard clipboard;
    Set_SDO_Server_Access editor(6, clipboard);
    ASSERT_EQ(editor.table_count(), 2);
    // Each page of the section is a Table of its own, so the caller picks the page by the table it
    // passes.
    const std::string first = export_table_csv(editor.table(0), english);
    const std::string second = export_table_csv(editor.table(1), english);
    // Only the header: no row in use.
    EXPECT_EQ(read_delimited(first).records.size(), 1u);
    EXPECT_EQ(read_delimited(second).records.size(), 1u);
}

TEST(TableInterchange, CopiedRangeIsTabSeparatedAndPastesBack)
{
    Table t(small_spec());
    t.set_row_values(1, std::vector<std::string>{"Y", "a\tb", "Low", "N", "two\nlines"});
    t.set_row_values(2, std::vector<std::string>{"N", "c", "", "Y", ""});
    const std::string text = copy_range(t, 1, 2, {2, 3, 5});
    EXPECT_EQ(text, "\"a\tb\"\tLow\t\"two\nlines\"\nc\t\t\n");

    // The n-th pasted value goes to the n-th column of those the user sees from the current one.
    const RangePaste paste = plan_paste(t, 4, {1, 2, 3, 5}, 1, text);
    ASSERT_FALSE(paste.error);
    EXPECT_EQ(paste.rows, 2);
    EXPECT_EQ(paste.columns, 3);
    EXPECT_TRUE(paste.rows_overwritten.empty());
    Table copy(small_spec());
    for (const CellText& cell : paste.cells)
        copy.set_cell(cell.row, cell.col, cell.text);
    EXPECT_EQ(row_of(copy, 4), (std::vector<std::string>{"Y", "a\tb", "Low", "", "two\nlines"}));
    EXPECT_EQ(row_of(copy, 5), (std::vector<std::string>{"Y", "c", "", "", ""}));
}

TEST(TableInterchange, PasteNamesRowsWhoseTextItReplacesAndRefusesWhatCellsCannotHold)
{
    const LangStrings english;
    Table t(small_spec());
    t.set_row_values(2, std::vector<std::string>{"Y", "used", "", "", ""});
    t.set_row_values(3, std::vector<std::string>{"N", "", "", "Y", ""}); // check cells only: not in use

    const std::vector<int> all = {1, 2, 3, 4, 5};
    const RangePaste over = plan_paste(t, 1, all, 1, "k1\tLOW\nk2\turgent\nk3\t\n");
    ASSERT_FALSE(over.error);
    EXPECT_EQ(over.rows_overwritten, std::vector<int>{2});
    EXPECT_EQ(over.cells[1].text, "Low");
    EXPECT_EQ(over.cells[3].text, "Urgent");

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"k1\tLow\nk2\tLowest\n",
         "Row 2: the value \"Lowest\" in column Priority is not one of: System, Urgent, Normal, Low"},
        {"k\tLow\tok\n", "Row 1: the value \"ok\" in column Extended is not one of: Y, N"},
        {"a\tb\tY\tn\tx\n",
         "The clipboard holds 1 rows and 5 columns, more than the table has from the current cell."},
        {"1\n2\n3\n4\n5\n6\n",
         "The clipboard holds 6 rows and 1 columns, more than the table has from the current cell."},
    };
    for (const auto& [text, message] : refused) {
        const RangePaste paste = plan_paste(t, 1, all, 1, text);
        ASSERT_TRUE(paste.error) << text;
        EXPECT_EQ(paste.error->text(english), message);
        EXPECT_TRUE(paste.cells.empty());
    }
    // A row in use is asked about only where the paste replaces a text: not
    // for its empty cells, its ticks, or a cell that gets the text it has.
    const struct {
        std::size_t first;
        const char* text;
        std::vector<int> asked;
    } rows_in_use[] = {
        {4, "note\n", {}},               // the empty Note of row 2
        {3, "N\n", {}},                  // its tick
        {1, "used\n", {}},               // the same key again
        {1, "other\n", {2}},
        {3, "Y\tnote\nN\tx\n", {}},     // ticks and empty notes of rows 2 and 3
        {1, "used\n\nk3\n", {}},       // rows 3 and 4 hold no text
        {0, "N\tother\n", {2}},
    };
    for (const auto& c : rows_in_use) {
        const RangePaste paste = plan_paste(t, 2, all, c.first, c.text);
        ASSERT_FALSE(paste.error) << c.text;
        EXPECT_EQ(paste.rows_overwritten, c.asked) << c.text;
    }

    // Nothing on the clipboard: nothing to do.
    const RangePaste nothing = plan_paste(t, 1, all, 1, "");
    EXPECT_FALSE(nothing.error);
    EXPECT_TRUE(nothing.cells.empty());
}

} // namespace
} // namespace tessera
