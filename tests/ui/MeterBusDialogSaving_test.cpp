#include "ui/mbus/MeterBusDialog.h"

#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MeterBusDialogFixture.h"
#include "ScratchDir.h"
#include "UiFixture.h"
#include "ui/shell/MainWindow.h"

// What the network editor keeps and asks before it is left, importing a
// network, its window geometry, and the main window's M-Bus step.
namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using tessera::test::read_file;
using testing::q;

TEST_F(MeterBusDialogTest, OkRefusesMoreThan1439Bytes)
{
    TNodo node;
    TVariabile value;
    value.Dimension = kDimVariableLength;
    value.Length = 191;
    node.Var_List.assign(7, value);
    node.Var_List.push_back(value);
    node.Var_List.back().Length = 102; // 1439 in all
    write_mbus_network({node}, document());
    ASSERT_TRUE(dialog_->FormShow());
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 1439"));

    dialog_->select(0);
    tick("CB_Node_State", true);
    choose("CB_MBus_Type", kWiredMBus);
    dialog_->btn_Add_NodeClick(); // modify: one byte more
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 1440"));
    const std::string before = read_file(document());
    dialog_->Btn_OKClick();
    EXPECT_EQ(boxes.last_text(), "Error!! Bytes Used for the configuration are more of 1439");
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(read_file(document()), before);

    tick("CB_Node_State", false);
    dialog_->btn_Add_NodeClick();
    dialog_->Btn_OKClick();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(MeterBusDialogTest, CancelAsksOnlyAfterAChange)
{
    ASSERT_TRUE(dialog_->FormShow());
    dialog_->Btn_CancelClick();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);

    ASSERT_TRUE(dialog_->FormShow());
    wired_node("3", "x");
    dialog_->btn_Add_NodeClick();
    dialog_->setResult(-1);
    boxes.script(MsgAnswer::No);
    dialog_->Btn_CancelClick();
    EXPECT_EQ(boxes.last_text(), "Do you want to exit without saving changes?");
    EXPECT_EQ(dialog_->result(), -1); // still open
    boxes.script(MsgAnswer::Yes);
    dialog_->Btn_CancelClick();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(document()));
}

// Escape, the close box and Cancel all ask while there are changes, and the
// title carries the modified mark meanwhile.
TEST_F(MeterBusDialogTest, EveryWayOutAsksAndTheTitleShowsTheChange)
{
    const std::vector<std::pair<const char*, std::function<void(TFMeter_Bus&)>>> ways = {
        {"Escape", [](TFMeter_Bus& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TFMeter_Bus& d) { d.close(); }},
        {"Cancel", [](TFMeter_Bus& d) { d.Btn_CancelClick(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dialog_->FormShow());
        dialog_->show();
        EXPECT_FALSE(dialog_->isWindowModified());
        EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("M-Bus Network"));
        wired_node("3", "x");
        dialog_->btn_Add_NodeClick();
        EXPECT_TRUE(dialog_->isWindowModified());
        EXPECT_TRUE(dialog_->windowTitle().endsWith(QStringLiteral("[*]")));

        boxes.clear();
        boxes.script(MsgAnswer::No);
        leave(*dialog_);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.last_text(), "Do you want to exit without saving changes?");
        EXPECT_TRUE(dialog_->isVisible());
        boxes.script(MsgAnswer::Yes);
        leave(*dialog_);
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_FALSE(fs::exists(document()));
    }
    // Typed and not confirmed counts as a change too.
    ASSERT_TRUE(dialog_->FormShow());
    dialog_->show();
    type("E_Description", "typed only");
    boxes.clear();
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_EQ(boxes.last_text(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(dialog_->isVisible());
}

// A field typed and not confirmed is never dropped silently: Cancel stays on
// the item, Yes confirms, No discards; a refused confirmation stays too.
TEST_F(MeterBusDialogTest, TypedFieldsAskBeforeAnotherItemIsSelected)
{
    MBusNetwork network(2);
    network[0].Node_ID_Primary = 1;
    network[0].MBus_Type = kWiredMBus;
    network[1].Node_ID_Primary = 2;
    network[1].MBus_Type = kWiredMBus;
    network[1].Var_List.resize(1);
    write_mbus_network(network, document());
    ASSERT_TRUE(dialog_->FormShow());
    const std::string node_question = "The node fields hold changes not confirmed with ADD NODE / MODIFY "
                                      "NODE. Yes: confirm them. No: discard "
                                      "them. Cancel: stay on this item.";

    dialog_->select(0);
    type("E_Description", "Typed");
    boxes.script(MsgAnswer::Cancel);
    dialog_->select(1);
    EXPECT_EQ(boxes.last_text(), node_question);
    EXPECT_EQ(boxes.shown.back().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(dialog_->selected_node(), 0);
    EXPECT_EQ(dialog_->TV_Network()->currentIndex(), dialog_->tree_model()->item(0)->child(0)->index());
    EXPECT_EQ(child<QLineEdit>("E_Description")->text(), QStringLiteral("Typed"));

    boxes.script(MsgAnswer::Yes);
    dialog_->select(1);
    EXPECT_EQ(dialog_->selected_node(), 1);
    EXPECT_EQ(dialog_->Nodi_List()[0].Description, "Typed");
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 1 - Typed"));
    EXPECT_TRUE(dialog_->Is_Change());

    type("E_Description", "Dropped");
    boxes.script(MsgAnswer::No);
    dialog_->select(0);
    EXPECT_EQ(dialog_->selected_node(), 0);
    EXPECT_EQ(dialog_->Nodi_List()[1].Description, "");

    // A confirmation the check refuses keeps the item and its fields.
    type("E_ID_Primary", "2"); // node 2's address
    boxes.clear();
    boxes.script(MsgAnswer::Yes);
    dialog_->select(1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.last_text(), "Error!! ID Node is already used ");
    EXPECT_EQ(dialog_->selected_node(), 0);
    EXPECT_EQ(child<QLineEdit>("E_ID_Primary")->text(), QStringLiteral("2"));
    type("E_ID_Primary", "1");

    // The variable page the same way; OK asks too.
    dialog_->select(1, 0);
    type("E_Var_Description", "Flow");
    boxes.clear();
    boxes.script(MsgAnswer::Yes);
    dialog_->Btn_OKClick();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(boxes.shown[0].text.find("The variable fields hold changes"), std::string::npos);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(read_mbus_network(document())[1].Var_List[0].Description, "Flow");
}

TEST_F(MeterBusDialogTest, DeleteTakesEverySelectedItemInOneStep)
{
    MBusNetwork network(4);
    for (int i = 0; i < 4; ++i)
        network[static_cast<std::size_t>(i)].Node_ID_Primary = i + 1;
    network[1].Var_List.resize(3);
    network[1].Var_List[2].Description = "kept";
    network[2].Var_List.resize(2);
    write_mbus_network(network, document());
    ASSERT_TRUE(dialog_->FormShow());
    dialog_->show();

    QItemSelectionModel* selection = dialog_->TV_Network()->selectionModel();
    QStandardItem* root = dialog_->tree_model()->item(0);
    dialog_->select(0);
    selection->select(root->child(1)->child(0)->index(), QItemSelectionModel::Select);
    selection->select(root->child(1)->child(1)->index(), QItemSelectionModel::Select);
    selection->select(root->child(2)->index(), QItemSelectionModel::Select);
    selection->select(root->child(2)->child(0)->index(), QItemSelectionModel::Select); // goes with its node
    dialog_->TV_Network()->setFocus();
    boxes.script(MsgAnswer::Yes);
    QTest::keyClick(dialog_->TV_Network(), Qt::Key_Delete);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.last_text(),
              "4 selected items will be deleted (a node with its variables). Delete them?");
    ASSERT_EQ(dialog_->Nodi_List().size(), 2u);
    EXPECT_EQ(dialog_->Nodi_List()[0].Node_ID_Primary, 2);
    ASSERT_EQ(dialog_->Nodi_List()[0].Var_List.size(), 1u);
    EXPECT_EQ(dialog_->Nodi_List()[0].Var_List[0].Description, "kept");
    EXPECT_EQ(dialog_->Nodi_List()[1].Node_ID_Primary, 4);
}

// Import Network refuses a document of another kind, naming it, replaces the
// tree only, and the file is written on OK like every change.
TEST_F(MeterBusDialogTest, ImportNetworkReplacesTheTreeAndIsWrittenOnOk)
{
    TNodo old;
    old.Description = "old";
    write_mbus_network({old}, document());
    const std::string before = read_file(document());
    ASSERT_TRUE(dialog_->FormShow());

    const fs::path other = program_dir.path() / "ParGen.xml";
    const fs::path damaged = program_dir.path() / "damaged.xml";
    const fs::path broken = program_dir.path() / "broken.xml";
    const fs::path good = program_dir.path() / "good.xml";
    testing::write_text_file(other, "<ParGen><Nodo/><Nodo/></ParGen>");
    testing::write_text_file(
        damaged, R"(<M-Bus_Network><Nodo><Variabile Enable="1" Type="0" Dim="0"/></Nodo></M-Bus_Network>)");
    testing::write_text_file(broken, "<M-Bus_Network><Nodo");
    testing::write_text_file(
        good,
        R"(<M-Bus_Network><Nodo ID="7" Descrizione="new"><Variabile Enable="1" Type="2" Fun_Field="0" Dim="1"/></Nodo><Nodo ID="8"/></M-Bus_Network>)");

    struct Refused {
        fs::path file;
        std::string names;
    };
    for (const Refused& bad :
         {Refused{other, "ParGen.xml: The chosen file is not an M-Bus network: its root element is "
                         "<ParGen>, a network's is <M-Bus_Network>. Nothing was changed."},
          Refused{damaged, "nothing was changed"}, Refused{broken, "nothing was changed"},
          Refused{program_dir.path() / "missing.xml", "missing.xml"}}) {
        SCOPED_TRACE(bad.file.string());
        boxes.clear();
        dialog_->choose_import_file = [&bad] { return q(bad.file.string()); };
        dialog_->Btn_ImportNetClick();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
        EXPECT_NE(boxes.last_text().find(bad.names), std::string::npos) << boxes.last_text();
        EXPECT_EQ(tree_text(0), QStringLiteral("ID 1 - old"));
        EXPECT_FALSE(dialog_->Is_Change());
    }

    dialog_->choose_import_file = [&good] { return q(good.string()); };
    boxes.clear();
    boxes.script(MsgAnswer::No);
    dialog_->Btn_ImportNetClick();
    EXPECT_EQ(boxes.last_text(),
              "1 nodes shown are replaced by the 2 nodes of the chosen file (M_Bus.xml is written "
              "on OK, Cancel keeps it as it is). Import?");
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 1 - old"));

    boxes.script(MsgAnswer::Yes);
    dialog_->Btn_ImportNetClick();
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 7 - new"));
    EXPECT_EQ(tree_nodes(), 2);
    EXPECT_TRUE(dialog_->Is_Change());
    EXPECT_EQ(read_file(document()), before); // nothing written before OK
    boxes.script(MsgAnswer::Yes);
    dialog_->Btn_CancelClick();
    EXPECT_EQ(read_file(document()), before);

    ASSERT_TRUE(dialog_->FormShow());
    boxes.script(MsgAnswer::Yes);
    dialog_->Btn_ImportNetClick();
    dialog_->Btn_OKClick();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    const MBusNetwork written = read_mbus_network(document());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].Description, "new");

    // Without a chooser: the file dialog opens in the project folder and says what it opens.
    dialog_->choose_import_file = nullptr;
    QString directory;
    QString title;
    on_modal = [&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        directory = files.directory().absolutePath();
        title = files.windowTitle();
        return static_cast<int>(QDialog::Rejected);
    };
    dialog_->Btn_ImportNetClick();
    EXPECT_EQ(directory, q((program_dir.path() / "P").string()));
    EXPECT_EQ(title, QStringLiteral("Import Network"));
}

// The window fits the screen's available area with a large network, and
// keeps its geometry in the window-state file.
TEST_F(MeterBusDialogTest, FitsTheScreenAndRemembersItsGeometry)
{
    MBusNetwork network(73);
    for (std::size_t i = 0; i < network.size(); ++i) {
        network[i].Node_ID_Primary = static_cast<int>(i + 1);
        network[i].MBus_Type = kWiredMBus;
        network[i].Var_List.resize(7);
    }
    write_mbus_network(network, document());
    ASSERT_TRUE(dialog_->FormShow());
    dialog_->show();
    // At 200 % on a 1600x1000 screen there are 800x500 pixels to lay out in.
    EXPECT_LE(dialog_->minimumSizeHint().width(), 800);
    EXPECT_LE(dialog_->minimumSizeHint().height(), 460);
    const QRect available = dialog_->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog_->frameGeometry()))
        << dialog_->frameGeometry().width() << "x" << dialog_->frameGeometry().height();
    dialog_->select(0, 0);
    EXPECT_LE(dialog_->minimumSizeHint().height(), 460);

    dialog_->resize(640, 420);
    dialog_->Btn_CancelClick();
    EXPECT_TRUE(fs::exists(program_dir.path() / "TesseraWindows.ini"));
    TFMeter_Bus again(*state_);
    ASSERT_TRUE(again.FormShow());
    EXPECT_EQ(again.size(), QSize(640, 420));
}

// The main window of the M-Bus model over the project PROJECTS/Meters; the
// modal dialogs it opens are recorded in `opened`.
class MeterBusWindowTest : public testing::UiTest {
protected:
    void SetUp() override
    {
        make_current_project("Meters");
        state = make_state(10);
        window = std::make_unique<TFTesseraFirmWare>(*state);
        record_modals(opened);
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<TFTesseraFirmWare> window;
    QStringList opened;
};

TEST_F(MeterBusWindowTest, StepButtonOpensTheEditorUnlessTheNetworkIsDamaged)
{
    QTest::mouseClick(window->section_button(SectionButton::MBus), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFMeter_Bus")});

    testing::write_text_file(
        state->project.file(SectionFile::MBus),
        R"(<M-Bus_Network><Nodo Descrizione="Gas"><Variabile Enable="1" Type="0" Fun_Field="0"/></Nodo></M-Bus_Network>)");
    opened.clear();
    QTest::mouseClick(window->section_button(SectionButton::MBus), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_NE(boxes.last_text().find("node 1 (\"Gas\"), variable 1"), std::string::npos) << boxes.last_text();

    // Update Device compiles both banks and opens the update dialog.
    fs::remove(state->project.file(SectionFile::MBus));
    boxes.clear();
    QTest::mouseClick(window->section_button(SectionButton::UpdateDevice), Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFBootTCP")});
    EXPECT_EQ(fs::file_size(state->project.bin_dir() / "bank1.bin"), 23552u);
    EXPECT_TRUE(fs::exists(state->project.bin_dir() / "bank2.bin"));
}

// Update Device names the nodes the compile leaves out before the update
// dialog opens: here a wired meter of a project without communication settings.
TEST_F(MeterBusWindowTest, UpdateDeviceNamesTheNodesLeftOut)
{
    TNodo meter;
    meter.Description = "Gas";
    meter.MBus_Type = kWiredMBus;
    meter.Var_List.resize(1);
    write_mbus_network({meter}, state->project.file(SectionFile::MBus));
    QTest::mouseClick(window->section_button(SectionButton::UpdateDevice), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_NE(boxes.last_text().find(" is left out of the image: "), std::string::npos) << boxes.last_text();
    EXPECT_NE(boxes.last_text().find("Gas"), std::string::npos) << boxes.last_text();
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFBootTCP")});
}

} // namespace
} // namespace tessera::ui
