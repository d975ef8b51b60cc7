#include "ui/mbus/InsertKeyWirelessDialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mbus/WirelessTelegram.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

constexpr int kEntryLabel = 1400;
constexpr int kEntryOk = 1401;
constexpr int kEntryCancel = 1402;
constexpr int kEntryBadCharacter = 1403;
constexpr int kEntryBadLength = 1404;

}  // namespace

TFInsertKeyWireless::TFInsertKeyWireless(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      L_Key_(new QLabel(this)),
      E_Key_(new QLineEdit(this)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFInsertKeyWireless"));
    E_Key_->setObjectName(QStringLiteral("E_Key"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    // Room for the 32 characters in a fixed-width font.
    E_Key_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    E_Key_->setMinimumWidth(E_Key_->fontMetrics().horizontalAdvance(QString(34, QLatin1Char('0'))) + 12);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK_);
    buttons->addWidget(Btn_Cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(L_Key_);
    layout->addWidget(E_Key_);
    layout->addLayout(buttons);

    Btn_OK_->setDefault(true);
    connect(Btn_OK_, &QPushButton::clicked, this, &TFInsertKeyWireless::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFInsertKeyWireless::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kEntryLabel)));
    L_Key_->setText(qtext(state_.text(kEntryLabel)));
    Btn_OK_->setText(qcaption(state_.text(kEntryOk)));
    Btn_Cancel_->setText(qcaption(state_.text(kEntryCancel)));
}

void TFInsertKeyWireless::FormShow()
{
    forget();
    E_Key_->setFocus();
}

void TFInsertKeyWireless::forget()
{
    E_Key_->clear();
    key_.fill(0);
}

void TFInsertKeyWireless::Btn_OKClick()
{
    const std::string text = E_Key_->text().toStdString();
    switch (mbus::check_key_text(text)) {
    case mbus::KeyTextFault::Length:
        state_.boxes.error(this, state_.text(kEntryBadLength));
        return;
    case mbus::KeyTextFault::Character:
        state_.boxes.error(this, state_.text(kEntryBadCharacter));
        return;
    case mbus::KeyTextFault::None:
        break;
    }
    key_ = mbus::key_bytes(text);
    accept();
}

void TFInsertKeyWireless::done(int result)
{
    // The typed key does not stay in the reused dialog's field.
    E_Key_->clear();
    QDialog::done(result);
}

}  // namespace tessera::ui
