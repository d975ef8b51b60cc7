#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "mbus/MBusScanDecode.h"
#include "mbus/WirelessTelegram.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "ui/common/AppState.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tessera::ui {

class HeaderBand;
class TFInsertKeyWireless;
class WirelessGridModel;

// Carries the scan engine's reports from its thread to the window's, in
// order, as queued signals.
class ScanReportBridge final : public QObject, public mbus::ScanListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanReportBridge)

public:
    explicit ScanReportBridge(QObject* parent = nullptr) : QObject(parent) {}
    void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) override
    {
        emit report(kind, value, found, scan);
    }
    void Scan_Ended() override { emit ended(); }
    // Made on the receiving thread.
    void UpdateListWirelessSlave(std::size_t index) override
    {
        emit wirelessSlave(static_cast<quint64>(index));
    }

signals:
    void report(int kind, quint32 value, int found, int scan);
    void ended();
    void wirelessSlave(quint64 index);
};

// The Scan & Decode window: scans the wired M-Bus behind a converter, or
// listens to wireless meters through its radio module, shows the meters
// found with their decoded records, and saves the ticked ones as the
// project's M-Bus network. The scan runs on the engine's thread; the window
// stays responsive, shows where the scan is and how long it has run, and can
// stop it (keeping what was found) or abort it (discarding it). The results
// of a finished or stopped scan stay in the program's scan lists, so that the
// window shows them again when it is reopened. At every step the window fits
// the screen's available area; its geometry is remembered in the program's
// window-state file.
class TFScanDecode final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFScanDecode)

public:
    // `transport` empty: the operating system's UDP socket.
    explicit TFScanDecode(AppState& state, QWidget* parent = nullptr,
                          std::unique_ptr<UdpTransport> transport = {});
    ~TFScanDecode() override;

    void FormShow();
    void Set_Lang();

    // Set by the opener before showing.
    int XML_Code_Dev = 15;
    std::filesystem::path FileName_MBus;
    int Form_Type = 1;

    void BtnClick(QPushButton* button);
    // The results of the scan lists as after a scan (window checks, screenshots).
    void show_results()
    {
        build_tree();
        set_state(3);
    }
    // The wireless list as after a reception (window checks, screenshots).
    void show_wireless_results();
    int scan_state() const { return state_number_; }
    // Shows the tree of the slave on grid row `row` (a click on the row).
    void show_wireless_tree(int row);
    // Asks for the key of the encrypted slave on grid row `row` (a double
    // click on the row) and hands it to the engine.
    void insert_key(int row);
    TFInsertKeyWireless& key_dialog() { return *key_dialog_; }
    const mbus::TMBusScanDecode& engine() const { return *TR_ScanDecode_; }
    // The local port wireless reception uses: the converter's port unless the
    // program's settings name another local port.
    std::optional<std::uint16_t> wireless_local_port() const;

    // Asks before a running scan is aborted; Escape and the close box come here.
    void reject() override;

signals:
    // The window left the running state (results shown, or back to settings).
    void scanFinished();

protected:
    void done(int result) override;

private:
    void Start_Scan();
    void Save_Conf();
    void New_Scan();
    void poll_scan(); // T_InScan
    void finish_scan();
    void add_report(int kind, quint32 value, int found, int scan);
    void set_state(int state);
    // Whether the engine started the scan; otherwise says why in a message
    // box. `transport_entry` tells a transport that would not open,
    // `bad_settings_entry` settings the engine refused (0: as a bad address).
    bool scan_started(mbus::TMBusScanDecode::StartResult result, int transport_entry, int bad_settings_entry,
                      const std::string& address);
    // The window's state for a scan that has started.
    void begin_scan(bool wireless, int state);
    void layout_settings();
    void build_tree();
    void clear_results();
    void store_ticks();
    void Start_Wireless();
    void update_wireless(quint64 index);
    // Decrypts the slave's last telegram with a key typed here, when one is known.
    void apply_local_key(std::size_t index);
    void store_wireless_tick(QTreeWidgetItem* item);
    bool wireless_method() const;
    void fit_window();
    void update_progress();
    void update_local_port();
    void enter_key_for_selection();
    std::string left_out_reminder() const;
    void Watch_Meters(); // ScanDecodeWired.cpp: the ticked meters and records in the watch panel
    mbus::ScanSettings wired_settings() const; // what the settings ask of a wired scan

    AppState& state_;
    SteadyClock clock_;
    std::unique_ptr<UdpTransport> transport_;
    ScanReportBridge* bridge_;
    std::unique_ptr<mbus::TMBusScanDecode> TR_ScanDecode_;
    int state_number_ = 1;
    bool scanning_ = false;
    bool wireless_ = false;        // the running (or last) scan is a wireless reception
    bool aborting_ = false;        // Abort was asked for: what the scan found is discarded
    bool discard_pending_ = false; // closed during a scan: its lists are cleared once it has ended
    bool state_restored_ = false;
    int last_address_ = -1; // the primary address the scan reported last
    int found_ = 0;         // meters the running scan has found
    QElapsedTimer elapsed_;

    HeaderBand* header_;
    QLabel* L_ScanMethod_;
    QComboBox* CB_ScanMethod_;
    QLabel* L_ScanBy_;
    QComboBox* CB_ScanBy_;
    QLabel* L_HardwareType_;
    QComboBox* CB_HardwareType_; // the converter over the network, or a serial M-Bus master
    QLabel* L_IP_;
    std::array<QLineEdit*, 4> E_IP_{};
    QWidget* ip_row_;
    QLabel* L_ComPort_;
    QComboBox* CB_ComPort_;
    QToolButton* Btn_ComPort_;
    QWidget* com_row_;
    QLabel* L_Comm_;
    QLabel* L_Baud_;
    QComboBox* CB_MBus_Baud_;
    QLabel* L_Parity_;
    QComboBox* CB_MBus_Parity_;
    QLabel* L_Options_;
    QCheckBox* CB_Opt_App_Reset_;
    QCheckBox* CB_Opt_SND_NKE_;
    QCheckBox* CB_Opt_Probe_; // the quick primary scan
    QLabel* L_Cut_After_;
    QLineEdit* E_Opt_Cut_After_;
    QWidget* wired_box_;
    QLabel* L_Port_;
    QLineEdit* E_Port_;
    QWidget* port_row_;
    QLabel* L_Comm_W_;
    QLabel* L_Mode_;
    QComboBox* CB_wMBus_Mode_;
    QLabel* L_Channel_;
    QComboBox* CB_wMBus_Radio_Channel_;
    QWidget* wireless_box_;
    QWidget* settings_box_;
    QWidget* settings_scroll_ = nullptr;  // holds settings_box_
    QAction* enter_key_action_ = nullptr; // the wireless grid's menu
    QWidget* method_row_;
    QWidget* scan_by_row_;

    QPushButton* Btn_StartScan_;
    QPushButton* Btn_StopScan_;
    QPushButton* Btn_AbortScan_;
    QPushButton* Btn_NewScan_;
    QPushButton* Btn_SaveConf_;

    QLabel* L_ListDevice_;
    QLabel* L_InProgress_;
    QListWidget* LB_Devices_;
    QLabel* L_NumSlaves_;
    QLabel* L_NumSlavesValue_;
    QLabel* L_Progress_;
    QLabel* L_StopAbort_;
    QLabel* L_Receiving_;
    QLabel* L_LocalPort_;
    QPushButton* Btn_EnterKey_;
    QTreeWidget* TR_Results_;
    QWidget* results_box_;
    WirelessGridModel* grid_model_;
    QTableView* ASG_Wireless_;
    QTreeWidget* VST_Wireless_;
    QWidget* wireless_results_;
    TFInsertKeyWireless* key_dialog_;
    // Keys typed in the key dialog that fit their meter's telegram; wiped
    // with the results and when the window closes.
    mbus::KeyRing local_keys_;
    QTimer* T_InScan_;
    QPushButton* Btn_Watch_ = nullptr; // below the result tree, made with the first tree
};

} // namespace tessera::ui
