#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "mbus/Slave.h"

namespace tessera::ui {

// The wireless grid's rows: one per meter heard, in list order. Rows hold the
// grid's texts, taken under the list's lock, so painting never touches the
// list.
//
// While telegrams arrive, slave_heard() only notes the row; the noted rows are
// read from the list (their grid texts, not whole meters) at most a few times
// a second, new rows are inserted and changed ones updated, so that a flood
// of telegrams neither resets the view nor stalls the window.
class WirelessGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WirelessGridModel)

public:
    // Shortest time between two refreshes from the list.
    static constexpr int kRefreshMs = 250;

    explicit WirelessGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list slave_heard() reads; it must outlive the model or be replaced.
    // Another list forgets the rows noted; the same one again changes nothing.
    void set_source(const mbus::WirelessSlaves* slaves);
    // A telegram of the slave at list index `index` was taken; the row follows
    // at the next refresh.
    void slave_heard(std::size_t index);
    // Takes every noted row from the list now.
    void refresh();
    // The row of the slave at list index `index`; the grid grows as needed.
    void set_slave(std::size_t index, const mbus::TSlave_wMBus& slave);
    void clear();
    // The slave of grid row `row` is encrypted.
    bool encrypted(int row) const;
    // Rows noted and not yet taken from the list.
    std::size_t pending() const { return dirty_.size(); }

private:
    struct Row {
        std::array<QString, 12> cells;
        bool encrypted = false;
    };
    static Row make_row(std::size_t index, const mbus::TSlave_wMBus& slave);
    // Puts `rows` (by list index, ascending, no repeats) in place: grows the
    // grid by inserting rows, then reports the changed ones.
    void place(const std::vector<std::pair<std::size_t, Row>>& rows);

    std::vector<Row> rows_;
    const mbus::WirelessSlaves* source_ = nullptr;
    std::vector<std::size_t> dirty_;
    std::vector<bool> is_dirty_;
    QTimer refresh_timer_;
    QIcon encrypted_icon_;
    QIcon clear_icon_;
};

} // namespace tessera::ui
