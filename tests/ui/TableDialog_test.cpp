#include "ui/tables/TableDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "ui/tables/TableModel.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using testing::UiTest;

// A small two-page editor: a "read" table and a "write" table with other columns.
const EditorSpec& two_page_spec()
{
    static const EditorSpec spec = [] {
        TableSpec read;
        read.name = "ACG_Read";
        read.rows = 5;
        read.key_column = 2;
        read.section = "Read";
        read.page_caption = 236;
        read.columns = {
            Column::row_number(191),
            Column::check("Enable", 339).starts_as("Y").defaults_to("Y"),
            Column::text("Key", 192),
            Column::list("Kind", 195, {"System", "Urgent", "Normal", "Low"}),
            Column::position("Pos", 203),
        };
        TableSpec write;
        write.name = "ACG_Write";
        write.rows = 5;
        write.key_column = 1;
        write.section = "Write";
        write.page_caption = 237;
        write.columns = {Column::row_number(191), Column::text("Name", 192), Column::text("Note", 206)};
        EditorSpec s;
        s.file = SectionFile::ModbusMSetAccess;
        s.root = "Test";
        s.sections = {"Read", "Write"};
        s.tables = {read, write};
        s.texts.caption = 230;
        s.texts.delete_question = 227;
        s.texts.error_row = 207;
        return s;
    }();
    return spec;
}

class TwoPages final : public TableEditor {
public:
    TwoPages(ModelType model, RowClipboard& clip) : TableEditor(two_page_spec(), model, clip) {}
    CheckResult Controllo_dati() const override
    {
        return check_rows(table(0), 207, [](const RowView& row) -> RowVerdict {
            if (!row.in_range(4, 0, 9))
                return RowFailure{223, 9};
            return std::nullopt;
        });
    }

protected:
    void prepare(const Project&) override { table(0).set_byte_count(10); }
};

class TableDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        project_dir = program_dir.path() / "PROJECTS" / "P";
        state = make_state_in(5, project_dir);
        dialog = std::make_unique<TableDialog>(
            *state, std::make_unique<TwoPages>(state->model, state->RowClipboard), "TFTwoPages");
    }

    fs::path file() const { return project_dir / "ModbusM_SetAccess.xml"; }
    std::string saved() const
    {
        return testing::read_text_file(file());
    }
    Table& read_table() { return dialog->editor().table(0); }
    void click(const char* button) { dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    void fill_read(int row, const char* key, const char* pos = "1")
    {
        read_table().set_cell(row, 2, key);
        read_table().set_cell(row, 4, pos);
    }

    std::unique_ptr<AppState> state;
    fs::path project_dir;
    std::unique_ptr<TableDialog> dialog;
};

TEST_F(TableDialogTest, ShowBuildsPagesAndRowNumbers)
{
    dialog->FormShow();
    auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("PC_Tables"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Modbus Read"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set Modbus Access"));
    QTableView* view = dialog->findChild<QTableView*>(QStringLiteral("ACG_Read"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 5);
    EXPECT_EQ(view->model()->index(4, 0).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Source Add"));
    EXPECT_EQ(view->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(dialog->current_row(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TableDialogTest, InsertAndDeleteRowButtons)
{
    dialog->FormShow();
    fill_read(1, "a");
    fill_read(2, "b");
    fill_read(3, "c");
    dialog->set_current_cell(2, 3);
    click("Btn_InsRow");
    EXPECT_EQ(read_table().cell(2, 2), "");
    EXPECT_EQ(read_table().cell(2, 1), "");  // the new row is not enabled
    EXPECT_EQ(dialog->view(0)->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(read_table().cell(3, 2), "b");
    EXPECT_EQ(dialog->view(0)->model()->index(2, 2).data().toString(), QStringLiteral("b"));
    EXPECT_TRUE(boxes.shown.empty());

    dialog->set_current_cell(3, 2);
    boxes.script(MsgAnswer::No);
    click("Btn_DelRow");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(), "Are you sure to delete the Row number 3");
    EXPECT_EQ(read_table().cell(3, 2), "b");

    boxes.script(MsgAnswer::Yes);
    click("Btn_DelRow");
    EXPECT_EQ(read_table().cell(3, 2), "c");
    EXPECT_EQ(read_table().cell(5, 2), "");
    EXPECT_EQ(dialog->view(0)->model()->index(4, 0).data().toString(), QStringLiteral("5"));
}

TEST_F(TableDialogTest, CopyAndPasteRow)
{
    dialog->FormShow();
    fill_read(1, "a", "7");
    fill_read(3, "used");
    dialog->set_current_cell(1, 2);
    click("Btn_CopyRow");
    EXPECT_TRUE(boxes.shown.empty());

    dialog->set_current_cell(2, 2);
    click("Btn_PasteRow");  // an empty row: no question
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(read_table().cell(2, 2), "a");
    EXPECT_EQ(read_table().cell(2, 4), "7");

    dialog->set_current_cell(3, 2);
    boxes.script(MsgAnswer::No);
    click("Btn_PasteRow");
    EXPECT_EQ(boxes.last_text(), "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(read_table().cell(3, 2), "used");
    boxes.script(MsgAnswer::Yes);
    click("Btn_PasteRow");
    EXPECT_EQ(read_table().cell(3, 2), "a");
}

TEST_F(TableDialogTest, PasteOnTheOtherPageIsRefused)
{
    dialog->FormShow();
    fill_read(1, "a");
    dialog->set_current_cell(1, 2);
    click("Btn_CopyRow");

    dialog->set_active_table(1);
    dialog->set_current_cell(1, 1);
    click("Btn_PasteRow");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), "Error!!! Copy a valid row before Paste it");
    EXPECT_EQ(dialog->editor().table(1).cell(1, 1), "");

    // A copy on the write page clears the read page's flag.
    dialog->editor().table(1).set_cell(1, 1, "w");
    click("Btn_CopyRow");
    dialog->set_active_table(0);
    dialog->set_current_cell(2, 2);
    click("Btn_PasteRow");
    EXPECT_EQ(boxes.last_text(), "Error!!! Copy a valid row before Paste it");
}

// The page keys work from inside the grid, and the row buttons then act on the page shown.
TEST_F(TableDialogTest, PageKeysSwitchPagesFromTheGrid)
{
    dialog->show();
    dialog->FormShow();
    QApplication::setActiveWindow(dialog.get());
    const struct {
        QKeyCombination keys;
        int page;
    } presses[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_Tab, 0},  // wraps
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::Key_PageUp, 0},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 1},
    };
    for (const auto& press : presses) {
        QWidget* grid = dialog->view(dialog->active_table());
        grid->setFocus();
        QTest::keyClick(grid, press.keys.key(), press.keys.keyboardModifiers());
        EXPECT_EQ(dialog->active_table(), press.page) << QKeySequence(press.keys).toString().toStdString();
        EXPECT_TRUE(dialog->view(press.page)->hasFocus());
    }
    // On the write page now: Copy Row and Paste Row use its rows.
    dialog->editor().table(1).set_cell(1, 1, "w");
    dialog->set_current_cell(1, 1);
    click("Btn_CopyRow");
    dialog->set_current_cell(2, 1);
    click("Btn_PasteRow");
    EXPECT_EQ(dialog->editor().table(1).cell(2, 1), "w");
    EXPECT_EQ(read_table().cell(2, 2), "");
}

TEST_F(TableDialogTest, CopyDoesNotSurviveAnotherShow)
{
    dialog->FormShow();
    fill_read(1, "a");
    dialog->set_current_cell(1, 2);
    click("Btn_CopyRow");
    dialog->FormShow();
    dialog->set_current_cell(2, 2);
    click("Btn_PasteRow");
    EXPECT_EQ(boxes.last_text(), "Error!!! Copy a valid row before Paste it");
}

TEST_F(TableDialogTest, CheckFailureShowsItsMessageAndWritesNothing)
{
    dialog->FormShow();
    fill_read(1, "a", "1");
    fill_read(2, "b", "10");
    click("Btn_OK");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), "Error row 2!! [KNX in Write] Position must be between 0 and 9");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(read_table().cell(2, 4), "10");  // the user's values stay
}

TEST_F(TableDialogTest, OkWritesTheDocument)
{
    dialog->FormShow();
    fill_read(1, "a", "3");
    dialog->editor().table(1).set_cell(1, 1, "n");
    dialog->editor().table(1).set_cell(1, 2, " x ");
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(saved(), "<Test><Read><row Enable=\"Y\" Key=\"a\" Kind=\"\" Pos=\"3\"/></Read>"
                       "<Write><row Name=\"n\" Note=\" x \"/></Write></Test>");
}

TEST_F(TableDialogTest, DamagedDocumentNeedsConfirmationBeforeItIsReplaced)
{
    const std::string damaged = "<Test><Read><row Key=\"a\" Kind=\"\" Pos=\"1\"/><row Key=\"b\"/></Read><Write/></Test>";
    testing::write_text_file(file(), damaged);
    dialog->FormShow();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_NE(boxes.last_text().find("ModbusM_SetAccess.xml"), std::string::npos);
    EXPECT_NE(boxes.last_text().find("row 2"), std::string::npos);
    EXPECT_NE(boxes.last_text().find("Kind"), std::string::npos);
    EXPECT_EQ(read_table().rows_in_use(), 1);

    boxes.script(MsgAnswer::No);
    click("Btn_OK");
    EXPECT_EQ(boxes.shown.back().icon, MsgIcon::Warning);
    EXPECT_EQ(saved(), damaged);
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    boxes.script(MsgAnswer::Yes);
    click("Btn_OK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(saved(), "<Test><Read><row Enable=\"Y\" Key=\"a\" Kind=\"\" Pos=\"1\"/></Read><Write/></Test>");
}

TEST_F(TableDialogTest, CellsEditByKind)
{
    dialog->FormShow();
    QAbstractItemModel* m = dialog->view(0)->model();
    // A check cell stores "Y" or "N".
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(read_table().cell(1, 1), "N");
    EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(read_table().cell(1, 1), "Y");
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, 0), QStringLiteral("9"), Qt::EditRole));

    // A list cell offers only its words; a position cell its byte positions.
    QStyleOptionViewItem option;
    QAbstractItemDelegate* delegate = dialog->view(0)->itemDelegate();
    std::unique_ptr<QWidget> list(delegate->createEditor(dialog->view(0)->viewport(), option, m->index(0, 3)));
    auto* combo = qobject_cast<QComboBox*>(list.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 4);
    combo->setCurrentIndex(3);
    delegate->setModelData(combo, m, m->index(0, 3));
    EXPECT_EQ(read_table().cell(1, 3), "Low");

    // A position cell takes a typed number from 0 to the byte count - 1.
    std::unique_ptr<QWidget> pos(delegate->createEditor(dialog->view(0)->viewport(), option, m->index(0, 4)));
    auto* box = qobject_cast<QSpinBox*>(pos.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->minimum(), 0);
    EXPECT_EQ(box->maximum(), 9);
    EXPECT_TRUE(box->specialValueText().isEmpty());
    box->setValue(9);
    delegate->setModelData(box, m, m->index(0, 4));
    EXPECT_EQ(read_table().cell(1, 4), "9");
}

TEST_F(TableDialogTest, CancelWritesNothing)
{
    dialog->FormShow();
    fill_read(1, "a");
    click("Btn_Cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace tessera::ui
