#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mbus/MeterWatch.h"
#include "mbus/WatchSeries.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "ui/common/AppState.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace tessera::ui {

// A record the user chose to watch, as the scan read it.
struct WatchedRecord {
    std::uint32_t meter = 0;  // as mbus::ScanSettings::Readout_Meters holds it
    std::size_t record = 0;   // index among the meter's records
    std::string meter_text;   // the meter as shown (primary address or identification)
    std::string description;  // the record's line in the result tree
    std::string unit;         // its unit; one chart per unit
    bool numeric = false;     // plotted
};

// Carries a watch's reports from its threads to the panel's, in order.
class WatchBridge final : public QObject, public mbus::WatchListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchBridge)

public:
    explicit WatchBridge(QObject* parent = nullptr) : QObject(parent) {}
    void round_started(std::uint64_t round) override { emit roundStarted(round); }
    void reading(const mbus::WatchReading& reading) override;
    void waiting(std::uint64_t next_round, std::uint64_t seconds_left) override
    {
        emit waitingFor(next_round, seconds_left);
    }
    // The readings that arrived since the last call.
    std::vector<mbus::WatchReading> take();

signals:
    void roundStarted(quint64 round);
    void arrived();
    void waitingFor(quint64 next_round, quint64 seconds_left);
    void ended(int outcome);

private:
    std::mutex mutex_;
    std::vector<mbus::WatchReading> queue_;
};

// The watch panel: re-reads the chosen meters on the period set here, plots
// each chosen numeric record over time (one chart per unit, one line per
// record), lists the last value and time of every chosen record, and saves
// the log of every reading as CSV. The watch runs on threads of its own; Stop
// ends it at once. Where the watch is (next reading in n s, round k) is
// always shown. Each line keeps at most the last mbus::kMaxWatchPoints
// points, older ones thinned; the log keeps every reading.
class TFWatchPanel final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFWatchPanel)

public:
    // `scan` names the converter, the bus and the meters (Readout_Meters).
    TFWatchPanel(AppState& state, const Clock& clock, UdpTransport& transport, mbus::ScanSettings scan,
                 std::vector<WatchedRecord> records, QWidget* parent = nullptr);
    ~TFWatchPanel() override;

    void FormShow();
    void Set_Lang();

    void Start();
    void Stop();
    void Save_Log();
    bool running() const { return running_; }

    // A reading as the watch hands it over (the watch's own path, tests, screenshots).
    void add_reading(const mbus::WatchReading& reading);
    // Brings the charts and the table of last values up to date with the
    // readings (`all`: every line, changed or not).
    void redraw(bool all = false);
    std::size_t chart_count() const;
    // The points of line `index` (the chosen records in order) and what its chart shows.
    const mbus::WatchSeries& series(std::size_t index) const;
    std::size_t plotted_count(std::size_t index) const;
    QString progress_text() const;
    // The converter, the bus and the meters the watch reads.
    const mbus::ScanSettings& scan_settings() const { return scan_; }
    // Closing with a log not saved asks first.
    void reject() override;

signals:
    // The watch's threads have ended (after a stop, or on their own).
    void watchEnded();

protected:
    void done(int result) override;

private:
    struct Chart;
    struct Line;

    void build_charts();
    std::vector<Line*> lines_of_meter(std::uint32_t meter);
    void take_readings();
    void on_ended(int outcome);
    void show_progress(const std::string& text);
    void join();

    AppState& state_;
    const Clock& clock_;
    UdpTransport& transport_;
    mbus::ScanSettings scan_;
    std::vector<std::unique_ptr<Chart>> charts_;
    std::vector<std::unique_ptr<Line>> lines_;
    WatchBridge* bridge_;
    std::unique_ptr<mbus::MeterWatch> watch_;
    std::thread thread_;
    bool running_ = false;
    std::uint64_t round_ = 0; // the last round started
    std::filesystem::path log_path_;
    std::ofstream log_;
    std::uint64_t log_readings_ = 0;
    std::uint64_t saved_readings_ = 0;
    bool redraw_due_ = false;

    QLabel* L_Every_;
    QSpinBox* E_Every_;
    QLabel* L_Minimum_;
    QPushButton* Btn_Start_;
    QPushButton* Btn_Stop_;
    QLabel* L_Progress_;
    QVBoxLayout* charts_box_;
    QTableWidget* TB_Last_;
    QPushButton* Btn_SaveLog_;
    QPushButton* Btn_Close_;
    QTimer* T_Redraw_;
};

} // namespace tessera::ui
