#include "ui/mbus/ScanDecodeDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "MbusSim.h"
#include "ScanDecodeFixture.h"
#include "UiFixture.h"
#include "WirelessKit.h"
#include "editors/MeterBus.h"

// The wireless half of the window: its settings, the reception grid, keys
// tried on the meters' telegrams, and saving wireless nodes.
namespace tessera::ui {
namespace {

using testing::wait_until;

// A clear meter and an encrypted one (security mode 5 under kMeterKey, one
// record: 6-digit BCD volume 123456 l) whose radio module relays it decrypted
// once it holds `module_key` for it.
const tessera::test::wireless::Key kMeterKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
std::string radio(const std::string& module_key = "000102030405060708090A0B0C0D0E0F")
{
    namespace w = tessera::test::wireless;
    w::Telegram t;
    t.link = {0x0443, 0x55332211, 0x01, 0x07};
    t.access = 0x03;
    t.records = w::hex("2F2F 0B13 563412");
    t.records.resize(16, 0x2F);
    const std::string encrypted = w::hex_text(w::build(t, kMeterKey)).substr(3); // from the C field
    return R"({"speed": 1, "wireless": {"period_ms": 40, "repeat": true, "telegrams": [
    {"body": "44 4304 11223344 01 07 7A 01 00 0000 2F2F 0C13 78563412", "rssi": 80},
    {"body": ")" + encrypted + R"(", "rssi": 90, "key": ")" + module_key + R"(",
     "decrypted": "44 4304 11223355 01 07 7A 04 00 1005 2F2F 0B13 563412"}]}})";
}

class WirelessScanTest : public ScanDecodeTest {
protected:
    void open_wireless(const test::MbusSim* sim)
    {
        open(10, 10000);
        child<QComboBox>("CB_ScanMethod")->setCurrentIndex(1);
        if (sim)
            child<QLineEdit>("E_Port")->setText(QString::number(sim->port()));
    }
    QString cell(int row, int column)
    {
        auto* grid = child<QTableView>("ASG_Wireless");
        return grid->model()->index(row, column).data().toString();
    }
};

TEST_F(WirelessScanTest, SettingsOfTheWirelessMethodAndThePortCheck)
{
    open_wireless(nullptr);
    for (const char* shown : {"E_Port", "CB_wMBus_Mode", "CB_wMBus_Radio_Channel", "Btn_StartScan"})
        EXPECT_TRUE(visible(shown)) << shown;
    for (const char* hidden : {"CB_ScanBy", "CB_MBus_Baud", "E_Opt_Cut_After", "ASG_Wireless"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_EQ(child<QLineEdit>("E_Port")->text(), QStringLiteral("502"));
    auto* modes = child<QComboBox>("CB_wMBus_Mode");
    ASSERT_EQ(modes->count(), 5);
    EXPECT_EQ(modes->itemText(2), QStringLiteral("N1"));
    auto* channels = child<QComboBox>("CB_wMBus_Radio_Channel");
    ASSERT_EQ(channels->count(), 9);
    EXPECT_EQ(channels->itemText(6), QStringLiteral("0 @ 19200 bps"));

    for (const char* port : {"70000", "-1", "abc", ""}) {
        SCOPED_TRACE(port);
        boxes.clear();
        child<QLineEdit>("E_Port")->setText(QString::fromLatin1(port));
        click("Btn_StartScan");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Port must be between 0 and 65535");
        EXPECT_EQ(dialog->scan_state(), 1);
        EXPECT_FALSE(dialog->engine().InScan());
    }
}

TEST_F(WirelessScanTest, ReceptionFillsTheGridTakesAKeyAndSavesWirelessNodes)
{
    test::MbusSim sim(radio());
    open_wireless(&sim);
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 4);
    EXPECT_TRUE(visible("ASG_Wireless"));
    EXPECT_TRUE(visible("Btn_StopScan"));
    auto* grid = child<QTableView>("ASG_Wireless");
    ASSERT_TRUE(wait_until([&] { return !cell(1, 0).isEmpty(); }))
        << boxes.last_text() << "|" << cell(0, 0).toStdString() << "|" << dialog->scan_state();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(visible("L_Receiving"));
    EXPECT_TRUE(
        child<QLabel>("L_Receiving")->text().startsWith(QStringLiteral("Receiving... meters heard: 2")))
        << child<QLabel>("L_Receiving")->text().toStdString();

    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("0x44"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("ABC(0443)"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("44332211"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("1 (01)"));
    EXPECT_EQ(cell(0, 11), QStringLiteral("-82"));
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xA8, 0xFF, 0xA8));
    EXPECT_EQ(grid->model()->index(1, 7).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xBB, 0xB9));
    EXPECT_EQ(grid->model()->headerData(12, Qt::Horizontal).toString(), QStringLiteral("Cripted"));

    // The tree of the encrypted meter.
    dialog->show_wireless_tree(1);
    auto* tree = child<QTreeWidget>("VST_Wireless");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0),
              QStringLiteral("Manufacturer = ABC - Address = 55332211 - Version = 1 "
                             "- Device Type = 7 - CRIPTED!!"));

    // A selected row keeps its colour (clear green, encrypted red) in the middle of its cells.
    grid->selectRow(0);
    QCoreApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    EXPECT_EQ(QColor(shot.pixel(first.right() - 3, first.center().y())), QColor(0xA8, 0xFF, 0xA8));

    // Enter Key: a visible button and the grid's menu, for an encrypted row only.
    auto* enter_key = child<QPushButton>("Btn_EnterKey");
    EXPECT_TRUE(enter_key->isVisible());
    EXPECT_EQ(enter_key->text(), QStringLiteral("Enter Key..."));
    EXPECT_FALSE(enter_key->isEnabled());
    grid->selectRow(1);
    ASSERT_NE(dialog->findChild<QMenu*>(QStringLiteral("PM_Wireless")), nullptr);
    EXPECT_EQ(dialog->findChild<QMenu*>(QStringLiteral("PM_Wireless"))->actions().value(0)->text(),
              QStringLiteral("Enter Key..."));
    ASSERT_TRUE(wait_until([&] { return enter_key->isEnabled(); }));

    // A key in lower case is refused and the dialog stays open; then the key is taken.
    type_keys(enter_key, {QStringLiteral("000102030405060708090a0b0c0d0e0f"),
                          QStringLiteral("000102030405060708090A0B0C0D0E"),
                          QStringLiteral("000102030405060708090A0B0C0D0E0F")});
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "Error!! Acceptable characters are from 0 to 9 and from A to F");
    EXPECT_EQ(boxes.shown[1].text, "Error!! The Key must contain 16 bytes (32 characters in HEX)");
    EXPECT_EQ(boxes.shown[2].text, "Key fits: 1 records"); // tried on the meter's telegram first
    ASSERT_TRUE(wait_until([&] {
        return grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>() ==
               QColor(0xA8, 0xFF, 0xA8);
    }));

    // The clear meter's tree: untick its record.
    dialog->show_wireless_tree(0);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0),
              QStringLiteral("Manufacturer = ABC - Address = 44332211 - Version = 1 - Device Type = 7 - "));
    ASSERT_EQ(top->childCount(), 1);
    ASSERT_EQ(top->child(0)->childCount(), 12);
    top->setCheckState(0, Qt::Unchecked);

    boxes.clear();
    click("Btn_StopScan");
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 5);
    EXPECT_TRUE(visible("Btn_SaveConf"));
    EXPECT_TRUE(visible("ASG_Wireless"));
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Configuration saved! 2 meters in ", 0), 0u) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("\"M-Bus Wireless\" is not set to Present"), std::string::npos);
    const MBusNetwork saved = read_mbus_network(state->project.file(SectionFile::MBus));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved[0].wired());
    EXPECT_EQ(saved[0].wMBus_Add, std::to_string(0x44332211));
    EXPECT_FALSE(saved[0].wMBus_En_Key);
    EXPECT_TRUE(saved[1].wMBus_En_Key);
    EXPECT_EQ(saved[1].wMBus_Key[15], "15");
    EXPECT_FALSE(saved[0].Enable);

    click("Btn_NewScan");
    EXPECT_EQ(dialog->scan_state(), 1);
    EXPECT_TRUE(state->scan_lists.wireless.snapshot().empty());
    EXPECT_TRUE(cell(0, 0).isEmpty());
}

// The key dialog tries a key on the meter's last encrypted telegram before it
// goes to the converter; a fitting key decrypts the meter's records here even
// while the converter still relays them encrypted.
TEST_F(WirelessScanTest, ATypedKeyIsTriedOnTheMetersTelegramAndDecryptsItsRecordsHere)
{
    test::MbusSim sim(radio(std::string(32, 'F'))); // the module waits for another key
    open_wireless(&sim);
    click("Btn_StartScan");
    auto* grid = child<QTableView>("ASG_Wireless");
    ASSERT_TRUE(wait_until([&] { return !cell(1, 0).isEmpty(); }));
    grid->selectRow(1);
    auto* enter_key = child<QPushButton>("Btn_EnterKey");
    ASSERT_TRUE(wait_until([&] { return enter_key->isEnabled(); }));
    type_keys(enter_key,
              {QStringLiteral("000102030405060708090A0B0C0D0E0E"), QStringLiteral("000102030405060708090A0B0C0D0E0F")});
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Error!! This key does not decrypt the meter's telegram");
    EXPECT_EQ(boxes.shown[1].text, "Key fits: 1 records");

    auto* tree = child<QTreeWidget>("VST_Wireless");
    const auto records_shown = [&] {
        dialog->show_wireless_tree(1);
        QTreeWidgetItem* top = tree->topLevelItem(0);
        return top != nullptr && top->text(0).endsWith(QStringLiteral("CRIPTED!!")) && top->childCount() == 1 &&
               top->child(0)->text(0).startsWith(QStringLiteral("Value = 123.456 - Type = Volume m3"));
    };
    EXPECT_TRUE(records_shown());
    // Telegram after telegram the records stay, the meter still encrypted on the air.
    QElapsedTimer more;
    more.start();
    ASSERT_TRUE(wait_until([&] { return more.elapsed() > 300; }));
    EXPECT_TRUE(records_shown());
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xBB, 0xB9));

    boxes.clear();
    click("Btn_StopScan");
    ASSERT_TRUE(wait_finished());
    click("Btn_SaveConf");
    const MBusNetwork saved = read_mbus_network(state->project.file(SectionFile::MBus));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].Var_List.size(), 1u); // the records decrypted here are saved with the meter
    EXPECT_TRUE(saved[1].wMBus_En_Key);
}

// Reception uses the converter's port as its own local port unless the
// settings name another; the window shows which.
TEST_F(WirelessScanTest, TheLocalPortIsTheConvertersUnlessTheSettingsNameAnother)
{
    open_wireless(nullptr);
    auto* local = child<QLabel>("L_LocalPort");
    EXPECT_TRUE(local->isVisible());
    EXPECT_EQ(local->text(), QStringLiteral("Local port: 0 (any)")); // the fixture's override
    EXPECT_EQ(dialog->wireless_local_port(), std::optional<std::uint16_t>(0));

    state->settings.MBusLocalPort = mbus::kDefaultLocalPort;
    child<QLineEdit>("E_Port")->setText(QStringLiteral("1502"));
    EXPECT_EQ(dialog->wireless_local_port(), std::nullopt);
    EXPECT_EQ(local->text(), QStringLiteral("Local port: 1502"));
    state->settings.MBusLocalPort = 4000;
    child<QLineEdit>("E_Port")->setText(QStringLiteral("502"));
    EXPECT_EQ(local->text(), QStringLiteral("Local port: 4000"));
}

TEST_F(WirelessScanTest, SecondRadioModuleIsReportedAsNotSupported)
{
    test::MbusSim sim(R"({"radio_module": "RADIOCRAFTS"})");
    open_wireless(&sim);
    click("Btn_StartScan");
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The converter's radio module is not supported for wireless reception");
    EXPECT_EQ(dialog->scan_state(), 1);
}

} // namespace
} // namespace tessera::ui
