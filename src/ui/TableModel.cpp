#include "ui/TableModel.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/Text.h"

namespace tessera::ui {

namespace {

// More items than anyone scrolls through make the drop-down slow to open; a
// byte count this large only comes from a hand-edited settings document.
constexpr int kMaxPositionItems = 65536;

const TableModel* table_model(const QModelIndex& index)
{
    return qobject_cast<const TableModel*>(index.model());
}

}  // namespace

TableModel::TableModel(Table& table, const LangStrings& lang, QObject* parent)
    : QAbstractTableModel(parent), table_(&table), lang_(&lang)
{
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->row_count();
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->column_count();
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    const ColumnKind kind = table_->column(col).kind;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (kind == ColumnKind::Check)
            return {};
        return qtext(table_->cell(row, col));
    case Qt::CheckStateRole:
        // Only "Y" is ticked; an empty cell shows unticked.
        if (kind == ColumnKind::Check)
            return table_->cell(row, col) == kTicked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (kind == ColumnKind::RowNumber)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() == 0)
        return false;
    const int row = index.row() + 1;
    const int col = index.column();
    const ColumnKind kind = table_->column(col).kind;
    if (role == Qt::CheckStateRole && kind == ColumnKind::Check) {
        const bool ticked = value.toInt() == Qt::Checked;
        table_->set_cell(row, col, std::string(ticked ? kTicked : kUnticked));
    } else if (role == Qt::EditRole && kind != ColumnKind::Check) {
        table_->set_cell(row, col, value.toString().toStdString());
    } else {
        return false;
    }
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (table_->column(index.column()).kind) {
    case ColumnKind::RowNumber: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case ColumnKind::Check: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= table_->column_count())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = table_->column(section);
    if (role == Qt::DisplayRole)
        return qtext((*lang_)[column.header]);
    if (role == Qt::ToolTipRole && column.hint != 0)
        return qtext((*lang_)[column.hint]);
    return {};
}

void TableModel::reload()
{
    beginResetModel();
    endResetModel();
}

void TableModel::rows_changed(int first_row)
{
    if (table_->row_count() == 0 || first_row > table_->row_count())
        return;
    emit dataChanged(index(first_row - 1, 0), index(table_->row_count() - 1, table_->column_count() - 1));
}

void TableModel::texts_changed()
{
    emit headerDataChanged(Qt::Horizontal, 0, table_->column_count() - 1);
}

QWidget* TableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const TableModel* model = table_model(index);
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const Table& table = model->table();
    const Column& column = table.column(index.column());
    switch (column.kind) {
    case ColumnKind::List:
    case ColumnKind::ListOrText:
    case ColumnKind::Position: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(column.kind == ColumnKind::ListOrText);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QStringList items;
        const auto words = table.items(index.column(), kMaxPositionItems);
        items.reserve(static_cast<qsizetype>(words.size()));
        for (const std::string& word : words)
            items.append(qtext(word));
        combo->addItems(items);
        return combo;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void TableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int found = combo->findText(text, Qt::MatchExactly);
        if (combo->isEditable()) {
            combo->setCurrentIndex(found);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(found);  // a word not in the list shows nothing chosen
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (combo->currentIndex() >= 0)  // a list cell takes only its words
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace tessera::ui
