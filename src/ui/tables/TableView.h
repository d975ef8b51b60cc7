#pragma once

// The grid of a table dialog, with the keys of a spreadsheet: Enter commits
// and moves down, Delete and Backspace clear the selected cells, Tab walks
// the editable cells and leaves the grid after its last (Shift+Tab: before
// its first), and a click on a list cell opens its drop-down at once.
// Selection is a contiguous range of cells, so range commands can act on
// selectedIndexes() as Delete does.

#include <QTableView>

namespace tessera::ui {

class TableView final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableView)

public:
    explicit TableView(QWidget* parent = nullptr);

    // The editable cell after (or before) `index` in reading order; invalid at the end.
    QModelIndex next_cell(const QModelIndex& index, bool forward) const;
    // Makes (row, col) current, scrolls it into view and selects it alone.
    void go_to(int row, int col);
    // Selects every cell of a row (1-based), keeping the current column.
    void select_row(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void move_down();
    bool editable_column(int col) const;
};

}  // namespace tessera::ui
