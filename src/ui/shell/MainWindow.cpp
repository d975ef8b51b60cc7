#include "ui/shell/MainWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "lang/LanguageFile.h"
#include "shell/Errors.h"
#include "shell/Settings.h"
#include "shell/VersionCheck.h"
#include "ui/shell/AboutDialog.h"
#include "ui/common/Header.h"
#include "ui/descriptors/InspectBankDialog.h"
#include "ui/shell/Icons.h"
#include "ui/shell/Logo.h"
#include "ui/shell/NewProjectDialog.h"
#include "ui/shell/OpenConfDialog.h"
#include "ui/shell/QtTranslation.h"
#include "ui/shell/SectionDialogs.h"
#include "ui/shell/SoftOptionsDialog.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

struct ButtonInfo {
    SectionButton button;
    const char* name;
    int entry;
};

// Every step button, its control name and its caption entry.
constexpr ButtonInfo kButtons[] = {
    {SectionButton::NewConfiguration, "Btn_New", 15},
    {SectionButton::OpenConfiguration, "Btn_Open", 16},
    {SectionButton::SetCommunication, "Btn_Prm_Gen", 20},
    {SectionButton::KnxAccess, "Btn_KNX_Access", 21},
    {SectionButton::SetAccessModbus, "Btn_ModM_SetAccess", 22},
    {SectionButton::SetAccessModbusTcp, "Btn_ModM_SetAccess", 22},
    {SectionButton::ReceiveFramesCan, "Btn_CAN_Rec_Frame", 863},
    {SectionButton::SendFramesCan, "Btn_CAN_Send_Frame", 865},
    {SectionButton::SetSdoServer, "Btn_SDO_Server_CANopen", 867},
    {SectionButton::SetSdoClient, "Btn_SDO_Client_CANopen", 868},
    {SectionButton::SetPdoAccess, "Btn_PDO_CANopen", 869},
    {SectionButton::EdsFile, "Btn_CANopen_EDS", 875},
    {SectionButton::DeviceNetNetwork, "Btn_DNet_Net", 870},
    {SectionButton::DeviceNetOffset, "Btn_DNet_Offset", 871},
    {SectionButton::ReceiveFramesJ1939, "Btn_J1939_Rec_Frame", 872},
    {SectionButton::SendFramesJ1939, "Btn_J1939_Send_Frame", 873},
    {SectionButton::MBus, "Btn_MBus", 874},
    {SectionButton::DmxDefaultValue, "Btn_DMX_Default", 876},
    {SectionButton::ProfinetXml, "Btn_PROFINET_XML", 888},
    {SectionButton::UpdateDevice, "Btn_CreateBin", 17},
};

enum : int {
    kEntryBegin = 0,
    kEntryFirstStep, // "Step 1" .. "Step 8" are entries 1..8
    kEntryNoConfiguration = 9,
    kEntryUseStep1,
    kEntryOpenedConfiguration,
    kEntryInformation,
    kEntryOptions,
    kEntryClose,
    kEntryProjectNotValid = 18,
    kEntryNewVersion,
    kEntryCanRecInfo = 864,
    kEntryCanSendInfo = 866,
    kEntryScanDecode = 972,
    kEntryMBusExists,
    kEntryInspectBank = 1444,
};

QToolButton* top_bar_button(QWidget* parent, const char* name, IconKind icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(drawn_icon(icon, Qt::white));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

TFTesseraFirmWare::TFTesseraFirmWare(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("TFTesseraFirmWare"));
    // LangStrings exists (English) before anything reads it; the layout
    // follows the model; then the rest of start-up.
    build_layout();
    start_up();

    // The windows opened from here, created once and reused.
    new_project_ = new TFNew_Project(state_, this);
    open_conf_ = new TFOpenConf(state_, this);
    about_ = new TFAbout(state_, this);
    options_ = new TFSoftOptions(state_, [this] { Change_Language(); }, this);
    add_language_listener([this] { new_project_->Set_Lang(); });
    add_language_listener([this] { open_conf_->Set_Lang(); });
    add_language_listener([this] { options_->Set_Lang(); });
    plug_section_dialogs(*this);
    inspect_ = &create_dialog<TFInspectBank>();

    Timer_Update_.setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update_.setInterval(kFirstUpdateCheckMs);
    connect(&Timer_Update_, &QTimer::timeout, this, &TFTesseraFirmWare::Timer_UpdateTimer);
    connect(&version_check_, &VersionCheckRunner::finished, this, &TFTesseraFirmWare::version_check_finished);
    update_timer_from_settings();
}

TFTesseraFirmWare::~TFTesseraFirmWare() = default;

void TFTesseraFirmWare::build_layout()
{
    const ModelType model = state_.model;
    auto* central = new QWidget(this);
    setCentralWidget(central);

    header_ = new HeaderBand(central);
    Btn_ScanDecode_ = top_bar_button(header_, "Btn_ScanDecode", IconKind::Scan);
    Btn_ScanDecode_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    {
        QPalette pal = Btn_ScanDecode_->palette();
        pal.setColor(QPalette::ButtonText, Qt::white);
        Btn_ScanDecode_->setPalette(pal);
    }
    Btn_Info_ = top_bar_button(header_, "Btn_Info", IconKind::Information);
    Btn_Opz_ = top_bar_button(header_, "Btn_Opz", IconKind::Options);
    Btn_Close_ = top_bar_button(header_, "Btn_Close", IconKind::Close);
    header_->trailing()->addWidget(Btn_ScanDecode_);
    header_->trailing()->addSpacing(12);
    header_->trailing()->addWidget(Btn_Info_);
    header_->trailing()->addWidget(Btn_Opz_);
    header_->trailing()->addWidget(Btn_Close_);
    Btn_ScanDecode_->setVisible(is_mbus_model(model));
    connect(Btn_Info_, &QToolButton::clicked, this, &TFTesseraFirmWare::Btn_InfoClick);
    connect(Btn_Opz_, &QToolButton::clicked, this, &TFTesseraFirmWare::Btn_OpzClick);
    connect(Btn_Close_, &QToolButton::clicked, this, &QWidget::close);
    connect(Btn_ScanDecode_, &QToolButton::clicked, this, &TFTesseraFirmWare::Btn_ScanDecodeClick);

    // The active configuration.
    L_Begin_ = new QLabel(central);
    L_Begin_->setObjectName(QStringLiteral("L_Begin"));
    QFont strong = L_Begin_->font();
    strong.setBold(true);
    strong.setPointSizeF(strong.pointSizeF() * 1.15);
    L_Begin_->setFont(strong);
    auto* project_box = new QFrame(central);
    project_box->setObjectName(QStringLiteral("P_Project"));
    project_box->setFrameShape(QFrame::StyledPanel);
    L_Name_Conf_ = new QLabel(project_box);
    L_Name_Conf_->setObjectName(QStringLiteral("L_Name_Conf"));
    L_Name_Conf_L2_ = new QLabel(project_box);
    L_Name_Conf_L2_->setObjectName(QStringLiteral("L_Name_Conf_L2"));
    L_Name_Conf_L2_->setFont(strong);
    L_Name_Conf_L2_->setTextFormat(Qt::PlainText);
    auto* project_layout = new QVBoxLayout(project_box);
    project_layout->addWidget(L_Name_Conf_);
    project_layout->addWidget(L_Name_Conf_L2_);

    // The numbered work steps: label, then the step's buttons side by side.
    const auto steps = model_steps(model);
    // The models with the most steps close them up, so that the window still
    // fits 1600x1000 at 200 % (800x480 logical pixels less the title bar).
    const bool many_steps = steps.size() > 6;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(many_steps ? 4 : 10);
    const int em = fontMetrics().averageCharWidth();
    QFont step_font = font();
    step_font.setBold(true);
    for (int i = 0; i < kStepCount; ++i) {
        auto* label = new QLabel(central);
        label->setObjectName(QStringLiteral("L_Step_%1").arg(i + 1));
        label->setFont(step_font);
        label->setVisible(i < static_cast<int>(steps.size()));
        step_labels_.push_back(label);
        grid->addWidget(label, i, 0, Qt::AlignVCenter | Qt::AlignLeft);
    }
    for (const ButtonInfo& info : kButtons) {
        auto* button = new QPushButton(central);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setMinimumWidth(em * 24);
        button->setMinimumHeight(many_steps ? fontMetrics().height() * 8 / 5 + 4 : fontMetrics().height() * 2 + 4);
        button->setAutoDefault(false);
        button->hide();
        buttons_[info.button] = button;
        const SectionButton which = info.button;
        connect(button, &QPushButton::clicked, this, [this, which] { Btn_Click(which); });
    }
    for (std::size_t row = 0; row < steps.size(); ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        for (const SectionButton button : steps[row]) {
            buttons_.at(button)->show();
            button_step_[button] = static_cast<int>(row) + 1;
            line->addWidget(buttons_.at(button));
        }
        line->addStretch(1);
        grid->addLayout(line, static_cast<int>(row), 1);
    }
    grid->setColumnStretch(1, 1);
    // The maker's web address (or the partner logo) beside the last step.
    auto* web = new WebAddressLabel(state_, fontMetrics().height() * 2, central);
    if (!steps.empty())
        grid->addWidget(web, static_cast<int>(steps.size()) - 1, 2, Qt::AlignRight | Qt::AlignVCenter);

    // Present on the window but never shown and without an action.
    Btn_CAN_Rec_Info_ = new QPushButton(central);
    Btn_CAN_Rec_Info_->setObjectName(QStringLiteral("Btn_CAN_Rec_Info"));
    Btn_CAN_Rec_Info_->hide();
    Btn_CAN_Send_Info_ = new QPushButton(central);
    Btn_CAN_Send_Info_->setObjectName(QStringLiteral("Btn_CAN_Send_Info"));
    Btn_CAN_Send_Info_->hide();

    LL_Update_ = new QLabel(central);
    LL_Update_->setObjectName(QStringLiteral("LL_Update"));
    LL_Update_->setTextFormat(Qt::RichText);
    LL_Update_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LL_Update_->hide();
    connect(LL_Update_, &QLabel::linkActivated, this,
            [this](const QString& link) { open_web_address(state_, link.toStdString()); });

    // Reading a bank file back: a link outside the steps.
    LL_Inspect_ = new QLabel(central);
    LL_Inspect_->setObjectName(QStringLiteral("LL_Inspect"));
    LL_Inspect_->setTextFormat(Qt::RichText);
    LL_Inspect_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(LL_Inspect_, &QLabel::linkActivated, this, [this] { Inspect_BankClick(); });
    // It stands above the web address, beside a step, where it takes no line of its own.
    if (steps.size() >= 2)
        grid->addWidget(LL_Inspect_, static_cast<int>(steps.size()) - 2, 2, Qt::AlignRight | Qt::AlignVCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LL_Update_);
    bottom->addStretch(1);
    if (steps.size() < 2)
        bottom->addWidget(LL_Inspect_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 20, 16);
    body->setSpacing(10);
    body->addWidget(L_Begin_);
    body->addWidget(project_box);
    body->addSpacing(6);
    body->addLayout(grid);
    body->addStretch(1);
    body->addLayout(bottom);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
}

void TFTesseraFirmWare::start_up()
{
    // Program folders beside the executable; a failure surfaces later where a
    // file in them is needed.
    try {
        state_.paths.create_folders();
    } catch (const IoError&) {
    }
    state_.settings = read_settings(settings_file(state_.paths.ProgramDir));

    const ModelType model = state_.model;
    setWindowTitle(qtext(model_title(model)));
    header_->L_SW_Code()->setText(qtext(model_code(model)));
    header_->L_SW_Desc()->setText(qtext(model_description(model)));

    load_language(state_.lang, state_.paths.LanguageDir, state_.settings.LanguageName);
    follow_language_in_qt(state_.settings.LanguageName);

    // Reopen the remembered configuration if its folder is still there; the
    // remembered name is kept (and written back) even when it is not. A name
    // that a new configuration could not have had opens nothing.
    state_.project = reopen_project(state_.paths, state_.settings.ProjectName);
    state_.settings.ProjectName = state_.project.ProjectName;

    Set_Lang();
    state_.project.Set_Files();
    state_.RowClipboard.clear();
}

void TFTesseraFirmWare::Set_Lang()
{
    const auto text = [this](int entry) { return qtext(state_.text(entry)); };
    const auto caption = [this](int entry) { return qcaption(state_.text(entry)); };
    L_Begin_->setText(text(kEntryBegin));
    for (int i = 0; i < kStepCount; ++i)
        step_labels_[static_cast<std::size_t>(i)]->setText(text(kEntryFirstStep + i));
    for (const ButtonInfo& info : kButtons)
        buttons_.at(info.button)->setText(caption(info.entry));
    Btn_CAN_Rec_Info_->setText(caption(kEntryCanRecInfo));
    Btn_CAN_Send_Info_->setText(caption(kEntryCanSendInfo));
    Btn_Info_->setToolTip(text(kEntryInformation));
    Btn_Opz_->setToolTip(text(kEntryOptions));
    Btn_Close_->setToolTip(text(kEntryClose));
    Btn_ScanDecode_->setText(caption(kEntryScanDecode));
    LL_Inspect_->setText(QStringLiteral("<a href=\"inspect\">") + text(kEntryInspectBank).toHtmlEscaped() +
                         QStringLiteral("</a>"));
    if (!LL_Update_->isHidden())
        show_update_link(true);  // the link text follows the language
    show_project_labels();
}

void TFTesseraFirmWare::Inspect_BankClick() { show_modal(state_, *inspect_); }

void TFTesseraFirmWare::show_project_labels()
{
    if (state_.project.is_open()) {
        L_Name_Conf_->setText(qtext(state_.text(kEntryOpenedConfiguration)));
        L_Name_Conf_L2_->setText(qtext(state_.project.ProjectName));
    } else {
        L_Name_Conf_->setText(qtext(state_.text(kEntryNoConfiguration)));
        L_Name_Conf_L2_->setText(qtext(state_.text(kEntryUseStep1)));
    }
}

void TFTesseraFirmWare::Change_Language()
{
    Set_Lang();
    for (const auto& set_lang : language_listeners_)
        set_lang();
}

void TFTesseraFirmWare::Save_Setting()
{
    try {
        tessera::Save_Setting(state_.settings, settings_file(state_.paths.ProgramDir));
    } catch (const IoError& error) {
        state_.boxes.error(this, error.what());
    }
}

void TFTesseraFirmWare::closeEvent(QCloseEvent* event)
{
    Save_Setting();
    Timer_Update_.stop();
    event->accept();
}

void TFTesseraFirmWare::set_section_action(SectionButton button, Action action)
{
    section_actions_[button] = std::move(action);
}

void TFTesseraFirmWare::add_language_listener(std::function<void()> set_lang)
{
    language_listeners_.push_back(std::move(set_lang));
}

QPushButton* TFTesseraFirmWare::section_button(SectionButton button) const
{
    const auto it = buttons_.find(button);
    return it == buttons_.end() ? nullptr : it->second;
}

int TFTesseraFirmWare::step_of(SectionButton button) const
{
    const auto it = button_step_.find(button);
    if (it == button_step_.end() || buttons_.at(button)->isHidden())
        return 0;
    return it->second;
}

QLabel* TFTesseraFirmWare::step_label(int step) const
{
    return step >= 1 && step <= kStepCount ? step_labels_[static_cast<std::size_t>(step - 1)] : nullptr;
}

void TFTesseraFirmWare::Btn_Click(SectionButton button)
{
    if (button == SectionButton::NewConfiguration) {
        Create_New_Project();
        return;
    }
    if (button == SectionButton::OpenConfiguration) {
        Open_Project();
        return;
    }
    if (!state_.project.is_open()) {
        state_.boxes.error(this, state_.text(kEntryProjectNotValid));
        return;
    }
    const auto it = section_actions_.find(button);
    if (it != section_actions_.end() && it->second)
        it->second();
}

void TFTesseraFirmWare::Create_New_Project()
{
    if (show_modal(state_, *new_project_) != QDialog::Accepted)
        return;
    // The dialog has made the new folder the active project.
    state_.settings.ProjectName = state_.project.ProjectName;
    show_project_labels();
}

void TFTesseraFirmWare::Open_Project()
{
    if (show_modal(state_, *open_conf_) != QDialog::Accepted)
        return;
    const std::string& chosen = open_conf_->Name_Conf();
    state_.project = Project{};
    state_.project.ProjectName = chosen;
    if (!chosen.empty())
        state_.project.ProjectDir = state_.paths.ProjectsRoot / chosen;
    state_.project.Set_Files();
    state_.settings.ProjectName = chosen;
    show_project_labels();
}

void TFTesseraFirmWare::Btn_InfoClick()
{
    show_modal(state_, *about_);
}

void TFTesseraFirmWare::Btn_OpzClick()
{
    if (show_modal(state_, *options_) != QDialog::Accepted)
        return;
    Save_Setting();
    update_timer_from_settings();
}

void TFTesseraFirmWare::Btn_ScanDecodeClick()
{
    if (!state_.project.is_open()) {
        state_.boxes.error(this, state_.text(kEntryProjectNotValid));
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(state_.project.file(SectionFile::MBus), ec) &&
        !state_.boxes.ask(this, MsgIcon::Warning, state_.text(kEntryMBusExists)))
        return;
    if (scan_decode_action_)
        scan_decode_action_();
}

void TFTesseraFirmWare::update_timer_from_settings()
{
    if (!state_.settings.update_timer_enabled())
        Timer_Update_.stop();
    else if (!Timer_Update_.isActive() && !version_check_.running())
        Timer_Update_.start();
}

void TFTesseraFirmWare::Timer_UpdateTimer()
{
    Timer_Update_.stop();
    version_check_.start(state_.version_check);
}

void TFTesseraFirmWare::version_check_finished(bool newer)
{
    show_update_link(newer);
    // Two hours until the next look, for as long as checking stays enabled.
    Timer_Update_.setInterval(kUpdateCheckIntervalMs);
    update_timer_from_settings();
    emit versionCheckApplied(newer);
}

void TFTesseraFirmWare::show_update_link(bool newer)
{
    if (newer) {
        const QString url = qtext(download_page_url(state_.model)).toHtmlEscaped();
        LL_Update_->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, qtext(state_.text(kEntryNewVersion)).toHtmlEscaped()));
        LL_Update_->show();
    } else {
        LL_Update_->hide();
    }
}

}  // namespace tessera::ui
