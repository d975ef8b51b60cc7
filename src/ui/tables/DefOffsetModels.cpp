#include "ui/tables/DefOffsetDialog.h"

#include <QComboBox>

#include <array>

#include "ui/common/Text.h"

// The slave list, the two byte tables and the offset drop-down of the Define
// Offset window.
namespace tessera::ui {

namespace {

// Headers and hints: slave list, then the two byte tables (their headers are
// the captions of the pages' CSV columns, byte_page_spec).
constexpr std::array<int, 4> kSlaveHeaders = {650, 651, 652, 653};
constexpr std::array<int, 4> kSlaveHints = {1333, 1334, 1336, 1310};
constexpr std::array<int, 3> kInHints = {1327, 1328, 1329};
constexpr std::array<int, 3> kOutHints = {1330, 1331, 1332};

}  // namespace

// ---- slave list ----

SlaveListModel::SlaveListModel(const DefOffset& offsets, const LangStrings& lang, QObject* parent)
    : QAbstractTableModel(parent), offsets_(&offsets), lang_(&lang)
{
}

int SlaveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(offsets_->slave_rows().size());
}

int SlaveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kSlaveHeaders.size());
}

QVariant SlaveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const SlaveListRow& row = offsets_->slave_rows().at(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
    case 0: return qtext(row.id);
    case 1: return qtext(row.byte_in);
    case 2: return qtext(row.byte_out);
    default: return qtext(row.mnemonic);
    }
}

QVariant SlaveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kSlaveHeaders.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto s = static_cast<std::size_t>(section);
    if (role == Qt::DisplayRole)
        return qtext((*lang_)[kSlaveHeaders[s]]);
    if (role == Qt::ToolTipRole)
        return qtext((*lang_)[kSlaveHints[s]]);
    return {};
}

void SlaveListModel::reload()
{
    beginResetModel();
    endResetModel();
}

void SlaveListModel::texts_changed()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- byte tables ----

ByteTableModel::ByteTableModel(bool output, const LangStrings& lang, QObject* parent)
    : QAbstractTableModel(parent), output_(output), lang_(&lang)
{
}

void ByteTableModel::set_slave(TSlave_DN* slave)
{
    beginResetModel();
    slave_ = slave;
    endResetModel();
}

CellTexts* ByteTableModel::offsets() const
{
    return slave_ ? (output_ ? &slave_->SL_ByteOUT : &slave_->SL_ByteIN) : nullptr;
}

CellTexts* ByteTableModel::mnemonics() const
{
    return slave_ ? (output_ ? &slave_->SL_ByteOUT_M : &slave_->SL_ByteIN_M) : nullptr;
}

int ByteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !slave_ ? 0 : static_cast<int>(offsets()->size());
}

int ByteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ByteTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !slave_ || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (index.column()) {
    case Byte: return QString::number(index.row());
    case Offset: return qtext(offsets()->at(row));
    default: return qtext(mnemonics()->at(row));
    }
}

bool ByteTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !slave_ || role != Qt::EditRole || index.column() == Byte)
        return false;
    if (editor_) {
        editor_(index.row(), index.column(), value.toString().toStdString());
        return true;
    }
    const auto row = static_cast<std::size_t>(index.row());
    CellTexts& cells = index.column() == Offset ? *offsets() : *mnemonics();
    cells.set(row, value.toString().toStdString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void ByteTableModel::bytes_changed(int byte, int column)
{
    if (byte >= 0)
        emit dataChanged(index(byte, column), index(byte, column));
    else if (rowCount() > 0)
        emit dataChanged(index(0, Offset), index(rowCount() - 1, Mnemonic));
}

Qt::ItemFlags ByteTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == Byte)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ByteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > Mnemonic)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto s = static_cast<std::size_t>(section);
    if (role == Qt::DisplayRole)
        return qtext((*lang_)[byte_page_spec(output_).columns.at(s).header]);
    if (role == Qt::ToolTipRole)
        return qtext((*lang_)[output_ ? kOutHints[s] : kInHints[s]]);
    return {};
}

void ByteTableModel::texts_changed()
{
    emit headerDataChanged(Qt::Horizontal, 0, Mnemonic);
}

// ---- offset drop-down ----

QWidget* OffsetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (index.column() != ByteTableModel::Offset)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->addItems(items_);
    return combo;
}

void OffsetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A position not in the list (a hand-edited document) shows nothing chosen.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void OffsetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace tessera::ui
