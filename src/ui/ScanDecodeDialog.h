#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "mbus/MBusScanDecode.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "ui/AppState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tessera::ui {

class HeaderBand;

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

signals:
    void report(int kind, quint32 value, int found, int scan);
    void ended();
};

// The Scan & Decode window: scans the wired M-Bus behind a converter, shows
// the meters found with their decoded records, and saves the ticked ones as
// the project's M-Bus network. The scan runs on the engine's thread; the
// window stays responsive and can stop or abort it.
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
    int scan_state() const { return state_number_; }
    const mbus::TMBusScanDecode& engine() const { return *TR_ScanDecode_; }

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
    void layout_settings();
    void build_tree();
    void clear_results();
    void store_ticks();

    AppState& state_;
    SteadyClock clock_;
    std::unique_ptr<UdpTransport> transport_;
    ScanReportBridge* bridge_;
    std::unique_ptr<mbus::TMBusScanDecode> TR_ScanDecode_;
    int state_number_ = 1;
    bool scanning_ = false;

    HeaderBand* header_;
    QLabel* L_ScanMethod_;
    QComboBox* CB_ScanMethod_;
    QLabel* L_ScanBy_;
    QComboBox* CB_ScanBy_;
    QLabel* L_HardwareType_;
    QComboBox* CB_HardwareType_;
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
    QLabel* L_Cut_After_;
    QLineEdit* E_Opt_Cut_After_;
    QWidget* wired_box_;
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
    QTreeWidget* TR_Results_;
    QWidget* results_box_;
    QTimer* T_InScan_;
};

}  // namespace tessera::ui
