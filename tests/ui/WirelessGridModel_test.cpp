#include "ui/mbus/WirelessGridModel.h"

#include <QSignalSpy>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace tessera;
using tessera::ui::WirelessGridModel;

mbus::TSlave_wMBus meter(std::uint32_t address, bool encrypted = false)
{
    mbus::TSlave_wMBus s;
    s.ALA_Address = s.LLA_Address = address;
    s.ALA_Manu_str = s.LLA_Manu_str = "ABC";
    s.Cripted = encrypted;
    return s;
}

struct Spies {
    explicit Spies(WirelessGridModel& m)
        : reset(&m, &QAbstractItemModel::modelReset), inserted(&m, &QAbstractItemModel::rowsInserted),
          changed(&m, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy reset;
    QSignalSpy inserted;
    QSignalSpy changed;
};

// The column of the ALA address.
int address_column()
{
    return 8;
}

TEST(WirelessGridModel, AFloodOfTelegramsInsertsRowsInFewRefreshesAndNeverResets)
{
    mbus::WirelessSlaves slaves;
    WirelessGridModel model;
    model.set_source(&slaves);
    Spies spies(model);
    // 600 new meters and 3000 telegrams of known ones arrive before the
    // window gets to run its timers.
    for (std::uint32_t n = 0; n < 600; ++n) {
        {
            auto guard = slaves.lock();
            slaves.list().push_back(meter(0x10000000 + n));
        }
        for (int again = 0; again < 6; ++again)
            model.slave_heard(n);
    }
    EXPECT_EQ(spies.inserted.count(), 0);
    EXPECT_EQ(model.pending(), 600u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.pending() == 0; }, 5000));
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(spies.inserted.count(), 1); // one refresh: rows 1..599 (row 0 replaced the empty row)
    EXPECT_EQ(model.rowCount(), 600);
    EXPECT_EQ(model.data(model.index(599, address_column()), Qt::DisplayRole).toString(),
              QStringLiteral("10000257"));

    // A known meter heard again: its row changes, nothing is inserted.
    {
        auto guard = slaves.lock();
        slaves.list()[7].Cripted = true;
    }
    model.slave_heard(7);
    model.refresh();
    EXPECT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(spies.reset.count(), 0);
    ASSERT_GE(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed.last().at(0).toModelIndex().row(), 7);
    EXPECT_TRUE(model.encrypted(7));
}

TEST(WirelessGridModel, RowsAreInsertedOneByOneWhenSetDirectly)
{
    WirelessGridModel model;
    Spies spies(model);
    EXPECT_EQ(model.rowCount(), 1); // the empty row
    model.set_slave(0, meter(0x11111111));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(spies.inserted.count(), 0);
    EXPECT_EQ(spies.changed.count(), 1);
    model.set_slave(1, meter(0x22222222, true));
    model.set_slave(2, meter(0x33333333));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(spies.inserted.count(), 2);
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_TRUE(model.encrypted(1));
    EXPECT_FALSE(model.encrypted(2));
    // The list was cleared since a telegram was noted: nothing to take.
    mbus::WirelessSlaves slaves;
    model.set_source(&slaves);
    model.slave_heard(5);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 3);
}

} // namespace
