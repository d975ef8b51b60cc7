#pragma once

#include <QDialog>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/IcmpEcho.h"
#include "ui/common/AppState.h"
#include "update/BootTCP.h"
#include "update/Ping.h"
#include "update/StartProgram.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessera::ui {

class HeaderBand;

// The device update dialog: page 1 checks that the converter answers to ping,
// page 2 chooses what to update and starts the model's update program.
// The ping runs on a worker thread and the update program is watched from a
// timer, so the window stays responsive throughout. The timer keeps watching
// for as long as the program lives, also after the wait limit and while the
// dialog is closed; meanwhile a second start is refused, and Stop (after a
// question) ends the program.
class TFBootTCP final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFBootTCP)

public:
    // Makes the echo client a ping uses (called on the ping's own thread).
    using EchoFactory = std::function<std::unique_ptr<EchoClient>()>;

    // `echo` empty: the operating system's ICMP echo. `clock`: the ping's time source
    // (null: the steady clock).
    explicit TFBootTCP(AppState& state, QWidget* parent = nullptr, EchoFactory echo = {},
                       const Clock* clock = nullptr);
    ~TFBootTCP() override;

    void FormShow();
    void Set_Lang();

    void LbButton1Click();  // Ping
    void LbButton2Click();  // Next
    void LbButton4Click();  // Update
    void Btn_StopClick();

    bool Esegui_Ping() const { return Esegui_Ping_; }
    bool ping_running() const { return pinging_; }
    // The update program lives (decided by the process, not by the clock).
    bool update_running() const { return run_ && run_->running(); }
    const ProgramResult* last_update() const { return run_ ? &run_->result() : nullptr; }

    // The boot loader's protection codes (settings; "0x000" each by default).
    void set_protection_codes(const ProtectionCodes& codes) { protection_codes_ = codes; }
    // How long the update program is waited for (tests shorten it).
    void set_program_limit(std::chrono::milliseconds limit) { program_limit_ = limit; }
    // How long a stopped program gets to end before it is killed (tests shorten it).
    void set_stop_grace(std::chrono::milliseconds grace) { stop_grace_ = grace; }

signals:
    void pingFinished();
    // The wait for the update program is over: it ended, could not start, or
    // outlived the limit.
    void updateFinished();
    // The end of a started update program has been seen.
    void programEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    std::string joined_address() const;
    UpdateOptions options() const;
    void show_page(int page);
    void ping_done(unsigned generation, const PingResult& result);
    void poll_update();
    void finish_ping_thread();
    void show_update_status(const Message& message);
    void show_run_controls();

    AppState& state_;
    EchoFactory echo_factory_;
    const Clock& clock_;
    SteadyClock steady_;

    HeaderBand* header_;
    QWidget* page1_;
    QWidget* page2_;
    QLabel* L_IP_;
    std::array<QLineEdit*, 4> E_IP_{};
    QLabel* L_Ping_;
    QPushButton* Btn_Ping_;
    QLabel* LPing_;
    QPushButton* Btn_Cancel_;
    QPushButton* Btn_Next_;
    QLabel* L_Options_;
    QCheckBox* CB_Firmware_;
    QCheckBox* CB_Read_Firm_;
    QCheckBox* CB_Conf_;
    QCheckBox* CB_Read_Conf_;
    QPushButton* Btn_Update_;
    QPushButton* Btn_Stop_;
    QLabel* L_Update_Status_;
    QTimer* update_timer_;

    bool Esegui_Ping_ = false;
    std::string address_;  // the address that answered, in plain dotted form

    std::thread ping_thread_;
    std::atomic<bool> ping_cancel_{false};
    bool pinging_ = false;
    // Tells the current ping's result from that of a ping abandoned by closing
    // the dialog, which may still arrive later.
    unsigned ping_generation_ = 0;

    ProtectionCodes protection_codes_;
    std::chrono::milliseconds program_limit_ = kStartProgramLimit;
    std::chrono::milliseconds stop_grace_ = kStopGrace;
    std::unique_ptr<ProgramRun> run_;
};

}  // namespace tessera::ui
