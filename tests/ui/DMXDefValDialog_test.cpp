#include "ui/tables/DMXDefValDialog.h"

#include <QAbstractItemModel>
#include <QPushButton>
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
namespace col = dmx_col;

class DmxDialogTest : public testing::DialogTest<TFDMXDefVal> {
protected:
    void open(ModelType model = 11) { open_dialog(model, "D", "bin"); }
    QTableView* view() const { return dialog->findChild<QTableView*>(QStringLiteral("ACG_DMX_Default")); }
};

TEST_F(DmxDialogTest, OneRowPerChannelOnlyOkAndCancelAndHintsOnEveryColumn)
{
    open(1011);
    testing::write_text_file(project_dir / "ParGen.xml",
                             "<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>");
    testing::write_text_file(
        project_dir / "DMX_Default_Values.xml",
        R"(<DMX_Default_Values><Row Default_Value="12" Mnemonic="spot"/></DMX_Default_Values>)");
    dialog->FormShow();
    ASSERT_NE(view(), nullptr);
    QAbstractItemModel* model = view()->model();
    EXPECT_EQ(model->rowCount(), 24);
    EXPECT_EQ(model->index(0, col::DefaultValue).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(model->index(0, col::Mnemonic).data().toString(), QStringLiteral("spot"));
    EXPECT_EQ(model->index(23, 0).data().toString(), QStringLiteral("24"));
    EXPECT_EQ(model->index(23, col::DefaultValue).data().toString(), QStringLiteral("0"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Channel"));
    EXPECT_EQ(model->headerData(col::DefaultValue, Qt::Horizontal).toString(),
              QStringLiteral("Default Value"));
    for (int c = 0; c < model->columnCount(); ++c)
        EXPECT_FALSE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << c;
    EXPECT_EQ(model->headerData(col::DefaultValue, Qt::Horizontal, Qt::ToolTipRole).toString(),
              testing::q(state->lang[1167]));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DMX Default Value"));
    for (const char* name : {"Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"})
        EXPECT_TRUE(button(name) == nullptr || button(name)->isHidden()) << name;
    EXPECT_EQ(button("Btn_OK")->text(), QStringLiteral("OK"));

    // The channel count is read again at the next showing.
    testing::write_text_file(project_dir / "ParGen.xml",
                             "<Par_Gen><DMX_Num_Channels>30</DMX_Num_Channels></Par_Gen>");
    dialog->FormShow();
    EXPECT_EQ(model->rowCount(), 30);
}

TEST_F(DmxDialogTest, OkChecksEveryChannelThenWritesThemAll)
{
    open();
    testing::write_text_file(project_dir / "ParGen.xml",
                             "<Par_Gen><DMX_Num_Channels>3</DMX_Num_Channels></Par_Gen>");
    dialog->FormShow();
    QAbstractItemModel* model = view()->model();
    ASSERT_TRUE(model->setData(model->index(0, col::DefaultValue), QStringLiteral("0x10")));
    ASSERT_TRUE(model->setData(model->index(2, col::DefaultValue), QStringLiteral("256")));
    button("Btn_OK")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), "Error row 3!! Default Value must be between 0 and 255");
    EXPECT_FALSE(fs::exists(project_dir / "DMX_Default_Values.xml"));

    ASSERT_TRUE(model->setData(model->index(2, col::DefaultValue), QStringLiteral("255")));
    ASSERT_TRUE(model->setData(model->index(1, col::Mnemonic), QStringLiteral("wash")));
    boxes.clear();
    button("Btn_OK")->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(
        read("DMX_Default_Values.xml"),
        R"(<DMX_Default_Values><Row Default_Value="0x10" Mnemonic=""/><Row Default_Value="0" Mnemonic="wash"/>)"
        R"(<Row Default_Value="255" Mnemonic=""/></DMX_Default_Values><!--SW_VERSION = 1.104-->)");
}

TEST_F(DmxDialogTest, StepButtonOpensTheDialogOnTheDmxModel)
{
    make_current_project("Stage");
    state = make_state(11);
    TFTesseraFirmWare window(*state);
    QStringList opened;
    int rows = 0;
    on_modal = [&](QDialog& shown) {
        opened << shown.objectName();
        if (auto* table = shown.findChild<QTableView*>(QStringLiteral("ACG_DMX_Default")))
            rows = table->model()->rowCount();
        return static_cast<int>(QDialog::Rejected);
    };
    ASSERT_FALSE(window.section_button(SectionButton::DmxDefaultValue)->isHidden());
    QTest::mouseClick(window.section_button(SectionButton::DmxDefaultValue), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFDMXDefVal")});
    EXPECT_EQ(rows, 512);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
}

} // namespace
} // namespace tessera::ui
