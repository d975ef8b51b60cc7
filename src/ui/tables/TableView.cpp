#include "ui/tables/TableView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>

#include "ui/tables/TableModel.h"

namespace tessera::ui {

TableView::TableView(QWidget* parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    // One click on a list cell opens its drop-down.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const auto* m = qobject_cast<const TableModel*>(model());
        if (!m || !index.isValid())
            return;
        if (index.column() == 0) {  // the row-number cell selects the whole row
            select_row(index.row() + 1);
            return;
        }
        if (m->table().column(index.column()).kind != ColumnKind::List)
            return;
        if (state() != QAbstractItemView::EditingState)
            edit(index);
        if (auto* combo = qobject_cast<QComboBox*>(indexWidget(index)))
            combo->showPopup();
    });
}

bool TableView::editable_column(int col) const
{
    return col > 0 && col < model()->columnCount() && !isColumnHidden(col);
}

QModelIndex TableView::next_cell(const QModelIndex& index, bool forward) const
{
    if (!model() || !index.isValid())
        return {};
    const int rows = model()->rowCount();
    const int cols = model()->columnCount();
    int row = index.row();
    int col = index.column();
    while (true) {
        col += forward ? 1 : -1;
        if (col >= cols) {
            col = 0;
            ++row;
        } else if (col < 0) {
            col = cols - 1;
            --row;
        }
        if (row < 0 || row >= rows)
            return {};
        if (editable_column(col))
            return model()->index(row, col);
    }
}

void TableView::go_to(int row, int col)
{
    if (!model() || row < 1 || row > model()->rowCount())
        return;
    if (!editable_column(col)) {
        col = 1;
        while (col < model()->columnCount() && isColumnHidden(col))
            ++col;
    }
    const QModelIndex index = model()->index(row - 1, col);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TableView::select_row(int row)
{
    if (!model() || row < 1 || row > model()->rowCount())
        return;
    const QModelIndex current = currentIndex();
    go_to(row, current.isValid() ? current.column() : 1);
    const QItemSelection cells(model()->index(row - 1, 0), model()->index(row - 1, model()->columnCount() - 1));
    selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
}

void TableView::move_down()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() + 1 < model()->rowCount())
        go_to(current.row() + 2, current.column());
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState) {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods == Qt::NoModifier) {
                move_down();
                event->accept();
                return;
            }
            break;  // Ctrl+Return belongs to the dialog (OK)
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (mods == Qt::NoModifier) {
                if (auto* m = qobject_cast<TableModel*>(model())) {
                    QModelIndexList cells = selectionModel()->selectedIndexes();
                    if (cells.isEmpty() && currentIndex().isValid())
                        cells.append(currentIndex());
                    m->clear_cells(cells);
                }
                event->accept();
                return;
            }
            break;
        default: break;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TableView::focusNextPrevChild(bool next)
{
    if (tabKeyNavigation() && state() != QAbstractItemView::EditingState && hasFocus()) {
        const QModelIndex to = next_cell(currentIndex(), next);
        if (to.isValid()) {
            go_to(to.row() + 1, to.column());
            return true;
        }
    }
    // Past the last cell (or before the first) the focus leaves the grid.
    return QWidget::focusNextPrevChild(next);
}

void TableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache:  // Enter in the editor
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        move_down();
        return;
    case QAbstractItemDelegate::EditNextItem:  // Tab in the editor: the next cell, not its editor
    case QAbstractItemDelegate::EditPreviousItem: {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex to = next_cell(currentIndex(), hint == QAbstractItemDelegate::EditNextItem);
        if (to.isValid())
            go_to(to.row() + 1, to.column());
        return;
    }
    default: QTableView::closeEditor(editor, hint);
    }
}

}  // namespace tessera::ui
