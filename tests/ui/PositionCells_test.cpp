// Typing in the position cells of every table: the byte position is kept as
// typed, past the last byte included (OK's check names it then), or refused
// on the spot; it is never cut to fit.
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "ui/tables/CANFrameDialogs.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/ModbusAccessDialogs.h"
#include "ui/tables/TableModel.h"

namespace tessera::ui {
namespace {

using testing::maker;
using testing::UiTest;

struct DialogCase {
    const char* name;
    ModelType model;
    std::function<std::unique_ptr<TableDialog>(AppState&)> make;
};

// Every table dialog with position columns, on a model that uses it (the
// CANopen tables type their byte addresses in text cells).
const std::vector<DialogCase>& dialogs_with_positions()
{
    static const std::vector<DialogCase> cases = {
        {"KNX", 5, maker<TFKNXAccess>()},
        {"Modbus serial", 1, maker<TFSetAccess>()},
        {"Modbus TCP", 3, maker<TFModbus_TCP_Master_Set_Access>()},
        {"CAN receive", 5, maker<TFReceiveCAN>()},
        {"CAN transmit", 5, maker<TFTransmitCAN>()},
    };
    return cases;
}

// What the cell holds before, the keys typed (none: the editor opened and
// left), the key that ends the edit, and what the cell holds after. "$LAST" in
// a text stands for the last byte position, "$PAST" for the one after it.
struct TypedCase {
    const char* what;
    std::string before;
    std::string keys;
    Qt::Key end;
    std::string after;
};

const std::vector<TypedCase> kTyped = {
    {"the last byte", "", "$LAST", Qt::Key_Return, "$LAST"},
    {"one past the last byte, kept whole", "", "$PAST", Qt::Key_Return, "$PAST"},
    {"far past, kept whole", "", "99999999999", Qt::Key_Return, "99999999999"},
    {"past the last byte, left by Tab", "3", "$PAST", Qt::Key_Tab, "$PAST"},
    {"hexadecimal, as the cell rule reads it", "", "0x10", Qt::Key_Return, "0x10"},
    {"a letter that makes no number is refused", "", "7q", Qt::Key_Return, "7"},
    {"opened and left, a text that is no position stays", "1500 ", "", Qt::Key_Return, "1500 "},
    {"opened and left, a position stays as written", " 12", "", Qt::Key_Tab, " 12"},
};

std::string expand(std::string text, int byte_count)
{
    for (const auto& [name, value] : {std::pair<std::string, int>{"$LAST", byte_count - 1}, {"$PAST", byte_count}})
        if (const auto at = text.find(name); at != std::string::npos)
            text.replace(at, name.size(), std::to_string(value));
    return text;
}

// Opens the editor of the first row's cell in `column` of `view` (a spin box
// for a position), lets `type` work in it and puts its value into `model`.
void edit_cell(QTableView& view, TableModel& model, int column, const std::function<void(QSpinBox&)>& type)
{
    QAbstractItemDelegate* delegate = view.itemDelegate();
    const QModelIndex index = model.index(0, column);
    std::unique_ptr<QWidget> editor(delegate->createEditor(view.viewport(), QStyleOptionViewItem(), index));
    auto* box = qobject_cast<QSpinBox*>(editor.get());
    ASSERT_NE(box, nullptr);
    delegate->setEditorData(box, index);
    type(*box);
    delegate->setModelData(box, &model, index);
}

class PositionCellsTest : public UiTest {};

TEST_F(PositionCellsTest, TypedPositionsAreKeptOrRefusedInEveryPositionColumn)
{
    for (const DialogCase& d : dialogs_with_positions()) {
        int position_columns = 0;
        const std::filesystem::path dir = program_dir.path() / "PROJECTS" / d.name;
        auto state = make_state_in(d.model, dir);
        std::unique_ptr<TableDialog> dialog = d.make(*state);
        dialog->FormShow();
        for (int t = 0; t < dialog->editor().table_count(); ++t) {
            Table& table = dialog->editor().table(t);
            TableModel* model = dialog->model(t);
            ASSERT_GT(table.byte_count(), 0) << d.name;
            for (int c = 1; c < table.column_count(); ++c) {
                if (table.column(c).kind != ColumnKind::Position)
                    continue;
                ++position_columns;
                for (const TypedCase& k : kTyped) {
                    SCOPED_TRACE(std::string(d.name) + " table " + std::to_string(t) + " column " +
                                 std::to_string(c) + ": " + k.what);
                    table.set_cell(1, c, k.before);
                    ASSERT_NO_FATAL_FAILURE(edit_cell(*dialog->view(t), *model, c, [&](QSpinBox& box) {
                        if (!k.keys.empty()) {
                            box.selectAll();
                            QTest::keyClicks(&box,
                                             QString::fromStdString(expand(k.keys, table.byte_count())));
                        }
                        QTest::keyClick(&box, k.end);
                    }));
                    EXPECT_EQ(table.cell(1, c), expand(k.after, table.byte_count()));
                }
            }
        }
        EXPECT_GT(position_columns, 0) << d.name;
    }
}

// The arrows step within the positions, from the value shown.
TEST_F(PositionCellsTest, ArrowsStayWithinThePositions)
{
    auto state = make_state_in(5, program_dir.path() / "PROJECTS" / "A");
    TFReceiveCAN dialog(*state);
    dialog.FormShow();
    Table& table = dialog.editor().table(0);
    const int byte1 = can_rx_col::Byte1;
    const struct {
        std::string before;
        std::vector<Qt::Key> keys;
        std::string after;
    } cases[] = {
        {"", {Qt::Key_Up}, "0"},  // from "None"
        {"0", {Qt::Key_Down}, "None"},
        {"1438", {Qt::Key_Up}, "1438"},
        {"2000", {Qt::Key_Up}, "0"},  // a cell past the positions shows "None"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        table.set_cell(1, byte1, c.before);
        ASSERT_NO_FATAL_FAILURE(edit_cell(*dialog.view(0), *dialog.model(0), byte1, [&](QSpinBox& box) {
            for (const Qt::Key key : c.keys)
                QTest::keyClick(&box, key);
        }));
        EXPECT_EQ(table.cell(1, byte1), c.after);
    }
}

}  // namespace
}  // namespace tessera::ui
