// The wired half of the Scan & Decode window: the scan, its reports and
// progress, its end, and the result tree with the ticks of its records.

#include "ui/mbus/ScanDecodeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "editors/MeterBus.h"
#include "editors/ParGen.h"
#include "mbus/ScanSave.h"
#include "mbus/ScanTexts.h"
#include "mbus/MeterWatch.h"
#include "mbus/WatchSeries.h"
#include "mbus/WirelessTelegram.h"
#include "platform/SerialPorts.h"
#include "ui/common/Header.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/mbus/ScanDecodeShared.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/mbus/WatchPanel.h"
#include "ui/mbus/WirelessGridModel.h"

namespace tessera::ui {

using namespace scan_window;

mbus::ScanSettings TFScanDecode::wired_settings() const
{
    const bool serial = CB_HardwareType_->currentIndex() == 1;
    mbus::ScanSettings s;
    s.ScanType = CB_ScanBy_->currentIndex() == 1 ? mbus::saSecondaryAddress : mbus::saPrimaryAddress;
    s.Select_Hardware = serial ? mbus::shSerial : mbus::shEthernet;
    s.ComPort = CB_ComPort_->currentText().trimmed().toStdString();
    s.Probe_SND_NKE = CB_Opt_Probe_->isChecked() && s.ScanType == mbus::saPrimaryAddress;
    std::string address;
    for (std::size_t i = 0; i < E_IP_.size(); ++i)
        address += (i ? "." : "") + E_IP_[i]->text().trimmed().toStdString();
    s.IP_Address = address;
    s.converter_port = state_.settings.MBusConverterPort;
    s.local_port = state_.settings.MBusLocalPort;
    s.Baudrate = number_or(CB_MBus_Baud_->currentText(), kDefaultBaud);
    s.Parity = CB_MBus_Parity_->currentIndex();
    s.App_Reset = CB_Opt_App_Reset_->isChecked();
    s.SND_NKE = CB_Opt_SND_NKE_->isChecked();
    s.Cut_After = number_or(E_Opt_Cut_After_->text(), kDefaultCutAfter);
    s.decimal_separator = QLocale().decimalPoint().toStdString();
    return s;
}

void TFScanDecode::Start_Scan()
{
    if (TR_ScanDecode_->InScan()) {
        state_.boxes.error(this, state_.text(kEntryBusy));
        return;
    }
    if (wireless_method()) {
        Start_Wireless();
        return;
    }
    const mbus::ScanSettings s = wired_settings();
    const bool serial = s.Select_Hardware == mbus::shSerial;
    if (serial && s.ComPort.empty()) {
        state_.boxes.error(this, state_.text(kEntryNoSerialPort));
        return;
    }
    clear_results();
    discard_pending_ = false;
    const std::string& address = s.IP_Address;

    LB_Devices_->clear();
    if (Btn_Watch_)
        Btn_Watch_->hide();
    if (!scan_started(TR_ScanDecode_->Start_Scan(s, state_.scan_lists.wired, *bridge_),
                      serial ? kEntrySerialFailed : kEntryNoPort, 0, address))
        return;
    last_address_ = -1;
    begin_scan(false, 2);
    T_InScan_->start();
}

void TFScanDecode::add_report(int kind, quint32 value, int found, int scan)
{
    if (kind == mbus::ScanListener::kSlave) {
        if (scan == mbus::ScanListener::kPrimary)
            last_address_ = static_cast<int>(value);
        if (found)
            ++found_;
        update_progress();
    }
    if (const auto line = mbus::device_list_line(state_.lang, kind, value, found, scan)) {
        LB_Devices_->addItem(qtext(*line));
        LB_Devices_->scrollToBottom();
    }
}

void TFScanDecode::poll_scan()
{
    T_InScan_->stop();
    if (!scanning_)
        return;
    if (TR_ScanDecode_->InScan()) {
        update_progress();
        T_InScan_->start();
        return;
    }
    finish_scan();
}

void TFScanDecode::finish_scan()
{
    scanning_ = false;
    elapsed_.invalidate();
    update_local_port();
    if (aborting_) {
        // Abort discards what the scan found; Stop keeps it.
        aborting_ = false;
        clear_results();
        set_state(1);
    } else if (TR_ScanDecode_->Result() == 2) {
        state_.boxes.error(this, state_.text(kEntryNoAnalyzer));
        set_state(1);
    } else if (TR_ScanDecode_->Result() == 3) {
        state_.boxes.error(this, state_.text(kEntryModuleNotSupported));
        set_state(1);
    } else if (wireless_) {
        set_state(5);
    } else {
        // A serial port that went away keeps what was read before it did.
        if (TR_ScanDecode_->Result() == mbus::TMBusScanDecode::kResultPortLost)
            state_.boxes.error(this, state_.text(kEntrySerialLost));
        build_tree();
        set_state(3);
    }
    emit scanFinished();
}

void TFScanDecode::build_tree()
{
    const QSignalBlocker block(TR_Results_);
    TR_Results_->clear();
    const std::vector<mbus::TSlave_MBus>& slaves = state_.scan_lists.wired;
    L_NumSlavesValue_->setText(QString::number(slaves.size()));
    const QStyle* style = this->style();
    const QIcon slave_icon = style->standardIcon(QStyle::SP_DriveNetIcon);
    const QIcon record_icon = style->standardIcon(QStyle::SP_FileIcon);
    const QIcon detail_icon = style->standardIcon(QStyle::SP_FileDialogInfoView);
    for (const mbus::TSlave_MBus& slave : slaves) {
        auto* top = new QTreeWidgetItem(TR_Results_, {qtext(mbus::slave_line(slave))});
        top->setIcon(0, slave_icon);
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        top->setCheckState(0, Qt::Checked);
        for (const mbus::TVariable_MBus& record : slave.List_Var) {
            auto* item = new QTreeWidgetItem(top, {qtext(mbus::record_line(record))});
            item->setIcon(0, record_icon);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
            for (const std::string& detail : mbus::record_details(record)) {
                auto* line = new QTreeWidgetItem(item, {qtext(detail)});
                line->setIcon(0, detail_icon);
                line->setFlags(line->flags() & ~Qt::ItemIsUserCheckable);
            }
        }
    }
    store_ticks();

    if (!Btn_Watch_) {
        Btn_Watch_ = new QPushButton(results_box_);
        Btn_Watch_->setObjectName(QStringLiteral("Btn_Watch"));
        if (auto* box = qobject_cast<QBoxLayout*>(results_box_->layout()))
            box->addWidget(Btn_Watch_, 0, Qt::AlignLeft);
        connect(Btn_Watch_, &QPushButton::clicked, this, &TFScanDecode::Watch_Meters);
    }
    Btn_Watch_->setText(qcaption(state_.text(kEntryWatch)));
    Btn_Watch_->setEnabled(!slaves.empty());
    Btn_Watch_->show();
}

void TFScanDecode::Watch_Meters()
{
    store_ticks();
    // The readout resets each meter itself: the scan's options do not apply.
    mbus::ScanSettings s = wired_settings();
    s.App_Reset = s.SND_NKE = s.Probe_SND_NKE = false;
    if (s.Select_Hardware == mbus::shSerial && s.ComPort.empty()) {
        state_.boxes.error(this, state_.text(kEntryNoSerialPort));
        return;
    }
    const bool secondary = s.ScanType == mbus::saSecondaryAddress;

    // The ticked records of every meter with any tick; a ticked meter
    // without records is read all the same.
    std::vector<WatchedRecord> records;
    for (const mbus::TSlave_MBus& slave : state_.scan_lists.wired) {
        const bool any = slave.Enable || std::any_of(slave.List_Var.begin(), slave.List_Var.end(),
                                                     [](const auto& v) { return v.Enable; });
        if (!any)
            continue;
        std::uint32_t meter = slave.Primary_Addresss;
        if (secondary) {
            // A number that is not BCD cannot be selected by its digits.
            const mbus::MeterList id = mbus::parse_meter_list(
                std::string(8 - std::min<std::size_t>(8, slave.Secondary_Addresss.size()), '0') +
                    slave.Secondary_Addresss,
                mbus::saSecondaryAddress);
            if (id.meters.empty())
                continue;
            meter = id.meters.front();
        }
        if (std::find(s.Readout_Meters.begin(), s.Readout_Meters.end(), meter) != s.Readout_Meters.end())
            continue;
        s.Readout_Meters.push_back(meter);
        const std::string meter_text =
            secondary ? slave.Secondary_Addresss : std::to_string(slave.Primary_Addresss);
        for (std::size_t i = 0; i < slave.List_Var.size(); ++i) {
            const mbus::TVariable_MBus& v = slave.List_Var[i];
            if (v.Enable)
                records.push_back({meter, i, meter_text, mbus::record_desc(v), v.UnitStr,
                                   mbus::record_number(v).has_value()});
        }
    }
    if (records.empty()) {
        state_.boxes.error(this, state_.text(kEntryWatchNothing));
        return;
    }
    TFWatchPanel panel(state_, clock_, *transport_, std::move(s), std::move(records), this);
    show_modal(state_, panel);
}

// The tree's ticks into the slave list, so that the save writes what is shown.
void TFScanDecode::store_ticks()
{
    std::vector<mbus::TSlave_MBus>& slaves = state_.scan_lists.wired;
    const int count = std::min<int>(TR_Results_->topLevelItemCount(), static_cast<int>(slaves.size()));
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* top = TR_Results_->topLevelItem(i);
        mbus::TSlave_MBus& slave = slaves[static_cast<std::size_t>(i)];
        slave.Enable = top->checkState(0) == Qt::Checked;
        const int records = std::min<int>(top->childCount(), static_cast<int>(slave.List_Var.size()));
        for (int j = 0; j < records; ++j)
            slave.List_Var[static_cast<std::size_t>(j)].Enable = top->child(j)->checkState(0) == Qt::Checked;
    }
}

} // namespace tessera::ui
