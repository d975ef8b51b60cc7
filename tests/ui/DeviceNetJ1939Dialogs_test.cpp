#include <QAbstractItemModel>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "shell/Settings.h"
#include "ui/tables/DNetDialog.h"
#include "ui/tables/DefOffsetDialog.h"
#include "ui/tables/J1939FrameDialogs.h"
#include "ui/shell/MainWindow.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using testing::UiTest;

class SectionDialogTest : public UiTest {
protected:
    template <class Dialog>
    std::unique_ptr<Dialog> open(ModelType model)
    {
        project_dir = program_dir.path() / "PROJECTS" / "P";
        state = make_state_in(model, project_dir, "bin");
        return std::make_unique<Dialog>(*state);
    }
    void write(const char* name, const std::string& text) { testing::write_text_file(project_dir / name, text); }
    std::string read(const char* name) const
    {
        return testing::read_text_file(project_dir / name);
    }
    static void click(QWidget* dialog, const char* button)
    {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    static QString cell(QTableView* view, int row, int col) { return view->model()->index(row, col).data().toString(); }
    static QString hint(QTableView* view, int col)
    {
        return view->model()->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString();
    }

    std::unique_ptr<AppState> state;
    fs::path project_dir;
};

TEST_F(SectionDialogTest, NetworkDialogLoadsChecksAndWrites)
{
    auto dialog = open<TFDNet>(7);
    const std::string document =
        R"(<DNET_Net><row ID="1" NB_IN="4" NB_OUT="2" Mnemonic="Drive"/><row ID="2" NB_IN="0" NB_OUT="8" Mnemonic=""/></DNET_Net>)"
        "<!--SW_VERSION = 1.000-->";
    write("DNETM_Net.xml", document);
    dialog->FormShow();
    QTableView* view = dialog->ASG();
    EXPECT_EQ(view->objectName(), QStringLiteral("ASG"));
    EXPECT_EQ(view->model()->rowCount(), 64);
    EXPECT_EQ(cell(view, 1, dnet_col::NbOut), QStringLiteral("8"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DeviceNet Network"));
    EXPECT_EQ(hint(view, dnet_col::Id), QStringLiteral("Node ID of the DeviceNet slave: 0 to 63"));
    // Delete Row and Insert Row only.
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CopyRow")), nullptr);
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("Btn_DelRow")), nullptr);

    dialog->core().table().set_cell(2, dnet_col::Id, "64");
    click(dialog.get(), "Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error in row 2!! ID must be 0 or 63");
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    boxes.clear();
    dialog->core().table().set_cell(2, dnet_col::Id, "2");
    fs::remove(project_dir / "DNETM_Net.xml");
    click(dialog.get(), "Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read("DNETM_Net.xml"), document);
}

TEST_F(SectionDialogTest, J1939DialogsLoadOlderRowsAndWriteTheCurrentForm)
{
    auto transmit = open<TFTransmitJ1939>(9);
    write("J1939_Send_Frames.xml",
          R"(<Receive_J1939><row Priority="3" DP="1" PGN="0xFEF1" SA="17" TP_NByte="" T_Type="On Timer" SendTimer="100" Mnemonic="CCVS"/></Receive_J1939>)");
    transmit->FormShow();
    QTableView* view = transmit->sga();
    EXPECT_EQ(view->model()->rowCount(), 62);
    EXPECT_EQ(view->model()->index(0, j1939_tx_col::OnTimer).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(view->model()->index(0, j1939_tx_col::OnDataChange).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(view, 0, j1939_tx_col::NumBytes), QStringLiteral("8"));
    EXPECT_EQ(transmit->windowTitle(), QStringLiteral("Transmit J1939 Frames"));
    for (int c = 1; c < view->model()->columnCount(); ++c)
        EXPECT_FALSE(hint(view, c).isEmpty()) << c;
    click(transmit.get(), "Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(read("J1939_Send_Frames.xml"),
              R"(<Receive_J1939><row Priority="3" DP="1" PGN="0xFEF1" SA="17" TP_NByte="8" On_Request="N" )"
              R"(On_Data_Change="N" On_Timer="Y" SendTimer="100" Mnemonic="CCVS"/></Receive_J1939><!--SW_VERSION = 1.000-->)");

    auto receive = std::make_unique<TFReceiveJ1939>(*state);
    receive->FormShow();
    Table& t = receive->core().table();
    t.set_cell(1, j1939_rx_col::DataPage, "0");
    t.set_cell(1, j1939_rx_col::Pgn, "61444");
    t.set_cell(1, j1939_rx_col::SourceAddress, "0");
    t.set_cell(1, j1939_rx_col::StartByte, "4");
    click(receive.get(), "Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error in row 1!! Start Byte and Number Bytes must be both compiled");
    // The cell left empty is the one focused.
    EXPECT_EQ(receive->view(0)->currentIndex(), receive->view(0)->model()->index(0, j1939_rx_col::NumBytes));
    EXPECT_FALSE(fs::exists(project_dir / "J1939_Rec_Frames.xml"));
}

// The offset dialog over a network of two slaves: ID 3 (2 in, 1 out) and ID 5 (0 in, 2 out).
class OffsetDialogTest : public SectionDialogTest {
protected:
    void SetUp() override
    {
        dialog = open<TFDefOffset>(7);
        write("DNETM_Net.xml", R"(<DNET_Net><row ID="3" NB_IN="2" NB_OUT="1" Mnemonic="Drive"/>)"
                               R"(<row ID="5" NB_IN="0" NB_OUT="2" Mnemonic="Valves"/></DNET_Net>)");
    }
    void show()
    {
        dialog->FormShow();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void click_slave(int row)
    {
        QTableView* list = dialog->ACG_DN_Slaves();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    }
    // Chooses `item` in the Offset drop-down of byte `row` on the current page, as a user does.
    void choose_offset(QTableView* view, int row, const QString& item)
    {
        dialog->PC_Bytes()->setCurrentWidget(view);
        const QModelIndex index = view->model()->index(row, ByteTableModel::Offset);
        view->setCurrentIndex(index);
        view->edit(index);
        auto* combo = qobject_cast<QComboBox*>(view->indexWidget(index));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(item));
    }

    std::unique_ptr<TFDefOffset> dialog;
};

TEST_F(OffsetDialogTest, SwitchingSlavesKeepsEachSlavesEdits)
{
    show();
    QTableView* in = dialog->ACG_ByteIN();
    QTableView* out = dialog->ACG_ByteOUT();
    EXPECT_EQ(dialog->core().Slave_Before_Select, 0);
    EXPECT_EQ(in->model()->rowCount(), 2);
    EXPECT_EQ(cell(in, 1, ByteTableModel::Byte), QStringLiteral("1"));
    EXPECT_EQ(cell(in, 1, ByteTableModel::Offset), QStringLiteral("None"));

    choose_offset(in, 1, QStringLiteral("1438"));
    click_slave(1);  // the open drop-down is taken before the tables switch
    EXPECT_EQ(dialog->core().Slave_Before_Select, 1);
    EXPECT_EQ(in->model()->rowCount(), 0);  // no input bytes: an empty Byte IN table
    ASSERT_EQ(out->model()->rowCount(), 2);
    choose_offset(out, 0, QStringLiteral("20"));
    out->model()->setData(out->model()->index(1, ByteTableModel::Mnemonic), QStringLiteral("flap"));

    click_slave(0);
    EXPECT_EQ(cell(in, 1, ByteTableModel::Offset), QStringLiteral("1438"));
    EXPECT_EQ(out->model()->rowCount(), 1);
    click_slave(1);
    EXPECT_EQ(cell(out, 0, ByteTableModel::Offset), QStringLiteral("20"));
    EXPECT_EQ(cell(out, 1, ByteTableModel::Mnemonic), QStringLiteral("flap"));

    click(dialog.get(), "Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read("DNETM_DefOff.xml"),
              R"(<Define_Offset><Nodo_DNET><ByteIN><row Offset="None" Mnemonic=""/><row Offset="1438" Mnemonic=""/></ByteIN>)"
              R"(<ByteOUT><row Offset="None" Mnemonic=""/></ByteOUT></Nodo_DNET>)"
              R"(<Nodo_DNET><ByteIN/><ByteOUT><row Offset="20" Mnemonic=""/><row Offset="None" Mnemonic="flap"/></ByteOUT></Nodo_DNET>)"
              R"(</Define_Offset><!--SW_VERSION = 1.000-->)");

    // Cancel drops edits: the next Show reads the document again.
    dialog->FormShow();
    click_slave(1);
    choose_offset(dialog->ACG_ByteOUT(), 0, QStringLiteral("None"));
    click(dialog.get(), "Btn_Cancel");
    dialog->FormShow();
    click_slave(1);
    EXPECT_EQ(cell(out, 0, ByteTableModel::Offset), QStringLiteral("20"));
}

TEST_F(OffsetDialogTest, DuplicateOutputByteIsRefusedWithItsMessage)
{
    show();
    choose_offset(dialog->ACG_ByteOUT(), 0, QStringLiteral("10"));
    click_slave(1);
    choose_offset(dialog->ACG_ByteOUT(), 1, QStringLiteral("10"));
    click(dialog.get(), "Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error in ByteOUT! The same byte of BACnet is used in two bytes DeviceNet.\n\r"
                                 "( First ID = 3 Byte = 0, Second ID = 5 Byte = 1)");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(project_dir / "DNETM_DefOff.xml")) << read("DNETM_DefOff.xml");
    // The second byte is shown: its slave, the Byte OUT page, its row.
    EXPECT_EQ(dialog->core().Slave_Before_Select, 1);
    EXPECT_EQ(dialog->PC_Bytes()->currentWidget(), dialog->ACG_ByteOUT());
    EXPECT_EQ(dialog->ACG_ByteOUT()->currentIndex().row(), 1);

    // Choosing the first slave after the error and fixing the first byte clears it.
    click_slave(0);
    choose_offset(dialog->ACG_ByteOUT(), 0, QStringLiteral("11"));
    boxes.clear();
    click(dialog.get(), "Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Edits of the byte tables undo and redo across slaves and pages, the
// window is marked while it holds them, and every way out asks first.
TEST_F(OffsetDialogTest, EditsUndoAcrossSlavesAndLeavingAsks)
{
    show();
    QTableView* in = dialog->ACG_ByteIN();
    QTableView* out = dialog->ACG_ByteOUT();
    choose_offset(in, 1, QStringLiteral("1438"));
    click_slave(1);
    out->model()->setData(out->model()->index(1, ByteTableModel::Mnemonic), QStringLiteral("flap"));
    EXPECT_TRUE(dialog->isWindowModified());
    EXPECT_EQ(dialog->undo_stack().count(), 2);

    dialog->undo();
    EXPECT_EQ(cell(out, 1, ByteTableModel::Mnemonic), QString());
    dialog->undo();  // back to the first slave's Byte IN page, on the byte it changes
    EXPECT_EQ(dialog->core().Slave_Before_Select, 0);
    EXPECT_EQ(dialog->PC_Bytes()->currentWidget(), in);
    EXPECT_EQ(in->currentIndex().row(), 1);
    EXPECT_EQ(cell(in, 1, ByteTableModel::Offset), QStringLiteral("None"));
    EXPECT_FALSE(dialog->isWindowModified());
    dialog->redo();
    dialog->redo();
    EXPECT_EQ(dialog->core().Slave_Before_Select, 1);
    EXPECT_EQ(cell(out, 1, ByteTableModel::Mnemonic), QStringLiteral("flap"));
    EXPECT_EQ(dialog->core().List_Slaves_DN()[0].SL_ByteIN.at(1), "1438");

    // Cancel and Escape ask before the edits go; No keeps the dialog open.
    for (const bool escape : {false, true}) {
        boxes.clear();
        boxes.script(MsgAnswer::No);
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            click(dialog.get(), "Btn_Cancel");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.last_text(), state->lang[1411]);
        EXPECT_TRUE(dialog->isVisible());
    }
    boxes.script(MsgAnswer::Yes);
    click(dialog.get(), "Btn_Cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(project_dir / "DNETM_DefOff.xml"));
}

TEST_F(OffsetDialogTest, PageKeysSwitchBetweenByteInAndByteOut)
{
    show();
    // The window opens within the screen.
    const QRect available = dialog->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog->frameGeometry())) << available.width() << "x" << available.height();
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageUp, Qt::CTRL | Qt::Key_PageDown}) {
        const int before = dialog->PC_Bytes()->currentIndex();
        QWidget* grid = dialog->PC_Bytes()->currentWidget();
        grid->setFocus();
        QTest::keyClick(grid, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(dialog->PC_Bytes()->currentIndex(), 1 - before);
        EXPECT_TRUE(dialog->PC_Bytes()->currentWidget()->hasFocus());
    }
}

// Both byte tables head their columns with the captions their page's CSV file carries.
TEST_F(OffsetDialogTest, ByteTablesHeadTheirColumnsWithThePageCaptions)
{
    show();
    for (QTableView* view : {dialog->ACG_ByteIN(), dialog->ACG_ByteOUT()}) {
        const QStringList expected = {QStringLiteral("Byte"), QStringLiteral("Offset"), QStringLiteral("Mnemonic")};
        for (int c = 0; c < static_cast<int>(expected.size()); ++c) {
            EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), expected[c])
                << view->objectName().toStdString() << " " << c;
            EXPECT_FALSE(hint(view, c).isEmpty()) << view->objectName().toStdString() << " " << c;
        }
    }
}

// A page goes to CSV and back: the export proposes the project, section,
// slave and page; an import over set bytes names how many it replaces, and
// is one undo step.
TEST_F(OffsetDialogTest, PageThroughCsvWithAQuestionAndOneUndoStep)
{
    show();
    click_slave(1);
    dialog->PC_Bytes()->setCurrentWidget(dialog->ACG_ByteOUT());
    dialog->set_byte(1, true, 0, ByteTableModel::Offset, "20");
    dialog->set_byte(1, true, 1, ByteTableModel::Mnemonic, "flap, \"left\"");
    const fs::path csv = project_dir / "out.csv";
    std::string proposed;
    on_modal = [&](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        if (!files)
            return static_cast<int>(QDialog::Rejected);
        if (!files->selectedFiles().isEmpty())
            proposed = fs::path(files->selectedFiles().front().toStdString()).filename().string();
        files->selectFile(QString::fromStdString(csv.string()));
        return static_cast<int>(QDialog::Accepted);
    };
    click(dialog.get(), "Btn_ExportCsv");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(proposed, "P - DNETM_DefOff - ID 5 Byte OUT.csv");
    EXPECT_EQ(read("out.csv"), "\xEF\xBB\xBF" "Offset,Mnemonic\r\n20,\r\nNone,\"flap, \"\"left\"\"\"\r\n");

    // The file, edited: byte 0 to 21, byte 1 unchanged.
    testing::write_text_file(csv, "Offset,Mnemonic\r\n21,\r\nNone,\"flap, \"\"left\"\"\"\r\n");
    const int steps = dialog->undo_stack().count();
    boxes.script(MsgAnswer::No);
    click(dialog.get(), "Btn_ImportCsv");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(), "The file replaces the offsets or descriptions of 1 bytes of this page that are already set. Import it?");
    EXPECT_EQ(cell(dialog->ACG_ByteOUT(), 0, ByteTableModel::Offset), QStringLiteral("20"));
    boxes.script(MsgAnswer::Yes);
    click(dialog.get(), "Btn_ImportCsv");
    EXPECT_EQ(cell(dialog->ACG_ByteOUT(), 0, ByteTableModel::Offset), QStringLiteral("21"));
    EXPECT_EQ(dialog->undo_stack().count(), steps + 1);
    dialog->undo();
    EXPECT_EQ(cell(dialog->ACG_ByteOUT(), 0, ByteTableModel::Offset), QStringLiteral("20"));
    EXPECT_EQ(dialog->core().List_Slaves_DN()[1].SL_ByteOUT_M.at(1), "flap, \"left\"");
    dialog->redo();
    EXPECT_EQ(cell(dialog->ACG_ByteOUT(), 0, ByteTableModel::Offset), QStringLiteral("21"));
    EXPECT_EQ(dialog->core().List_Slaves_DN()[1].SL_ByteOUT_M.at(1), "flap, \"left\"");
    dialog->undo();
    EXPECT_EQ(dialog->core().List_Slaves_DN()[1].SL_ByteOUT.at(0), "20");

    // A file the page could never hold is refused whole.
    boxes.clear();
    testing::write_text_file(csv, "Offset,Colour\r\n1,red\r\n");
    click(dialog.get(), "Btn_ImportCsv");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text().rfind("out.csv: ", 0), 0u) << boxes.last_text();
    EXPECT_EQ(dialog->undo_stack().index(), steps);  // nothing new after the undo
}

TEST_F(OffsetDialogTest, NoSlaveWritesAnEmptyDocument)
{
    fs::remove(project_dir / "DNETM_Net.xml");
    show();
    EXPECT_EQ(dialog->ACG_DN_Slaves()->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ACG_ByteIN()->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ACG_ByteOUT()->model()->columnCount(), 3);
    click(dialog.get(), "Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(read("DNETM_DefOff.xml"), "<Define_Offset/><!--SW_VERSION = 1.000-->");
}

TEST_F(OffsetDialogTest, UnreadableNetworkIsReportedAndOkRefused)
{
    write("DNETM_Net.xml", R"(<DNET_Net><row ID="3" NB_IN="2" NB_OUT="1" Mnemonic=""/><row ID="five" NB_IN="0" NB_OUT="2" Mnemonic=""/></DNET_Net>)");
    show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.last_text().find("DNETM_Net.xml"), std::string::npos) << boxes.last_text();
    EXPECT_NE(boxes.last_text().find("(row 2, attribute \"ID\")"), std::string::npos) << boxes.last_text();
    EXPECT_EQ(dialog->ACG_DN_Slaves()->model()->rowCount(), 0);

    boxes.clear();
    click(dialog.get(), "Btn_OK");
    EXPECT_NE(boxes.last_text().find(state->lang[1335]), std::string::npos) << boxes.last_text();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(project_dir / "DNETM_DefOff.xml"));
}

TEST_F(SectionDialogTest, StepButtonsOpenTheDeviceNetAndJ1939Dialogs)
{
    make_current_project("Plant");
    QStringList opened;
    record_modals(opened);
    using B = SectionButton;
    for (const auto& [model, buttons] :
         std::vector<std::pair<ModelType, std::vector<B>>>{{7, {B::DeviceNetNetwork, B::DeviceNetOffset}},
                                                           {9, {B::ReceiveFramesJ1939, B::SendFramesJ1939}}}) {
        state = make_state(model);
        TFTesseraFirmWare window(*state);
        for (const B button : buttons)
            QTest::mouseClick(window.section_button(button), Qt::LeftButton);
    }
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFDNet"), QStringLiteral("TFDefOffset"),
                                   QStringLiteral("TFReceiveJ1939"), QStringLiteral("TFTransmitJ1939")}));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
}

}  // namespace
}  // namespace tessera::ui
