/*
 * Checks the two dialogs that edit the CAN frames a project receives and transmits, each backed by
 * one XML document in the project folder. A test opens the dialog, writes a document if it needs
 * one and calls FormShow to load it. It then reads cells through the Qt view or changes them in
 * the dialog's table, and presses OK. OK checks the rows first and writes the document only if
 * they pass; otherwise a message is recorded and the dialog stays open.
 */
#include "ui/tables/CANFrameDialogs.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
namespace rx = can_rx_col;
namespace tx = can_tx_col;

template <class Dialog>
class CanDialogTest : public testing::DialogTest<Dialog> {
protected:
    // Must come first in a test, since it provides the dialog and the project folder. The base
    // class depends on the template parameter, so its members need this-> here but not in the
    // tests below.
    void open() { this->open_dialog(5, "C", "bin"); }
    // Rows count from 0 here, as in Qt models, but from 1 in core().table() and in the error
    // messages: view row 0 is table row 1. Columns are the same in both.
    QString cell(QTableView* view, int row, int col) const { return view->model()->index(row, col).data().toString(); }
};

using ReceiveDialogTest = CanDialogTest<TFReceiveCAN>;
using TransmitDialogTest = CanDialogTest<TFTransmitCAN>;

// The text is compared byte for byte after saving, so attribute order and spacing matter. The x in
// the raw string delimiter is needed because "(11 bits)" followed by a quote would otherwise end
// the literal.
const std::string kReceiveDocument =
    R"x(<Receive_Frames><row Enable="Y" COBID="$181" CAN_Type="2.0A (11 bits)" Dim="2" TimeOut="500" )x"
    R"x(Byte1="0" Byte2="1" Byte3="None" Byte4="None" Byte5="None" Byte6="None" Byte7="None" Byte8="None" )x"
    R"x(Mnemonic="Temperature"/></Receive_Frames>)x";

TEST_F(ReceiveDialogTest, ShowLoadsTheDocumentAndOkWritesItBack)
{
    open();
    testing::write_text_file(project_dir / "CAN_Rec_Frames.xml", kReceiveDocument);
    dialog->FormShow();
    QTableView* view = dialog->findChild<QTableView*>(QStringLiteral("ACG_CAN_Receive"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 512);
    // The row number, five settings, eight bytes and the mnemonic make 15.
    EXPECT_EQ(view->model()->columnCount(), 15);
    EXPECT_EQ(cell(view, 0, rx::CobId), QStringLiteral("$181"));
    EXPECT_EQ(cell(view, 0, rx::Byte1 + 2), QStringLiteral("None"));
    EXPECT_EQ(view->model()->index(0, rx::Enable).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The document has one row only, so this second row shows that Enable is ticked by default.
    EXPECT_EQ(view->model()->index(1, rx::Enable).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Receive CAN Frames Set Access"));
    // Header hints: column c shows its entry; the row-number column none.
    EXPECT_EQ(view->model()->headerData(rx::TimeOut, Qt::Horizontal, Qt::ToolTipRole).toString(),
              testing::q(state->lang[1034]));
    EXPECT_EQ(view->model()->headerData(rx::Mnemonic, Qt::Horizontal, Qt::ToolTipRole).toString(),
              testing::q(state->lang[1043]));
    EXPECT_TRUE(view->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(view->model()->index(0, rx::TimeOut).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("Btn_PasteRow"))->toolTip(),
              testing::q(state->lang[1028]));

    // Removed so that the text read at the end can only come from OK.
    fs::remove(project_dir / "CAN_Rec_Frames.xml");
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // One row comes back out of 512: a row that is ticked but otherwise empty is not written.
    EXPECT_EQ(read("CAN_Rec_Frames.xml"), kReceiveDocument);
}

TEST_F(ReceiveDialogTest, CheckFailureShowsTheMessageAndWritesNothing)
{
    open();
    dialog->FormShow();
    Table& t = dialog->core().table();
    t.set_cell(1, rx::CobId, "100");
    t.set_cell(1, rx::Type, "2.0A (11 bits)");
    t.set_cell(1, rx::Dim, "1");
    t.set_cell(1, rx::TimeOut, "0");
    // One above the highest address allowed; the other cells of the row are valid, so this is what
    // the message must name.
    t.set_cell(1, rx::Byte1, "1439");
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! Byte1 must be between 0 and 1438 or None");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(project_dir / "CAN_Rec_Frames.xml"));

    boxes.clear();
    t.set_cell(1, rx::Byte1, "None");
    // An empty time-out is refused, although the 0 used before lies within the range.
    t.set_cell(1, rx::TimeOut, "");
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! TimeOut must be between 0 and 100000000 milliseconds");
    EXPECT_FALSE(fs::exists(project_dir / "CAN_Rec_Frames.xml"));
}

TEST_F(TransmitDialogTest, LoadDefaultsChecksAndDocument)
{
    open();
    // Leaves out Enable, OnChange, OnCMD, Time and seven bytes on purpose, to show what loading
    // puts in their place.
    testing::write_text_file(project_dir / "CAN_Send_Frames.xml",
                             R"x(<Transmit_Frames><row COBID="$18FF0010" CAN_Type="2.0B (29 bits)" Dim="1" )x"
                             R"x(OnTimer="Y" Byte1="7"/></Transmit_Frames>)x");
    dialog->FormShow();
    QTableView* view = dialog->findChild<QTableView*>(QStringLiteral("ACG_CAN_Transmit"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->columnCount(), 18);
    EXPECT_EQ(view->model()->index(0, tx::OnChange).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(view->model()->index(0, tx::OnCmd).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(view, 0, tx::Time), QStringLiteral("0"));
    EXPECT_EQ(view->model()->headerData(tx::OnCmd, Qt::Horizontal, Qt::ToolTipRole).toString(),
              testing::q(state->lang[1163]));

    // Time is checked only while OnTimer is ticked.
    Table& t = dialog->core().table();
    // One above the limit. OnTimer is "Y" in the document, so the value counts.
    t.set_cell(1, tx::Time, "100000001");
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! Time must be between 0 and 100000000 milliseconds");
    boxes.clear();
    t.set_cell(1, tx::OnTimer, "N");
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The unchecked Time is kept as typed, the ticks left out of the document appear with their
    // defaults, and the missing bytes become empty attributes.
    EXPECT_EQ(read("CAN_Send_Frames.xml"),
              R"x(<Transmit_Frames><row Enable="Y" COBID="$18FF0010" CAN_Type="2.0B (29 bits)" Dim="1" )x"
              R"x(OnChange="Y" OnCMD="N" OnTimer="N" Time="100000001" Byte1="7" Byte2="" Byte3="" Byte4="" )x"
              R"x(Byte5="" Byte6="" Byte7="" Byte8="" Mnemonic=""/></Transmit_Frames>)x");
}

}  // namespace
}  // namespace tessera::ui
