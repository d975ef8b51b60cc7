/*
 * Runs the M-Bus scan window against simulated meters, a peer that never answers and hand-made
 * results. The window moves between three states: 1 shows the settings, 2 a running scan and 3 the
 * results. A scan goes on while the test waits, so results are looked at only after
 * wait_finished() or wait_until(). What was found lives in the scan lists of the shared AppState,
 * which outlast a closed window, and Save writes it to the project's M-Bus file. Questions and
 * errors land in boxes, whose replies are scripted before the step that asks.
 */
#include "ui/mbus/ScanDecodeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "MbusSim.h"
#include "ScanDecodeFixture.h"
#include "ScratchDir.h"
#include "SilentPeer.h"
#include "UiFixture.h"
#include "editors/MeterBus.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SectionDialogs.h"

namespace tessera::ui {
namespace {

using testing::wait_until;
using testing::write_text_file;

// Two meters that differ on purpose: the first sends two telegrams that become two records in the
// tree, while the telegram of the second yields no record. The second also leaves out version and
// medium.
const char* const kMeters = R"({"baud": 38400, "speed": 10, "meters": [
    {"primary": 3, "id": "11112222", "manufacturer": "ABC", "version": 2, "medium": 7,
     "telegrams": ["04 13 40 E2 01 00 1F", "02 5D 3C 11"]},
    {"primary": 9, "id": "55556666", "manufacturer": "XYZ", "telegrams": ["0F 01 02 03"]}]})";

using tessera::test::SilentPeer;
using tessera::test::read_file;

TEST_F(ScanDecodeTest, OpensOnTheSettingsWithTheProjectsAddressOverTheConverter)
{
    for (const ModelType model : {ModelType{10}, ModelType{1010}}) {
        // No scan is started here, so nothing has to listen on the port.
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
        // A combo box does not tell whether a single entry is enabled, so the entries are read
        // from its item model.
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
    // Entry 1 is the search by secondary address, as the first line of the device list confirms
    // below.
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
    // The list is hidden once the results are shown, but its lines remain and could still be read
    // above.
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(child<QLabel>("L_NumSlavesValue")->text(), QStringLiteral("2"));

    auto* tree = child<QTreeWidget>("TR_Results");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    // The number after the manufacturer is its three letters packed as five-bit values with A = 1:
    // 1 * 1024 + 2 * 32 + 3 = 1091.
    EXPECT_EQ(first->text(0),
              QStringLiteral("Primary Address = 3 - Secondary Address = 11112222 - Manufacturer = "
                             "ABC(1091) - Version = 2 - Type = 7"));
    ASSERT_EQ(first->childCount(), 2);
    // The value is shown with the decimal sign of the user's locale, so the expected text takes
    // the sign from there as well.
    EXPECT_EQ(first->child(0)->text(0), QStringLiteral("Value = 123") + QLocale().decimalPoint() +
                                            QStringLiteral("456 - Type = Volume m3 (U0S0T0)"));
    ASSERT_EQ(first->child(0)->childCount(), 12);
    EXPECT_EQ(first->child(0)->child(8)->text(0), QStringLiteral("VIF = $13"));
    // The rows below a record only describe it; ticks exist for meters and their records.
    EXPECT_FALSE(first->child(0)->child(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(first->checkState(0), Qt::Checked);
    // A meter that sent no record has no children and keeps its own box.
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);

    first->child(1)->setCheckState(0, Qt::Unchecked);
    // One of the two records is still ticked, so the meter's box is neither on nor off. This half
    // state decides what is saved for the meter below.
    EXPECT_EQ(first->checkState(0), Qt::PartiallyChecked);

    const auto file = state->project.file(SectionFile::MBus);
    // The project has no M-Bus file yet, so this first save asks nothing and shows only its
    // outcome.
    click("Btn_SaveConf");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Configuration saved! 2 meters in ", 0), 0u) << boxes.shown[0].text;
    const MBusNetwork saved = read_mbus_network(file);
    ASSERT_EQ(saved.size(), 2u);
    // Kept to prove further down that Cancel leaves the file unchanged to the byte.
    const std::string text = read_file(file);
    // A meter counts as enabled only when it is fully ticked, and each record keeps its own tick
    // besides. The second meter has no records and was left ticked, so it is enabled.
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
    EXPECT_EQ(read_file(file), text);
    boxes.script(MsgAnswer::No);
    click("Btn_SaveConf");
    // Still 2 and not 4: the meters found take the place of the earlier ones and are not appended
    // to them.
    EXPECT_EQ(read_mbus_network(file).size(), 2u);

    click("Btn_NewScan");
    EXPECT_EQ(dialog->scan_state(), 1);
    // New Scan empties the shared list as well as the tree; otherwise the old meters would come
    // back when the window is reopened.
    EXPECT_TRUE(state->scan_lists.wired.empty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(ScanDecodeTest, ASerialMasterScansTheBusItselfAndAPortThatGoesAwayKeepsWhatWasRead)
{
    test::MbusSim sim(kMeters, {"--serial"});
    // The converter's port is only a placeholder here, since the scans of this test go over the
    // simulator's serial line.
    open(10, 10000);
    auto* hardware = child<QComboBox>("CB_HardwareType");
    hardware->setCurrentIndex(1);
    EXPECT_TRUE(visible("CB_ComPort"));
    EXPECT_FALSE(visible("E_IP1"));
    EXPECT_TRUE(visible("CB_MBus_Baud"));
    // Wireless reception goes through the converter only.
    child<QComboBox>("CB_ScanMethod")->setCurrentIndex(1);
    // Choosing wireless moves the hardware back to Ethernet and locks it. Going back to wired
    // unlocks it, and the serial master is then chosen again for the steps that follow.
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
    // Entry 1 is the secondary search, which has no use for the probe.
    EXPECT_FALSE(child<QCheckBox>("CB_Opt_Probe")->isEnabled());
    child<QComboBox>("CB_MBus_Baud")->setCurrentText(QStringLiteral("38400"));
    port->setCurrentText(QString::fromStdString(sim.serial_path()));
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 2);
    // The hardware cannot be changed while a scan is using it.
    EXPECT_FALSE(hardware->isEnabled());
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(child<QLabel>("L_NumSlavesValue")->text(), QStringLiteral("2"));

    // A port that is not a terminal is refused with its reason.
    click("Btn_NewScan");
    // This path exists and can be opened, so the refusal comes from the terminal check and not
    // from a missing file.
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
    // A port lost in the middle of a scan leads to the results and not back to the settings, so
    // that the meters already read can still be saved.
    EXPECT_EQ(dialog->scan_state(), 3);
    // The broadcast, two selections and two reads make 1 + 2 + 2 = 5 requests, enough to read
    // 11112222 in full. The search had not yet reached 55556666.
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
    // No analyzer means no meters, so the window returns to the settings instead of showing an
    // empty result.
    EXPECT_EQ(dialog->scan_state(), 1);
}

TEST_F(ScanDecodeTest, AScanStillEndingRefusesTheNextStartAndABadAddressStartsNothing)
{
    SilentPeer peer;
    open(10, peer.port);
    // setText() goes past any input validator, so 300, more than the 255 one part of an address
    // can hold, gets as far as the start button.
    child<QLineEdit>("E_IP1")->setText(QStringLiteral("300"));
    click("Btn_StartScan");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, state->text(1239) + "300.0.0.1");
    EXPECT_EQ(dialog->scan_state(), 1);
    // The address is refused before the engine is started, not by a failed connection.
    EXPECT_FALSE(dialog->engine().InScan());

    boxes.clear();
    child<QLineEdit>("E_IP1")->setText(QStringLiteral("127"));
    click("Btn_StartScan");
    EXPECT_EQ(dialog->scan_state(), 2);
    // Closing aborts (after asking); the engine still takes the converter out
    // of analyzer mode, so an immediate new start is refused.
    boxes.script(MsgAnswer::Yes);
    // reject() asks because a scan is running, which is why the reply is scripted one line
    // earlier.
    dialog->reject();
    dialog->FormShow();
    EXPECT_EQ(dialog->scan_state(), 1);
    boxes.clear();
    // No wait may be put between the closing and this click: the refusal appears only while the
    // engine is still ending the aborted scan, although the window already shows the settings.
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
    // Reads the label afresh on each call, so it can serve as the condition for wait_until().
    const auto found_one = [&] { return progress->text().contains(QStringLiteral("Meters found: 1")); };

    click("Btn_StartScan");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(visible("L_StopAbort"));
    // The scan works upwards through the addresses. Once the meter at 3 is found, the one at 9 is
    // still ahead, so stopping here leaves exactly one meter.
    ASSERT_TRUE(wait_until(found_one)) << progress->text().toStdString();
    EXPECT_TRUE(progress->text().startsWith(QStringLiteral("Address "))) << progress->text().toStdString();
    // Checks only the start of the elapsed time, since the seconds depend on how fast the test
    // runs.
    EXPECT_TRUE(progress->text().contains(QStringLiteral(" of 250 - Meters found: 1 - Elapsed: 00:")))
        << progress->text().toStdString();
    click("Btn_StopScan");
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(dialog->scan_state(), 3);
    EXPECT_EQ(child<QTreeWidget>("TR_Results")->topLevelItemCount(), 1);

    // Reopened while the program runs: the stopped scan's results are there.
    dialog->reject();
    // With the scan over, closing asks nothing.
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
    // Abort empties the shared list too, whereas Stop above left its one meter there.
    EXPECT_TRUE(state->scan_lists.wired.empty());

    // Escape during a scan asks; No keeps it running, Yes aborts and closes.
    ASSERT_TRUE(wait_until([&] { return !dialog->engine().InScan(); }));
    click("Btn_StartScan");
    ASSERT_TRUE(wait_until(found_one)) << boxes.last_text() << " " << progress->text().toStdString();
    boxes.clear();
    boxes.script(MsgAnswer::No);
    // Escape and close() below must both lead to the same question; the first is answered No and
    // the second Yes.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "A scan is running. Abort it and close the window? What it has found so far is discarded.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->engine().InScan());
    boxes.script(MsgAnswer::Yes);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    // The window is gone at once, but the engine needs a little longer to end, so its state is
    // waited for.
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
    // The mask has eight places, each a digit or F, which stands for a digit the search has not
    // fixed yet. For example, 1FFFFFFF selects the meters whose number starts with 1.
    const QRegularExpression shape(QStringLiteral("^Secondary mask: [0-9F]{8} - Meters found: \\d+ - Elapsed: \\d\\d:"));
    ASSERT_TRUE(wait_until([&] { return shape.match(progress->text()).hasMatch(); }))
        << progress->text().toStdString();
    // The scan is ended and waited for because the simulator is local to this test and is
    // destroyed before the fixture's dialog.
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
    // The new project has no setting for wired meters, and that counts as not present, so the
    // reminder is added.
    EXPECT_EQ(boxes.shown[0].text,
              "Configuration saved! 2 meters in " + file.string() +
                  "\n\nReminder: the compiled configuration leaves these meters out while "
                  "\"M-Bus on Wire\" is not set to Present in the communication settings.");

    // One meter of the network is another one now.
    MBusNetwork network = read_mbus_network(file);
    // The network now holds 11112222, 99999999 and the extra node, 3 in all. Of the 2 meters
    // found, 11112222 is in it already and 55556666 no longer is, which gives the counts 1, 1, 3
    // and 2 in the question.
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
    // The question comes first because the file exists; the outcome, now without the reminder, is
    // the second box.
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
        // Lets pending layout and resize events take effect; the sizes read before that could
        // belong to the previous step.
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->minimumSizeHint().width(), 800);
        // A size hint covers the content without the title bar, so the limit stays 40 pixels below
        // the 500 of the screen.
        EXPECT_LE(dialog->minimumSizeHint().height(), 460);
        // The frame geometry includes the title bar and borders, which have to lie on the screen
        // as well.
        EXPECT_TRUE(available.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    };
    fits("settings");
    const QSize settings_size = dialog->size();
    for (int i = 0; i < 35; ++i) {
        // The results are put straight into the shared list, so the window can be filled without a
        // scan. 35 meters with 6 records each make 210 records, and the secondary numbers repeat
        // after every tenth meter.
        mbus::TSlave_MBus slave;
        slave.Primary_Addresss = static_cast<std::uint16_t>(i + 1);
        slave.Secondary_Addresss = "1234567" + std::to_string(i % 10);
        slave.descManufacture = "ABC";
        slave.List_Var.resize(6);
        state->scan_lists.wired.push_back(slave);
    }
    dialog->show_results();
    fits("wired results");
    // The results step really makes the window wider; without this the check that it shrinks back
    // would prove nothing.
    EXPECT_GT(dialog->size().width(), settings_size.width());
    click("Btn_NewScan");
    fits("new scan");
    EXPECT_EQ(dialog->size(), settings_size);

    child<QComboBox>("CB_ScanMethod")->setCurrentIndex(1);
    fits("wireless settings");
    dialog->show_wireless_results();
    fits("wireless results");

    // A size set by hand, so that the size found after reopening cannot be one the window chose
    // for a step.
    dialog->resize(700, 450);
    // Closing the window is what stores its geometry.
    dialog->reject();
    EXPECT_TRUE(std::filesystem::exists(program_dir.path() / "TesseraWindows.ini"));
    // A window reopens on results that were kept, so the list is emptied first and does not
    // influence how the next one opens.
    state->scan_lists.wireless.clear();
    // A second window object is used, so the size cannot simply be left over in the first one.
    TFScanDecode again(*state);
    again.FormShow();
    EXPECT_EQ(again.size(), QSize(700, 450));
}

TEST_F(ScanDecodeTest, MainWindowOpensTheScanWindowForTheMBusModels)
{
    make_current_project("Meters");
    state = make_state(10);
    TFTesseraFirmWare window(*state);
    plug_section_dialogs(window);
    QString opened;
    on_modal = [&](QDialog& d) {
        opened = d.objectName();
        // The cast to a reference throws if some other dialog was opened, so the checks below
        // cannot run on the wrong window.
        auto& scan = dynamic_cast<TFScanDecode&>(d);
        EXPECT_EQ(scan.FileName_MBus, state->project.file(SectionFile::MBus));
        EXPECT_EQ(scan.XML_Code_Dev, 15);
        EXPECT_EQ(scan.Form_Type, 1);
        // Ends the dialog right away; the test is about what the main window hands over, and no
        // scan is started.
        return static_cast<int>(QDialog::Rejected);
    };
    window.Btn_ScanDecodeClick();
    // The name is set only inside the handler, so this also fails when no dialog was opened at
    // all.
    EXPECT_EQ(opened, QStringLiteral("TFScanDecode"));
}

} // namespace
} // namespace tessera::ui
