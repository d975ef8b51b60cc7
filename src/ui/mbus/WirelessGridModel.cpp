#include "ui/mbus/WirelessGridModel.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <algorithm>

#include "mbus/ScanTexts.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

constexpr int kEncryptedColumn = 12;
const QColor kEncryptedRow(0xFF, 0xBB, 0xB9);
const QColor kClearRow(0xA8, 0xFF, 0xA8);

} // namespace

WirelessGridModel::WirelessGridModel(QObject* parent)
    : QAbstractTableModel(parent),
      encrypted_icon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
      clear_icon_(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton))
{
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(kRefreshMs);
    connect(&refresh_timer_, &QTimer::timeout, this, &WirelessGridModel::refresh);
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
        return index.column() < kEncryptedColumn
                   ? QVariant(row.cells[static_cast<std::size_t>(index.column())])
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

WirelessGridModel::Row WirelessGridModel::make_row(std::size_t index, const mbus::TSlave_wMBus& slave)
{
    Row row;
    const std::array<std::string, 12> cells = mbus::wireless_grid_cells(slave, index);
    for (std::size_t c = 0; c < cells.size(); ++c)
        row.cells[c] = qtext(cells[c]);
    row.encrypted = slave.Cripted;
    return row;
}

void WirelessGridModel::set_source(const mbus::WirelessSlaves* slaves)
{
    if (slaves == source_)
        return;
    source_ = slaves;
    dirty_.clear();
    is_dirty_.clear();
    refresh_timer_.stop();
}

void WirelessGridModel::slave_heard(std::size_t index)
{
    if (source_ == nullptr || index >= mbus::kMaxWirelessSlaves)
        return;
    if (index >= is_dirty_.size())
        is_dirty_.resize(index + 1, false);
    if (!is_dirty_[index]) {
        is_dirty_[index] = true;
        dirty_.push_back(index);
    }
    if (!refresh_timer_.isActive())
        refresh_timer_.start();
}

void WirelessGridModel::refresh()
{
    refresh_timer_.stop();
    if (source_ == nullptr || dirty_.empty())
        return;
    std::sort(dirty_.begin(), dirty_.end());
    std::vector<std::pair<std::size_t, Row>> rows;
    rows.reserve(dirty_.size());
    {
        auto guard = source_->lock();
        const std::vector<mbus::TSlave_wMBus>& list = source_->list();
        for (const std::size_t index : dirty_)
            if (index < list.size()) // cleared since
                rows.emplace_back(index, make_row(index, list[index]));
    }
    dirty_.clear();
    is_dirty_.clear();
    place(rows);
}

void WirelessGridModel::set_slave(std::size_t index, const mbus::TSlave_wMBus& slave)
{
    std::vector<std::pair<std::size_t, Row>> rows;
    rows.emplace_back(index, make_row(index, slave));
    place(rows);
}

void WirelessGridModel::place(const std::vector<std::pair<std::size_t, Row>>& rows)
{
    if (rows.empty())
        return;
    // An empty grid shows one empty row: the first slave's row takes its place.
    const std::size_t shown = std::max<std::size_t>(rows_.size(), 1);
    const std::size_t new_size = std::max(rows_.size(), rows.back().first + 1);
    auto put = [&] {
        rows_.resize(new_size);
        for (const auto& [index, row] : rows)
            rows_[index] = row;
    };
    if (new_size > shown) {
        beginInsertRows({}, static_cast<int>(shown), static_cast<int>(new_size - 1));
        put();
        endInsertRows();
    } else {
        put();
    }
    std::size_t first_changed = shown;
    std::size_t last_changed = 0;
    for (const auto& entry : rows) {
        if (entry.first < shown) {
            first_changed = std::min(first_changed, entry.first);
            last_changed = std::max(last_changed, entry.first);
        }
    }
    if (first_changed <= last_changed)
        emit dataChanged(index(static_cast<int>(first_changed), 0),
                         index(static_cast<int>(last_changed), columnCount() - 1));
}

void WirelessGridModel::clear()
{
    beginResetModel();
    rows_.clear();
    dirty_.clear();
    is_dirty_.clear();
    refresh_timer_.stop();
    endResetModel();
}

bool WirelessGridModel::encrypted(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(row)].encrypted;
}

} // namespace tessera::ui
