#include "ui/update/BootTCPDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/Errors.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

QString dot() { return QStringLiteral("."); }

void set_colour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

}  // namespace

TFBootTCP::TFBootTCP(AppState& state, QWidget* parent, EchoFactory echo, const Clock* clock)
    : QDialog(parent),
      state_(state),
      echo_factory_(std::move(echo)),
      clock_(clock ? *clock : steady_),
      header_(new HeaderBand(this)),
      page1_(new QWidget(this)),
      page2_(new QWidget(this)),
      L_IP_(new QLabel(page1_)),
      L_Ping_(new QLabel(page1_)),
      Btn_Ping_(new QPushButton(page1_)),
      LPing_(new QLabel(page1_)),
      Btn_Cancel_(new QPushButton(page1_)),
      Btn_Next_(new QPushButton(page1_)),
      L_Options_(new QLabel(page2_)),
      CB_Firmware_(new QCheckBox(page2_)),
      CB_Read_Firm_(new QCheckBox(page2_)),
      CB_Conf_(new QCheckBox(page2_)),
      CB_Read_Conf_(new QCheckBox(page2_)),
      Btn_Update_(new QPushButton(page2_)),
      Btn_Stop_(new QPushButton(page2_)),
      L_Update_Status_(new QLabel(page2_)),
      update_timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("TFBootTCP"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));

    L_IP_->setObjectName(QStringLiteral("L_IP"));
    L_Ping_->setObjectName(QStringLiteral("L_Ping"));
    Btn_Ping_->setObjectName(QStringLiteral("Btn_Ping"));
    LPing_->setObjectName(QStringLiteral("LPing"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Next_->setObjectName(QStringLiteral("Btn_Next"));
    L_Options_->setObjectName(QStringLiteral("L_Options"));
    CB_Firmware_->setObjectName(QStringLiteral("CB_Firmware"));
    CB_Read_Firm_->setObjectName(QStringLiteral("CB_Read_Firm"));
    CB_Conf_->setObjectName(QStringLiteral("CB_Conf"));
    CB_Read_Conf_->setObjectName(QStringLiteral("CB_Read_Conf"));
    Btn_Update_->setObjectName(QStringLiteral("Btn_Update"));
    Btn_Stop_->setObjectName(QStringLiteral("Btn_Stop"));
    Btn_Stop_->hide();
    L_Update_Status_->setObjectName(QStringLiteral("L_Update_Status"));
    L_Update_Status_->setWordWrap(true);

    // Page 1: address fields in one row with the dots between them.
    auto* fields = new QHBoxLayout;
    for (std::size_t i = 0; i < E_IP_.size(); ++i) {
        auto* field = new QLineEdit(QStringLiteral("0"), page1_);
        field->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        E_IP_[i] = field;
        if (i > 0)
            fields->addWidget(new QLabel(dot(), page1_));
        fields->addWidget(field);
        // "." moves on to the next field; the last field has no filter.
        if (i < 3)
            field->installEventFilter(this);
    }
    fields->addStretch(1);

    auto* ping_row = new QHBoxLayout;
    ping_row->addWidget(Btn_Ping_);
    ping_row->addWidget(LPing_, 1);

    auto* buttons1 = new QHBoxLayout;
    buttons1->addStretch(1);
    buttons1->addWidget(Btn_Next_);
    buttons1->addWidget(Btn_Cancel_);

    auto* p1 = new QVBoxLayout(page1_);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(L_IP_);
    p1->addLayout(fields);
    p1->addSpacing(8);
    p1->addWidget(L_Ping_);
    p1->addLayout(ping_row);
    p1->addSpacing(8);
    p1->addLayout(buttons1);

    auto* p2 = new QVBoxLayout(page2_);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addWidget(L_Options_);
    p2->addWidget(CB_Firmware_);
    p2->addWidget(CB_Read_Firm_);
    p2->addWidget(CB_Conf_);
    p2->addWidget(CB_Read_Conf_);
    auto* buttons2 = new QHBoxLayout;
    buttons2->addStretch(1);
    buttons2->addWidget(Btn_Stop_);
    buttons2->addWidget(Btn_Update_);
    p2->addSpacing(8);
    p2->addLayout(buttons2);
    p2->addWidget(L_Update_Status_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->addWidget(page1_);
    body->addWidget(page2_);

    QVBoxLayout* layout = under_header(this, header_);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QCheckBox* box : {CB_Firmware_, CB_Read_Firm_, CB_Conf_, CB_Read_Conf_})
        box->setChecked(true);

    Btn_Next_->setDefault(true);
    connect(Btn_Ping_, &QPushButton::clicked, this, &TFBootTCP::LbButton1Click);
    connect(Btn_Next_, &QPushButton::clicked, this, &TFBootTCP::LbButton2Click);
    connect(Btn_Update_, &QPushButton::clicked, this, &TFBootTCP::LbButton4Click);
    connect(Btn_Stop_, &QPushButton::clicked, this, &TFBootTCP::Btn_StopClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

    update_timer_->setInterval(static_cast<int>(kStartProgramPoll.count()));
    connect(update_timer_, &QTimer::timeout, this, &TFBootTCP::poll_update);

    Set_Lang();
    show_page(1);
}

TFBootTCP::~TFBootTCP()
{
    // The ping's wait for a reply looks at the flag every few milliseconds,
    // so this returns at once rather than after a whole echo time-out.
    ping_cancel_ = true;
    finish_ping_thread();
}

void TFBootTCP::FormShow()
{
    if (update_running()) {
        // Back to the run in progress: its state and Stop, not a new start.
        show_page(2);
        show_run_controls();
        return;
    }
    show_page(1);
    LPing_->clear();
    L_Update_Status_->clear();
    if (const auto ip = Valid_IP(state_.settings.LastIPAddress)) {
        for (std::size_t i = 0; i < E_IP_.size(); ++i)
            E_IP_[i]->setText(qtext(ip->parts[i]));
    }
    L_IP_->setText(qtext(state_.text(58) + std::string(boot_device_code(state_.model))));
    Esegui_Ping_ = false;
    address_.clear();
    E_IP_[0]->setFocus();
}

void TFBootTCP::Set_Lang()
{
    setWindowTitle(qtext(state_.text(57)));
    header_->L_SW_Desc()->setText(qtext(state_.text(57)));
    L_IP_->setText(qtext(state_.text(58) + std::string(boot_device_code(state_.model))));
    L_Ping_->setText(qtext(state_.text(59)));
    Btn_Ping_->setText(qtext(state_.text(60)));
    Btn_Cancel_->setText(qtext(state_.text(61)));
    Btn_Next_->setText(qtext(state_.text(62)));
    L_Options_->setText(qtext(state_.text(63)));
    CB_Firmware_->setText(qtext(state_.text(64)));
    CB_Read_Firm_->setText(qtext(state_.text(65)));
    CB_Conf_->setText(qtext(state_.text(66)));
    CB_Read_Conf_->setText(qtext(state_.text(67)));
    Btn_Update_->setText(qtext(state_.text(68)));
    Btn_Stop_->setText(qtext(state_.text(1441)));
}

void TFBootTCP::show_page(int page)
{
    page1_->setVisible(page == 1);
    page2_->setVisible(page == 2);
    Btn_Next_->setDefault(page == 1);
    Btn_Update_->setDefault(page == 2);
}

std::string TFBootTCP::joined_address() const
{
    std::string joined;
    for (std::size_t i = 0; i < E_IP_.size(); ++i) {
        if (i)
            joined += '.';
        joined += E_IP_[i]->text().toStdString();
    }
    return joined;
}

UpdateOptions TFBootTCP::options() const
{
    return {CB_Firmware_->isChecked(), CB_Read_Firm_->isChecked(), CB_Conf_->isChecked(),
            CB_Read_Conf_->isChecked()};
}

bool TFBootTCP::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == dot()) {
            for (std::size_t i = 0; i + 1 < E_IP_.size(); ++i) {
                if (watched == E_IP_[i]) {
                    E_IP_[i + 1]->setFocus();
                    E_IP_[i + 1]->selectAll();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFBootTCP::finish_ping_thread()
{
    if (ping_thread_.joinable())
        ping_thread_.join();
}

void TFBootTCP::LbButton1Click()
{
    if (pinging_)
        return;
    Esegui_Ping_ = false;
    address_.clear();
    LPing_->clear();
    ping_cancel_ = true;  // an abandoned earlier ping ends after its request
    finish_ping_thread();
    ping_cancel_ = false;
    pinging_ = true;
    Btn_Ping_->setEnabled(false);
    setCursor(Qt::BusyCursor);

    const unsigned generation = ++ping_generation_;
    ping_thread_ = std::thread([this, generation, joined = joined_address()] {
        PingResult result;
        try {
            std::unique_ptr<EchoClient> client =
                echo_factory_ ? echo_factory_() : std::make_unique<IcmpEchoClient>();
            result = Ping_Device(*client, joined, clock_, &ping_cancel_);
        } catch (const std::exception& e) {
            // A failure on the way is reported like any other ping error.
            result.outcome = PingResult::Outcome::AddressError;
            result.error = e.what();
        } catch (...) {
            result.outcome = PingResult::Outcome::AddressError;
        }
        QMetaObject::invokeMethod(
            this, [this, generation, result] { ping_done(generation, result); }, Qt::QueuedConnection);
    });
}

void TFBootTCP::ping_done(unsigned generation, const PingResult& result)
{
    if (generation != ping_generation_)
        return;  // the dialog was closed while this ping ran
    pinging_ = false;
    Btn_Ping_->setEnabled(true);
    unsetCursor();
    Esegui_Ping_ = result.outcome == PingResult::Outcome::Found;
    if (Esegui_Ping_)
        address_ = result.address;
    LPing_->setText(qtext(state_.text(result.entry())));
    set_colour(LPing_, Esegui_Ping_ ? QColor(0x00, 0x80, 0x00) : QColor(0xC0, 0x00, 0x00));
    emit pingFinished();
}

void TFBootTCP::LbButton2Click()
{
    if (!Esegui_Ping_) {
        state_.boxes.error(this, state_.text(72));
        return;
    }
    show_page(2);
    state_.settings.LastIPAddress = address_;
}

void TFBootTCP::show_update_status(const Message& message)
{
    L_Update_Status_->setText(qtext(message.text(state_.lang)));
}

void TFBootTCP::LbButton4Click()
{
    // One update program at a time: a second one would talk to the same boot
    // loader (and rewrite the parameter document) while the first still runs.
    if (update_running()) {
        state_.boxes.error(this, program_still_running_message().text(state_.lang));
        return;
    }
    const UpdateOptions chosen = options();
    const auto command = update_command(state_.model, state_.paths, state_.project.ProjectDir, address_, chosen);
    if (!command)
        return;
    if (uses_ethernet_update(state_.model)) {
        try {
            Compile_XML_Parameter(state_.model, state_.paths, state_.project.ProjectDir, address_, chosen,
                                  protection_codes_);
        } catch (const IoError& e) {
            state_.boxes.error(this, e.what());
            return;
        }
    }
    run_ = std::make_unique<ProgramRun>(steady_, program_limit_);
    if (!run_->start(command->program, command->arguments, false)) {
        show_update_status(program_result_message(run_->result()));
        emit updateFinished();
        return;
    }
    setCursor(Qt::BusyCursor);
    update_timer_->setInterval(static_cast<int>(kStartProgramPoll.count()));
    update_timer_->start();
    show_run_controls();
}

void TFBootTCP::show_run_controls()
{
    const bool running = update_running();
    Btn_Update_->setEnabled(!running);
    Btn_Stop_->setVisible(running);
    Btn_Stop_->setEnabled(running && !run_->stopping());
    if (!run_)
        return;
    if (running && run_->stopping())
        show_update_status(program_stopping_message());
    else if (running && !run_->finished())
        show_update_status(program_waiting_message());
    else
        show_update_status(program_result_message(run_->result()));
}

void TFBootTCP::poll_update()
{
    if (!run_) {
        update_timer_->stop();
        return;
    }
    const bool was_waiting = !run_->finished();
    run_->poll();
    if (!run_->running()) {
        // Ended (and reaped): the final status, and Update is free again.
        update_timer_->stop();
        unsetCursor();
        show_run_controls();
        if (was_waiting)
            emit updateFinished();
        emit programEnded();
        return;
    }
    if (was_waiting && run_->finished()) {
        // The wait is over but the program lives on: watched at a lower rate
        // (unless it is being stopped) so that its end is still seen.
        unsetCursor();
        if (!run_->stopping())
            update_timer_->setInterval(static_cast<int>(kStartProgramLatePoll.count()));
        show_run_controls();
        emit updateFinished();
    }
}

void TFBootTCP::Btn_StopClick()
{
    if (!update_running() || run_->stopping())
        return;
    if (!state_.boxes.ask(this, MsgIcon::Warning, program_stop_question().text(state_.lang)))
        return;
    if (!update_running())
        return;  // it ended while the question was open
    run_->stop(stop_grace_);
    // Looked at often again, so the kill after the grace period is on time.
    update_timer_->setInterval(static_cast<int>(kStartProgramPoll.count()));
    update_timer_->start();
    show_run_controls();
}

void TFBootTCP::done(int result)
{
    // Closing abandons a ping in progress. A running update program is left
    // running and still watched, so its end is seen (and it is reaped); the
    // next showing returns to it.
    ++ping_generation_;
    ping_cancel_ = true;
    pinging_ = false;
    Btn_Ping_->setEnabled(true);
    unsetCursor();
    QDialog::done(result);
}

}  // namespace tessera::ui
