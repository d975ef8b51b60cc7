// Spreadsheet interchange in the table dialogs: cell ranges through the
// clipboard (across the pages of a two-page dialog), the question before
// cells in use are pasted over or rows in use imported over, CSV import and
// export through file dialogs,
// and the preview of a KNX group-address import.
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/KnxGroupImportDialog.h"
#include "ui/tables/ModbusAccessDialogs.h"
#include "ui/tables/TableModel.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
namespace col = knx_col;
using testing::q;
using testing::UiTest;

// Grid columns of the serial Modbus master's pages.
enum ReadCol : int { RSlave = 2, RType, RAddress, RNPoint, RPoll };
enum WriteCol : int { WSlave = 2, WType, WAddress, WNPoint, WPoll, WOnChange };

std::vector<std::string> row_of(const Table& t, int r)
{
    const auto values = t.row_values(r);
    return {values.begin(), values.end()};
}

class SpreadsheetTest : public UiTest {
protected:
    template <typename Dialog>
    Dialog& open(ModelType model)
    {
        project_dir = program_dir.path() / "PROJECTS" / "S";
        state = make_state_in(model, project_dir);
        auto* created = new Dialog(*state);
        dialog.reset(created);
        dialog->FormShow();
        return *created;
    }
    Table& table(int t = 0) { return dialog->editor().table(t); }
    void click(const char* name) { dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    // Selects rows top..bottom of columns left..right on the active page, the current cell top left.
    void select(int top, int left, int bottom, int right)
    {
        QTableView* v = dialog->view(dialog->active_table());
        dialog->set_current_cell(top, left);
        const QItemSelection range(v->model()->index(top - 1, left), v->model()->index(bottom - 1, right));
        v->selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    }
    static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
    static void set_clipboard(const std::string& text) { QGuiApplication::clipboard()->setText(q(text)); }
    // The next file dialog chooses `file`.
    void choose_file(const fs::path& file)
    {
        on_modal = [file, this](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            if (!files) {
                ADD_FAILURE() << "not a file dialog: " << d.objectName().toStdString();
                return static_cast<int>(QDialog::Rejected);
            }
            file_dialogs.push_back(files->objectName().toStdString());
            files->selectFile(q(file.string()));
            return static_cast<int>(QDialog::Accepted);
        };
    }
    static std::string read(const fs::path& file)
    {
        return testing::read_text_file(file);
    }

    std::unique_ptr<AppState> state;
    fs::path project_dir;
    std::unique_ptr<TableDialog> dialog;
    std::vector<std::string> file_dialogs;
};

TEST_F(SpreadsheetTest, RangeCopiedOnTheReadPagePastesOnTheWritePage)
{
    open<TFSetAccess>(1);
    Table& read_page = table(0);
    read_page.set_row_values(1, std::vector<std::string>{"Y", "1", "Holding Register", "100", "2", "1000", "3", "0",
                                                         "No", "N", "first"});
    read_page.set_row_values(2, std::vector<std::string>{"Y", "2", "Coil Status", "7", "1", "500", "3", "2", "No", "N",
                                                         "line\nbreak"});
    read_page.set_row_values(3, std::vector<std::string>{"Y", "3", "Input Register", "9", "1", "500", "3", "4", "No",
                                                         "N", "third"});
    dialog->model(0)->reload();

    // Slave to Poll Time of rows 1 and 2.
    select(1, RSlave, 2, RPoll);
    dialog->copy_cells();
    EXPECT_EQ(clipboard(), "1\tHolding Register\t100\t2\t1000\n2\tCoil Status\t7\t1\t500\n");

    dialog->set_active_table(1);
    dialog->set_current_cell(4, WSlave);
    const int steps = dialog->undo_stack().count();
    dialog->paste_cells();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    const Table& write_page = table(1);
    EXPECT_EQ(row_of(write_page, 4),
              (std::vector<std::string>{"Y", "1", "Holding Register", "100", "2", "1000", "", "", "", "", "", "", ""}));
    EXPECT_EQ(write_page.cell(5, WType), "Coil Status");
    EXPECT_EQ(write_page.cell(5, WPoll), "500");
    EXPECT_EQ(write_page.cell(5, WOnChange), "");  // past the pasted columns: untouched
    EXPECT_TRUE(dialog->has_changes());

    // One undo takes the whole paste back.
    EXPECT_EQ(dialog->undo_stack().count(), steps + 1);
    dialog->undo();
    EXPECT_EQ(write_page.cell(4, WSlave), "");
    EXPECT_EQ(write_page.cell(5, WType), "");

    // A word the write page's list does not have refuses the paste whole.
    dialog->set_active_table(0);
    select(2, RSlave, 3, RType);
    dialog->copy_cells();
    dialog->set_active_table(1);
    dialog->set_current_cell(1, WSlave);
    dialog->paste_cells();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), "Row 2: the value \"Input Register\" in column Type is not one of: Coil Status, "
                                 "Holding Register");
    EXPECT_EQ(write_page.cell(1, WSlave), "");

    // Words in another case take the list's case.
    set_clipboard("5\tholding register\r\n");
    dialog->paste_cells();
    EXPECT_EQ(write_page.cell(1, WType), "Holding Register");
}

TEST_F(SpreadsheetTest, PastingOverRowsInUseAsksOnce)
{
    open<TFKNXAccess>(5);
    table().set_row_values(2, std::vector<std::string>{"Y", "1.1.1", "1/1/1", "Write", "Low", "None", "N", "N", "N",
                                                       "Y", "N", "", "0", "No", "1", "kept"});
    table().set_cell(3, col::Extended, "Y");  // only check cells: not in use
    dialog->model(0)->reload();
    set_clipboard("1.1.5\t2/2/1\n1.1.6\t2/2/2\n1.1.7\t2/2/3\n");
    dialog->set_current_cell(1, col::SourceAdd);

    boxes.script(MsgAnswer::No);
    dialog->paste_cells();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(), "These rows already hold values and will be overwritten: 2. Paste over them?");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.1");
    EXPECT_EQ(table().cell(1, col::SourceAdd), "");

    boxes.script(MsgAnswer::Yes);
    dialog->paste_cells();
    EXPECT_EQ(boxes.shown.size(), 2u);  // one question per paste
    EXPECT_EQ(table().cell(1, col::DestGroup), "2/2/1");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.6");
    EXPECT_EQ(table().cell(2, col::Mnemonic), "kept");
    EXPECT_EQ(table().cell(3, col::DestGroup), "2/2/3");
    // Nothing is checked until OK, as with typing.
    EXPECT_EQ(table().cell(3, col::Priority), "");

    // One cell into an empty cell of a row in use, or its own text again: no question.
    for (const auto& [c, text] : std::vector<std::pair<int, std::string>>{{col::PollTime, "100"}, {col::Mnemonic, "kept"}}) {
        set_clipboard(text + "\n");
        dialog->set_current_cell(2, c);
        dialog->paste_cells();
        EXPECT_EQ(boxes.shown.size(), 2u) << boxes.last_text();
        EXPECT_EQ(table().cell(2, c), text);
    }
}

TEST_F(SpreadsheetTest, KeysCopyAndPasteAndHiddenColumnsAreSkipped)
{
    // The DMX model in the "OUT" direction hides APCI, OnCMD and OnChange.
    open<TFKNXAccess>(11);
    ASSERT_TRUE(dialog->view(0)->isColumnHidden(col::Apci));
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTableView* v = dialog->view(0);
    v->setFocus();

    set_clipboard("1.1.1\t1/1/1\tUrgent\n");
    dialog->set_current_cell(1, col::SourceAdd);
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(row_of(table(), 1)[col::SourceAdd - 1], "1.1.1");
    EXPECT_EQ(table().cell(1, col::DestGroup), "1/1/1");
    EXPECT_EQ(table().cell(1, col::Apci), "");  // hidden: the next value went on to Priority
    EXPECT_EQ(table().cell(1, col::Priority), "Urgent");

    select(1, col::DestGroup, 1, col::Priority);
    set_clipboard("");
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "1/1/1\tUrgent\n");
    dialog->hide();
}

// Export proposes the project's and the section's names (and the page's on two-page dialogs).
TEST_F(SpreadsheetTest, ExportProposesProjectAndSection)
{
    std::vector<std::string> proposed;
    const auto record = [&](QDialog& d) {
        if (auto* files = qobject_cast<QFileDialog*>(&d))
            for (const QString& file : files->selectedFiles())
                proposed.push_back(fs::path(file.toStdString()).filename().string());
        return static_cast<int>(QDialog::Rejected);
    };
    open<TFKNXAccess>(5);
    on_modal = record;
    click("Btn_ExportCsv");
    open<TFSetAccess>(1);
    on_modal = record;
    dialog->set_active_table(kModbusWrite);
    click("Btn_ExportCsv");
    const std::string project = project_dir.filename().string();
    EXPECT_EQ(proposed, (std::vector<std::string>{project + " - KNX_SetAccess.csv",
                                                  project + " - ModbusM_SetAccess - Modbus Write.csv"}));
}

TEST_F(SpreadsheetTest, CsvExportAndImportThroughTheDialog)
{
    open<TFKNXAccess>(5);
    table().set_row_values(1, std::vector<std::string>{"Y", "1.1.1", "1/1/1", "Write", "Low", "None", "N", "N", "N",
                                                       "Y", "N", "", "0", "No", "1", "Hall, \"north\""});
    dialog->model(0)->reload();
    const fs::path csv = project_dir / "knx";
    choose_file(csv);
    click("Btn_ExportCsv");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(file_dialogs, std::vector<std::string>{"SaveDialog_CSV"});
    // The default extension is added.
    EXPECT_EQ(read(project_dir / "knx.csv"),
              "\xEF\xBB\xBF" "Enable,Source Add,Dest/Group,APCI,Priority,Format,Extended,ReTest,OnCMD,OnChange,"
              "OnTimer,Poll Time,Position,Bit Mode,Length,Mnemonic\r\n"
              "Y,1.1.1,1/1/1,Write,Low,None,N,N,N,Y,N,,0,No,1,\"Hall, \"\"north\"\"\"\r\n");

    // A file with a bad line: its line and why; the table stays.
    const fs::path bad = project_dir / "bad.csv";
    std::ofstream(bad, std::ios::binary) << read(project_dir / "knx.csv") << "Y;1.1.2\r\n";
    choose_file(bad);
    click("Btn_ImportCsv");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(), "bad.csv: Line 3: the line holds 1 value; the table has 16 columns");
    EXPECT_EQ(table().cell(1, col::Mnemonic), "Hall, \"north\"");

    // A good one replaces the rows from row 1, in one undo step.
    const fs::path good = project_dir / "good.csv";
    std::ofstream(good, std::ios::binary)
        << "Enable;Source Add;Dest/Group;APCI;Priority;Format;Extended;ReTest;OnCMD;OnChange;OnTimer;Poll Time;"
           "Position;Bit Mode;Length;Mnemonic\n"
           "Y;1.1.9;3/3/3;Read;normal;None;N;N;N;N;N;;5;No;2;\"two\nlines\"\n";
    // Over rows in use it asks first, naming how many are replaced.
    table().set_row_values(2, row_of(table(), 1));
    table().set_cell(2, col::SourceAdd, "1.1.2");
    dialog->model(0)->reload();
    choose_file(good);
    const int steps = dialog->undo_stack().count();
    boxes.script(MsgAnswer::No);
    click("Btn_ImportCsv");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, MsgIcon::Confirmation);
    EXPECT_EQ(boxes.shown[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(),
              "Importing replaces the 2 rows in use with the 1 row of good.csv. Undo brings them back. Import?");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.2");
    EXPECT_EQ(dialog->undo_stack().count(), steps);

    boxes.script(MsgAnswer::Yes);
    click("Btn_ImportCsv");
    EXPECT_EQ(boxes.shown.size(), 3u) << boxes.last_text();
    EXPECT_EQ(table().cell(2, col::SourceAdd), "");
    EXPECT_EQ(row_of(table(), 1), (std::vector<std::string>{"Y", "1.1.9", "3/3/3", "Read", "Normal", "None", "N", "N",
                                                            "N", "N", "N", "", "5", "No", "2", "two\nlines"}));
    EXPECT_EQ(dialog->undo_stack().count(), steps + 1);
    dialog->undo();
    EXPECT_EQ(table().cell(1, col::Mnemonic), "Hall, \"north\"");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.2");

    // Into a table with no row in use: no question.
    Table& page = table();
    page.reset();
    dialog->model(0)->reload();
    choose_file(good);
    click("Btn_ImportCsv");
    EXPECT_EQ(boxes.shown.size(), 3u) << boxes.last_text();
    EXPECT_EQ(page.cell(1, col::SourceAdd), "1.1.9");

    // A cancelled file dialog does nothing.
    on_modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    click("Btn_ImportCsv");
    EXPECT_EQ(table().cell(1, col::Mnemonic), "two\nlines");
}

TEST_F(SpreadsheetTest, GroupAddressImportShowsAPreviewFirst)
{
    TFKNXAccess& knx = open<TFKNXAccess>(5);
    const fs::path fixture = fs::path(TESSERA_TEST_DATA_DIR) / "knx_export" / "group-addresses-three-levels.csv";
    int previews = 0;
    int answer = QDialog::Rejected;
    on_modal = [&](QDialog& d) {
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(q(fixture.string()));
            return static_cast<int>(QDialog::Accepted);
        }
        auto* preview = qobject_cast<TFKnxGroupImport*>(&d);
        if (!preview) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return static_cast<int>(QDialog::Rejected);
        }
        ++previews;
        // Nothing is in the table while the preview is open.
        EXPECT_EQ(table().rows_in_use(), 0);
        QTableWidget* added = preview->Added();
        QTableWidget* skipped = preview->Skipped();
        EXPECT_EQ(added->rowCount(), 4);
        EXPECT_EQ(added->item(2, 1)->text(), QStringLiteral("2/1/1"));
        EXPECT_EQ(added->item(2, 6)->text(), QStringLiteral("Float16 to Float32"));
        EXPECT_EQ(skipped->rowCount(), 5);
        EXPECT_EQ(skipped->item(0, 1)->text(), QStringLiteral("1/-/-"));
        EXPECT_EQ(skipped->item(0, 3)->text(), QStringLiteral("a main or middle group"));
        EXPECT_EQ(skipped->item(4, 3)->text(), QStringLiteral("twice in the file"));
        EXPECT_TRUE(preview->Btn_OK()->isEnabled());
        return answer;
    };
    knx.Btn_ImportGroupsClick();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(table().rows_in_use(), 0);
    EXPECT_FALSE(dialog->has_changes());

    answer = QDialog::Accepted;
    click("Btn_ImportGroups");
    EXPECT_EQ(previews, 2);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(table().rows_in_use(), 4);
    EXPECT_EQ(table().cell(2, col::Mnemonic), "Light\nstairs");
    EXPECT_EQ(table().cell(4, col::Position), "6");
    EXPECT_FALSE(knx.core().Controllo_dati());
    dialog->undo();
    EXPECT_EQ(table().rows_in_use(), 0);

    // A file that is no export: an error box, no preview.
    const fs::path other = project_dir / "other.csv";
    std::ofstream(other) << "a,b\n1,2\n";
    on_modal = [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(q(other.string()));
        return static_cast<int>(QDialog::Accepted);
    };
    knx.Btn_ImportGroupsClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(),
              "other.csv: The file is not a group-address export: no header row names an \"Address\" column, and no "
              "column holds a group address such as 1/2/3, 1/2/- or 1/-/- in every line.");
}

}  // namespace
}  // namespace tessera::ui
