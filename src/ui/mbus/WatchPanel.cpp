#include "ui/mbus/WatchPanel.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <stdlib.h>
#include <unistd.h>

#include "shell/AtomicFile.h"
#include "shell/Errors.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

namespace {

enum : int {
    kEntryCaption = 1291,
    kEntryEvery,
    kEntryAtLeast, // "seconds, at least " n
    kEntryStart,
    kEntryStop,
    kEntrySaveLog,
    kEntryClose,
    kEntryNextIn,         // "Next reading in " n
    kEntryRound,          // " s; round " k
    kEntryReading = 1387, // "Reading round " k
    kEntryStopped,        // "Stopped after round " k
    kEntryMeter,
    kEntryRecord,
    kEntryLastValue,
    kEntryUnit,
    kEntryTime,
    kEntryNoAnswer,
    kEntryLogNotWritten = 1396, // "The log cannot be written: " reason
    kEntryDiscardLog,
    kEntryCsvFiles,
    kEntryNotStarted,
    kEntryNoAnalyzer = 1229,
    kEntryNoPort = 1240,       // "The scan cannot open its network port: "
    kEntrySerialFailed = 1283, // "The serial port cannot be used: "
};

// Points a line shows: a minimum and a maximum per bucket, some per pixel
// of a wide chart.
constexpr std::size_t kPlotBuckets = 1000;
constexpr int kRedrawMs = 250;
constexpr int kDefaultEverySeconds = 10;

enum Column { kColMeter, kColRecord, kColValue, kColUnit, kColTime, kColumns };

// The log's file until it is saved: made new in the temporary folder under a
// name no one chose before (mkstemps), this user's alone, so that no file
// planted under a name guessed beforehand is written through. Empty when
// none can be made; Start then says so.
std::filesystem::path new_log_path()
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string name = (folder / "tessera-watch-XXXXXX.csv").string();
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

} // namespace

void WatchBridge::reading(const mbus::WatchReading& reading)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(reading);
    }
    emit arrived();
}

std::vector<mbus::WatchReading> WatchBridge::take()
{
    std::lock_guard lock(mutex_);
    std::vector<mbus::WatchReading> out;
    out.swap(queue_);
    return out;
}

struct TFWatchPanel::Chart {
    std::string unit;
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QDateTimeAxis* x = nullptr;
    QValueAxis* y = nullptr;
    std::vector<std::size_t> lines;
};

struct TFWatchPanel::Line {
    WatchedRecord record;
    mbus::WatchSeries series;
    QLineSeries* plot = nullptr; // numeric records only
    bool dirty = false;
    std::array<double, 4> range{}; // first and last time, lowest and highest value shown
    std::string last_value;        // for the table
    qint64 last_ms = 0;
    bool row_due = false;
};

TFWatchPanel::TFWatchPanel(AppState& state, const Clock& clock, UdpTransport& transport, mbus::ScanSettings scan,
                           std::vector<WatchedRecord> records, QWidget* parent)
    : QDialog(parent), state_(state), clock_(clock), transport_(transport), scan_(std::move(scan)),
      bridge_(new WatchBridge(this)), L_Every_(new QLabel(this)), E_Every_(new QSpinBox(this)),
      L_Minimum_(new QLabel(this)), Btn_Start_(new QPushButton(this)), Btn_Stop_(new QPushButton(this)),
      L_Progress_(new QLabel(this)), charts_box_(nullptr), TB_Last_(new QTableWidget(this)),
      Btn_SaveLog_(new QPushButton(this)), Btn_Close_(new QPushButton(this)), T_Redraw_(new QTimer(this))
{
    setObjectName(QStringLiteral("TFWatchPanel"));
    const std::pair<QWidget*, const char*> names[] = {
        {E_Every_, "E_Every"},         {L_Minimum_, "L_Minimum"},     {Btn_Start_, "Btn_Start"},
        {Btn_Stop_, "Btn_Stop"},       {L_Progress_, "L_Progress"},   {TB_Last_, "TB_Last"},
        {Btn_SaveLog_, "Btn_SaveLog"}, {Btn_Close_, "Btn_Close"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    for (WatchedRecord& r : records) {
        auto line = std::make_unique<Line>();
        line->record = std::move(r);
        lines_.push_back(std::move(line));
    }

    scan_.Readout = true;
    const int minimum = static_cast<int>(mbus::minimum_period_s(scan_));
    E_Every_->setRange(minimum, 7 * 86400);
    E_Every_->setValue(std::max(minimum, kDefaultEverySeconds));

    auto* top = new QHBoxLayout;
    top->addWidget(L_Every_);
    top->addWidget(E_Every_);
    top->addWidget(L_Minimum_);
    top->addSpacing(16);
    top->addWidget(Btn_Start_);
    top->addWidget(Btn_Stop_);
    top->addSpacing(16);
    top->addWidget(L_Progress_, 1);

    auto* charts = new QWidget(this);
    charts_box_ = new QVBoxLayout(charts);
    charts_box_->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(charts);
    scroll->setMinimumHeight(240);

    TB_Last_->setColumnCount(kColumns);
    TB_Last_->setRowCount(static_cast<int>(lines_.size()));
    TB_Last_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TB_Last_->setSelectionBehavior(QAbstractItemView::SelectRows);
    TB_Last_->verticalHeader()->hide();
    TB_Last_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TB_Last_->horizontalHeader()->setSectionResizeMode(kColRecord, QHeaderView::Stretch);
    TB_Last_->setMinimumHeight(120);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const WatchedRecord& r = lines_[i]->record;
        const int row = static_cast<int>(i);
        for (int c = 0; c < kColumns; ++c)
            TB_Last_->setItem(row, c, new QTableWidgetItem);
        TB_Last_->item(row, kColMeter)->setText(qtext(r.meter_text));
        TB_Last_->item(row, kColRecord)->setText(qtext(r.description));
        TB_Last_->item(row, kColUnit)->setText(qtext(r.unit));
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Btn_SaveLog_);
    bottom->addStretch(1);
    bottom->addWidget(Btn_Close_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll, 3);
    layout->addWidget(TB_Last_, 1);
    layout->addLayout(bottom);

    build_charts();

    T_Redraw_->setSingleShot(true);
    T_Redraw_->setInterval(kRedrawMs);
    connect(T_Redraw_, &QTimer::timeout, this, [this] { redraw(); });
    connect(Btn_Start_, &QPushButton::clicked, this, &TFWatchPanel::Start);
    connect(Btn_Stop_, &QPushButton::clicked, this, &TFWatchPanel::Stop);
    connect(Btn_SaveLog_, &QPushButton::clicked, this, &TFWatchPanel::Save_Log);
    connect(Btn_Close_, &QPushButton::clicked, this, &TFWatchPanel::reject);
    connect(bridge_, &WatchBridge::arrived, this, &TFWatchPanel::take_readings, Qt::QueuedConnection);
    connect(bridge_, &WatchBridge::roundStarted, this, [this](quint64 round) {
        round_ = round;
        if (running_)
            show_progress(state_.text(kEntryReading) + std::to_string(round));
    }, Qt::QueuedConnection);
    connect(bridge_, &WatchBridge::waitingFor, this, [this](quint64 next, quint64 seconds) {
        if (running_)
            show_progress(state_.text(kEntryNextIn) + std::to_string(seconds) + state_.text(kEntryRound) +
                          std::to_string(next));
    }, Qt::QueuedConnection);
    connect(bridge_, &WatchBridge::ended, this, &TFWatchPanel::on_ended, Qt::QueuedConnection);

    log_path_ = new_log_path();
    Set_Lang();
    show_progress(state_.text(kEntryNotStarted));
    Btn_Stop_->setEnabled(false);

    const WindowState saved = read_window_state(window_state_file(state_.paths.ProgramDir), objectName());
    if (!saved.geometry.isEmpty())
        restoreGeometry(saved.geometry);
    else
        resize(1000, 700);
}

TFWatchPanel::~TFWatchPanel()
{
    if (watch_)
        watch_->stop();
    join();
    log_.close();
    std::error_code ec;
    std::filesystem::remove(log_path_, ec);
}

void TFWatchPanel::build_charts()
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = *lines_[i];
        if (!line.record.numeric)
            continue;
        auto it = std::find_if(charts_.begin(), charts_.end(),
                               [&](const auto& c) { return c->unit == line.record.unit; });
        if (it == charts_.end()) {
            auto chart = std::make_unique<Chart>();
            chart->unit = line.record.unit;
            chart->chart = new QChart;
            chart->chart->setTitle(qtext(chart->unit));
            chart->chart->legend()->setAlignment(Qt::AlignRight);
            chart->x = new QDateTimeAxis(chart->chart);
            chart->x->setFormat(QStringLiteral("HH:mm:ss"));
            chart->y = new QValueAxis(chart->chart);
            chart->y->setTitleText(qtext(chart->unit));
            chart->chart->addAxis(chart->x, Qt::AlignBottom);
            chart->chart->addAxis(chart->y, Qt::AlignLeft);
            chart->view = new QChartView(chart->chart);
            chart->view->setObjectName(QStringLiteral("Chart_") + qtext(chart->unit));
            chart->view->setMinimumHeight(220);
            chart->view->setRenderHint(QPainter::Antialiasing, false);
            charts_box_->addWidget(chart->view);
            charts_.push_back(std::move(chart));
            it = charts_.end() - 1;
        }
        Chart& chart = **it;
        line.plot = new QLineSeries(chart.chart);
        line.plot->setName(qtext(line.record.meter_text + " " + line.record.description));
        chart.chart->addSeries(line.plot);
        line.plot->attachAxis(chart.x);
        line.plot->attachAxis(chart.y);
        chart.lines.push_back(i);
    }
    charts_box_->addStretch(1);
}

void TFWatchPanel::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kEntryCaption)));
    L_Every_->setText(qtext(state_.text(kEntryEvery)));
    L_Minimum_->setText(qtext(state_.text(kEntryAtLeast) + std::to_string(E_Every_->minimum())));
    Btn_Start_->setText(qcaption(state_.text(kEntryStart)));
    Btn_Stop_->setText(qcaption(state_.text(kEntryStop)));
    Btn_SaveLog_->setText(qcaption(state_.text(kEntrySaveLog)));
    Btn_Close_->setText(qcaption(state_.text(kEntryClose)));
    TB_Last_->setHorizontalHeaderLabels({qtext(state_.text(kEntryMeter)), qtext(state_.text(kEntryRecord)),
                                         qtext(state_.text(kEntryLastValue)), qtext(state_.text(kEntryUnit)),
                                         qtext(state_.text(kEntryTime))});
    for (const auto& chart : charts_)
        chart->x->setTitleText(qtext(state_.text(kEntryTime)));
}

void TFWatchPanel::FormShow()
{
    fit_to_screen(*this);
}

void TFWatchPanel::show_progress(const std::string& text)
{
    L_Progress_->setText(qtext(text));
}

QString TFWatchPanel::progress_text() const
{
    return L_Progress_->text();
}

void TFWatchPanel::Start()
{
    if (running_ || thread_.joinable())
        return;
    if (!log_.is_open()) {
        log_.open(log_path_, std::ios::binary | std::ios::trunc);
        log_ << mbus::watch_csv_header() << std::flush;
        if (!log_) {
            state_.boxes.error(this, state_.text(kEntryLogNotWritten) + log_path_.string() + ": " +
                                         std::strerror(errno));
            return;
        }
    }
    mbus::WatchSettings settings;
    settings.scan = scan_;
    settings.every_s = static_cast<std::uint32_t>(E_Every_->value());
    watch_ = std::make_unique<mbus::MeterWatch>(clock_, transport_);
    running_ = true;
    round_ = 0;
    E_Every_->setEnabled(false);
    Btn_Start_->setEnabled(false);
    Btn_Stop_->setEnabled(true);
    show_progress(state_.text(kEntryReading) + "1");
    mbus::MeterWatch* watch = watch_.get();
    WatchBridge* bridge = bridge_;
    thread_ = std::thread([watch, bridge, settings] {
        const mbus::MeterWatch::Outcome outcome = watch->run(settings, *bridge);
        emit bridge->ended(static_cast<int>(outcome));
    });
}

void TFWatchPanel::Stop()
{
    if (!running_)
        return;
    // The panel is stopped at once; the converter leaves analyzer mode meanwhile.
    running_ = false;
    watch_->stop();
    Btn_Stop_->setEnabled(false);
    show_progress(state_.text(kEntryStopped) + std::to_string(round_));
}

void TFWatchPanel::join()
{
    if (thread_.joinable())
        thread_.join();
}

void TFWatchPanel::on_ended(int outcome)
{
    join();
    take_readings();
    const bool was_running = running_;
    running_ = false;
    E_Every_->setEnabled(true);
    Btn_Start_->setEnabled(true);
    Btn_Stop_->setEnabled(false);
    show_progress(state_.text(kEntryStopped) + std::to_string(round_));
    const std::string error = watch_ ? watch_->error() : std::string();
    const bool serial = scan_.Select_Hardware == mbus::shSerial;
    watch_.reset();
    if (was_running && outcome == static_cast<int>(mbus::MeterWatch::Outcome::NoConverter))
        state_.boxes.error(this, state_.text(kEntryNoAnalyzer));
    else if (was_running && outcome == static_cast<int>(mbus::MeterWatch::Outcome::StartFailed))
        state_.boxes.error(this, state_.text(serial ? kEntrySerialFailed : kEntryNoPort) + error);
    else if (outcome == static_cast<int>(mbus::MeterWatch::Outcome::PortLost))
        state_.boxes.error(this, state_.text(kEntrySerialFailed) + error); // the readings before it stay
    emit watchEnded();
}

void TFWatchPanel::take_readings()
{
    for (const mbus::WatchReading& r : bridge_->take())
        add_reading(r);
}

void TFWatchPanel::add_reading(const mbus::WatchReading& reading)
{
    if (log_.is_open()) {
        log_ << mbus::watch_csv_rows(reading) << std::flush;
        ++log_readings_;
    }
    const qint64 at_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.at.time_since_epoch()).count();
    for (Line* line_ptr : lines_of_meter(reading.meter)) {
        Line& line = *line_ptr;
        line.last_ms = at_ms;
        line.row_due = true;
        redraw_due_ = true;
        if (!reading.error.empty() || line.record.record >= reading.records.size()) {
            line.last_value = state_.text(kEntryNoAnswer);
            continue;
        }
        const mbus::TVariable_MBus& v = reading.records[line.record.record];
        line.last_value = v.ValueStr;
        if (const std::optional<double> number = mbus::record_number(v); number && line.plot) {
            line.series.add({static_cast<double>(at_ms), *number});
            line.dirty = true;
        }
    }
    if (redraw_due_ && !T_Redraw_->isActive())
        T_Redraw_->start();
}

std::vector<TFWatchPanel::Line*> TFWatchPanel::lines_of_meter(std::uint32_t meter)
{
    std::vector<Line*> out;
    for (const auto& line : lines_)
        if (line->record.meter == meter)
            out.push_back(line.get());
    return out;
}

void TFWatchPanel::redraw(bool all)
{
    redraw_due_ = false;
    // The table's last values and times, once per redraw rather than per reading.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = *lines_[i];
        if (!line.row_due)
            continue;
        line.row_due = false;
        const int row = static_cast<int>(i);
        TB_Last_->item(row, kColValue)->setText(qtext(line.last_value));
        TB_Last_->item(row, kColTime)->setText(
            QDateTime::fromMSecsSinceEpoch(line.last_ms).toString(QStringLiteral("HH:mm:ss")));
    }
    for (const auto& chart : charts_) {
        bool changed = false;
        double t0 = 0, t1 = 0, v0 = 0, v1 = 0;
        bool any = false;
        for (const std::size_t i : chart->lines) {
            Line& line = *lines_[i];
            if (!line.dirty && !all)
                continue;
            // The shown points hold every bucket's lowest and highest: the
            // range of the whole line.
            const std::vector<mbus::WatchPoint> shown = mbus::plot_points(line.series.points(), kPlotBuckets);
            QList<QPointF> list;
            list.reserve(static_cast<qsizetype>(shown.size()));
            for (const mbus::WatchPoint& p : shown)
                list.append(QPointF(p.t, p.v));
            line.plot->replace(list);
            line.dirty = false;
            changed = true;
            if (shown.empty())
                continue;
            const auto [low, high] = std::minmax_element(
                shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.v < b.v; });
            line.range = {shown.front().t, shown.back().t, low->v, high->v};
        }
        for (const std::size_t i : chart->lines) {
            const Line& line = *lines_[i];
            if (line.series.points().empty())
                continue;
            const auto [a, b, c, d] = line.range;
            if (!any) {
                t0 = a, t1 = b, v0 = c, v1 = d;
                any = true;
            } else {
                t0 = std::min(t0, a), t1 = std::max(t1, b), v0 = std::min(v0, c), v1 = std::max(v1, d);
            }
        }
        if (!changed || !any)
            continue;
        // Some room around a flat line and its ends.
        const double margin = v1 > v0 ? (v1 - v0) * 0.05 : std::max(1.0, std::fabs(v0) * 0.05);
        chart->y->setRange(v0 - margin, v1 + margin);
        chart->x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t0)),
                           QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::max(t1, t0 + 1000))));
    }
}

std::size_t TFWatchPanel::chart_count() const
{
    return charts_.size();
}

const mbus::WatchSeries& TFWatchPanel::series(std::size_t index) const
{
    return lines_.at(index)->series;
}

std::size_t TFWatchPanel::plotted_count(std::size_t index) const
{
    const QLineSeries* plot = lines_.at(index)->plot;
    return plot ? static_cast<std::size_t>(plot->count()) : 0;
}

void TFWatchPanel::Save_Log()
{
    if (!log_.is_open())
        return;
    QFileDialog dialog(this, qtext(state_.text(kEntrySaveLog)));
    dialog.setObjectName(QStringLiteral("SaveDialog_WatchLog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(qtext(state_.text(kEntryCsvFiles)));
    if (run_dialog(state_, dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::filesystem::path target(dialog.selectedFiles().front().toStdString());
    // The log as it stands, through the program's one file writer: never a
    // half-written file, links and devices handled as every save handles them.
    log_.flush();
    std::ifstream in(log_path_, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        state_.boxes.error(this, state_.text(kEntryLogNotWritten) + log_path_.string() + ": " + std::strerror(errno));
        return;
    }
    try {
        write_file_atomic(target, text);
    } catch (const IoError& failure) {
        state_.boxes.error(this, state_.text(kEntryLogNotWritten) + failure.what());
        return;
    }
    saved_readings_ = log_readings_;
}

void TFWatchPanel::reject()
{
    if (log_readings_ > saved_readings_ && !state_.boxes.ask(this, MsgIcon::Warning, state_.text(kEntryDiscardLog)))
        return;
    QDialog::reject();
}

void TFWatchPanel::done(int result)
{
    Stop();
    WindowState now;
    now.geometry = saveGeometry();
    write_window_state(window_state_file(state_.paths.ProgramDir), objectName(), now);
    QDialog::done(result);
}

} // namespace tessera::ui
