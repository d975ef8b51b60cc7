#pragma once

// The Qt face of a core table: a model over its cells (no per-cell widgets)
// and one delegate that edits every column kind.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "editors/Table.h"
#include "lang/LangStrings.h"

namespace tessera::ui {

class TableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableModel)

public:
    TableModel(Table& table, const LangStrings& lang, QObject* parent = nullptr);

    Table& table() const { return *table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The core table changed as a whole (Show) or from `first_row` down (row operations).
    void reload();
    void rows_changed(int first_row);
    void texts_changed();

private:
    Table* table_;
    const LangStrings* lang_;
};

// Editors per column kind: a drop-down of the list words (list), an editable
// drop-down (list or text), a drop-down of the position items (position) and
// a line edit (text). Check cells toggle through their check box.
class TableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableDelegate)

public:
    explicit TableDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace tessera::ui
