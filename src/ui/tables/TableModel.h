#pragma once

// The Qt face of a core table: a model over its cells (no per-cell widgets)
// and one delegate that edits every column kind.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "editors/Table.h"
#include "lang/LangStrings.h"

class QUndoStack;

namespace tessera::ui {

struct CellChange;

class TableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableModel)

public:
    TableModel(Table& table, const LangStrings& lang, QObject* parent = nullptr);

    Table& table() const { return *table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Edits go through the undo stack when the model has one (set_undo_stack).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Cell edits from the dialog (typing, clearing) are pushed here as one
    // undoable step; without a stack they apply at once.
    void set_undo_stack(QUndoStack* stack) { undo_ = stack; }
    QUndoStack* undo_stack() const { return undo_; }
    // Sets the texts of several cells as one step; cells whose text would not
    // change are left out (false when nothing changed).
    bool edit_cells(std::vector<CellChange> changes);
    // Empties the editable cells among `indexes` (check cells keep their tick).
    bool clear_cells(const QModelIndexList& indexes);

    // For the undo commands: cells set without a new step (their texts after
    // the edit, or before it for an undo), with one change signal for the
    // rectangle they span however many they are; and the place the view
    // should show after an undo or redo (col -1: the row).
    void apply_cells(const std::vector<CellChange>& changes, bool after);
    void touched(int row, int col) { emit changed_at(row, col); }

    // The core table changed as a whole (Show) or from `first_row` down (row operations).
    void reload();
    void rows_changed(int first_row);
    void texts_changed();

    // Rows after this one are greyed: they are not saved.
    int rows_in_use() const { return in_use_; }

signals:
    void changed_at(int row, int col);

private:
    void update_rows_in_use();

    Table* table_;
    const LangStrings* lang_;
    QUndoStack* undo_ = nullptr;
    int in_use_ = 0;
};

// Editors per column kind: a drop-down of the list words (list), an editable
// drop-down (list or text), a spin box with "None" as its special value
// (position) and a line edit (text). Check cells toggle through their check
// box. A list cell commits as soon as a word is chosen from its drop-down.
class TableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableDelegate)

public:
    explicit TableDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A cell whose text does not fit shows it whole as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tooltip of a cell drawn in `option`: its full text when elided, else empty.
    QString elided_text_tooltip(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace tessera::ui
