#include "ui/mbus/MeterBusDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "MeterBusDialogFixture.h"
#include "ui/mbus/NewIDNodeDialog.h"

namespace tessera::ui {
namespace {

TEST_F(MeterBusDialogTest, AddModifyAndOkWriteTheNetwork)
{
    ASSERT_TRUE(dialog_->FormShow());
    EXPECT_EQ(dialog_->tree_model()->item(0)->text(), QStringLiteral("M-Bus Network"));
    EXPECT_EQ(tree_nodes(), 0);
    // First opening: a wireless node with both IDs "1".
    EXPECT_EQ(child<QComboBox>("CB_MBus_Type")->currentText(), QStringLiteral("wM-Bus"));
    EXPECT_EQ(child<QLineEdit>("E_ID_Primary")->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog_->btn_Add_Node()->text(), QStringLiteral("ADD NODE"));
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 0"));

    wired_node("5", "Heat");
    tick("CB_Node_State", true);
    dialog_->btn_Add_NodeClick();
    ASSERT_EQ(dialog_->Nodi_List().size(), 1u);
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 5 - Heat"));
    EXPECT_TRUE(dialog_->Is_Change());
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 1"));

    // The same ID again, or out of range: refused, nothing added.
    wired_node("5", "Again");
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(boxes.last_text(), "Error!! ID Node is already used ");
    type("E_ID_Primary", "256");
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(boxes.last_text(), "Error!! Primary ID Node M-Bus must be between 0 and 255 ");
    EXPECT_EQ(dialog_->Nodi_List().size(), 1u);

    // A variable on the selected node.
    dialog_->select(0);
    EXPECT_EQ(dialog_->btn_Add_Node()->text(), QStringLiteral("MODIFY NODE"));
    EXPECT_EQ(dialog_->btn_Add_Var()->text(), QStringLiteral("ADD VARIABLE"));
    EXPECT_EQ(dialog_->PC_MBus()->currentIndex(), 0);
    type("E_Var_Description", "Energy");
    choose("CB_Dimension", 2); // 32 bits
    type("E_Storage_Number", "4294967295");
    dialog_->btn_Add_VarClick();
    EXPECT_EQ(tree_text(0, 0), QStringLiteral("VAR - Energy"));
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 5"));

    // Modify the node: its variables stay.
    type("E_Description", "Heat meter");
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 5 - Heat meter"));
    ASSERT_EQ(dialog_->Nodi_List()[0].Var_List.size(), 1u);

    // Modify the variable; a bad length is refused first.
    dialog_->select(0, 0);
    EXPECT_EQ(dialog_->PC_MBus()->currentIndex(), 1);
    EXPECT_EQ(dialog_->btn_Add_Var()->text(), QStringLiteral("MODIFY VARIABLE"));
    EXPECT_EQ(child<QLineEdit>("E_Storage_Number")->text(), QStringLiteral("4294967295"));
    choose("CB_Dimension", 7);
    type("E_Length", "192");
    dialog_->btn_Add_VarClick();
    EXPECT_EQ(boxes.last_text(), "Error!! Length (Variable Len) must be between 0 and 191 ");
    type("E_Length", "10");
    type("E_Var_Description", "Text");
    dialog_->btn_Add_VarClick();
    EXPECT_EQ(tree_text(0, 0), QStringLiteral("VAR - Text"));
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 11"));

    const MBusNetwork edited = dialog_->Nodi_List();
    dialog_->Btn_OKClick();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(read_mbus_network(document()), edited);
    EXPECT_EQ(edited[0].Var_List[0].Storage_Number, 4294967295u);
    EXPECT_EQ(edited[0].Var_List[0].Length, 10);
}

TEST_F(MeterBusDialogTest, WirelessNodesTakeTheWirelessPanel)
{
    ASSERT_TRUE(dialog_->FormShow());
    EXPECT_TRUE(shown("GB_Wireless"));
    EXPECT_FALSE(shown("GB_Wired"));
    type("E_ManID", "");
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(boxes.last_text(), "Error!! Manufacturer Id must be between 0x0000 and 0xFFFF");

    type("E_ManID", "0x2C2D");
    type("E_Address", "12345678");
    type("E_Version", "1");
    type("E_DevType", "7");
    tick("CB_Key_Enable", true);
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(boxes.last_text(), "Error!! Key (Byte 1) must be between 0x00 and 0xFF");
    for (int k = 1; k <= kMBusKeyBytes; ++k)
        dialog_->findChild<QLineEdit*>(QStringLiteral("E_Key_%1").arg(k))->setText(QString::number(k));
    // The wireless panel's own boxes count, not the hidden wired ones.
    tick("CB_Node_State", false);
    tick("CB_Node_State_W", true);
    choose("CB_Var_List", 0);
    choose("CB_Var_List_W", kVarListByPosition);
    boxes.clear();
    dialog_->btn_Add_NodeClick();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.last_text();
    const TNodo& node = dialog_->Nodi_List().at(0);
    EXPECT_TRUE(node.Node_State);
    EXPECT_EQ(node.Var_List_Type, kVarListByPosition);
    EXPECT_EQ(node.wMBus_Key[15], "16");
    EXPECT_EQ(tree_text(0), QStringLiteral("wM-Bus Node - Address 12345678 - "));
    // Several wireless nodes may share the same (hidden) IDs.
    dialog_->btn_Add_NodeClick();
    EXPECT_EQ(dialog_->Nodi_List().size(), 2u);

    choose("CB_MBus_Type", kWiredMBus);
    EXPECT_TRUE(shown("GB_Wired"));
    EXPECT_FALSE(shown("GB_Wireless"));
}

TEST_F(MeterBusDialogTest, VariablePageFollowsTypeDimensionAndTheNodesListKind)
{
    MBusNetwork network(2);
    network[1].Node_ID_Primary = 2;
    network[1].Var_List_Type = kVarListByPosition;
    write_mbus_network(network, document());
    ASSERT_TRUE(dialog_->FormShow());

    choose("CB_Type_Of_Data", 20);
    EXPECT_FALSE(child<QLineEdit>("E_VIF_ASCII")->isEnabled());
    choose("CB_Type_Of_Data", 21); // "VIF is in ASCII"
    EXPECT_TRUE(child<QLineEdit>("E_VIF_ASCII")->isEnabled());
    choose("CB_Dimension", 6);
    EXPECT_FALSE(child<QLineEdit>("E_Length")->isEnabled());
    choose("CB_Dimension", 7); // "Variable Length"
    EXPECT_TRUE(child<QLineEdit>("E_Length")->isEnabled());

    const auto by_type = [this] {
        return dialog_->variable_row_shown(child<QWidget>("CB_Type_Of_Data")) &&
               dialog_->variable_row_shown(child<QWidget>("CB_VIFE")) &&
               dialog_->variable_row_shown(child<QWidget>("E_Storage_Number")) &&
               !dialog_->variable_row_shown(child<QWidget>("E_Position"));
    };
    const auto by_position = [this] {
        return !dialog_->variable_row_shown(child<QWidget>("CB_Type_Of_Data")) &&
               !dialog_->variable_row_shown(child<QWidget>("E_Tariff")) &&
               !dialog_->variable_row_shown(child<QWidget>("CB_Unit")) &&
               dialog_->variable_row_shown(child<QWidget>("E_Position")) &&
               dialog_->variable_row_shown(child<QWidget>("CB_Dimension"));
    };
    EXPECT_TRUE(by_type());
    dialog_->select(1);
    EXPECT_TRUE(by_position());
    // Selecting a node resets the variable fields.
    EXPECT_EQ(child<QComboBox>("CB_Dimension")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>("E_Position")->text(), QStringLiteral("1"));
    dialog_->select(0);
    EXPECT_TRUE(by_type());
}

TEST_F(MeterBusDialogTest, DeleteAsksAndRemovesTheSelection)
{
    MBusNetwork network(3);
    for (int i = 0; i < 3; ++i)
        network[static_cast<std::size_t>(i)].Node_ID_Primary = i + 1;
    network[1].Var_List.resize(2);
    write_mbus_network(network, document());
    ASSERT_TRUE(dialog_->FormShow());

    dialog_->select(1, 0);
    boxes.script(MsgAnswer::Yes);
    dialog_->Delete_ItemsClick();
    EXPECT_EQ(boxes.last_text(), "Are you sure to want to cancel this Variable?");
    EXPECT_EQ(dialog_->Nodi_List()[1].Var_List.size(), 1u);

    dialog_->select(0);
    boxes.script(MsgAnswer::No);
    dialog_->Delete_ItemsClick();
    EXPECT_EQ(boxes.last_text(), "Are you sure to want to cancel this Node?");
    EXPECT_EQ(dialog_->Nodi_List().size(), 3u);
    boxes.script(MsgAnswer::Yes);
    dialog_->Delete_ItemsClick();
    ASSERT_EQ(dialog_->Nodi_List().size(), 2u);
    EXPECT_EQ(tree_text(0), QStringLiteral("ID 2 - "));

    // Nothing selected: Yes empties the network.
    dialog_->select(-1);
    boxes.script(MsgAnswer::Yes);
    dialog_->Delete_ItemsClick();
    EXPECT_EQ(boxes.last_text(), "Are you sure to want to cancel all Nodes?");
    EXPECT_TRUE(dialog_->Nodi_List().empty());
    EXPECT_EQ(tree_nodes(), 0);
    EXPECT_TRUE(dialog_->Is_Change());
}

TEST_F(MeterBusDialogTest, CopyAndPasteWithTheNewNodeIdDialog)
{
    TNodo primary5;
    primary5.Node_ID_Primary = 5;
    primary5.Description = "Heat";
    primary5.Var_List.resize(2);
    primary5.Var_List[0].Description = "Energy";
    primary5.Var_List[0].Dimension = 2;
    TNodo secondary9;
    secondary9.Node_ID_Type = kBySecondaryId;
    secondary9.Node_ID_Secondary = 9;
    write_mbus_network({primary5, secondary9}, document());
    ASSERT_TRUE(dialog_->FormShow());
    EXPECT_FALSE(dialog_->action(TFMeter_Bus::PasteVariable)->isEnabled());
    EXPECT_FALSE(dialog_->action(TFMeter_Bus::PasteNode)->isEnabled());

    // Copy and paste refuse without the right selection or buffer.
    dialog_->Copy_VariableClick();
    EXPECT_EQ(boxes.last_text(), "Error! Select a Variable from a Node");
    dialog_->select(0);
    dialog_->Copy_VariableClick();
    EXPECT_EQ(boxes.last_text(), "Error! Select a Variable");
    dialog_->Paste_VariableClick();
    EXPECT_EQ(boxes.last_text(), "Error! Copy a Variable before");
    dialog_->select(-1);
    dialog_->Copy_NodeClick();
    EXPECT_EQ(boxes.last_text(), "Error! Select a Node");

    dialog_->select(0, 0);
    dialog_->Copy_VariableClick();
    EXPECT_TRUE(dialog_->action(TFMeter_Bus::PasteVariable)->isEnabled());
    dialog_->select(-1);
    dialog_->Paste_VariableClick();
    EXPECT_EQ(boxes.last_text(), "Error! Select a Node where copy the Variable");
    dialog_->select(1);
    dialog_->Paste_VariableClick();
    ASSERT_EQ(dialog_->Nodi_List()[1].Var_List.size(), 1u);
    EXPECT_EQ(tree_text(1, 0), QStringLiteral("VAR - Energy"));

    // Paste Node: the dialog starts with the copied kind and IDs; a primary
    // ID in use is refused there, a free one is taken.
    dialog_->select(0);
    dialog_->Copy_NodeClick();
    EXPECT_TRUE(dialog_->action(TFMeter_Bus::PasteNode)->isEnabled());
    std::vector<std::string> seen;
    on_modal = [&](QDialog& shown) {
        auto& dialog = static_cast<TFNewIDNode&>(shown);
        EXPECT_TRUE(dialog.RB_Primary()->isChecked());
        EXPECT_EQ(dialog.E_ID_Primary()->text(), QStringLiteral("5"));
        dialog.Btn_OKClick();
        seen.push_back(boxes.last_text());
        dialog.E_ID_Primary()->setText(QStringLiteral("9")); // secondary 9 exists, primary 9 does not
        dialog.Btn_OKClick();
        return dialog.result();
    };
    boxes.clear();
    dialog_->Paste_NodeClick();
    EXPECT_EQ(seen, std::vector<std::string>{"Error!! ID Node is already used "});
    ASSERT_EQ(boxes.shown.size(), 1u);
    ASSERT_EQ(dialog_->Nodi_List().size(), 3u);
    const TNodo& pasted = dialog_->Nodi_List()[2];
    EXPECT_EQ(pasted.Node_ID_Primary, 9);
    EXPECT_EQ(pasted.Var_List, primary5.Var_List);
    EXPECT_EQ(tree_text(2), QStringLiteral("ID 9 - Heat"));
    EXPECT_EQ(tree_text(2, 1), QStringLiteral("VAR - "));
    EXPECT_EQ(dialog_->L_Bytes_Used()->text(), QStringLiteral("Bytes Used : 14")); // 5 + 4 + 5

    // Cancel in the dialog pastes nothing; the buffers outlive a reopening.
    on_modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    dialog_->Paste_NodeClick();
    EXPECT_EQ(dialog_->Nodi_List().size(), 3u);
    ASSERT_TRUE(dialog_->FormShow());
    EXPECT_TRUE(dialog_->action(TFMeter_Bus::PasteNode)->isEnabled());
    EXPECT_TRUE(dialog_->action(TFMeter_Bus::PasteVariable)->isEnabled());
    EXPECT_FALSE(dialog_->Is_Change());
}

TEST_F(MeterBusDialogTest, PastedWirelessMeterIsLabelledByItsAddress)
{
    TNodo radio;
    radio.MBus_Type = kWirelessMBus;
    radio.wMBus_Add = "0x1234";
    radio.Description = "Radio";
    write_mbus_network({radio}, document());
    ASSERT_TRUE(dialog_->FormShow());
    dialog_->select(0);
    dialog_->Copy_NodeClick();
    on_modal = [](QDialog& shown) {
        auto& dialog = static_cast<TFNewIDNode&>(shown);
        dialog.E_ID_Primary()->setText(QStringLiteral("2"));
        dialog.Btn_OKClick();
        return dialog.result();
    };
    dialog_->Paste_NodeClick();
    ASSERT_EQ(dialog_->Nodi_List().size(), 2u);
    // The same label as when the network is opened again.
    EXPECT_EQ(tree_text(1), QStringLiteral("wM-Bus Node - Address 0x1234 - Radio"));
    EXPECT_EQ(dialog_->Nodi_List()[1].Node_ID_Primary, 2);
}

} // namespace
} // namespace tessera::ui
