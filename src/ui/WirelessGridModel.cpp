#include "ui/WirelessGridModel.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

#include "mbus/ScanTexts.h"
#include "ui/Text.h"

namespace tessera::ui {

namespace {

constexpr int kEncryptedColumn = 12;
const QColor kEncryptedRow(0xFF, 0xBB, 0xB9);
const QColor kClearRow(0xA8, 0xFF, 0xA8);

}  // namespace

WirelessGridModel::WirelessGridModel(QObject* parent)
    : QAbstractTableModel(parent),
      encrypted_icon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
      clear_icon_(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton))
{
}

int WirelessGridModel::rowCount(const QModelIndex& parent) const
{
    // An empty grid still shows one empty row.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(rows_.size()));
}

int WirelessGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mbus::kWirelessGridHeaders.size());
}

QVariant WirelessGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return role == Qt::BackgroundRole ? QVariant(QColor(Qt::white)) : QVariant();
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() < kEncryptedColumn ? QVariant(row.cells[static_cast<std::size_t>(index.column())])
                                                 : QVariant();
    case Qt::DecorationRole:
        return index.column() == kEncryptedColumn ? QVariant(row.encrypted ? encrypted_icon_ : clear_icon_)
                                                  : QVariant();
    case Qt::BackgroundRole:
        return row.encrypted ? kEncryptedRow : kClearRow;
    case Qt::ForegroundRole:
        return QColor(Qt::black); // on the light row colours in every style
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    default:
        return {};
    }
}

QVariant WirelessGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(mbus::kWirelessGridHeaders.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return qtext(mbus::kWirelessGridHeaders[static_cast<std::size_t>(section)]);
}

void WirelessGridModel::set_slave(std::size_t index, const mbus::TSlave_wMBus& slave)
{
    Row row;
    const std::array<std::string, 12> cells = mbus::wireless_grid_cells(slave, index);
    for (std::size_t c = 0; c < cells.size(); ++c)
        row.cells[c] = qtext(cells[c]);
    row.encrypted = slave.Cripted;
    if (index < rows_.size()) {
        rows_[index] = std::move(row);
        emit dataChanged(this->index(static_cast<int>(index), 0),
                         this->index(static_cast<int>(index), columnCount() - 1));
        return;
    }
    beginResetModel();
    rows_.resize(index + 1);
    rows_[index] = std::move(row);
    endResetModel();
}

void WirelessGridModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

bool WirelessGridModel::encrypted(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(row)].encrypted;
}

}  // namespace tessera::ui
