#include "ui/tables/ModbusAccessDialogs.h"

#include <QAbstractItemModel>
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
using testing::write_text_file;

// The main window of a model with the project "Plant" open.
class ModbusDialogTest : public UiTest {
protected:
    // Builds the state before the window, because the window works on a reference to it. A window
    // from an earlier call must be gone by then, since assigning state destroys the old AppState.
    void open_project(ModelType model)
    {
        make_current_project("Plant", "bin");
        state = make_state(model);
        window = std::make_unique<TFTesseraFirmWare>(*state);
        ASSERT_TRUE(state->project.is_open());
    }
    fs::path document(bool tcp) const
    {
        return state->project.file(tcp ? SectionFile::ModbusTcpMSetAccess : SectionFile::ModbusMSetAccess);
    }
    std::string read(const fs::path& file) const
    {
        return testing::read_text_file(file);
    }
    // Returns after the modal handler has finished, so callers can check the document on the next
    // line.
    void click_step(bool tcp)
    {
        QTest::mouseClick(window->section_button(tcp ? SectionButton::SetAccessModbusTcp : SectionButton::SetAccessModbus),
                          Qt::LeftButton);
    }

    // Declared before window so that it is destroyed after it; window refers to this object.
    std::unique_ptr<AppState> state;
    std::unique_ptr<TFTesseraFirmWare> window;
};

// Writes through the model's edit role, as a cell editor would. Rows count from 1 as in the error
// messages, so row 1 is model row 0. A failed assertion leaves this helper but not the caller,
// which goes on with the next cell.
void type_cell(TableDialog& dialog, int t, int row, const char* attribute, const char* text)
{
    const int col = dialog.editor().table(t).column_of(attribute);
    // Column 0 belongs to no attribute, so a valid lookup is above 0.
    ASSERT_GT(col, 0) << attribute;
    QAbstractItemModel* model = dialog.view(t)->model();
    ASSERT_TRUE(model->setData(model->index(row - 1, col), QString::fromLatin1(text), Qt::EditRole)) << attribute;
}

void click(TableDialog& dialog, const char* button)
{
    dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// One register row on both pages, typed into the grid; the write row first
// with a Slave ID out of range.
void fill_rows(TableDialog& dialog, bool tcp)
{
    for (int t : {kModbusRead, kModbusWrite}) {
        if (tcp) {
            type_cell(dialog, t, 1, "IP_Address", "192.168.1.20");
            type_cell(dialog, t, 1, "Port", "502");
        }
        // The read row is valid, so the first OK can complain about the write page alone.
        type_cell(dialog, t, 1, "Slave_ID", t == kModbusWrite ? "0" : "5");
        type_cell(dialog, t, 1, "Type", "Holding Register");
        type_cell(dialog, t, 1, "Address", "100");
        type_cell(dialog, t, 1, "NPoint", "2");
        type_cell(dialog, t, 1, "PollTime", "1000");
        type_cell(dialog, t, 1, "MaxError", "3");
        type_cell(dialog, t, 1, "Position", "10");
    }
    QAbstractItemModel* write = dialog.view(kModbusWrite)->model();
    const int on_change = dialog.editor().table(kModbusWrite).column_of("OnChange");
    // OnChange is a check box and takes a check state instead of text. It is saved as "Y", while
    // the untouched OnCMD beside it is saved as an empty value.
    write->setData(write->index(0, on_change), Qt::Checked, Qt::CheckStateRole);
}

// The text that fill_rows leads to once the write row's Slave ID has been corrected from 0 to 6.
// Enable is never typed yet appears as "Y", and cells left blank are still written as empty
// attributes. The comparison is exact, so attribute order and the version comment after the root
// count too.
std::string expected_document(bool tcp)
{
    const std::string head = tcp ? R"(<row Enable="Y" IP_Address="192.168.1.20" Port="502" )" : R"(<row Enable="Y" )";
    const std::string root = tcp ? "PROFINET_Master_to_Modbus_TCP_Master" : "EtherNetIP_to_Modbus";
    return "<" + root + "><Modbus_Read>" + head +
           R"(Slave_ID="5" Type="Holding Register" Address="100" NPoint="2" PollTime="1000" MaxError="3" )"
           R"(Position="10" Bit="" Swap="" Mnemonic=""/></Modbus_Read><Modbus_Write>)" +
           head +
           R"(Slave_ID="6" Type="Holding Register" Address="100" NPoint="2" PollTime="1000" OnChange="Y" OnCMD="" )"
           R"(MaxError="3" Position="10" Bit="" Swap="" Mnemonic=""/></Modbus_Write></)" +
           root + "><!--SW_VERSION = " + (tcp ? "1.101" : "1.200") + "-->";
}

}  // namespace

TEST_F(ModbusDialogTest, StepButtonOpensTheTablesThatAreCheckedAndSaved)
{
    for (const ModelType model : {1, 1001, 3, 1003}) {
        SCOPED_TRACE("model " + std::to_string(model));
        const bool tcp = model == 3 || model == 1003;
        open_project(model);
        boxes.clear();
        int opened = 0;
        on_modal = [&](QDialog& shown) {
            ++opened;
            EXPECT_EQ(shown.objectName(),
                      tcp ? QStringLiteral("TFModbus_TCP_Master_Set_Access") : QStringLiteral("TFSetAccess"));
            auto& dialog = dynamic_cast<TableDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(),
                      tcp ? QStringLiteral("Set Modbus TCP Master Access") : QStringLiteral("Set Modbus Access"));
            auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("PC_Tables"));
            EXPECT_EQ(pages->currentIndex(), 0);
            EXPECT_EQ(pages->tabText(0), QStringLiteral("Modbus Read"));
            EXPECT_EQ(pages->tabText(1), QStringLiteral("Modbus Write"));
            EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("Btn_CopyRow"))->text(), QStringLiteral("Copy Row"));
            for (int t : {kModbusRead, kModbusWrite}) {
                QAbstractItemModel* m = dialog.view(t)->model();
                EXPECT_EQ(m->rowCount(), 512);
                EXPECT_EQ(m->columnCount(), (tcp ? 14 : 12) + (t == kModbusWrite ? 2 : 0));
                EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(),
                          tcp ? QStringLiteral("Slave IP Address") : QStringLiteral("Slave ID"));
                for (int c = 1; c < m->columnCount(); ++c)
                    EXPECT_FALSE(m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << c;
            }

            fill_rows(dialog, tcp);
            pages->setCurrentIndex(1);
            EXPECT_EQ(dialog.active_table(), kModbusWrite);
            click(dialog, "Btn_OK");
            EXPECT_EQ(boxes.last_text(), "Error row 1!! [Modbus Write] Slave ID must be between 1 and 247");
            EXPECT_FALSE(fs::exists(document(tcp)));
            type_cell(dialog, kModbusWrite, 1, "Slave_ID", "6");
            // A failing Position is focused on its page, not the key.
            type_cell(dialog, kModbusWrite, 1, "Position", "1500");
            pages->setCurrentIndex(0);
            click(dialog, "Btn_OK");
            EXPECT_EQ(boxes.last_text(), "Error row 1!! [Modbus Write] Position must be between 0 and 1438");
            EXPECT_EQ(dialog.active_table(), kModbusWrite);
            EXPECT_EQ(dialog.view(kModbusWrite)->currentIndex(),
                      dialog.view(kModbusWrite)->model()->index(0, dialog.editor().table(1).column_of("Position")));
            type_cell(dialog, kModbusWrite, 1, "Position", "10");
            boxes.clear();
            click(dialog, "Btn_OK");
            EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
            return dialog.result();
        };
        click_step(tcp);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(read(document(tcp)), expected_document(tcp));
        // The other master's document is not touched.
        EXPECT_FALSE(fs::exists(document(!tcp)));

        // Opened again: the rows come back from the document, on the first page.
        on_modal = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TableDialog&>(shown);
            EXPECT_EQ(dialog.active_table(), kModbusRead);
            EXPECT_EQ(dialog.view(kModbusWrite)->model()->index(0, dialog.editor().table(1).column_of("Slave_ID")).data(),
                      QVariant(QStringLiteral("6")));
            return static_cast<int>(QDialog::Rejected);
        };
        click_step(tcp);
        window.reset();
        fs::remove_all(program_dir.path() / "PROJECTS" / "Plant");
    }
}

TEST_F(ModbusDialogTest, DamagedDocumentIsShownAndReplacedOnlyWhenTheUserAgrees)
{
    open_project(3);
    // Row 1 lacks just Enable and Swap, which loading tolerates. Row 2 has no Port, which stops
    // the load there.
    const std::string damaged =
        R"(<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read><row IP_Address="10.0.0.1" Port="502" Slave_ID="1" )"
        R"(Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="" Mnemonic=""/>)"
        R"(<row IP_Address="10.0.0.2"/></Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>)";
    write_text_file(document(true), damaged);
    on_modal = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TableDialog&>(shown);
        // The load error was shown with file, row and attribute; the row before it is kept.
        EXPECT_NE(boxes.last_text().find(R"((row 2, attribute "Port"))"), std::string::npos) << boxes.last_text();
        EXPECT_NE(boxes.last_text().find("ModbusTCPM_SetAccess.xml"), std::string::npos);
        EXPECT_EQ(dialog.editor().table(kModbusRead).rows_in_use(), 1);
        boxes.clear();
        // The answer is queued before the click, because the question appears and is answered
        // inside it. No must leave the file byte for byte as it was.
        boxes.script(MsgAnswer::No);
        click(dialog, "Btn_OK");
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(read(document(true)), damaged);
        boxes.script(MsgAnswer::Yes);
        click(dialog, "Btn_OK");
        return dialog.result();
    };
    click_step(true);
    // After Yes the file holds what was loaded: row 2 is gone, and row 1 has gained Enable="Y" and
    // Swap="N" for the attributes it lacked.
    EXPECT_EQ(read(document(true)),
              R"(<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read><row Enable="Y" IP_Address="10.0.0.1" Port="502" )"
              R"(Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" )"
              R"(Bit="" Swap="N" Mnemonic=""/></Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>)"
              R"(<!--SW_VERSION = 1.101-->)");
}

// The write table has two more columns than the read table, so a row copied from one does not
// count as a valid source for the other.
TEST_F(ModbusDialogTest, CopyOnTheReadPageCannotBePastedOnTheWritePage)
{
    open_project(1);
    on_modal = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TableDialog&>(shown);
        fill_rows(dialog, false);
        dialog.set_current_cell(1, 2);
        click(dialog, "Btn_CopyRow");
        // The page changes between copy and paste, with the copied row still held from the read
        // page.
        dialog.set_active_table(kModbusWrite);
        dialog.set_current_cell(2, 2);
        click(dialog, "Btn_PasteRow");
        EXPECT_EQ(boxes.last_text(), "Error!!! Copy a valid row before Paste it");
        return static_cast<int>(QDialog::Rejected);
    };
    click_step(false);
}

}  // namespace tessera::ui
