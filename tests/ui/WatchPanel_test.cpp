#include "ui/mbus/WatchPanel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "MbusSim.h"
#include "ScaledTime.h"
#include "UiFixture.h"
#include "editors/MeterBus.h"
#include "mbus/LinkLayer.h"
#include "mbus/RecordDecoder.h"
#include "ui/mbus/ScanDecodeDialog.h"

namespace tessera::ui {
namespace {

using testing::UiTest;
using testing::read_text_file;
using testing::wait_until;

constexpr std::uint64_t kSpeed = 10;

// Meter 3: a volume rising 1 litre per readout and a temperature; meter 9
// never answers a request.
const char* const kMeters = R"({"baud": 38400, "speed": 10, "meters": [
    {"primary": 3, "id": "11112222", "manufacturer": "ABC",
     "telegrams": [[{"hex": "04 13 40 E2 01 00", "drift": 1}, "02 5D 3C 11"]]},
    {"primary": 9, "id": "55556666", "silent": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20],
     "telegrams": ["04 13 01 00 00 00"]}]})";

class WatchPanelTest : public UiTest {
protected:
    void open(std::uint16_t port)
    {
        state = make_state(10);
        mbus::ScanSettings s;
        s.IP_Address = "127.0.0.1";
        s.converter_port = port;
        s.local_port = 0;
        s.Baudrate = 38400;
        s.Cut_After = 1;
        s.Readout_Meters = {3, 9};
        std::vector<WatchedRecord> records{
            {3, 0, "3", "Volume", "m3", true},
            {3, 1, "3", "Temperature", "°C", true},
            {9, 0, "9", "Volume", "m3", true},
        };
        panel = std::make_unique<TFWatchPanel>(*state, clock, transport, s, records);
        panel->FormShow();
        panel->show();
    }
    template <class T> T* child(const char* name) { return testing::child<T>(*panel, name); }
    QString cell(int row, int column) { return child<QTableWidget>("TB_Last")->item(row, column)->text(); }

    UdpSocket socket;
    test::ScaledClock clock{kSpeed};
    test::ScaledTransport transport{socket, kSpeed};
    std::unique_ptr<AppState> state;
    std::unique_ptr<TFWatchPanel> panel;
};

TEST_F(WatchPanelTest, WatchesPlotsPerUnitShowsTheLastValuesAndStopsAtOnce)
{
    test::MbusSim sim(kMeters);
    open(sim.port());
    EXPECT_EQ(panel->chart_count(), 2u); // m3 and °C
    EXPECT_EQ(child<QSpinBox>("E_Every")->minimum(), 1);
    EXPECT_EQ(panel->progress_text(), QStringLiteral("Not started: choose the period, then Start"));

    child<QSpinBox>("E_Every")->setValue(2);
    child<QPushButton>("Btn_Start")->click();
    EXPECT_TRUE(panel->running());
    EXPECT_FALSE(child<QPushButton>("Btn_Start")->isEnabled());
    bool waited = false;
    ASSERT_TRUE(wait_until([&] {
        waited = waited || panel->progress_text().startsWith(QStringLiteral("Next reading in "));
        return panel->series(0).points().size() >= 3;
    }));
    EXPECT_TRUE(waited);
    EXPECT_TRUE(panel->progress_text().contains(QStringLiteral("round "))) << panel->progress_text().toStdString();

    // The volume rises by one litre per round, a period apart.
    const std::vector<mbus::WatchPoint> points = panel->series(0).points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].v - points[i - 1].v, 0.001, 1e-9);
        EXPECT_NEAR(points[i].t - points[i - 1].t, 2000, 1000);
    }
    EXPECT_FALSE(panel->series(1).points().empty());
    EXPECT_TRUE(panel->series(2).points().empty());
    panel->redraw();
    EXPECT_EQ(cell(2, 2), QStringLiteral("no answer"));
    EXPECT_FALSE(cell(0, 2).isEmpty());
    EXPECT_FALSE(cell(0, 4).isEmpty()); // the time of the last value
    EXPECT_EQ(panel->plotted_count(0), panel->series(0).points().size());

    QSignalSpy ended(panel.get(), &TFWatchPanel::watchEnded);
    child<QPushButton>("Btn_Stop")->click();
    EXPECT_FALSE(panel->running());
    EXPECT_TRUE(panel->progress_text().startsWith(QStringLiteral("Stopped after round ")));
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(child<QPushButton>("Btn_Start")->isEnabled());
    EXPECT_EQ(sim.received().back(), test::hex_of_text(mbus::kDisableAnalyzer));
    EXPECT_TRUE(boxes.shown.empty());

    // Closing with the log not saved asks; No stays.
    boxes.script(MsgAnswer::No);
    panel->reject();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The log of this watch has not been saved. Close and discard it?");
    EXPECT_TRUE(panel->isVisible());

    // Save Log writes every reading; then closing asks nothing.
    const auto file = program_dir.path() / "watch.csv";
    on_modal = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.selectFile(QString::fromStdString(file.string()));
        return static_cast<int>(QDialog::Accepted);
    };
    child<QPushButton>("Btn_SaveLog")->click();
    const std::string log = read_text_file(file);
    EXPECT_EQ(log.rfind(mbus::watch_csv_header(), 0), 0u);
    EXPECT_NE(log.find(",3,11112222,1,Volume m3,"), std::string::npos);
    EXPECT_NE(log.find(",9,,,,,,,,,no answer\n"), std::string::npos);
    boxes.clear();
    panel->reject();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(WatchPanelTest, NoConverterIsShownAndTheWatchEnds)
{
    test::MbusSim sim(R"({"speed": 10, "analyzer": false, "meters": []})");
    open(sim.port());
    QSignalSpy ended(panel.get(), &TFWatchPanel::watchEnded);
    child<QPushButton>("Btn_Start")->click();
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Error! Device Analyzer not found");
    EXPECT_FALSE(panel->running());
}

TEST_F(WatchPanelTest, KeepsAtMostTheBoundOfPointsPerRecordAndPlotsFewerStill)
{
    open(1);
    mbus::WatchReading r;
    r.meter = 3;
    mbus::TVariable_MBus v;
    v.value_kind = mbus::kValueNumber;
    r.records = {v, v};
    const auto start = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < mbus::kMaxWatchPoints + 500; ++i) {
        r.at = start + std::chrono::seconds(i);
        r.records[0].NumberStr = std::to_string(i % 97);
        panel->add_reading(r);
    }
    EXPECT_LE(panel->series(0).points().size(), mbus::kMaxWatchPoints);
    EXPECT_GE(panel->series(0).points().size(), mbus::kMaxWatchPoints / 2);
    panel->redraw();
    EXPECT_LE(panel->plotted_count(0), 2000u);
    EXPECT_GT(panel->plotted_count(0), 0u);
}

// The scan window's Watch... takes the ticked records of the result tree.
TEST_F(WatchPanelTest, TheScanWindowWatchesTheTickedRecords)
{
    state = make_state_in(10, program_dir.path() / "PROJECTS" / "Plant", "bin");
    const std::uint8_t records[] = {0x04, 0x13, 0x40, 0xE2, 0x01, 0x00, 0x02, 0x5D, 0x3C, 0x11};
    for (const std::uint16_t address : {3, 17}) {
        mbus::TSlave_MBus slave;
        slave.Primary_Addresss = address;
        slave.Secondary_Addresss = address == 3 ? "12345673" : "12AB";
        mbus::decode_records(records, slave.List_Var, {"", "", "."});
        state->scan_lists.wired.push_back(std::move(slave));
    }
    TFScanDecode scan(*state);
    scan.FormShow();
    scan.show();
    scan.show_results();
    auto* tree = scan.findChild<QTreeWidget*>(QStringLiteral("TR_Results"));
    tree->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    std::vector<QString> rows;
    std::vector<std::uint32_t> meters;
    on_modal = [&](QDialog& dialog) {
        auto& panel = dynamic_cast<TFWatchPanel&>(dialog);
        meters = panel.scan_settings().Readout_Meters;
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("TB_Last"));
        for (int i = 0; table && i < table->rowCount(); ++i)
            rows.push_back(table->item(i, 0)->text() + QLatin1Char(' ') + table->item(i, 1)->text());
        return static_cast<int>(QDialog::Rejected);
    };
    auto* watch = scan.findChild<QPushButton*>(QStringLiteral("Btn_Watch"));
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->isVisible());
    EXPECT_EQ(watch->text(), QStringLiteral("Watch..."));
    watch->click();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], QStringLiteral("3 Volume m3 (U0S0T0)"));
    EXPECT_EQ(meters, std::vector<std::uint32_t>{3});

    // By secondary address the meter is its identification number's digits;
    // one that is not BCD cannot be selected and is left out.
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    scan.findChild<QComboBox*>(QStringLiteral("CB_ScanBy"))->setCurrentIndex(1);
    rows.clear();
    watch->click();
    EXPECT_EQ(meters, std::vector<std::uint32_t>{0x12345673});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], QStringLiteral("12345673 Volume m3 (U0S0T0)"));

    // Nothing ticked: a message instead of the panel.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    rows.clear();
    watch->click();
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Tick at least one record of a meter to watch.");
}

} // namespace
} // namespace tessera::ui
