#include "editors/TableEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScratchDir.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// A two-table editor with an extra empty section, as the KNX and Modbus
// documents have them.
std::string_view test_version(ModelType model)
{
    return model == 5 ? "1.101" : "";
}

const EditorSpec& two_table_spec()
{
    static const EditorSpec spec = [] {
        TableSpec first;
        first.name = "T1";
        first.rows = 4;
        first.key_column = 2;
        first.section = "First";
        first.columns = {
            Column::row_number(1),
            Column::check("Enable", 2).starts_as("Y").defaults_to("Y"),
            Column::text("Key", 3),
            Column::text("Value", 4).defaults_to("d"),
            Column::list("Kind", 5, {"A", "B"}).defaults_to("A").words_only_on_load(),
        };
        TableSpec second;
        second.name = "T2";
        second.rows = 3;
        second.key_column = 1;
        second.section = "Second";
        second.columns = {
            Column::row_number(10),
            Column::text("Name", 11),
            Column::check("Flag", 12).defaults_to("N"),
        };
        EditorSpec s;
        s.file = SectionFile::ModbusMSetAccess;
        s.root = "Doc";
        s.sections = {"Empty", "First", "Second"};
        s.tables = {first, second};
        s.version = test_version;
        s.texts.delete_question = 800;
        s.texts.error_row = 900;
        return s;
    }();
    return spec;
}

class TwoTables final : public TableEditor {
public:
    TwoTables(ModelType model, RowClipboard& clip) : TableEditor(two_table_spec(), model, clip) {}

    CheckResult Controllo_dati() const override
    {
        return check_rows(table(0), 900, [](const RowView& row) -> RowVerdict {
            if (row.trimmed(1) != "Y")
                return std::nullopt;
            if (!row.in_range(2, 1, 9))
                return RowFailure{901};
            if (!row.in_range(3, 0, 5))
                return RowFailure{902, 5, 903};
            return std::nullopt;
        });
    }
};

class TableEditorTest : public ::testing::Test {
protected:
    void SetUp() override { editor.set_file(dir / "doc.xml"); }

    void write(const std::string& text) { std::ofstream(dir / "doc.xml", std::ios::binary) << text; }
    std::string read() const { return tessera::test::read_file(dir / "doc.xml"); }

    test::ScratchDir dir{"tessera_table_editor"};
    RowClipboard clip;
    TwoTables editor{5, clip};
};

TEST_F(TableEditorTest, DocumentTextIsExact)
{
    Table& t = editor.table(0);
    t.set_cell(1, 2, " a ");  // blanks kept as typed
    t.set_cell(1, 3, "x&y\"");
    t.set_cell(1, 4, "B");
    t.set_cell(2, 1, "N");
    t.set_cell(2, 2, "b");
    t.set_cell(2, 4, "A");
    t.set_cell(4, 2, "not in use");  // below the empty key of row 3
    editor.table(1).set_cell(1, 1, "n1");
    editor.table(1).set_cell(1, 2, "Y");

    EXPECT_EQ(editor.text(),
              "<Doc><Empty/><First>"
              "<row Enable=\"Y\" Key=\" a \" Value=\"x&amp;y&quot;\" Kind=\"B\"/>"
              "<row Enable=\"N\" Key=\"b\" Value=\"\" Kind=\"A\"/>"
              "</First><Second><row Name=\"n1\" Flag=\"Y\"/></Second></Doc>"
              "<!--SW_VERSION = 1.101-->");
}

TEST_F(TableEditorTest, NoRowsInUseStillWritesEverySection)
{
    EXPECT_EQ(editor.text(), "<Doc><Empty/><First/><Second/></Doc><!--SW_VERSION = 1.101-->");
    TwoTables other_model(7, clip);
    EXPECT_EQ(other_model.text(), "<Doc><Empty/><First/><Second/></Doc>");
}

TEST_F(TableEditorTest, WriteThenReadGivesTheSameCells)
{
    Table& t = editor.table(0);
    const std::vector<std::vector<std::string>> rows = {
        {"Y", " 1 ", "<5>", "B"}, {"N", "2", "", "A"}, {"", "3", "ünï", "A"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            t.set_cell(r + 1, c + 1, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    editor.table(1).set_cell(1, 1, "name");
    editor.table(1).set_cell(1, 2, "N");
    ASSERT_EQ(editor.save(), TableEditor::SaveOutcome::Saved);

    RowClipboard clip2;
    TwoTables reread(5, clip2);
    reread.load(dir / "doc.xml");
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(reread.table(0).cell(r, c), t.cell(r, c)) << r << "," << c;
    EXPECT_EQ(reread.table(1).cell(1, 1), "name");
    EXPECT_EQ(reread.table(1).cell(2, 1), "");
    EXPECT_EQ(reread.text(), editor.text());
}

TEST_F(TableEditorTest, LoadFillsRowsByPositionWithDefaults)
{
    write("<AnyRoot>\n  <Second><x Name=\"s\"/></Second>\n"
          "  <First><row Key=\"k1\"/><!-- note --><other Enable=\"N\" Key=\"k2\" Value=\"v\" Kind=\"C\"/>"
          "<row Key=\"k3\" Kind=\"B\"/><row Key=\"k4\"/><row Key=\"k5\"/></First></AnyRoot>");
    editor.load(dir / "doc.xml");
    const Table& t = editor.table(0);
    EXPECT_EQ(t.cell(1, 1), "Y");
    EXPECT_EQ(t.cell(1, 3), "d");
    EXPECT_EQ(t.cell(1, 4), "A");
    EXPECT_EQ(t.cell(2, 1), "N");
    EXPECT_EQ(t.cell(2, 3), "v");
    EXPECT_EQ(t.cell(2, 4), "A");  // not one of the words: the default
    EXPECT_EQ(t.cell(3, 4), "B");
    EXPECT_EQ(t.cell(4, 2), "k4");  // a fifth row does not fit the table and is dropped
    EXPECT_EQ(editor.table(1).cell(1, 1), "s");
    EXPECT_EQ(editor.table(1).cell(1, 2), "N");
    EXPECT_FALSE(editor.damaged());
}

TEST_F(TableEditorTest, MissingFileLeavesTheResetTables)
{
    editor.table(0).set_cell(1, 2, "left over");
    editor.reset_tables();
    EXPECT_NO_THROW(editor.load(dir / "none.xml"));
    EXPECT_EQ(editor.table(0).cell(1, 2), "");
    EXPECT_EQ(editor.table(0).cell(1, 1), "Y");
}

struct DamageCase {
    const char* name;
    std::string text;
    int row;
    std::string attribute;
    int rows_kept;  // rows of the first table holding a key after the failed load
};

class TableEditorDamage : public TableEditorTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TableEditorDamage, ReportsFileRowAndAttributeAndKeepsEarlierRows)
{
    const DamageCase& c = GetParam();
    write(c.text);
    try {
        editor.load(dir / "doc.xml");
        FAIL() << "no load error";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.file(), dir / "doc.xml");
        EXPECT_EQ(e.row(), c.row);
        EXPECT_EQ(e.attribute(), c.attribute);
        EXPECT_NE(std::string(e.what()).find("doc.xml"), std::string::npos);
    }
    EXPECT_TRUE(editor.damaged());
    EXPECT_EQ(editor.table(0).rows_in_use(), c.rows_kept);
    // The failed row is not half filled.
    EXPECT_EQ(editor.table(0).cell(c.rows_kept + 1, 1), "Y");
    EXPECT_EQ(editor.table(0).cell(c.rows_kept + 1, 3), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableEditorDamage,
    ::testing::Values(
        DamageCase{"MissingRequiredAttribute",
                   "<Doc><First><row Key=\"a\"/><row Key=\"b\"/><row Value=\"7\" Kind=\"B\"/><row Key=\"d\"/>"
                   "</First><Second/></Doc>",
                   3, "Key", 2},
        DamageCase{"MissingInSecondTable",
                   "<Doc><First><row Key=\"a\"/></First><Second><row Flag=\"Y\"/></Second></Doc>", 1, "Name", 1},
        DamageCase{"NotWellFormed", "<Doc><First><row Key=\"a\"></First></Doc>", 0, "", 0},
        DamageCase{"NoRoot", "<!-- only a comment -->", 0, "", 0},
        DamageCase{"MissingSection", "<Doc><Second/></Doc>", 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableEditorTest, DamagedDocumentIsReplacedOnlyWhenConfirmed)
{
    const std::string damaged = "<Doc><First><row Key=\"1\"/><row/></First><Second/></Doc>";
    write(damaged);
    EXPECT_THROW(editor.load(dir / "doc.xml"), ParseError);
    ASSERT_TRUE(editor.damaged());
    EXPECT_NE(editor.replace_damaged_question().text(LangStrings()).find("doc.xml"), std::string::npos);

    EXPECT_EQ(editor.save(), TableEditor::SaveOutcome::DamagedNotReplaced);
    EXPECT_EQ(read(), damaged);

    EXPECT_EQ(editor.save(true), TableEditor::SaveOutcome::Saved);
    EXPECT_EQ(read(), "<Doc><Empty/><First><row Enable=\"Y\" Key=\"1\" Value=\"d\" Kind=\"A\"/></First>"
                      "<Second/></Doc><!--SW_VERSION = 1.101-->");
    EXPECT_FALSE(editor.damaged());

    // The next show starts clean.
    write(damaged);
    EXPECT_THROW(editor.load(dir / "doc.xml"), ParseError);
    editor.reset_tables();
    EXPECT_FALSE(editor.damaged());
}

TEST_F(TableEditorTest, CopyInOneTableClearsTheOthersFlag)
{
    editor.table(0).set_cell(1, 2, "k");
    editor.table(1).set_cell(1, 1, "n");
    editor.copy_row(1, 1);
    editor.copy_row(0, 1);  // the clipboard now holds a first-table row
    EXPECT_EQ(editor.paste_row(1, 2), PasteOutcome::NothingCopied);
    EXPECT_EQ(editor.paste_row(0, 2), PasteOutcome::Pasted);
    EXPECT_EQ(editor.table(0).cell(2, 2), "k");
}

TEST_F(TableEditorTest, ShowClearsTheCopiedFlags)
{
    editor.table(0).set_cell(1, 2, "k");
    editor.copy_row(0, 1);
    Project project = Project::at(dir.path());
    editor.show(project);
    EXPECT_EQ(editor.paste_row(0, 2), PasteOutcome::NothingCopied);
    EXPECT_FALSE(clip.empty());
}

TEST_F(TableEditorTest, CheckReportsTheFirstFailingRowInUse)
{
    Table& t = editor.table(0);
    auto row = [&](int r, const char* enable, const char* key, const char* value) {
        t.set_cell(r, 1, enable);
        t.set_cell(r, 2, key);
        t.set_cell(r, 3, value);
    };
    row(1, "Y", "1", "0");
    row(2, " Y ", "2", "6");  // trimmed Enable: checked
    EXPECT_EQ(editor.Controllo_dati(), Message(900).value(2).entry(902).value(5).entry(903));
    row(2, "y", "2", "6");  // skipped
    row(3, "Y", "x", "0");
    EXPECT_EQ(editor.Controllo_dati(), Message(900).value(3).entry(901));
    row(3, "", "", "");  // ends the table
    row(4, "Y", "x", "x");
    EXPECT_EQ(editor.Controllo_dati(), std::nullopt);
}

TEST_F(TableEditorTest, CheckPlacesTheFailureAtItsRowAndColumn)
{
    Table& t = editor.table(0);
    t.set_cell(1, 2, "1");
    t.set_cell(1, 3, "0");
    t.set_cell(2, 2, "x");  // the check names no column: the key column
    CheckResult result = editor.Controllo_dati();
    ASSERT_TRUE(result && result->place());
    EXPECT_EQ(*result->place(), (CellPlace{"T1", 2, 2}));

    const RowFailure failure = RowFailure{902, 5}.at(3);
    EXPECT_EQ(failure.column, 3);
    EXPECT_EQ(failure.limit, 5);
    const Message message = row_message(t, 900, 4, failure);
    EXPECT_EQ(message, Message(900).value(4).entry(902).value(5));
    EXPECT_EQ(*message.place(), (CellPlace{"T1", 4, 3}));
    // The place never changes the text, and equal texts compare equal.
    EXPECT_EQ(message.text(LangStrings()), Message(900).value(4).entry(902).value(5).text(LangStrings()));
    EXPECT_FALSE(row_message(900, 4, failure).place().has_value());
}

TEST_F(TableEditorTest, DeleteQuestionNamesTheRow)
{
    EXPECT_EQ(editor.delete_question(17), Message(800).value(17));
}

// Rows may stand directly under the root (no section elements).
TEST(TableEditorRootRows, WritesAndReadsRowsUnderTheRoot)
{
    static const EditorSpec spec = [] {
        TableSpec t;
        t.name = "T";
        t.rows = 3;
        t.key_column = 1;
        t.row_element = "Row";
        t.columns = {Column::row_number(1), Column::text("A", 2), Column::text("B", 3).defaults_to("")};
        EditorSpec s;
        s.root = "Rows";
        s.tables = {t};
        return s;
    }();
    struct Editor final : TableEditor {
        using TableEditor::TableEditor;
        CheckResult Controllo_dati() const override { return std::nullopt; }
    };
    RowClipboard clip;
    Editor e(spec, 5, clip);
    e.table().set_cell(1, 1, "1");
    e.table().set_cell(2, 1, "2");
    e.table().set_cell(2, 2, "b");
    EXPECT_EQ(e.text(), "<Rows><Row A=\"1\" B=\"\"/><Row A=\"2\" B=\"b\"/></Rows>");

    Editor back(spec, 5, clip);
    back.load_text("<Rows><Row A=\"x\"/><Row A=\"y\" B=\"z\"/></Rows>", "mem.xml");
    EXPECT_EQ(back.table().cell(1, 1), "x");
    EXPECT_EQ(back.table().cell(2, 2), "z");
}

}  // namespace
}  // namespace tessera
