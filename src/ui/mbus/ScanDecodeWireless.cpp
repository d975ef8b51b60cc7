// The wireless half of the Scan & Decode window: reception, the meters grid and
// tree, the ticks of their records and the key dialog.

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

#include <charconv>
#include <ctime>
#include <string>
#include <system_error>

#include "editors/MeterBus.h"
#include "editors/ParGen.h"
#include "mbus/ScanSave.h"
#include "mbus/RecordDecoder.h"
#include "mbus/ScanTexts.h"
#include "mbus/WirelessDecode.h"
#include "mbus/WirelessTelegram.h"
#include "platform/SerialPorts.h"
#include "ui/common/Header.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/mbus/ScanDecodeShared.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/mbus/WirelessGridModel.h"

namespace tessera::ui {

using namespace scan_window;

void TFScanDecode::enter_key_for_selection()
{
    const QModelIndex current = ASG_Wireless_->currentIndex();
    if (current.isValid())
        insert_key(current.row());
}

void TFScanDecode::Start_Wireless()
{
    // The port is checked before anything is released or sent.
    const int port = number_or(E_Port_->text(), -1);
    if (port < 0 || port > 65535) {
        state_.boxes.error(this, state_.text(kEntryBadPort));
        return;
    }
    clear_results();
    discard_pending_ = false;

    mbus::WirelessSettings s;
    s.Select_Hardware = mbus::shEthernet;
    std::string address;
    for (std::size_t i = 0; i < E_IP_.size(); ++i)
        address += (i ? "." : "") + E_IP_[i]->text().trimmed().toStdString();
    s.IP_Address = address;
    s.Port_Wireless = static_cast<std::uint16_t>(port);
    // The program's own port is the converter's unless the settings name another.
    s.local_port = wireless_local_port();
    const int mode = std::max(0, CB_wMBus_Mode_->currentIndex());
    s.wMBusMode = mbus::kWirelessModeCodes[static_cast<std::size_t>(mode)];
    s.wMBusRadioChannel = std::max(0, CB_wMBus_Radio_Channel_->currentIndex());
    s.decimal_separator = QLocale().decimalPoint().toStdString();

    // Settings refused: port 0, where no converter listens.
    if (!scan_started(TR_ScanDecode_->Start_Scan_Wireless(s, state_.scan_lists.wireless, *bridge_), kEntryNoPort,
                      kEntryBadPort, address))
        return;
    begin_scan(true, 4);
    update_local_port();
    T_InScan_->start();
}

void TFScanDecode::update_wireless(quint64 index)
{
    apply_local_key(static_cast<std::size_t>(index));
    // Only the row is noted: the grid takes its texts from the list a few
    // times a second, however fast telegrams arrive.
    grid_model_->set_source(&state_.scan_lists.wireless);
    grid_model_->slave_heard(static_cast<std::size_t>(index));
    update_progress();
}

void TFScanDecode::apply_local_key(std::size_t index)
{
    if (local_keys_.empty())
        return;
    const mbus::DecodeStamp stamp = mbus::decode_stamp(std::time(nullptr));
    const std::string separator = QLocale().decimalPoint().toStdString();
    const mbus::DecodeContext context{stamp.date, stamp.time, separator};
    auto guard = state_.scan_lists.wireless.lock();
    auto& list = state_.scan_lists.wireless.list();
    if (index < list.size() && list[index].Cripted)
        mbus::take_records_decrypted(list[index], local_keys_, context);
}

void TFScanDecode::show_wireless_results()
{
    grid_model_->clear();
    const std::vector<mbus::TSlave_wMBus> slaves = state_.scan_lists.wireless.snapshot();
    for (std::size_t i = 0; i < slaves.size(); ++i)
        grid_model_->set_slave(i, slaves[i]);
    wireless_ = true;
    set_state(5);
}

void TFScanDecode::show_wireless_tree(int row)
{
    mbus::TSlave_wMBus slave;
    {
        auto guard = state_.scan_lists.wireless.lock();
        const auto& list = state_.scan_lists.wireless.list();
        if (row < 0 || row >= static_cast<int>(list.size()))
            return; // the empty row
        slave = list[static_cast<std::size_t>(row)];
    }
    const QSignalBlocker block(VST_Wireless_);
    VST_Wireless_->clear();
    const QStyle* style = this->style();
    auto* top = new QTreeWidgetItem(VST_Wireless_, {qtext(mbus::wireless_slave_line(slave))});
    top->setIcon(0, style->standardIcon(QStyle::SP_DriveNetIcon));
    top->setData(0, Qt::UserRole, row);
    top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
    top->setCheckState(0, slave.Enable ? Qt::Checked : Qt::Unchecked);
    for (std::size_t j = 0; j < slave.List_Var.size(); ++j) {
        const mbus::TVariable_MBus& record = slave.List_Var[j];
        auto* item = new QTreeWidgetItem(top, {qtext(mbus::record_line(record))});
        item->setIcon(0, style->standardIcon(QStyle::SP_FileIcon));
        item->setData(0, Qt::UserRole, static_cast<int>(j));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, record.Enable ? Qt::Checked : Qt::Unchecked);
        for (const std::string& detail : mbus::record_details(record)) {
            auto* line = new QTreeWidgetItem(item, {qtext(detail)});
            line->setIcon(0, style->standardIcon(QStyle::SP_FileDialogInfoView));
            line->setFlags(line->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    top->setExpanded(true);
}

// A tick in the wireless tree into the list (the mixed state changes nothing).
void TFScanDecode::store_wireless_tick(QTreeWidgetItem* item)
{
    if (item == nullptr || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const Qt::CheckState tick = item->checkState(0);
    if (tick == Qt::PartiallyChecked)
        return;
    QTreeWidgetItem* top = item->parent() ? item->parent() : item;
    const int slave_index = top->data(0, Qt::UserRole).toInt();
    auto guard = state_.scan_lists.wireless.lock();
    auto& list = state_.scan_lists.wireless.list();
    if (slave_index < 0 || slave_index >= static_cast<int>(list.size()))
        return;
    mbus::TSlave_wMBus& slave = list[static_cast<std::size_t>(slave_index)];
    if (item == top) {
        slave.Enable = tick == Qt::Checked;
        return;
    }
    const int record = item->data(0, Qt::UserRole).toInt();
    // The records may have been replaced by a newer telegram since.
    if (record >= 0 && record < static_cast<int>(slave.List_Var.size()))
        slave.List_Var[static_cast<std::size_t>(record)].Enable = tick == Qt::Checked;
}

void TFScanDecode::insert_key(int row)
{
    if (!grid_model_->encrypted(row))
        return;
    // At the mouse pointer, moved left and up as far as needed to stay inside the window.
    key_dialog_->FormShow();
    key_dialog_->adjustSize();
    QPoint at = QCursor::pos();
    const QRect window = frameGeometry();
    const QSize size = key_dialog_->frameGeometry().size();
    at.setX(std::max(window.left(), std::min(at.x(), window.right() - size.width())));
    at.setY(std::max(window.top(), std::min(at.y(), window.bottom() - size.height())));
    key_dialog_->move(at);
    {
        // The key is tried on the meter's last encrypted telegram before it goes to the converter.
        auto guard = state_.scan_lists.wireless.lock();
        const auto& list = state_.scan_lists.wireless.list();
        if (row >= 0 && row < static_cast<int>(list.size()))
            key_dialog_->set_telegram(list[static_cast<std::size_t>(row)].Last_Encrypted);
    }
    if (key_dialog_->exec() != QDialog::Accepted) {
        key_dialog_->forget();
        return;
    }
    std::array<std::uint8_t, 16> key = key_dialog_->key();
    if (key_dialog_->key_fits()) {
        // Known here from now on: the meter's records show before the converter has the key.
        std::uint32_t address = 0;
        {
            auto guard = state_.scan_lists.wireless.lock();
            address = state_.scan_lists.wireless.list()[static_cast<std::size_t>(row)].ALA_Address;
        }
        local_keys_.set(address, key);
        apply_local_key(static_cast<std::size_t>(row));
        const QModelIndex current = ASG_Wireless_->currentIndex();
        if (current.isValid() && current.row() == row)
            show_wireless_tree(row);
    }
    key_dialog_->forget();
    const bool loaded = TR_ScanDecode_->Insert_Wireless_Key(static_cast<std::size_t>(row), key);
    mbus::wipe_key(key);
    if (!loaded)
        state_.boxes.warning(this, state_.text(kEntryKeyNotLoaded));
}

} // namespace tessera::ui
