// Saving what the Scan & Decode window found into the project's M-Bus network.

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
#include <string>
#include <system_error>

#include "editors/MeterBus.h"
#include "editors/ParGen.h"
#include "mbus/ScanSave.h"
#include "mbus/ScanTexts.h"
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

void TFScanDecode::Save_Conf()
{
    const std::vector<mbus::TSlave_wMBus> heard =
        wireless_ ? state_.scan_lists.wireless.snapshot() : std::vector<mbus::TSlave_wMBus>{};
    if ((wireless_ ? heard.empty() : state_.scan_lists.wired.empty()) || FileName_MBus.empty())
        return;
    store_ticks();
    mbus::TSaveConfXML p;
    const std::size_t found = wireless_ ? heard.size() : state_.scan_lists.wired.size();
    std::error_code ec;
    if (std::filesystem::exists(FileName_MBus, ec)) {
        MBusNetwork network;
        try {
            network = read_mbus_network(FileName_MBus);
        } catch (const ParseError& error) {
            state_.boxes.error(this, error.what());
            return;
        }
        // The rule the save itself follows for meters already in the network.
        const std::optional<mbus::ScanMerge> merge =
            wireless_
                ? mbus::count_scan_merge(heard, FileName_MBus)
                : mbus::count_scan_merge(state_.scan_lists.wired, CB_ScanBy_->currentIndex(), FileName_MBus);
        const std::size_t added = merge ? merge->added : found;
        const std::size_t known = merge ? merge->already_present : 0;
        const std::string question =
            state_.text(kEntrySaveAdd) + std::to_string(added) + state_.text(kEntrySaveAddKnown) +
            std::to_string(known) + state_.text(kEntrySaveReplace) + std::to_string(network.size()) +
            state_.text(kEntrySaveWith) + std::to_string(found) + state_.text(kEntrySaveCancel);
        const MsgAnswer answer =
            state_.boxes.show(this, MsgIcon::Confirmation, MsgButtons::YesNoCancel, question);
        if (answer == MsgAnswer::Cancel)
            return;
        p.Append = answer == MsgAnswer::Yes;
    }
    p.XML_Code_Dev = XML_Code_Dev;
    p.Mod_Start = 1;
    p.Index_Baud = CB_MBus_Baud_->currentIndex();
    p.Index_Par = CB_MBus_Parity_->currentIndex();
    p.Node_ID_Type = CB_ScanBy_->currentIndex();
    p.SND_NKE = CB_Opt_SND_NKE_->isChecked();
    p.Reset_App = CB_Opt_App_Reset_->isChecked();
    p.Cut_After = number_or(E_Opt_Cut_After_->text(), kDefaultCutAfter);
    p.File_Name = FileName_MBus;
    if (wireless_) {
        p.Index_Baud = 0;
        p.Index_Par = 0;
        p.Node_ID_Type = 0;
        p.SND_NKE = false;
        p.Reset_App = false;
        p.Cut_After = kDefaultCutAfter;
    }
    const mbus::SaveResult result =
        wireless_ ? mbus::save_wireless_scan(heard, p) : mbus::save_wired_scan(state_.scan_lists.wired, p);
    if (result.outcome == mbus::SaveOutcome::Written) {
        const std::size_t written = p.Append ? result.added : found;
        std::string text = state_.text(kEntrySaved) + " " + std::to_string(written) +
                           state_.text(kEntrySavedIn) + FileName_MBus.string();
        if (const std::string reminder = left_out_reminder(); !reminder.empty())
            text += "\n\n" + reminder;
        state_.boxes.show(this, MsgIcon::Information, MsgButtons::Ok, text);
    } else if (result.outcome == mbus::SaveOutcome::Failed) {
        state_.boxes.error(this, result.error);
    }
}

// The compile leaves wired (or wireless) nodes out while the project's
// communication settings do not say that such meters are present.
std::string TFScanDecode::left_out_reminder() const
{
    const char* attribute = wireless_ ? "MBus_Options_Wireless_Present" : "MBus_Options_Wire_Present";
    bool present = false;
    if (state_.project.is_open()) {
        const ParGenDocument pargen = load_pargen_document(state_.project.file(SectionFile::ParGen));
        if (const auto value = pargen.text(attribute))
            present = number_or(qtext(*value), 0) == 1;
    }
    if (present)
        return {};
    return state_.text(kEntryLeftOut) + state_.text(wireless_ ? kEntryWirelessPresent : kEntryWirePresent) +
           state_.text(kEntryLeftOutLast);
}

} // namespace tessera::ui
