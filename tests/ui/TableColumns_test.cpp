// Column widths come from what each column holds: the wide tables fit a
// 1600-pixel screen at 100 % with every column side by side, the description
// keeps room for 30 characters, and each dialog opens as wide as its columns
// where the screen allows.
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <functional>
#include <memory>

#include "UiFixture.h"
#include "ui/tables/CANopenDialogs.h"
#include "ui/tables/J1939FrameDialogs.h"
#include "ui/tables/ModbusAccessDialogs.h"

namespace tessera::ui {
namespace {

using testing::maker;
using testing::UiTest;

class TableColumnsTest : public UiTest {};

TEST_F(TableColumnsTest, WideTablesFitA1600PixelScreenWithTheirDescription)
{
    const struct {
        const char* name;
        ModelType model;
        std::function<std::unique_ptr<TableDialog>(AppState&)> make;
    } cases[] = {
        {"Modbus serial", 1, maker<TFSetAccess>()},
        {"Modbus TCP", 3, maker<TFModbus_TCP_Master_Set_Access>()},
        {"SDO server", 6, maker<TFSet_SDO_Server_Access>()},
        {"SDO client", 6, maker<TFSet_SDO_Client_Access>()},
        {"PDO", 6, maker<TFSet_PDO_Access>()},
        {"J1939 receive", 9, maker<TFReceiveJ1939>()},
        {"J1939 transmit", 9, maker<TFTransmitJ1939>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = make_state_in(c.model, program_dir.path() / "PROJECTS" / c.name);
        std::unique_ptr<TableDialog> dialog = c.make(*state);
        dialog->FormShow();
        int widest = 0;
        for (int t = 0; t < dialog->editor().table_count(); ++t) {
            QTableView* v = dialog->view(t);
            const Table& table = dialog->editor().table(t);
            const int last = table.column_count() - 1;
            ASSERT_EQ(table.column(last).attribute, "Mnemonic");
            // Room for 30 characters of description.
            EXPECT_GE(v->columnWidth(last), v->fontMetrics().averageCharWidth() * 30);
            int width = v->verticalHeader()->sizeHint().width() + 2 * v->frameWidth() +
                        v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
            for (int col = 1; col <= last; ++col) {
                if (v->isColumnHidden(col))
                    continue;
                // No column narrower than its header.
                const QString header = v->model()->headerData(col, Qt::Horizontal).toString();
                EXPECT_GE(v->columnWidth(col), v->fontMetrics().horizontalAdvance(header)) << header.toStdString();
                width += v->columnWidth(col);
            }
            // A 1600-pixel screen less the window frame and the dialog's margins.
            EXPECT_LE(width, 1600 - 40) << "table " << t;
            widest = std::max(widest, width);
        }
        // As wide as the columns, or as the screen where that is narrower.
        const int available = dialog->screen()->availableGeometry().width();
        EXPECT_TRUE(dialog->width() >= widest || dialog->width() >= available - 40)
            << dialog->width() << " of " << widest << " on " << available;
    }
}

}  // namespace
}  // namespace tessera::ui
