#include "ui/shell/SoftOptionsDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"
#include "shell/VersionCheck.h"
#include "ui/shell/ClickableLabel.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/shell/QtTranslation.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

enum : int {
    kEntryCaption = 38,
    kEntryHeader,
    kEntryLanguagePage,
    kEntryConnectionPage,
    kEntrySelectedLanguage,
    kEntryPage,
    kEntryPageOf,
    kEntryPrevious,
    kEntryNext,
    kEntryEnableInternet,
    kEntryCheckAtStart,
    kEntryCheckNow,
    kEntryOk,
    kEntryCancel,
    kEntryNewVersion,
    kEntryNoUpdate,
    kEntryChangeFrom,
    kEntryChangeTo,
    kEntryChangeEnd,
};

QString file_name(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

TFSoftOptions::TFSoftOptions(AppState& state, std::function<void()> change_language, QWidget* parent)
    : QDialog(parent),
      state_(state),
      change_language_(std::move(change_language)),
      header_(new HeaderBand(this)),
      PageControl_(new QTabWidget(this)),
      TS_Language_(new QWidget),
      TS_Connection_(new QWidget),
      L_Sel_Lang_(new QLabel(TS_Language_)),
      L_Page_Lang_(new QLabel(TS_Language_)),
      Btn_Prev_(new QPushButton(TS_Language_)),
      Btn_Next_(new QPushButton(TS_Language_)),
      CB_En_Con_(new QCheckBox(TS_Connection_)),
      CB_Update_(new QCheckBox(TS_Connection_)),
      Btn_Check_Update_(new QPushButton(TS_Connection_)),
      LL_Check_Update_(new QLabel(TS_Connection_)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFSoftOptions"));
    PageControl_->setObjectName(QStringLiteral("PageControl"));
    TS_Language_->setObjectName(QStringLiteral("TS_Language"));
    TS_Connection_->setObjectName(QStringLiteral("TS_Connection"));
    L_Sel_Lang_->setObjectName(QStringLiteral("L_Sel_Lang"));
    L_Page_Lang_->setObjectName(QStringLiteral("L_Page_Lang"));
    Btn_Prev_->setObjectName(QStringLiteral("Btn_Prev"));
    Btn_Next_->setObjectName(QStringLiteral("Btn_Next"));
    CB_En_Con_->setObjectName(QStringLiteral("CB_En_Con"));
    CB_Update_->setObjectName(QStringLiteral("CB_Update"));
    Btn_Check_Update_->setObjectName(QStringLiteral("Btn_Check_Update"));
    LL_Check_Update_->setObjectName(QStringLiteral("LL_Check_Update"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));

    // Language page: the selected language, six slot_grid (flag over name) in two
    // rows, and the page browser.
    QFont strong = L_Sel_Lang_->font();
    strong.setBold(true);
    L_Sel_Lang_->setFont(strong);
    auto* slot_grid = new QGridLayout;
    slot_grid->setHorizontalSpacing(18);
    slot_grid->setVerticalSpacing(12);
    const int line = fontMetrics().height();
    for (int i = 0; i < kSlotsPerPage; ++i) {
        auto* flag = new ClickableLabel(TS_Language_);
        flag->setObjectName(QStringLiteral("I_L%1").arg(i + 1));
        flag->setAlignment(Qt::AlignCenter);
        flag->setFixedSize(line * 4, line * 5 / 2);
        auto* name = new ClickableLabel(TS_Language_);
        name->setObjectName(QStringLiteral("L_L%1").arg(i + 1));
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setTextFormat(Qt::PlainText);
        name->setMinimumWidth(line * 6);
        // Empty slots keep their room: the page does not change size.
        for (QLabel* label : {static_cast<QLabel*>(flag), static_cast<QLabel*>(name)}) {
            QSizePolicy policy = label->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            label->setSizePolicy(policy);
        }
        I_L_[static_cast<std::size_t>(i)] = flag;
        L_L_[static_cast<std::size_t>(i)] = name;
        connect(flag, &ClickableLabel::clicked, this, [this, i] { SlotClick(i); });
        connect(name, &ClickableLabel::clicked, this, [this, i] { SlotClick(i); });
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(flag, 0, Qt::AlignHCenter);
        cell->addWidget(name);
        slot_grid->addLayout(cell, i / 3, i % 3);
    }
    auto* browse = new QHBoxLayout;
    browse->addWidget(Btn_Prev_);
    browse->addStretch(1);
    browse->addWidget(L_Page_Lang_);
    browse->addStretch(1);
    browse->addWidget(Btn_Next_);
    // Hidden buttons keep their room so the page label does not jump.
    for (QPushButton* button : {Btn_Prev_, Btn_Next_}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        button->setAutoDefault(false);
    }
    auto* language = new QVBoxLayout(TS_Language_);
    language->addWidget(L_Sel_Lang_);
    language->addSpacing(6);
    language->addLayout(slot_grid);
    language->addStretch(1);
    language->addLayout(browse);
    connect(Btn_Prev_, &QPushButton::clicked, this, &TFSoftOptions::Btn_PrevClick);
    connect(Btn_Next_, &QPushButton::clicked, this, &TFSoftOptions::Btn_NextClick);

    // Connection page.
    LL_Check_Update_->setTextFormat(Qt::RichText);
    LL_Check_Update_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LL_Check_Update_->setWordWrap(true);
    connect(LL_Check_Update_, &QLabel::linkActivated, this,
            [this](const QString& link) { open_web_address(state_, link.toStdString()); });
    Btn_Check_Update_->setAutoDefault(false);
    auto* check_row = new QHBoxLayout;
    check_row->addWidget(Btn_Check_Update_);
    check_row->addStretch(1);
    auto* connection = new QVBoxLayout(TS_Connection_);
    connection->addWidget(CB_En_Con_);
    connection->addWidget(CB_Update_);
    connection->addSpacing(8);
    connection->addLayout(check_row);
    connection->addWidget(LL_Check_Update_);
    connection->addStretch(1);
    connect(CB_En_Con_, &QCheckBox::clicked, this, &TFSoftOptions::apply_connection_rules);
    connect(CB_Update_, &QCheckBox::clicked, this, &TFSoftOptions::apply_connection_rules);
    connect(Btn_Check_Update_, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    connect(&check_runner_, &VersionCheckRunner::finished, this, &TFSoftOptions::check_finished);

    PageControl_->addTab(TS_Language_, QString());
    // Partner editions have no internet settings.
    if (!is_partner_edition(state.model)) {
        PageControl_->addTab(TS_Connection_, QString());
    } else {
        TS_Connection_->setParent(this);  // kept (owned) but never shown
        TS_Connection_->hide();
    }

    connect(Btn_OK_, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
    QHBoxLayout* buttons = ok_cancel_row(Btn_OK_, Btn_Cancel_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->addWidget(PageControl_, 1);
    body->addLayout(buttons);
    under_header(this, header_)->addLayout(body, 1);

    Set_Lang();
}

bool TFSoftOptions::has_connection_page() const
{
    return PageControl_->indexOf(TS_Connection_) >= 0;
}

int TFSoftOptions::page_count() const
{
    const int count = static_cast<int>(SL_Languages_.size());
    return (count + kSlotsPerPage - 1) / kSlotsPerPage;
}

void TFSoftOptions::FormShow()
{
    Language_In_Use_ = state_.settings.LanguageName;
    SL_Languages_ = list_languages(state_.paths.LanguageDir);
    Show_Page(1);
    show_selected_language();
    CB_En_Con_->setChecked(state_.settings.InternetEnabled);
    CB_Update_->setChecked(state_.settings.UpdateCheckEnabled);
    apply_connection_rules();
    check_result_.reset();
    LL_Check_Update_->hide();
    PageControl_->setCurrentWidget(TS_Language_);
}

void TFSoftOptions::Set_Lang()
{
    const auto text = [this](int entry) { return qtext(state_.text(entry)); };
    const auto caption = [this](int entry) { return qcaption(state_.text(entry)); };
    setWindowTitle(text(kEntryCaption));
    header_->L_SW_Desc()->setText(text(kEntryHeader));
    PageControl_->setTabText(PageControl_->indexOf(TS_Language_), caption(kEntryLanguagePage));
    if (has_connection_page())
        PageControl_->setTabText(PageControl_->indexOf(TS_Connection_), caption(kEntryConnectionPage));
    Btn_Prev_->setText(caption(kEntryPrevious));
    Btn_Next_->setText(caption(kEntryNext));
    CB_En_Con_->setText(caption(kEntryEnableInternet));
    CB_Update_->setText(caption(kEntryCheckAtStart));
    Btn_Check_Update_->setText(caption(kEntryCheckNow));
    Btn_OK_->setText(caption(kEntryOk));
    Btn_Cancel_->setText(caption(kEntryCancel));
    show_selected_language();
    Show_Page(page_);
    show_check_result();
}

void TFSoftOptions::show_selected_language()
{
    L_Sel_Lang_->setText(qtext(state_.text(kEntrySelectedLanguage) + Language_In_Use_));
}

void TFSoftOptions::Show_Page(int page)
{
    page_ = page;
    L_Page_Lang_->setText(qtext(state_.text(kEntryPage) + std::to_string(page) + state_.text(kEntryPageOf) +
                                std::to_string(page_count())));
    Btn_Prev_->setVisible(page > 1);
    Btn_Next_->setVisible(page < page_count());
    for (int i = 0; i < kSlotsPerPage; ++i) {
        ClickableLabel* flag = I_L_[static_cast<std::size_t>(i)];
        ClickableLabel* name = L_L_[static_cast<std::size_t>(i)];
        const std::size_t index = static_cast<std::size_t>((page - 1) * kSlotsPerPage + i);
        if (page < 1 || index >= SL_Languages_.size()) {
            flag->hide();
            name->hide();
            continue;
        }
        const std::string& language = SL_Languages_[index];
        name->setText(qtext(language));
        name->show();
        QPixmap bitmap;
        if (const auto file = language_flag(state_.paths.LanguageDir, language))
            bitmap.load(file_name(*file));
        if (bitmap.isNull()) {
            flag->clear();
            flag->hide();
        } else {
            flag->setPixmap(bitmap.scaled(flag->size() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
            flag->setToolTip(qtext(language));
            flag->show();
        }
    }
}

void TFSoftOptions::Btn_PrevClick()
{
    if (page_ > 1)
        Show_Page(page_ - 1);
}

void TFSoftOptions::Btn_NextClick()
{
    if (page_ < page_count())
        Show_Page(page_ + 1);
}

void TFSoftOptions::SlotClick(int slot)
{
    const std::size_t index = static_cast<std::size_t>((page_ - 1) * kSlotsPerPage + slot);
    if (slot < 0 || slot >= kSlotsPerPage || page_ < 1 || index >= SL_Languages_.size())
        return;
    const std::string chosen = SL_Languages_[index];
    const std::string question = state_.text(kEntryChangeFrom) + Language_In_Use_ + state_.text(kEntryChangeTo) +
                                 chosen + state_.text(kEntryChangeEnd);
    if (!state_.boxes.ask(this, MsgIcon::Confirmation, question))
        return;
    Language_In_Use_ = chosen;
    // Loaded at once for every window; the setting itself changes only on OK.
    std::string loaded = chosen;
    load_language(state_.lang, state_.paths.LanguageDir, loaded);
    follow_language_in_qt(loaded);
    if (change_language_)
        change_language_();
    else
        Set_Lang();
    show_selected_language();
}

void TFSoftOptions::apply_connection_rules()
{
    CB_Update_->setEnabled(CB_En_Con_->isChecked());
    Btn_Check_Update_->setEnabled(CB_Update_->isEnabled() && CB_Update_->isChecked() && !check_runner_.running());
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    // Off the UI thread: the dialog stays responsive while the service answers.
    if (!check_runner_.start(state_.version_check))
        return;
    apply_connection_rules();
}

void TFSoftOptions::check_finished(bool newer)
{
    check_result_ = newer;
    show_check_result();
    apply_connection_rules();
    emit updateCheckShown(newer);
}

void TFSoftOptions::show_check_result()
{
    if (!check_result_) {
        LL_Check_Update_->hide();
        return;
    }
    if (*check_result_) {
        LL_Check_Update_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                      .arg(qtext(download_page_url(state_.model)).toHtmlEscaped(),
                                           qtext(state_.text(kEntryNewVersion)).toHtmlEscaped()));
    } else {
        LL_Check_Update_->setText(qtext(state_.text(kEntryNoUpdate)).toHtmlEscaped());
    }
    LL_Check_Update_->show();
}

void TFSoftOptions::Btn_OKClick()
{
    state_.settings.LanguageName = Language_In_Use_;
    state_.settings.InternetEnabled = CB_En_Con_->isChecked();
    state_.settings.UpdateCheckEnabled = CB_Update_->isChecked();  // also when disabled
    accept();
}

}  // namespace tessera::ui
