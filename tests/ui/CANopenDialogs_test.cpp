/*
 * Checks the three CANopen table dialogs and the main window steps that lead to them and to the
 * EDS file. The dialog tests load an XML document from the project folder through FormShow, look
 * at the two pages through their Qt models, and press OK to check and save or Cancel to leave. The
 * main window tests click section buttons instead and let a hook play the user: it receives each
 * modal dialog and returns its result. Messages are recorded in boxes, so a test can tell a
 * refusal from a silent success.
 */
#include "ui/tables/CANopenDialogs.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "shell/Settings.h"
#include "ui/shell/MainWindow.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using testing::q;
using testing::UiTest;

using testing::read_text_file;

template <class Dialog>
class CanOpenDialogTest : public testing::DialogTest<Dialog> {
protected:
    // Call it before anything else in a test: it supplies the dialog and the project folder that
    // documents are written to.
    void open() { this->open_dialog(6, "C", "bin"); }
    // The template keyword is required because the dialog's type depends on the template
    // parameter; without it the < would be read as a comparison.
    QTabWidget* pages() const { return this->dialog->template findChild<QTabWidget*>(QStringLiteral("PC_Tables")); }
    // The page t is 0 or 1, in the order of the tabs, and rows count from 0.
    QString cell(int t, int row, int col) const
    {
        return this->dialog->view(t)->model()->index(row, col).data().toString();
    }
    // Reads the hint of a column header, not of a cell, so no row is needed.
    QString hint(int t, int col) const
    {
        return this->dialog->view(t)->model()->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString();
    }
};

using PdoDialogTest = CanOpenDialogTest<TFSet_PDO_Access>;
using ClientDialogTest = CanOpenDialogTest<TFSet_SDO_Client_Access>;
using ServerDialogTest = CanOpenDialogTest<TFSet_SDO_Server_Access>;

// One receive and one transmit row, with empty attributes for the unused bytes. It is loaded and
// later compared byte for byte, so it must match the writer's attribute order and the comment it
// puts after the root element.
const std::string kPdoDocument =
    R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="2" Address_B1="0" Address_B2="1" Address_B3="" )"
    R"(Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" TimeOut="100" Mnemonic="Fan"/>)"
    R"(</Receive_PDO><Transmit_PDO><row COB-ID="0x181" Dimension="1" Address_B1="7" Address_B2="" Address_B3="" )"
    R"(Address_B4="" Address_B5="" Address_B6="" Address_B7="" Address_B8="" Send_Time="1000" On_Change="Y" )"
    R"(Mnemonic=""/></Transmit_PDO></PDO_CANopen><!--SW_VERSION = 1.000-->)";

TEST_F(PdoDialogTest, TwoPagesLoadedFromTheDocumentAndWrittenBackOnOk)
{
    open();
    testing::write_text_file(project_dir / "PDO_CANopen.xml", kPdoDocument);
    dialog->FormShow();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set PDO Access"));
    ASSERT_NE(pages(), nullptr);
    EXPECT_EQ(pages()->count(), 2);
    EXPECT_EQ(pages()->tabText(0), QStringLiteral("Receive PDO"));
    EXPECT_EQ(pages()->tabText(1), QStringLiteral("Transmit PDO"));
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_EQ(dialog->view(0)->objectName(), QStringLiteral("ACG_Receive_PDO"));
    EXPECT_EQ(dialog->view(0)->model()->rowCount(), 30);
    // Row number, COB-ID, dimension, eight addresses, time-out and mnemonic make 13. The transmit
    // page has a send time and a change tick in place of the time-out, hence 14.
    EXPECT_EQ(dialog->view(0)->model()->columnCount(), 13);
    EXPECT_EQ(dialog->view(1)->model()->columnCount(), 14);
    EXPECT_EQ(cell(0, 0, pdo_rx_col::TimeOut), QStringLiteral("100"));
    EXPECT_EQ(dialog->view(1)->model()->index(0, pdo_tx_col::OnChange).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(dialog->view(1)->model()->headerData(pdo_tx_col::SendTime, Qt::Horizontal).toString(),
              QStringLiteral("Send Time"));
    // Every column but the row number has a hint with its range.
    for (int t = 0; t < 2; ++t)
        for (int c = 1; c < dialog->view(t)->model()->columnCount(); ++c)
            EXPECT_FALSE(hint(t, c).isEmpty()) << t << " " << c;
    EXPECT_TRUE(hint(0, pdo_rx_col::AddB1).contains(QStringLiteral("0 to 5999")));
    EXPECT_TRUE(hint(0, pdo_rx_col::TimeOut).contains(QStringLiteral("ms")));
    // Delete and insert, no copy and paste.
    EXPECT_NE(button("Btn_DelRow"), nullptr);
    // button() gives null for a name the dialog does not have, which is how the absence of copy
    // and paste is checked below.
    EXPECT_NE(button("Btn_InsRow"), nullptr);
    EXPECT_EQ(button("Btn_CopyRow"), nullptr);
    EXPECT_EQ(button("Btn_PasteRow"), nullptr);

    // Without this the old file would pass the comparison even if OK wrote nothing.
    fs::remove(project_dir / "PDO_CANopen.xml");
    button("Btn_OK")->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read("PDO_CANopen.xml"), kPdoDocument);
}

TEST_F(PdoDialogTest, FailedCheckShowsTheMessageAndWritesNothing)
{
    open();
    dialog->FormShow();
    auto* model = dialog->view(1)->model();
    model->setData(model->index(0, pdo_tx_col::CobId), QStringLiteral("1"));
    model->setData(model->index(0, pdo_tx_col::Dimension), QStringLiteral("2"));
    model->setData(model->index(0, pdo_tx_col::AddB1), QStringLiteral("0"));
    // With dimension 2 the second address counts as well, and 6000 is one above the limit of 5999.
    // The first address, 0, is valid, so the message must name Byte2.
    model->setData(model->index(0, pdo_tx_col::AddB1 + 1), QStringLiteral("6000"));
    button("Btn_OK")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    // The first page is in front, so the check covers both pages, and the message says which one
    // failed. Model row 0 is row 1 to the user.
    EXPECT_EQ(boxes.shown[0].text, "Error row 1!! [Transmit PDO] Address Byte2 must be between 0 and 5999");
    EXPECT_FALSE(fs::exists(project_dir / "PDO_CANopen.xml"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(ClientDialogTest, ReadPageFirstAtEveryShowAndOnChangeIsATickBox)
{
    open();
    dialog->FormShow();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set SDO Client Access"));
    EXPECT_EQ(pages()->tabText(0), QStringLiteral("SDO Read"));
    EXPECT_EQ(pages()->tabText(1), QStringLiteral("SDO Write"));
    EXPECT_EQ(dialog->view(0)->model()->rowCount(), 256);
    EXPECT_EQ(dialog->view(1)->model()->headerData(sdo_client_write_col::OnChange, Qt::Horizontal).toString(),
              QStringLiteral("On Change"));
    auto* model = dialog->view(1)->model();
    const QModelIndex on_change = model->index(0, sdo_client_write_col::OnChange);
    EXPECT_TRUE(model->flags(on_change) & Qt::ItemIsUserCheckable);
    // Leaves the dialog on the second page, so that the next FormShow has something to reset.
    pages()->setCurrentIndex(1);
    button("Btn_Cancel")->click();
    dialog->FormShow();
    EXPECT_EQ(pages()->currentIndex(), 0);
}

TEST_F(ServerDialogTest, DeleteRowAsksWithItsOwnQuestion)
{
    open();
    testing::write_text_file(project_dir / "SDO_Server_CANopen.xml",
                             R"(<SDO_Server_CANopen><SDO_Read><row Index="0x2000" SubIndex="1" NByte="1" )"
                             R"(Address_B1="0" Address_B2="" Address_B3="" Address_B4="" Mnemonic="a"/></SDO_Read>)"
                             R"(<SDO_Write/></SDO_Server_CANopen>)");
    dialog->FormShow();
    EXPECT_EQ(dialog->view(0)->model()->rowCount(), 500);
    // Rows count from 1 here: the question names row 1 and the cell that becomes empty is in view
    // row 0.
    dialog->set_current_cell(1, 1);
    // The answer must be in place before the click, because the question is asked and answered
    // inside it.
    boxes.script(MsgAnswer::Yes);
    button("Btn_DelRow")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Are you sure to delete the Row number 1");
    // An empty QString equals a null one, so this holds for a cleared cell of either kind.
    EXPECT_EQ(cell(0, 0, sdo_server_col::Index), QString());
}

// Model 6's main window: the three table steps and the EDS step.
class CanOpenMainWindowTest : public UiTest {
protected:
    // The project is created before the state and the window are built on top of it.
    void SetUp() override
    {
        project_dir = make_current_project("Line", "bin");
        state = make_state(6);
        window = std::make_unique<TFTesseraFirmWare>(*state);
    }
    void click(SectionButton b) { QTest::mouseClick(window->section_button(b), Qt::LeftButton); }

    // Members are destroyed in reverse order, so the window goes before the state it refers to.
    fs::path project_dir;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TFTesseraFirmWare> window;
};

TEST_F(CanOpenMainWindowTest, StepButtonsOpenTheirDialogs)
{
    QStringList opened;
    // Collects the name of each modal dialog instead of leaving it open for a user, so the three
    // clicks run through without blocking.
    record_modals(opened);
    click(SectionButton::SetSdoServer);
    click(SectionButton::SetSdoClient);
    click(SectionButton::SetPdoAccess);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFSet_SDO_Server_Access"), QStringLiteral("TFSet_SDO_Client_Access"),
                                   QStringLiteral("TFSet_PDO_Access")}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CanOpenMainWindowTest, EdsStepSavesWhereTheUserChoosesInTheProjectFolder)
{
    testing::write_text_file(project_dir / "PDO_CANopen.xml", kPdoDocument);
    QString directory, suffix, filter;
    bool save_mode = false;
    // Runs while the file dialog is open and captures the test's locals by reference. What it sees
    // is stored and compared after the click, when the dialog has closed.
    on_modal = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) {
            // ADD_FAILURE rather than ASSERT, because ASSERT can only be used in functions that
            // return nothing. Rejecting lets the click return.
            ADD_FAILURE() << "not a file dialog: " << dialog.objectName().toStdString();
            return static_cast<int>(QDialog::Rejected);
        }
        directory = files->directory().absolutePath();
        suffix = files->defaultSuffix();
        filter = files->nameFilters().join(QStringLiteral(";"));
        save_mode = files->acceptMode() == QFileDialog::AcceptSave;
        // The name is given without its ending; the default suffix turns "Line" into the
        // "Line.eds" read below.
        files->selectFile(q((project_dir / "Line").string()));
        return static_cast<int>(QDialog::Accepted);
    };
    click(SectionButton::EdsFile);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    // The canonical path has its symbolic links resolved, which the project folder's own path may
    // still contain.
    EXPECT_EQ(directory, q(fs::canonical(project_dir).string()));
    EXPECT_EQ(suffix, QStringLiteral("eds"));
    EXPECT_EQ(filter, QStringLiteral("Electronic Data Sheet (*.eds)"));
    EXPECT_TRUE(save_mode);
    const std::string text = read_text_file(project_dir / "Line.eds");
    // Searching backwards from position 0 can only match at the start, so this means that the text
    // begins with the section header.
    EXPECT_EQ(text.rfind("[FileInfo]\r\n", 0), 0u);
    // The counts match the single receive row and single transmit row of kPdoDocument.
    EXPECT_NE(text.find("\r\nNrOfRXPDO=1\r\nNrOfTXPDO=1\r\n"), std::string::npos);

    // Cancel writes nothing.
    fs::remove(project_dir / "Line.eds");
    on_modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    click(SectionButton::EdsFile);
    EXPECT_FALSE(fs::exists(project_dir / "Line.eds"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CanOpenMainWindowTest, EdsStepReportsDamagedDocumentsAndUnwritablePaths)
{
    fs::path target = project_dir / "Line.eds";
    // The target is captured by reference, so assigning a new path further down changes what the
    // next dialog selects.
    on_modal = [&target](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(q(target.string()));
        return static_cast<int>(QDialog::Accepted);
    };
    // An existing file stands at the target, to show that a failed export leaves it untouched.
    testing::write_text_file(target, "old");
    // The row lacks its SubIndex attribute. The message must name both the document and that
    // attribute, so the user can find the damage.
    testing::write_text_file(project_dir / "SDO_Server_CANopen.xml",
                             R"(<SDO_Server_CANopen><SDO_Read><row Index="0x2000" NByte="1"/></SDO_Read></SDO_Server_CANopen>)");
    click(SectionButton::EdsFile);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.shown[0].text.rfind("The EDS file was not written: ", 0), 0u) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("SDO_Server_CANopen.xml"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("SubIndex"), std::string::npos);
    EXPECT_EQ(read_text_file(target), "old");

    // With the damaged document gone, the path is the only thing left that can fail.
    fs::remove(project_dir / "SDO_Server_CANopen.xml");
    boxes.clear();
    // The folder does not exist, so the file cannot be created there and the message must name it.
    target = project_dir / "no such folder" / "x.eds";
    click(SectionButton::EdsFile);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("x.eds"), std::string::npos) << boxes.shown[0].text;
}

}  // namespace
}  // namespace tessera::ui
