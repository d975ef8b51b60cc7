// The table dialogs as an integrator works in them: nothing lost silently,
// the keyboard of a spreadsheet, undo, errors that point at the cell, and a
// window that fits the screen and remembers its size.
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "ui/tables/CANFrameDialogs.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/TableCommands.h"
#include "ui/tables/TableModel.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
namespace col = knx_col;
namespace rx = can_rx_col;
using testing::UiTest;

// A KNX row that passes every check.
void fill_knx_row(Table& table, int row, const std::string& source = "1.1.1")
{
    table.set_cell(row, col::SourceAdd, source);
    table.set_cell(row, col::DestGroup, "1/1/1");
    table.set_cell(row, col::Apci, "Write");
    table.set_cell(row, col::Priority, "Normal");
    table.set_cell(row, col::Format, "None");
    table.set_cell(row, col::Extended, "N");
    table.set_cell(row, col::ReTest, "N");
    table.set_cell(row, col::OnCmd, "N");
    table.set_cell(row, col::OnChange, "Y");
    table.set_cell(row, col::OnTimer, "N");
    table.set_cell(row, col::Position, std::to_string(row));
    table.set_cell(row, col::BitMode, "No");
    table.set_cell(row, col::Length, "1");
    table.set_cell(row, col::Mnemonic, "Value " + std::to_string(row));
}

class EditingTest : public UiTest {
protected:
    // The dialog of a model 5 project in its own folder, shown.
    template <typename Dialog> void open(const char* folder)
    {
        project_dir = program_dir.path() / "PROJECTS" / folder;
        state = make_state_in(5, project_dir);
        dialog = std::make_unique<Dialog>(*state);
        dialog->FormShow();
    }
    void open_knx() { open<TFKNXAccess>("K"); }
    void open_receive_can() { open<TFReceiveCAN>("C"); }
    // Shown on the (offscreen) screen, active, for key and focus tests.
    void show_active()
    {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        view()->setFocus();
    }
    Table& table() { return dialog->editor().table(0); }
    QTableView* view() { return dialog->view(0); }
    TableModel* model() { return dialog->model(0); }
    QModelIndex at(int row, int c) { return model()->index(row - 1, c); }
    void click(const char* button) { dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    std::string saved() const
    {
        return testing::read_text_file(project_dir / "KNX_SetAccess.xml");
    }
    void type(int row, int c, const QString& text) { model()->setData(at(row, c), text, Qt::EditRole); }
    // Keys as a user types them: each to the widget that has the focus then.
    static void type_keys(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }

    std::unique_ptr<AppState> state;
    fs::path project_dir;
    std::unique_ptr<TableDialog> dialog;
};

// ---- No silent loss ------------------------------------------------------------

TEST_F(EditingTest, RowsAfterTheEndAreGreyedAndOkNamesThemBeforeSaving)
{
    open_knx();
    for (int r = 1; r <= 20; ++r)
        fill_knx_row(table(), r);
    model()->reload();
    EXPECT_EQ(model()->rows_in_use(), 20);
    EXPECT_FALSE(at(20, col::SourceAdd).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(at(21, col::SourceAdd).data(Qt::ForegroundRole).isValid());

    type(10, col::SourceAdd, QString());  // clearing one key cell ends the table at row 9
    EXPECT_EQ(model()->rows_in_use(), 9);
    for (int r : {10, 11, 20}) {
        EXPECT_TRUE(at(r, col::Mnemonic).data(Qt::ForegroundRole).isValid()) << r;
        EXPECT_TRUE(model()->headerData(r - 1, Qt::Vertical, Qt::ForegroundRole).isValid()) << r;
    }
    EXPECT_FALSE(at(9, col::Mnemonic).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model()->headerData(8, Qt::Vertical, Qt::ForegroundRole).isValid());

    boxes.script(MsgAnswer::No);
    click("Btn_OK");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(), "The table ends at the first row whose Source Add cell is empty (row 10). "
                                 "These rows hold values and will not be saved: 10-20. Save anyway?");
    EXPECT_FALSE(fs::exists(project_dir / "KNX_SetAccess.xml"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(view()->currentIndex(), at(10, col::SourceAdd));  // where the table ends

    boxes.script(MsgAnswer::Yes);
    click("Btn_OK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_NE(saved().find("Value 9"), std::string::npos);
    EXPECT_EQ(saved().find("Value 10"), std::string::npos);
}

TEST_F(EditingTest, NoQuestionWhenNothingFollowsTheEnd)
{
    open_knx();
    fill_knx_row(table(), 1);
    table().set_cell(5, col::Priority, " ");  // blanks are no values
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(EditingTest, InsertRowOnAFullTableAsksFirst)
{
    open_knx();
    fill_knx_row(table(), 1);
    dialog->set_current_cell(1, col::SourceAdd);
    click("Btn_InsRow");  // the last row is empty: no question
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.1");

    fill_knx_row(table(), 512, "15.15.255");
    dialog->set_current_cell(1, col::SourceAdd);
    boxes.script(MsgAnswer::No);
    click("Btn_InsRow");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes.last_text(), "Row 512 holds values, which Insert Row would push out of the table. Insert anyway?");
    EXPECT_EQ(table().cell(512, col::SourceAdd), "15.15.255");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.1");

    boxes.script(MsgAnswer::Yes);
    click("Btn_InsRow");
    EXPECT_EQ(table().cell(3, col::SourceAdd), "1.1.1");
    EXPECT_EQ(table().cell(512, col::SourceAdd), "");
    // ... and undo brings the pushed-out row back.
    dialog->undo();
    EXPECT_EQ(table().cell(512, col::SourceAdd), "15.15.255");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.1");
}

// ---- Leaving with changes --------------------------------------------------------

TEST_F(EditingTest, ChangesMarkTheWindowAndCancelEscapeAndCloseAsk)
{
    open_knx();
    show_active();
    EXPECT_FALSE(dialog->isWindowModified());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KNX Set Access"));

    // Nothing changed: every way out closes without a question.
    click("Btn_Cancel");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(dialog->isVisible());

    dialog->FormShow();
    show_active();
    type(1, col::SourceAdd, QStringLiteral("1.1.1"));
    EXPECT_TRUE(dialog->isWindowModified());
    EXPECT_EQ(dialog->windowHandle()->title(), QStringLiteral("KNX Set Access*"));

    const std::string question = "The table has changes that are not saved. Close and discard them?";
    boxes.script(MsgAnswer::No);
    click("Btn_Cancel");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(), question);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(dialog->isVisible());

    boxes.script(MsgAnswer::No);
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(dialog->isVisible());

    boxes.script(MsgAnswer::No);
    dialog->close();  // the close box
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(dialog->isVisible());

    // A row operation is a change as well; undoing every change leaves nothing to ask about.
    dialog->undo();
    EXPECT_FALSE(dialog->isWindowModified());
    dialog->set_current_cell(3, col::SourceAdd);
    click("Btn_InsRow");
    EXPECT_TRUE(dialog->isWindowModified());

    boxes.script(MsgAnswer::Yes);
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(project_dir / "KNX_SetAccess.xml"));
}

TEST_F(EditingTest, EscapeInAnOpenEditorOnlyCancelsTheEdit)
{
    open_knx();
    show_active();
    dialog->set_current_cell(1, col::Mnemonic);
    type_keys(QStringLiteral("abc"));  // typing starts the edit
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(table().cell(1, col::Mnemonic), "");
    EXPECT_FALSE(dialog->isWindowModified());
    dialog->hide();
}

// ---- Errors point at the cell ----------------------------------------------------

TEST_F(EditingTest, AFailedCheckSelectsAndFocusesTheCell)
{
    open_knx();
    show_active();
    fill_knx_row(table(), 1);
    fill_knx_row(table(), 2);
    table().set_cell(2, col::Position, "1439");
    view()->horizontalScrollBar()->setValue(0);
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 2!! [KNX in Write] Position must be between 0 and 1438");
    EXPECT_EQ(view()->currentIndex(), at(2, col::Position));
    EXPECT_TRUE(view()->selectionModel()->isSelected(at(2, col::Position)));
    EXPECT_EQ(QApplication::focusWidget(), view());
    EXPECT_TRUE(view()->viewport()->rect().intersects(view()->visualRect(at(2, col::Position))));
    dialog->hide();
}

TEST_F(EditingTest, ACanByteFailureSelectsItsByteCell)
{
    // A CAN byte failure, placed at its byte column.
    open_receive_can();
    table().set_cell(1, rx::CobId, "0x181");
    table().set_cell(1, rx::Type, "2.0A (11 bits)");
    table().set_cell(1, rx::Dim, "3");
    table().set_cell(1, rx::TimeOut, "0");
    table().set_cell(1, rx::Byte1 + 2, "2000");
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! Byte3 must be between 0 and 1438 or None");
    EXPECT_EQ(view()->currentIndex(), at(1, rx::Byte1 + 2));
}

// ---- Keyboard --------------------------------------------------------------------

TEST_F(EditingTest, EnterCommitsAndMovesDown)
{
    open_knx();
    show_active();
    dialog->set_current_cell(1, col::SourceAdd);
    type_keys(QStringLiteral("1.1.7"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1.1.7"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits after the editor has seen the key
    EXPECT_EQ(table().cell(1, col::SourceAdd), "1.1.7");
    EXPECT_EQ(view()->currentIndex(), at(2, col::SourceAdd));
    EXPECT_EQ(view()->indexWidget(at(1, col::SourceAdd)), nullptr);  // the editor is closed
    // Without an open editor Enter moves down as well.
    QTest::keyClick(view(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view()->currentIndex(), at(3, col::SourceAdd));
    dialog->hide();
}

TEST_F(EditingTest, DeleteAndBackspaceClearTheCell)
{
    open_knx();
    show_active();
    type(1, col::Mnemonic, QStringLiteral("Lamp"));
    type(2, col::Mnemonic, QStringLiteral("Fan"));
    dialog->set_current_cell(1, col::Mnemonic);
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(table().cell(1, col::Mnemonic), "");
    dialog->set_current_cell(2, col::Mnemonic);
    QTest::keyClick(view(), Qt::Key_Backspace);
    EXPECT_EQ(table().cell(2, col::Mnemonic), "");
    // A check cell keeps its tick.
    dialog->set_current_cell(1, col::Enable);
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(table().cell(1, col::Enable), "Y");
    dialog->undo();
    EXPECT_EQ(table().cell(2, col::Mnemonic), "Fan");
    EXPECT_EQ(view()->currentIndex(), at(2, col::Mnemonic));
    dialog->hide();
}

TEST_F(EditingTest, TabWalksTheCellsAndLeavesTheGridAtItsEnds)
{
    open_knx();
    show_active();
    dialog->set_current_cell(1, col::Enable);
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_EQ(view()->currentIndex(), at(1, col::SourceAdd));
    // At the last cell of a row Tab goes on to the next row's first cell, not the row number.
    dialog->set_current_cell(1, col::Mnemonic);
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_EQ(view()->currentIndex(), at(2, col::Enable));
    QTest::keyClick(view(), Qt::Key_Backtab);
    EXPECT_EQ(view()->currentIndex(), at(1, col::Mnemonic));
    // Shift+Tab on the first cell and Tab on the last leave the grid.
    dialog->set_current_cell(1, col::Enable);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), view());
    dialog->set_current_cell(512, col::Mnemonic);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), view());
    EXPECT_EQ(view()->currentIndex(), at(512, col::Mnemonic));
    dialog->hide();
}

TEST_F(EditingTest, CtrlReturnIsOkAndRowShortcutsGiveTheFocusBack)
{
    open_knx();
    show_active();
    fill_knx_row(table(), 1);
    fill_knx_row(table(), 2, "1.1.2");
    dialog->set_current_cell(1, col::SourceAdd);
    boxes.script(MsgAnswer::Yes);
    QTest::keyClick(view(), Qt::Key_Minus, Qt::ControlModifier);  // Delete Row
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(), "Are you sure to delete the Row number 1");
    EXPECT_EQ(table().cell(1, col::SourceAdd), "1.1.2");
    EXPECT_EQ(QApplication::focusWidget(), view());
    QTest::keyClick(view(), Qt::Key_Plus, Qt::ControlModifier);  // Insert Row
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.2");
    EXPECT_EQ(QApplication::focusWidget(), view());
    dialog->undo();
    QTest::keyClick(view(), Qt::Key_Return, Qt::ControlModifier);  // OK
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_NE(saved().find("1.1.2"), std::string::npos);
}

TEST_F(EditingTest, AListCellCommitsOnChoosing)
{
    open_knx();
    show_active();
    dialog->set_current_cell(1, col::Priority);
    emit view()->clicked(at(1, col::Priority));  // one click opens the list
    auto* combo = qobject_cast<QComboBox*>(view()->indexWidget(at(1, col::Priority)));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    // Choosing "Low" from the open list is the whole edit.
    combo->setCurrentIndex(3);
    combo->hidePopup();
    emit combo->activated(3);
    QApplication::processEvents();
    EXPECT_EQ(table().cell(1, col::Priority), "Low");
    EXPECT_EQ(view()->indexWidget(at(1, col::Priority)), nullptr);  // the editor is closed
    dialog->hide();
}

TEST_F(EditingTest, PositionCellsTakeATypedNumber)
{
    open_receive_can();
    QStyleOptionViewItem option;
    QAbstractItemDelegate* delegate = view()->itemDelegate();
    std::unique_ptr<QWidget> editor(delegate->createEditor(view()->viewport(), option, at(1, rx::Byte1)));
    auto* box = qobject_cast<QSpinBox*>(editor.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->specialValueText(), QStringLiteral("None"));
    EXPECT_EQ(box->maximum(), 1438);
    delegate->setEditorData(box, at(1, rx::Byte1));
    EXPECT_EQ(box->value(), box->minimum());  // an empty cell shows "None"
    box->setValue(17);
    delegate->setModelData(box, model(), at(1, rx::Byte1));
    EXPECT_EQ(table().cell(1, rx::Byte1), "17");
    box->setValue(box->minimum());
    delegate->setModelData(box, model(), at(1, rx::Byte1));
    EXPECT_EQ(table().cell(1, rx::Byte1), "None");
}

// Typed through the grid as a user does: the number is kept whole, even past
// the last position, and OK's check then names it.
TEST_F(EditingTest, APositionTypedPastTheLastByteIsKeptWhole)
{
    open_knx();
    show_active();
    fill_knx_row(table(), 1);
    model()->reload();
    for (const QString& typed : {QStringLiteral("1500"), QStringLiteral("7")}) {
        dialog->set_current_cell(1, col::Position);
        type_keys(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(table().cell(1, col::Position), typed.toStdString());
    }
    // Left for another cell instead of Enter: the same.
    dialog->set_current_cell(1, col::Position);
    type_keys(QStringLiteral("1600"));
    dialog->set_current_cell(2, col::Mnemonic);
    QApplication::processEvents();
    EXPECT_EQ(table().cell(1, col::Position), "1600");

    type(1, col::Position, QStringLiteral("1500"));
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! [KNX in Write] Position must be between 0 and 1438");
    EXPECT_EQ(view()->currentIndex(), at(1, col::Position));
    dialog->hide();
}

// ---- Undo ------------------------------------------------------------------------

TEST_F(EditingTest, UndoAndRedoOfAnEditAndOfRowOperations)
{
    open_knx();
    type(1, col::SourceAdd, QStringLiteral("1.1.1"));
    type(2, col::SourceAdd, QStringLiteral("1.1.2"));
    dialog->undo();
    EXPECT_EQ(table().cell(2, col::SourceAdd), "");
    dialog->redo();
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.2");

    dialog->set_current_cell(1, col::SourceAdd);
    boxes.script(MsgAnswer::Yes);
    click("Btn_DelRow");
    EXPECT_EQ(table().cell(1, col::SourceAdd), "1.1.2");
    dialog->undo();
    EXPECT_EQ(table().cell(1, col::SourceAdd), "1.1.1");
    EXPECT_EQ(table().cell(2, col::SourceAdd), "1.1.2");
    EXPECT_EQ(table().cell(1, col::Enable), "Y");

    dialog->set_current_cell(1, col::SourceAdd);
    click("Btn_CopyRow");
    dialog->set_current_cell(3, col::SourceAdd);
    click("Btn_PasteRow");
    EXPECT_EQ(table().cell(3, col::SourceAdd), "1.1.1");
    dialog->undo();
    EXPECT_EQ(table().cell(3, col::SourceAdd), "");
    dialog->redo();
    EXPECT_EQ(table().cell(3, col::SourceAdd), "1.1.1");

    // Show forgets the history.
    dialog->FormShow();
    EXPECT_EQ(dialog->undo_stack().count(), 0);
    EXPECT_FALSE(dialog->isWindowModified());
}

// ---- Fits the screen, remembers ----------------------------------------------------

TEST(WindowStateTest, ClampAt200PercentOnA1600By1000Screen)
{
    // At 200 % a 1600x1000 screen offers 800x480 logical pixels above a 40-pixel panel.
    const QRect available(0, 0, 800, 480);
    const QSize size = clamp_to_screen(QSize(1000, 600), available, QMargins(4, 30, 4, 4));
    EXPECT_EQ(size, QSize(792, 446));
    EXPECT_EQ(clamp_to_screen(QSize(600, 300), available, QMargins(4, 30, 4, 4)), QSize(600, 300));
}

TEST_F(EditingTest, TheDialogOpensWithinTheScreen)
{
    open_knx();
    dialog->resize(5000, 4000);
    dialog->FormShow();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    fit_to_screen(*dialog);
    const QRect available = dialog->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog->frameGeometry())) << available.width() << "x" << available.height();
    const QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    EXPECT_TRUE(available.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    dialog->hide();
}

TEST_F(EditingTest, SizeAndColumnWidthsAreRememberedBesideTheSettings)
{
    open_knx();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->resize(640, 420);
    view()->setColumnWidth(col::DestGroup, 211);
    click("Btn_Cancel");
    const fs::path file = program_dir.path() / "TesseraWindows.ini";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(program_dir.path() / "Tessera.xml"));

    TFKNXAccess again(*state);
    again.FormShow();
    EXPECT_EQ(again.size(), QSize(640, 420));
    EXPECT_EQ(again.view(0)->columnWidth(col::DestGroup), 211);
}

TEST_F(EditingTest, RowNumbersStayVisibleAndShowStartsAtTheLeft)
{
    open_knx();
    EXPECT_TRUE(view()->verticalHeader()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(view()->isColumnHidden(0));
    EXPECT_EQ(model()->headerData(41, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("42"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    view()->scrollTo(at(300, col::Mnemonic));
    EXPECT_GT(view()->horizontalScrollBar()->value() + view()->verticalScrollBar()->value(), 0);
    dialog->FormShow();
    EXPECT_EQ(view()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view()->verticalScrollBar()->value(), 0);
    // A click on a row number selects the row.
    emit view()->verticalHeader()->sectionClicked(4);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(4, {}));
    dialog->hide();
}

TEST_F(EditingTest, ColumnsFitTheirSampleTextsAndElidedCellsShowATooltip)
{
    open_receive_can();
    const QFontMetrics metrics = view()->fontMetrics();
    EXPECT_GE(view()->columnWidth(rx::CobId), metrics.horizontalAdvance(QStringLiteral("0x18FF0000")) + 8);
    EXPECT_GE(view()->columnWidth(rx::Mnemonic), metrics.averageCharWidth() * 20);

    auto* delegate = qobject_cast<TableDelegate*>(view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    table().set_cell(1, rx::Mnemonic, "A long description of the temperature frame of the boiler room");
    QStyleOptionViewItem option;
    option.initFrom(view());
    option.rect = QRect(0, 0, 60, 20);
    EXPECT_EQ(delegate->elided_text_tooltip(option, at(1, rx::Mnemonic)),
              QStringLiteral("A long description of the temperature frame of the boiler room"));
    option.rect = QRect(0, 0, 2000, 20);
    EXPECT_TRUE(delegate->elided_text_tooltip(option, at(1, rx::Mnemonic)).isEmpty());
}

TEST_F(EditingTest, EveryKnxAndCanColumnHasAHint)
{
    open_knx();
    for (int c = 1; c < table().column_count(); ++c)
        EXPECT_FALSE(model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().trimmed().isEmpty()) << c;
    EXPECT_TRUE(model()->headerData(col::Position, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("(0 to 1438)")));
    TFReceiveCAN receive(*state);
    TFTransmitCAN transmit(*state);
    receive.FormShow();
    transmit.FormShow();
    for (TableDialog* d : {static_cast<TableDialog*>(&receive), static_cast<TableDialog*>(&transmit)}) {
        const Table& t = d->editor().table(0);
        for (int c = 1; c < t.column_count(); ++c)
            EXPECT_FALSE(d->model(0)->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
                << d->objectName().toStdString() << " " << c;
    }
    EXPECT_TRUE(receive.model(0)
                    ->headerData(rx::Byte1, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("(0 to 1438)")));
}

}  // namespace
}  // namespace tessera::ui
