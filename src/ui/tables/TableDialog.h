#pragma once

// The one table dialog of the program: a header band, one table (or two on
// the pages of a tab control), and the buttons OK, Cancel, Delete Row, Insert
// Row, Copy Row and Paste Row wired to the core editor. A section's dialog is
// this class with its core editor (see TFKNXAccess).
//
// What every table dialog gets from here: cell edits and row operations on
// one undo stack (Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y), the window marked modified
// while it holds unsaved changes and a question before they are discarded
// (Cancel, Escape, the close box: all through reject()), rows after the
// rows in use greyed and named in a question on OK, a question before Insert
// Row pushes a filled last row out, the failing cell of a check selected and
// focused, Ctrl+Return for OK, shortcuts for the row operations, and the
// window size and column widths remembered in the program's window-state file.
// Spreadsheet interchange too: a rectangle of cells copied to the system
// clipboard as tab-separated text and such text pasted from the current cell
// (Ctrl+C, Ctrl+V, the grid's menu), and the whole table of the active page
// imported from or exported to a CSV file; each paste or import is one undo step.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/TableEditor.h"
#include "ui/common/AppState.h"
#include "ui/tables/TableTexts.h"

class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QTableView;
class QUndoStack;

namespace tessera::ui {

class HeaderBand;
class TableDelegate;
class TableModel;
class TableView;
struct CellChange;

// A CSV file chosen in a file dialog opened in the project folder (`name` is
// the file dialog's object name, `filter` the entry of its file types,
// `proposed` the file name it offers); empty when cancelled.
std::filesystem::path choose_csv_file(AppState& state, QWidget* parent, bool save, const char* name,
                                      int caption, int filter = table_texts::kCsvFilter,
                                      const std::string& proposed = {});
// A CSV file chosen to open (as above) and its text; nothing when cancelled,
// or after an error box when the file cannot be read.
struct ChosenCsv {
    std::filesystem::path file;
    std::string text;
};
std::optional<ChosenCsv> open_csv_file(AppState& state, QWidget* parent, const char* name, int caption);
// The file name an export proposes: "Project - Section.csv", " - Page" added where given.
std::string csv_file_name(const Project& project, SectionFile section, const std::string& page);

class TableDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableDialog)

public:
    // `name` is the dialog's object name (its class name, e.g. "TFKNXAccess").
    TableDialog(AppState& state, std::unique_ptr<TableEditor> editor, const char* name, QWidget* parent = nullptr);
    ~TableDialog() override;

    // Rebuilds the tables from the section document (load errors are shown and
    // leave the rows read before them), applies hidden columns and positions,
    // shows the first page scrolled to its top left, puts the focus in the
    // table and forgets the undo history.
    void FormShow();
    void Set_Lang();

    void Btn_OKClick();
    void Btn_CancelClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    void Btn_ImportCsvClick();
    void Btn_ExportCsvClick();

    // The selected cells of the active table to the clipboard, as tab-separated text.
    void copy_cells();
    // The clipboard's tab-separated text into the active table from the current
    // cell, over the columns the user sees: refused whole when a value does not
    // fit its cell or the range leaves the table; asks once before the text of
    // any cell is replaced (empty cells and ticks are filled without a question).
    void paste_cells();

    // Asks before discarding changes; Cancel, Escape and the close box all come here.
    void reject() override;
    void done(int result) override;

    TableEditor& editor() { return *editor_; }
    const TableEditor& editor() const { return *editor_; }
    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp: the next or
    // previous page, its grid focused (two-page dialogs; the last page wraps).
    void next_page();
    void previous_page();
    // The table of the active page.
    int active_table() const;
    void set_active_table(int t);
    QTableView* view(int t) const;
    TableModel* model(int t) const { return models_.at(static_cast<std::size_t>(t)); }
    // The row (1-based) of the focused cell of the active table; 0 when none.
    int current_row() const;
    // Makes (row, col) the focused cell of the active table.
    void set_current_cell(int row, int col);
    // Shows, selects and focuses a cell of table `t` (after a failed check).
    void focus_cell(int t, int row, int col);

    // Changes of cells made by a dialog's own controls (outside the grid):
    // one undoable step that marks the window modified like typing does.
    void set_cells(int t, std::vector<CellChange> changes);
    QUndoStack& undo_stack() { return *undo_; }
    // Undo and redo (the standard keys): the view moves to the cell or row they change.
    void undo();
    void redo();
    // True while the tables hold changes that OK has not saved.
    bool has_changes() const;

protected:
    // A further button of a section's dialog, in the row of the CSV buttons; its text
    // and hint are LangStrings entries applied with the others.
    QPushButton* add_section_button(const char* name, int text, int hint, std::function<void()> handler);
    // The file name Export CSV proposes for table `t`: project and section.
    std::string export_file_name(int t) const;
    // A cell still being typed in belongs to the table before a command reads it.
    void commit_open_editor();

    AppState& state_;

private:
    void update_title();
    void switch_page(int step);
    void size_columns(int t);
    // False when no geometry was saved: the dialog then takes its columns' width.
    bool restore_window_state();
    void fit_to_columns();
    void save_window_state();
    void show_change(int t, int row, int col);
    QPushButton* add_button(const char* name, void (TableDialog::*handler)());

    std::unique_ptr<TableEditor> editor_;
    HeaderBand* header_ = nullptr;
    QTabWidget* pages_ = nullptr;  // two-table dialogs only
    std::vector<TableView*> views_;
    std::vector<TableModel*> models_;
    TableDelegate* delegate_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QPushButton* Btn_OK_ = nullptr;
    QPushButton* Btn_Cancel_ = nullptr;
    QPushButton* Btn_DelRow_ = nullptr;
    QPushButton* Btn_InsRow_ = nullptr;
    QPushButton* Btn_CopyRow_ = nullptr;
    QPushButton* Btn_PasteRow_ = nullptr;
    QPushButton* Btn_ImportCsv_ = nullptr;
    QPushButton* Btn_ExportCsv_ = nullptr;
    struct SectionButtonText {
        QPushButton* button;
        int text;
        int hint;
    };
    std::vector<SectionButtonText> section_buttons_;
    QHBoxLayout* interchange_ = nullptr;  // the row of the CSV and import buttons
    std::vector<QAction*> copy_actions_;
    std::vector<QAction*> paste_actions_;
    QHBoxLayout* buttons_ = nullptr;
    bool state_restored_ = false;
    bool replaying_ = false;  // inside undo() or redo()
};

}  // namespace tessera::ui
