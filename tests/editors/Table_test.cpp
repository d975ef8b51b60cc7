/*
 * Checks the row operations of Table on a six-row spec: reset, insert, delete, copy, paste and the
 * count of rows in use. fill and dump turn rows into texts such as "Y|k1|A|n1", so a whole table
 * can be compared at once; the row number is left out of them and checked separately. Copying
 * fills a clipboard owned by the caller and sets a flag in the table, and pasting looks at both.
 * The larger case lists run as parameterized suites, and short tests cover dropdown items, text
 * trimming and rows left out after the end.
 */
#include "editors/Table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessera {
namespace {

// A small table: Enable, a key, a list and a note; six rows.
const TableSpec& small_spec(KeyRule rule = KeyRule::Trimmed)
{
    // Both specs come from one recipe and differ in key_rule alone, so a different count under the
    // two rules is due to that rule. They are static, so the returned reference stays valid.
    static const auto make = [](KeyRule r) {
        TableSpec spec;
        spec.name = "small";
        spec.rows = 6;
        spec.key_column = 2;
        spec.key_rule = r;
        spec.columns = {
            Column::row_number(1),
            Column::check("Enable", 2).starts_as("Y"),
            Column::text("Key", 3),
            Column::list("Kind", 4, {"A", "B"}),
            Column::text("Note", 5),
        };
        return spec;
    };
    static const TableSpec trimmed = make(KeyRule::Trimmed);
    static const TableSpec untrimmed = make(KeyRule::Untrimmed);
    return rule == KeyRule::Trimmed ? trimmed : untrimmed;
}

// Rows written as "Enable|Key|Kind|Note", one per data row.
void fill(Table& t, const std::vector<std::string>& rows)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // One text per row, split at the bars; row 0 of the vector goes to table row 1, because
        // column headers take no row number.
        std::stringstream in(rows[r]);
        std::string cell;
        for (int c = 1; c < t.column_count(); ++c) {
            std::getline(in, cell, '|');
            t.set_cell(static_cast<int>(r) + 1, c, cell);
            // Once the stream has ended, getline leaves its string as it was. Without this, a
            // short row such as "x" would repeat "x" in the remaining cells; cleared, they become
            // empty.
            cell.clear();
        }
    }
}

std::vector<std::string> dump(const Table& t)
{
    std::vector<std::string> out;
    for (int r = 1; r <= t.row_count(); ++r) {
        std::string line;
        // Starts at 1 to skip the row number. A bar goes before every cell but the first, so an
        // untouched row reads "Y|||".
        for (int c = 1; c < t.column_count(); ++c)
            line += (c > 1 ? "|" : "") + t.cell(r, c);
        out.push_back(line);
    }
    return out;
}

// Each key is different, so a moved row can be recognised. Rows 3 to 5 leave some cells empty, and
// row 5 has no tick, so emptied and moved rows can be told apart from fresh ones.
const std::vector<std::string> kSix = {"Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3",
                                       "Y|k4|A|",   "|k5||",     "Y|k6|B|n6"};

TEST(Table, ResetNumbersRowsAndTicksEnable)
{
    Table t(small_spec());
    fill(t, kSix);
    // Set first, so that the check after reset proves the flag was cleared.
    t.set_copied(true);
    t.reset();
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(t.cell(r, 0), std::to_string(r));
        EXPECT_EQ(dump(t)[static_cast<std::size_t>(r - 1)], "Y|||");
    }
    EXPECT_FALSE(t.copied());
    // An argument changes the number of rows, overriding the six of the spec.
    t.reset(3);
    EXPECT_EQ(t.row_count(), 3);
}

// One insert or delete on a table filled with kSix; expected is the whole table afterwards.
struct RowOpCase {
    const char* name;
    bool insert;  // else delete
    int row;
    std::vector<std::string> expected;
};

class TableRowOps : public ::testing::TestWithParam<RowOpCase> {};

TEST_P(TableRowOps, MovesContentsAndKeepsRowNumbers)
{
    const RowOpCase& c = GetParam();
    Table t(small_spec());
    fill(t, kSix);
    if (c.insert)
        t.insert_row(c.row);
    else
        t.delete_row(c.row);
    EXPECT_EQ(dump(t), c.expected);
    // The numbers belong to the place, not to the content, and dump does not show them, so they
    // are checked here after every move.
    for (int r = 1; r <= t.row_count(); ++r)
        EXPECT_EQ(t.cell(r, 0), std::to_string(r));
}

// Deleting moves the later rows up and empties the last one completely, so it reads "|||" and not
// the "Y|||" of a reset. The case names become part of the test names, so they must be unique and
// hold letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRowOps,
    ::testing::Values(
        // Insert empties every cell of the new row, Enable included; row N's content is lost.
        RowOpCase{"InsertFirst", true, 1, {"|||", "Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3", "Y|k4|A|", "|k5||"}},
        RowOpCase{"InsertMiddle", true, 3, {"Y|k1|A|n1", "N|k2|B|n2", "|||", "Y|k3||n3", "Y|k4|A|", "|k5||"}},
        RowOpCase{"InsertLastOnlyEmptiesIt", true, 6, {"Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3", "Y|k4|A|", "|k5||", "|||"}},
        RowOpCase{"DeleteFirst", false, 1, {"N|k2|B|n2", "Y|k3||n3", "Y|k4|A|", "|k5||", "Y|k6|B|n6", "|||"}},
        RowOpCase{"DeleteMiddle", false, 4, {"Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3", "|k5||", "Y|k6|B|n6", "|||"}},
        RowOpCase{"DeleteLastEmptiesIt", false, 6, {"Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3", "Y|k4|A|", "|k5||", "|||"}},
        RowOpCase{"OutsideTheTableDoesNothing", true, 7, {"Y|k1|A|n1", "N|k2|B|n2", "Y|k3||n3", "Y|k4|A|", "|k5||", "Y|k6|B|n6"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InUseCase {
    const char* name;
    KeyRule rule;
    std::vector<std::string> rows;
    int expected;
};

class TableRowsInUse : public ::testing::TestWithParam<InUseCase> {};

TEST_P(TableRowsInUse, EndAtTheFirstEmptyKey)
{
    const InUseCase& c = GetParam();
    Table t(small_spec(c.rule));
    // Rows not listed keep their starting state, a ticked Enable and an empty key. An empty list
    // therefore gives 0 rows in use.
    fill(t, c.rows);
    EXPECT_EQ(t.rows_in_use(), c.expected);
}

// The same key of two blanks gives 0 under Trimmed and 1 under Untrimmed, where the truly empty
// key of row 2 ends the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRowsInUse,
    ::testing::Values(
        InUseCase{"EmptyTable", KeyRule::Trimmed, {}, 0},
        InUseCase{"AllRows", KeyRule::Trimmed, {"Y|a||", "Y|b||", "Y|c||", "Y|d||", "Y|e||", "Y|f||"}, 6},
        // Rows below the first empty key do not count, whatever they hold.
        InUseCase{"BlankKeyInRowFiveEndsAtFour", KeyRule::Trimmed, {"Y|a||", "Y|b||", "Y|c||", "Y|d||", "Y| ||x", "Y|f|A|"}, 4},
        InUseCase{"TickedEnableIsNotContent", KeyRule::Trimmed, {"Y|a||", "Y|||note"}, 1},
        InUseCase{"BlanksAreEmptyWhenTrimmed", KeyRule::Trimmed, {"Y|  ||"}, 0},
        InUseCase{"BlanksCountWhenUntrimmed", KeyRule::Untrimmed, {"Y|  ||", "Y|||"}, 1},
        InUseCase{"KeyWithBlanksAroundIsInUse", KeyRule::Trimmed, {"Y| a ||"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Table, NoKeyColumnMeansEveryRowIsInUse)
{
    // A copy, because the spec behind small_spec is shared by the other tests.
    TableSpec spec = small_spec();
    // Column 0 is the row number and cannot be a key, so 0 stands for no key column.
    spec.key_column = 0;
    Table t(spec);
    EXPECT_EQ(t.rows_in_use(), 6);
}

TEST(Table, CopyTakesColumnsOneToLastAndSetsTheFlag)
{
    Table t(small_spec());
    fill(t, kSix);
    RowClipboard clip;
    EXPECT_FALSE(t.copied());
    t.copy_row(2, clip);
    EXPECT_TRUE(t.copied());
    // Four values for five columns: the row number is not copied, so a pasted row keeps its own.
    EXPECT_EQ(clip, (std::vector<std::string>{"N", "k2", "B", "n2"}));
}

struct PasteCase {
    const char* name;
    bool copied;
    std::vector<std::string> clipboard;
    std::string target;  // row 4 before the paste
    bool overwrite;
    PasteOutcome outcome;
    std::string after;  // row 4 after
};

class TablePaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(TablePaste, Outcomes)
{
    const PasteCase& c = GetParam();
    Table t(small_spec());
    // Three empty texts push the target down to row 4.
    fill(t, {"", "", "", c.target});
    // Sets the flag without a copy, so a case can pair any flag with any clipboard, including
    // pairs that copy_row would not produce.
    t.set_copied(c.copied);
    RowClipboard clip = c.clipboard;
    EXPECT_EQ(t.paste_row(4, clip, c.overwrite), c.outcome);
    EXPECT_EQ(dump(t)[3], c.after);
    EXPECT_EQ(clip, c.clipboard);  // the clipboard stays for another paste
}

// Four values, the count that fits the spec; the mismatch cases have three, five or none.
const std::vector<std::string> kClip = {"N", "kk", "A", "nn"};

// With a used row, the first answer is RowInUse and the row stays as it was; the same paste with
// overwrite set goes through. That lets a caller ask the user in between.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePaste,
    ::testing::Values(
        PasteCase{"NotCopied", false, kClip, "|||", false, PasteOutcome::NothingCopied, "|||"},
        PasteCase{"ClipboardTooShort", true, {"N", "kk", "A"}, "|||", false, PasteOutcome::ClipboardMismatch, "|||"},
        PasteCase{"ClipboardTooLong", true, {"N", "kk", "A", "nn", "x"}, "|||", false,
                  PasteOutcome::ClipboardMismatch, "|||"},
        PasteCase{"EmptyClipboard", true, {}, "|||", false, PasteOutcome::ClipboardMismatch, "|||"},
        PasteCase{"EmptyRow", true, kClip, "|||", false, PasteOutcome::Pasted, "N|kk|A|nn"},
        // Check cells alone do not make a row used.
        PasteCase{"OnlyChecks", true, kClip, "Y|||", false, PasteOutcome::Pasted, "N|kk|A|nn"},
        PasteCase{"OnlyBlanks", true, kClip, "Y|   ||", false, PasteOutcome::Pasted, "N|kk|A|nn"},
        PasteCase{"ListWordIsText", true, kClip, "Y||B|", false, PasteOutcome::RowInUse, "Y||B|"},
        PasteCase{"UsedRowAsks", true, kClip, "Y|k|A|n", false, PasteOutcome::RowInUse, "Y|k|A|n"},
        PasteCase{"UsedRowOverwritten", true, kClip, "Y|k|A|n", true, PasteOutcome::Pasted, "N|kk|A|nn"},
        // The flag is checked first, then the clipboard's size, then the row.
        PasteCase{"NotCopiedBeatsMismatch", false, {"x"}, "Y|k||", false, PasteOutcome::NothingCopied, "Y|k||"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Table, PasteTwiceFromOneCopy)
{
    Table t(small_spec());
    fill(t, kSix);
    RowClipboard clip;
    t.copy_row(1, clip);
    // The first delete moves k6 up into row 5, and the second removes it there.
    t.delete_row(5);
    t.delete_row(5);  // rows 5 and 6 now empty
    EXPECT_EQ(t.paste_row(5, clip), PasteOutcome::Pasted);
    EXPECT_EQ(t.paste_row(6, clip), PasteOutcome::Pasted);
    EXPECT_EQ(dump(t)[4], "Y|k1|A|n1");
    EXPECT_EQ(dump(t)[5], "Y|k1|A|n1");
    EXPECT_EQ(t.cell(6, 0), "6");
}

TEST(Table, PasteMessageEntries)
{
    EXPECT_EQ(paste_message_entry(PasteOutcome::NothingCopied), 348);
    EXPECT_EQ(paste_message_entry(PasteOutcome::ClipboardMismatch), 347);
    EXPECT_EQ(paste_message_entry(PasteOutcome::RowInUse), 346);
}

TEST(Table, PositionItemsFollowTheByteCount)
{
    TableSpec spec = small_spec();
    // The spec had columns 0 to 4, so the new ones are 5 and 6, the numbers passed to items below.
    spec.columns.push_back(Column::position("Pos", 6));
    spec.columns.push_back(Column::position("Byte1", 7).with_none());
    Table t(spec);
    t.set_byte_count(3);
    // Three bytes give the positions 0 to 2. with_none puts "None" in front of them, and a list
    // column keeps its own words whatever the byte count.
    EXPECT_EQ(t.items(5), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(t.items(6), (std::vector<std::string>{"None", "0", "1", "2"}));
    EXPECT_EQ(t.items(3), (std::vector<std::string>{"A", "B"}));
    t.set_byte_count(100000000);  // from a hand-edited settings document
    // The second argument limits the length of the list, "None" included, so a huge byte count
    // does not build a huge list.
    EXPECT_EQ(t.items(6, 3), (std::vector<std::string>{"None", "0", "1"}));
}

TEST(Table, TrimTakesBlanksAndControlCharacters)
{
    // Blanks between words stay; only the two ends are cut.
    EXPECT_EQ(trimmed_text(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimmed_text("   "), "");
    EXPECT_EQ(upper_ascii("Write y"), "WRITE Y");
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(Table, RowsLeftOutAreTheRowsAfterTheEndThatHoldText)
{
    TableSpec spec;
    spec.name = "T";
    spec.rows = 8;
    spec.key_column = 2;
    spec.columns = {Column::row_number(1), Column::check("Enable", 2).starts_as("Y"), Column::text("Key", 3),
                    Column::text("Value", 4)};
    Table t(spec);
    EXPECT_TRUE(t.rows_left_out().empty());  // ticked Enable cells hold no text
    t.set_cell(1, 2, "a");
    t.set_cell(2, 2, "b");
    // Its key is empty, so the table ends after row 2, although this row holds a value that would
    // be lost.
    t.set_cell(3, 3, "value only");  // ends the table and is left out
    t.set_cell(5, 2, "c");
    t.set_cell(6, 2, "d");
    t.set_cell(8, 3, " ");  // blank: nothing lost
    EXPECT_EQ(t.rows_in_use(), 2);
    // Rows 4 and 7 are empty and row 8 holds a blank, so none of them counts as lost. Rows 5 and 6
    // have keys but lie after the end.
    EXPECT_EQ(t.rows_left_out(), (std::vector<int>{3, 5, 6}));
    // Neighbouring rows are joined to a range and single rows stand alone.
    EXPECT_EQ(row_ranges(t.rows_left_out()), "3, 5-6");
    EXPECT_EQ(row_ranges({}), "");
    EXPECT_EQ(row_ranges({7}), "7");
    EXPECT_EQ(row_ranges({1, 2, 3, 5, 9, 10}), "1-3, 5, 9-10");
}

TEST(Table, SetRowValuesReplacesColumnsOneToLast)
{
    TableSpec spec;
    spec.name = "T";
    spec.rows = 2;
    spec.columns = {Column::row_number(1), Column::text("A", 2), Column::text("B", 3)};
    Table t(spec);
    const std::vector<std::string> values = {"x", "y"};
    // Two values for columns 1 and 2; the row number in column 0 is not part of them.
    t.set_row_values(2, values);
    EXPECT_EQ(t.cell(2, 0), "2");
    EXPECT_EQ(t.cell(2, 1), "x");
    EXPECT_EQ(t.cell(2, 2), "y");
    EXPECT_EQ(Column::text("C", 4).sized_for("0x18FF0000").sample, "0x18FF0000");
}

}  // namespace
}  // namespace tessera
