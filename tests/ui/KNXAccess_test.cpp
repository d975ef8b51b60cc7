#include "ui/tables/KNXAccessDialog.h"

#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
namespace col = knx_col;

class KnxDialogTest : public testing::DialogTest<TFKNXAccess> {
protected:
    void open(ModelType model) { open_dialog(model, "K"); }
    std::string saved() const { return read("KNX_SetAccess.xml"); }
};

const char* kRow = "Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" APCI=\"Write\" "
                   "Priority=\"Normal\" Format=\"None\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" "
                   "On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" Position=\"0\" Bit_Mode=\"No\" Length=\"2\" "
                   "Mnemonic=\"Lamp\"";

TEST_F(KnxDialogTest, ShowLoadsTheDocumentAndOkWritesItBack)
{
    open(5);
    const std::string document = std::string("<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write><row ") + kRow +
                                 "/></KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.101-->";
    testing::write_text_file(project_dir / "KNX_SetAccess.xml", document);
    dialog->FormShow();
    QTableView* view = dialog->findChild<QTableView*>(QStringLiteral("ACG_KNX_in_Write"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 512);
    EXPECT_EQ(view->model()->index(0, col::SourceAdd).data().toString(), QStringLiteral("1.1.1"));
    EXPECT_EQ(view->model()->index(0, col::OnChange).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(view->model()->headerData(col::OnCmd, Qt::Horizontal).toString(), QStringLiteral("OnCMD"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("KNX Set Access"));
    EXPECT_FALSE(view->isColumnHidden(col::Apci));

    fs::remove(project_dir / "KNX_SetAccess.xml");
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(saved(), document);
}

TEST_F(KnxDialogTest, CheckFailureShowsTheMessage)
{
    open(5);
    dialog->FormShow();
    KNXAccess& core = dialog->core();
    core.table().set_cell(1, col::SourceAdd, "1.1.1");
    core.table().set_cell(1, col::DestGroup, "0/0");
    click("Btn_OK");
    EXPECT_EQ(boxes.last_text(), "Error row 1!! [KNX in Write] Destination Address must be a valid KNX Group "
                                 "Address (Ex. 31/2047 or 31/7/255)");
    EXPECT_FALSE(fs::exists(project_dir / "KNX_SetAccess.xml"));
}

TEST_F(KnxDialogTest, DmxOutHidesThreeColumnsAndInShowsThem)
{
    open(11);
    dialog->FormShow();
    QTableView* view = dialog->ACG_KNX_in_Write();
    for (int c : {col::Apci, col::OnCmd, col::OnChange})
        EXPECT_TRUE(view->isColumnHidden(c));
    EXPECT_FALSE(view->isColumnHidden(col::Priority));

    testing::write_text_file(project_dir / "ParGen.xml", "<Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen>");
    dialog->FormShow();
    for (int c : {col::Apci, col::OnCmd, col::OnChange})
        EXPECT_FALSE(view->isColumnHidden(c));
}

TEST_F(KnxDialogTest, RowNumberClickSelectsTheRow)
{
    open(5);
    dialog->FormShow();
    QTableView* view = dialog->ACG_KNX_in_Write();
    emit view->clicked(view->model()->index(4, 0));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(4, {}));
}

}  // namespace
}  // namespace tessera::ui
