#pragma once

// The one table dialog of the program: a header band, one table (or two on
// the pages of a tab control), and the buttons OK, Cancel, Delete Row, Insert
// Row, Copy Row and Paste Row wired to the core editor. A section's dialog is
// this class with its core editor (see TFKNXAccess).

#include <QDialog>
#include <memory>
#include <vector>

#include "editors/TableEditor.h"
#include "ui/AppState.h"

class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tessera::ui {

class HeaderBand;
class TableDelegate;
class TableModel;

class TableDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableDialog)

public:
    // `name` is the dialog's object name (its class name, e.g. "TFKNXAccess").
    TableDialog(AppState& state, std::unique_ptr<TableEditor> editor, const char* name, QWidget* parent = nullptr);
    ~TableDialog() override;

    // Rebuilds the tables from the section document (load errors are shown and
    // leave the rows read before them), applies hidden columns and positions,
    // shows the first page and puts the focus in the table.
    void FormShow();
    void Set_Lang();

    void Btn_OKClick();
    void Btn_CancelClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();

    TableEditor& editor() { return *editor_; }
    const TableEditor& editor() const { return *editor_; }
    // The table of the active page.
    int active_table() const;
    void set_active_table(int t);
    QTableView* view(int t) const { return views_.at(static_cast<std::size_t>(t)); }
    TableModel* model(int t) const { return models_.at(static_cast<std::size_t>(t)); }
    // The row (1-based) of the focused cell of the active table; 0 when none.
    int current_row() const;
    // Makes (row, col) the focused cell of the active table.
    void set_current_cell(int row, int col);

protected:
    AppState& state_;

private:
    void cell_clicked(const QModelIndex& index);
    void commit_open_editor();
    void size_columns(int t);
    QPushButton* add_button(const char* name, void (TableDialog::*handler)());

    std::unique_ptr<TableEditor> editor_;
    HeaderBand* header_ = nullptr;
    QTabWidget* pages_ = nullptr;  // two-table dialogs only
    std::vector<QTableView*> views_;
    std::vector<TableModel*> models_;
    TableDelegate* delegate_ = nullptr;
    QPushButton* Btn_OK_ = nullptr;
    QPushButton* Btn_Cancel_ = nullptr;
    QPushButton* Btn_DelRow_ = nullptr;
    QPushButton* Btn_InsRow_ = nullptr;
    QPushButton* Btn_CopyRow_ = nullptr;
    QPushButton* Btn_PasteRow_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace tessera::ui
