#include "ui/mbus/ScanDecodeDialog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "MbusSim.h"
#include "SilentPeer.h"
#include "UiFixture.h"
#include "WirelessKit.h"
#include "editors/MeterBus.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SectionDialogs.h"

namespace tessera::ui {
namespace {

using testing::UiTest;
using testing::wait_until;
using testing::write_text_file;

const char* const kMeters = R"({"baud": 38400, "speed": 10, "meters": [
    {"primary": 3, "id": "11112222", "manufacturer": "ABC", "version": 2, "medium": 7,
     "telegrams": ["04 13 40 E2 01 00 1F", "02 5D 3C 11"]},
    {"primary": 9, "id": "55556666", "manufacturer": "XYZ", "telegrams": ["0F 01 02 03"]}]})";

using tessera::test::SilentPeer;

std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScanDecodeTest : public UiTest {
protected:
    void open(ModelType model, std::uint16_t converter_port)
    {
        std::filesystem::create_directories(program_dir.path() / "PROJECTS" / "Plant" / "bin");
        state = make_state(model);
        state->project = Project::at(program_dir.path() / "PROJECTS" / "Plant");
        state->settings.MBusConverterPort = converter_port;
        state->settings.MBusLocalPort = 0;
        write_text_file(state->project.file(SectionFile::ParGen),
                        "<ParGen><Modbus_TCP_Slave_IP1>127</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>0"
                        "</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
                        "<Modbus_TCP_Slave_IP4>1</Modbus_TCP_Slave_IP4></ParGen>");
        dialog = std::make_unique<TFScanDecode>(*state);
        dialog->FileName_MBus = state->project.file(SectionFile::MBus);
        dialog->FormShow();
        dialog->show();
    }
    template <class T> T* child(const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool visible(const char* name) { return child<QWidget>(name)->isVisible(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    bool wait_finished(int ms = 20000)
    {
        QSignalSpy spy(dialog.get(), &TFScanDecode::scanFinished);
        return spy.wait(ms);
    }
    // Opens the key dialog with `opener` and types each text with OK; every
    // text but the last must leave the dialog open.
    void type_keys(QPushButton* opener, const std::vector<QString>& texts)
    {
        QTimer::singleShot(0, dialog.get(), [this, texts] {
            auto& keys = dialog->key_dialog();
            auto* field = keys.findChild<QLineEdit*>(QStringLiteral("E_Key"));
            for (std::size_t i = 0; i < texts.size(); ++i) {
                field->setText(texts[i]);
                keys.Btn_OKClick();
                if (i + 1 < texts.size())
                    EXPECT_TRUE(keys.isVisible()) << texts[i].toStdString();
            }
        });
        opener->click();
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<TFScanDecode> dialog;
};

TEST_F(ScanDecodeTest, OpensOnTheSettingsWithTheProjectsAddressOverTheConverter)
{
    for (const ModelType model : {ModelType{10}, ModelType{1010}}) {
        open(model, 10000);
        EXPECT_EQ(dialog->scan_state(), 1);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scan & Decode"));
        for (const char* shown :
             {"Btn_StartScan", "CB_ScanMethod", "CB_ScanBy", "CB_MBus_Baud", "E_Opt_Cut_After"})
            EXPECT_TRUE(visible(shown)) << shown;
        for (const char* hidden : {"Btn_StopScan", "Btn_AbortScan", "Btn_NewScan", "Btn_SaveConf",
                                   "LB_Devices", "TR_Results", "CB_ComPort"})
            EXPECT_FALSE(visible(hidden)) << hidden;
        auto* hardware = child<QComboBox>("CB_HardwareType");
        EXPECT_EQ(hardware->currentText(), QStringLiteral("Ethernet"));
        EXPECT_EQ(hardware->itemText(1), QStringLiteral("Serial M-Bus master"));
        EXPECT_TRUE(hardware->isEnabled());
        EXPECT_FALSE(child<QCheckBox>("CB_Opt_Probe")->isChecked());
        EXPECT_EQ(child<QComboBox>("CB_MBus_Baud")->currentText(), QStringLiteral("2400"));
        EXPECT_EQ(child<QComboBox>("CB_MBus_Parity")->currentText(), QStringLiteral("EVEN"));
        EXPECT_EQ(child<QLineEdit>("E_Opt_Cut_After")->text(), QStringLiteral("3"));
        const QString ip = child<QLineEdit>("E_IP1")->text() + QLatin1Char('.') +
                           child<QLineEdit>("E_IP2")->text() + QLatin1Char('.') +
                           child<QLineEdit>("E_IP3")->text() + QLatin1Char('.') +
                           child<QLineEdit>("E_IP4")->text();
        EXPECT_EQ(ip, QStringLiteral("127.0.0.1"));
        auto* methods = qobject_cast<QStandardItemModel*>(child<QComboBox>("CB_ScanMethod")->model());
        EXPECT_EQ(methods->item(0)->text(), QStringLiteral("M-Bus Wired"));
        EXPECT_EQ(methods->item(1)->text(), QStringLiteral("M-Bus Wireless"));
        EXPECT_TRUE(methods->item(1)->isEnabled());
    }
}

TEST_F(ScanDecodeTest, ScanShowsTheDeviceListThenTheTreeAndSavesTheTickedRecords)
{
    test::MbusSim sim(kMeters);
    open(10, sim.port());
    child<QComboBox>("CB_ScanBy")->setCurrentIndex(1);
    child<QComboBox>("CB_MBus_Baud")->setCurrentText(QStringLiteral("38400"));
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 2);
    EXPECT_TRUE(visible("Btn_StopScan"));
    EXPECT_TRUE(visible("Btn_AbortScan"));
    EXPECT_TRUE(visible("LB_Devices"));
    EXPECT_FALSE(visible("Btn_StartScan"));
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_TRUE(boxes.shown.empty());

    // Every report reached the list, in order.
    auto* list = child<QListWidget>("LB_Devices");
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Start Scan By Secondary Address"),
                                  QStringLiteral("ID = 11112222"), QStringLiteral("ID = 55556666"),
                                  QStringLiteral("Finish Scan By Secondary Address")}));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(child<QLabel>("L_NumSlavesValue")->text(), QStringLiteral("2"));

    auto* tree = child<QTreeWidget>("TR_Results");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    EXPECT_EQ(first->text(0),
              QStringLiteral("Primary Address = 3 - Secondary Address = 11112222 - Manufacturer = "
                             "ABC(1091) - Version = 2 - Type = 7"));
    ASSERT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->child(0)->text(0), QStringLiteral("Value = 123") + QLocale().decimalPoint() +
                                            QStringLiteral("456 - Type = Volume m3 (U0S0T0)"));
    ASSERT_EQ(first->child(0)->childCount(), 12);
    EXPECT_EQ(first->child(0)->child(8)->text(0), QStringLiteral("VIF = $13"));
    EXPECT_FALSE(first->child(0)->child(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(first->checkState(0), Qt::Checked);
    // A meter that sent no record has no children and keeps its own box.
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);

    first->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(first->checkState(0), Qt::PartiallyChecked);

    const auto file = state->project.file(SectionFile::MBus);
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Configuration saved! 2 meters in ", 0), 0u) << boxes.shown[0].text;
    const MBusNetwork saved = read_mbus_network(file);
    ASSERT_EQ(saved.size(), 2u);
    const std::string text = read_text(file);
    EXPECT_FALSE(saved[0].Enable); // partly ticked
    EXPECT_EQ(saved[0].Node_ID_Primary, 3);
    EXPECT_EQ(saved[0].Node_ID_Secondary, 11112222);
    EXPECT_FALSE(saved[0].Var_List.at(1).Enable);
    EXPECT_TRUE(saved[1].Enable);
    EXPECT_EQ(saved[1].Node_ID_Primary, 9);

    // The document exists now: Cancel keeps it, No replaces it.
    boxes.clear();
    boxes.script(MsgAnswer::Cancel);
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(read_text(file), text);
    boxes.script(MsgAnswer::No);
    click("Btn_SaveConf");
    EXPECT_EQ(read_mbus_network(file).size(), 2u);

    click("Btn_NewScan");
    EXPECT_EQ(dialog->scan_state(), 1);
    EXPECT_TRUE(state->scan_lists.wired.empty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(ScanDecodeTest, ASerialMasterScansTheBusItselfAndAPortThatGoesAwayKeepsWhatWasRead)
{
    test::MbusSim sim(kMeters, {"--serial"});
    open(10, 10000);
    auto* hardware = child<QComboBox>("CB_HardwareType");
    hardware->setCurrentIndex(1);
    EXPECT_TRUE(visible("CB_ComPort"));
    EXPECT_FALSE(visible("E_IP1"));
    EXPECT_TRUE(visible("CB_MBus_Baud"));
    // Wireless reception goes through the converter only.
    child<QComboBox>("CB_ScanMethod")->setCurrentIndex(1);
    EXPECT_EQ(hardware->currentIndex(), 0);
    EXPECT_FALSE(hardware->isEnabled());
    child<QComboBox>("CB_ScanMethod")->setCurrentIndex(0);
    EXPECT_TRUE(hardware->isEnabled());
    hardware->setCurrentIndex(1);

    // No port chosen: nothing starts.
    auto* port = child<QComboBox>("CB_ComPort");
    port->setCurrentText(QString());
    click("Btn_StartScan");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Choose the serial port of the M-Bus master");
    EXPECT_EQ(dialog->scan_state(), 1);
    boxes.clear();

    // The probe goes with the primary scan only.
    child<QComboBox>("CB_ScanBy")->setCurrentIndex(1);
    EXPECT_FALSE(child<QCheckBox>("CB_Opt_Probe")->isEnabled());
    child<QComboBox>("CB_MBus_Baud")->setCurrentText(QStringLiteral("38400"));
    port->setCurrentText(QString::fromStdString(sim.serial_path()));
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 2);
    EXPECT_FALSE(hardware->isEnabled());
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(child<QLabel>("L_NumSlavesValue")->text(), QStringLiteral("2"));

    // A port that is not a terminal is refused with its reason.
    click("Btn_NewScan");
    port->setCurrentText(QStringLiteral("/dev/null"));
    click("Btn_StartScan");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The serial port cannot be used: /dev/null: not a terminal, so not a serial port");
    boxes.clear();

    // The line goes with the sixth request: after the broadcast, the
    // selections by 0 and 1 and the two reads of the meter 1 selects.
    test::MbusSim vanishing(kMeters, {"--serial", "--vanish-after", "6"});
    port->setCurrentText(QString::fromStdString(vanishing.serial_path()));
    click("Btn_StartScan");
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("The serial port went away during the scan", 0), 0u);
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_EQ(child<QLabel>("L_NumSlavesValue")->text(), QStringLiteral("1"));
}

TEST_F(ScanDecodeTest, NoConverterShowsItsErrorAndReturnsToTheSettings)
{
    SilentPeer peer;
    open(10, peer.port);
    click("Btn_StartScan");
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Error! Device Analyzer not found");
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(dialog->scan_state(), 1);
}

TEST_F(ScanDecodeTest, AScanStillEndingRefusesTheNextStartAndABadAddressStartsNothing)
{
    SilentPeer peer;
    open(10, peer.port);
    child<QLineEdit>("E_IP1")->setText(QStringLiteral("300"));
    click("Btn_StartScan");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, state->text(1239) + "300.0.0.1");
    EXPECT_EQ(dialog->scan_state(), 1);
    EXPECT_FALSE(dialog->engine().InScan());

    boxes.clear();
    child<QLineEdit>("E_IP1")->setText(QStringLiteral("127"));
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 2);
    // Closing aborts (after asking); the engine still takes the converter out
    // of analyzer mode, so an immediate new start is refused.
    boxes.script(MsgAnswer::Yes);
    dialog->reject();
    dialog->FormShow();
    EXPECT_EQ(dialog->scan_state(), 1);
    boxes.clear();
    click("Btn_StartScan");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Another Scan Operation in Progress. Try again when finish");
}

// A primary scan shows the address it is at, the meters found and the time
// it has run; Stop keeps what was found (shown again on reopening), Abort
// discards it, and Escape during a scan asks first.
TEST_F(ScanDecodeTest, ProgressStopKeepsAbortDiscardsAndClosingDuringAScanAsks)
{
    test::MbusSim sim(kMeters);
    open(10, sim.port());
    auto* progress = child<QLabel>("L_Progress");
    EXPECT_FALSE(progress->isVisible());
    EXPECT_NE(child<QLabel>("L_StopAbort")->text().toStdString().find("keeps the meters found"),
              std::string::npos);
    const auto found_one = [&] { return progress->text().contains(QStringLiteral("Meters found: 1")); };

    click("Btn_StartScan");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(visible("L_StopAbort"));
    ASSERT_TRUE(wait_until(found_one)) << progress->text().toStdString();
    EXPECT_TRUE(progress->text().startsWith(QStringLiteral("Address "))) << progress->text().toStdString();
    EXPECT_TRUE(progress->text().contains(QStringLiteral(" of 250 - Meters found: 1 - Elapsed: 00:")))
        << progress->text().toStdString();
    click("Btn_StopScan");
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_EQ(child<QTreeWidget>("TR_Results")->topLevelItemCount(), 1);

    // Reopened while the program runs: the stopped scan's results are there.
    dialog->reject();
    EXPECT_TRUE(boxes.shown.empty());
    dialog->FormShow();
    dialog->show();
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_EQ(child<QTreeWidget>("TR_Results")->topLevelItemCount(), 1);

    click("Btn_NewScan");
    click("Btn_StartScan");
    ASSERT_TRUE(wait_until(found_one));
    click("Btn_AbortScan");
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 1);
    EXPECT_TRUE(state->scan_lists.wired.empty());

    // Escape during a scan asks; No keeps it running, Yes aborts and closes.
    ASSERT_TRUE(wait_until([&] { return !dialog->engine().InScan(); }));
    click("Btn_StartScan");
    ASSERT_TRUE(wait_until(found_one)) << boxes.last_text() << " " << progress->text().toStdString();
    boxes.clear();
    boxes.script(MsgAnswer::No);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "A scan is running. Abort it and close the window? What it has found so far is discarded.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->engine().InScan());
    boxes.script(MsgAnswer::Yes);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(wait_until([&] { return !dialog->engine().InScan(); }));
    dialog->FormShow();
    EXPECT_EQ(dialog->scan_state(), 1);
    EXPECT_TRUE(state->scan_lists.wired.empty());
}

// A secondary search shows the mask it is at instead of an address.
TEST_F(ScanDecodeTest, SecondarySearchShowsItsMask)
{
    test::MbusSim sim(kMeters);
    open(10, sim.port());
    child<QComboBox>("CB_ScanBy")->setCurrentIndex(1);
    auto* progress = child<QLabel>("L_Progress");
    click("Btn_StartScan");
    const QRegularExpression shape(QStringLiteral("^Secondary mask: [0-9F]{8} - Meters found: \\d+ - Elapsed: \\d\\d:"));
    ASSERT_TRUE(wait_until([&] { return shape.match(progress->text()).hasMatch(); }))
        << progress->text().toStdString();
    click("Btn_StopScan");
    ASSERT_TRUE(wait_finished());
}

// The save question names the three choices with their counts; the outcome
// names the file and the number of meters, and reminds the user when the
// project's settings leave wired meters out of the configuration.
TEST_F(ScanDecodeTest, SaveNamesTheChoicesTheFileAndWhatTheSettingsLeaveOut)
{
    test::MbusSim sim(kMeters);
    open(10, sim.port());
    child<QComboBox>("CB_ScanBy")->setCurrentIndex(1);
    child<QComboBox>("CB_MBus_Baud")->setCurrentText(QStringLiteral("38400"));
    click("Btn_StartScan");
    ASSERT_TRUE(wait_finished());
    const auto file = state->project.file(SectionFile::MBus);

    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Configuration saved! 2 meters in " + file.string() +
                  "\n\nReminder: the compiled configuration leaves these meters out while "
                  "\"M-Bus on Wire\" is not set to Present in the communication settings.");

    // One meter of the network is another one now.
    MBusNetwork network = read_mbus_network(file);
    network[1].Node_ID_Secondary = 99999999;
    TNodo extra;
    extra.Node_ID_Primary = 41;
    extra.MBus_Type = kWiredMBus;
    network.push_back(extra);
    write_mbus_network(network, file);
    boxes.clear();
    boxes.script(MsgAnswer::Cancel);
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(boxes.shown[0].text,
              "Yes: add the 1 meters not yet in the network (1 meters found are in it already "
              "and are not added again). No: replace the network's 3 nodes with the 2 meters "
              "found. Cancel: save nothing.");
    EXPECT_EQ(read_mbus_network(file).size(), 3u);

    // With wired meters present in the settings there is nothing to remind of.
    write_text_file(state->project.file(SectionFile::ParGen),
                    "<ParGen><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present></ParGen>");
    boxes.clear();
    boxes.script(MsgAnswer::No);
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Configuration saved! 2 meters in " + file.string());
    EXPECT_EQ(read_mbus_network(file).size(), 2u);
}

// At every step the window lies within the screen's available area, and the
// 800x500 pixels of a 1600x1000 screen at 200 % are enough for it; after New
// Scan it shrinks back, and its geometry is remembered.
TEST_F(ScanDecodeTest, FitsTheScreenAtEveryStepAndRemembersItsGeometry)
{
    open(10, 10000);
    const QRect available = dialog->screen()->availableGeometry();
    const auto fits = [&](const char* step) {
        SCOPED_TRACE(step);
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->minimumSizeHint().width(), 800);
        EXPECT_LE(dialog->minimumSizeHint().height(), 460);
        EXPECT_TRUE(available.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    };
    fits("settings");
    const QSize settings_size = dialog->size();
    for (int i = 0; i < 35; ++i) {
        mbus::TSlave_MBus slave;
        slave.Primary_Addresss = static_cast<std::uint16_t>(i + 1);
        slave.Secondary_Addresss = "1234567" + std::to_string(i % 10);
        slave.descManufacture = "ABC";
        slave.List_Var.resize(6);
        state->scan_lists.wired.push_back(slave);
    }
    dialog->show_results();
    fits("wired results");
    EXPECT_GT(dialog->size().width(), settings_size.width());
    click("Btn_NewScan");
    fits("new scan");
    EXPECT_EQ(dialog->size(), settings_size);

    child<QComboBox>("CB_ScanMethod")->setCurrentIndex(1);
    fits("wireless settings");
    dialog->show_wireless_results();
    fits("wireless results");

    dialog->resize(700, 450);
    dialog->reject();
    EXPECT_TRUE(std::filesystem::exists(program_dir.path() / "TesseraWindows.ini"));
    state->scan_lists.wireless.clear();
    TFScanDecode again(*state);
    again.FormShow();
    EXPECT_EQ(again.size(), QSize(700, 450));
}

// Meter A sends in the clear, meter C encrypted until the module has its key.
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

TEST_F(ScanDecodeTest, MainWindowOpensTheScanWindowForTheMBusModels)
{
    std::filesystem::create_directories(program_dir.path() / "PROJECTS" / "Meters");
    Settings settings;
    settings.ProjectName = "Meters";
    Save_Setting(settings, settings_file(program_dir.path()));
    state = make_state(10);
    TFTesseraFirmWare window(*state);
    plug_section_dialogs(window);
    QString opened;
    on_modal = [&](QDialog& d) {
        opened = d.objectName();
        auto& scan = dynamic_cast<TFScanDecode&>(d);
        EXPECT_EQ(scan.FileName_MBus, state->project.file(SectionFile::MBus));
        EXPECT_EQ(scan.XML_Code_Dev, 15);
        EXPECT_EQ(scan.Form_Type, 1);
        return static_cast<int>(QDialog::Rejected);
    };
    window.Btn_ScanDecodeClick();
    EXPECT_EQ(opened, QStringLiteral("TFScanDecode"));
}

} // namespace
} // namespace tessera::ui
