#include "ui/descriptors/InspectBankDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "ScratchDir.h"
#include "UiFixture.h"
#include "compiler/ImageBuilder.h"
#include "ui/shell/MainWindow.h"

namespace tessera::ui {
namespace {

using tessera::test::read_file;
using testing::UiTest;
using testing::write_text_file;
namespace fs = std::filesystem;

class InspectBankTest : public UiTest {
protected:
    // A remembered project "Plant" with one CAN receive frame, compiled.
    fs::path compiled_plant()
    {
        const fs::path dir = make_current_project("Plant", "bin");
        write_text_file(dir / "CAN_Rec_Frames.xml",
                        R"x(<Receive_Frames><row Enable="Y" COBID="$181" CAN_Type="2.0A (11 bits)" Dim="1" TimeOut="5000" Byte1="7"/></Receive_Frames>)x");
        EXPECT_TRUE(compiler::compile_project(5, Project::at(dir)).ok());
        return dir / "bin" / "bank.bin";
    }

    static QTreeWidgetItem* top_item(QTreeWidget* tree, const QString& name)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == name)
                return tree->topLevelItem(i);
        return nullptr;
    }
};

TEST_F(InspectBankTest, TheMainWindowLinkOpensTheProjectsBankFile)
{
    compiled_plant();
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    EXPECT_NE(window.LL_Inspect()->text().indexOf(QStringLiteral(">Inspect bank file</a>")), -1);
    bool shown = false;
    on_modal = [&](QDialog& dialog) -> int {
        shown = true;
        auto& inspect = dynamic_cast<TFInspectBank&>(dialog);
        EXPECT_EQ(inspect.L_Model()->text(),
                  QStringLiteral("Model 5 SW24105 - CAN / KNX - Converter, read from the image, 55296 bytes"));
        QTreeWidgetItem* can = top_item(inspect.T_Contents(), QStringLiteral("CAN frame table"));
        EXPECT_NE(can, nullptr);
        if (can) {
            EXPECT_EQ(can->text(1), QStringLiteral("1 records in use, 1023 empty"));
            EXPECT_EQ(can->childCount(), 1);
            QTreeWidgetItem* record = can->child(0);
            EXPECT_EQ(record->text(0), QStringLiteral("record 0"));
            bool timeout = false;
            for (int i = 0; i < record->childCount(); ++i)
                timeout |= record->child(i)->text(0) == QStringLiteral("time-out (ms)") &&
                           record->child(i)->text(1) == QStringLiteral("5000");
            EXPECT_TRUE(timeout);
        }
        // The Field column fits every name, those inside closed structures too.
        QTreeWidget* tree = inspect.T_Contents();
        int closed = 0;
        const std::function<void(QTreeWidgetItem*, int)> fits = [&](QTreeWidgetItem* item, int depth) {
            EXPECT_GE(tree->columnWidth(0),
                      QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)) + depth * tree->indentation())
                << item->text(0).toStdString();
            for (int i = 0; i < item->childCount(); ++i)
                fits(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            closed += !tree->topLevelItem(i)->isExpanded() && tree->topLevelItem(i)->childCount() > 0;
            fits(tree->topLevelItem(i), 1);
        }
        EXPECT_GT(closed, 0);
        EXPECT_EQ(inspect.LB_Problems()->count(), 1);
        EXPECT_EQ(inspect.LB_Problems()->item(0)->text(), QStringLiteral("No problems found."));
        return static_cast<int>(QDialog::Accepted);
    };
    emit window.LL_Inspect()->linkActivated(QStringLiteral("inspect"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(InspectBankTest, ProblemsAndDifferencesAreShownReadOnly)
{
    const fs::path bank = compiled_plant();
    const fs::path scratch = program_dir.path() / "copies";
    fs::create_directories(scratch);
    std::string edited = read_file(bank);
    edited[8] = static_cast<char>(static_cast<unsigned char>(edited[8]) + 1);  // time-out 5000 -> 5001
    write_text_file(scratch / "edited.bin", edited);
    std::string damaged = read_file(bank);
    damaged[32768 + 20480 + 54] ^= 1;  // a general block field, checksum left as it was
    write_text_file(scratch / "damaged.bin", damaged);
    const std::string before = read_file(bank);

    auto state = make_state(5);
    TFInspectBank dialog(*state);
    dialog.open_bank(bank);
    dialog.compare_with(scratch / "edited.bin");
    EXPECT_EQ(dialog.L_DiffCount()->text(), QStringLiteral("1 field differs."));
    QTreeWidgetItem* can = top_item(dialog.T_Diff(), QStringLiteral("CAN frame table"));
    ASSERT_NE(can, nullptr);
    ASSERT_EQ(can->childCount(), 1);
    EXPECT_EQ(can->child(0)->text(0), QStringLiteral("record 0"));
    ASSERT_EQ(can->child(0)->childCount(), 1);
    const QTreeWidgetItem* field = can->child(0)->child(0);
    EXPECT_EQ(field->text(0), QStringLiteral("time-out (ms)"));
    EXPECT_EQ(field->text(1), QStringLiteral("5000"));
    EXPECT_EQ(field->text(2), QStringLiteral("5001"));

    dialog.open_bank(scratch / "damaged.bin");
    ASSERT_GE(dialog.LB_Problems()->count(), 1);
    EXPECT_TRUE(dialog.LB_Problems()->item(0)->text().startsWith(
        QStringLiteral("damaged.bin: Checksum does not match: general block: checksum")))
        << dialog.LB_Problems()->item(0)->text().toStdString();

    dialog.open_bank(scratch / "missing.bin");
    ASSERT_EQ(dialog.LB_Problems()->count(), 1);
    EXPECT_TRUE(dialog.LB_Problems()->item(0)->text().startsWith(QStringLiteral("The file cannot be read: ")));
    EXPECT_EQ(dialog.T_Contents()->topLevelItemCount(), 0);
    // Nothing in the window writes: the project's bank file is as compiled.
    EXPECT_EQ(read_file(bank), before);
}

// Each record's line names its key, and the filter finds records by any
// field's value: the record shows whole, structures without a match go.
TEST_F(InspectBankTest, RecordsCarryTheirKeyAndTheFilterFindsThem)
{
    const fs::path bank = compiled_plant();
    auto state = make_state(5);
    TFInspectBank dialog(*state);
    dialog.open_bank(bank);
    QTreeWidget* tree = dialog.T_Contents();
    QTreeWidgetItem* can = top_item(tree, QStringLiteral("CAN frame table"));
    QTreeWidgetItem* general = top_item(tree, QStringLiteral("general block"));
    ASSERT_NE(can, nullptr);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(can->childCount(), 1);
    QTreeWidgetItem* frame = can->child(0);
    EXPECT_EQ(frame->text(1), QStringLiteral("COB-ID 0x181"));

    const struct {
        const char* filter;
        bool general_shown, frame_shown;
    } cases[] = {
        {"0x181", false, true},          // a field value: the COB-ID
        {"DIRECTION", false, true},      // a field name, any case
        {"no such value", false, false},
        {"general block", true, false},  // a structure by its name
        {"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        dialog.set_filter(QString::fromLatin1(c.filter));
        EXPECT_EQ(!general->isHidden(), c.general_shown);
        EXPECT_EQ(!can->isHidden() && !frame->isHidden(), c.frame_shown);
        if (c.frame_shown) {
            int shown_fields = 0;
            for (int i = 0; i < frame->childCount(); ++i)
                shown_fields += !frame->child(i)->isHidden();
            EXPECT_EQ(shown_fields, frame->childCount());
        }
    }
    // The filter stays when another file is opened.
    dialog.set_filter(QStringLiteral("0x181"));
    dialog.open_bank(bank);
    EXPECT_TRUE(top_item(tree, QStringLiteral("general block"))->isHidden());
    EXPECT_FALSE(top_item(tree, QStringLiteral("CAN frame table"))->isHidden());
}

}  // namespace
}  // namespace tessera::ui
