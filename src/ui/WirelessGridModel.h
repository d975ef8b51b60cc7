#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <string>
#include <vector>

#include "mbus/Slave.h"

namespace tessera::ui {

// The wireless grid's rows: one per meter heard, in list order. Rows are
// copies taken under the list's lock, so painting never touches the list.
class WirelessGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WirelessGridModel)

public:
    explicit WirelessGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row of the slave at list index `index`; the grid grows as needed.
    void set_slave(std::size_t index, const mbus::TSlave_wMBus& slave);
    void clear();
    // The slave of grid row `row` is encrypted.
    bool encrypted(int row) const;

private:
    struct Row {
        std::array<QString, 12> cells;
        bool encrypted = false;
    };
    std::vector<Row> rows_;
    QIcon encrypted_icon_;
    QIcon clear_icon_;
};

}  // namespace tessera::ui
