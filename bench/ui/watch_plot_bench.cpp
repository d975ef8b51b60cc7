// Redrawing the watch panel's chart of one record with 100,000 points (the
// most a record keeps), against the same chart with 1,000 points (the
// reference, measured in the same run): the lines are rebuilt from their
// points and the chart is painted.
#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "mbus/MeterWatch.h"
#include "mbus/WatchSeries.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBox.h"
#include "ui/mbus/WatchPanel.h"

using namespace tessera;
using namespace tessera::ui;
namespace fs = std::filesystem;

class WatchPlotBench final : public QObject {
    Q_OBJECT

public:
    WatchPlotBench()
        : dir_(fs::temp_directory_path() / ("tessera_watch_bench_" + std::to_string(std::random_device()()))),
          state_(10, ProgramPaths::beside(dir_), boxes_)
    {
        fs::create_directories(dir_);
    }
    ~WatchPlotBench() override { fs::remove_all(dir_); }

private slots:
    void redraw100000Points() { measure(mbus::kMaxWatchPoints); }
    // Reference: a chart of 1,000 points.
    void redraw1000Points() { measure(1000); }

private:
    void measure(std::size_t points)
    {
        mbus::ScanSettings s;
        s.Readout_Meters = {1};
        s.Baudrate = 2400;
        TFWatchPanel panel(state_, clock_, socket_, s, {{1, 0, "1", "Energy", "kWh", true}});
        panel.resize(1200, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A counter that rises with some noise, one reading every 10 s.
        mbus::WatchReading r;
        r.meter = 1;
        mbus::TVariable_MBus v;
        v.value_kind = mbus::kValueNumber;
        r.records = {v};
        std::mt19937 random(7);
        const auto start = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < points; ++i) {
            r.at = start + std::chrono::seconds(10 * i);
            r.records[0].NumberStr = std::to_string(static_cast<double>(i) * 0.5 + random() % 100 / 10.0);
            panel.add_reading(r);
        }
        QCOMPARE(panel.series(0).points().size(), points);
        auto* chart = panel.findChild<QWidget*>(QStringLiteral("Chart_kWh"));
        QVERIFY(chart != nullptr);
        QBENCHMARK {
            panel.redraw(true);
            const QPixmap shown = chart->grab();
            QVERIFY(!shown.isNull());
        }
    }

    fs::path dir_;
    ScriptedMessageBoxes boxes_;
    AppState state_;
    SteadyClock clock_;
    UdpSocket socket_;
};

QTEST_MAIN(WatchPlotBench)
#include "watch_plot_bench.moc"
