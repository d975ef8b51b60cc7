#include "ui/mbus/InsertKeyWirelessDialog.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mbus/WirelessDecode.h"
#include "mbus/WirelessTelegram.h"
#include "platform/Wipe.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

enum : int {
    kEntryLabel = 1400,
    kEntryOk,
    kEntryCancel,
    kEntryBadCharacter,
    kEntryBadLength,
    kEntryKeyFits = 1431, // "Key fits: " + records + 1432
    kEntryRecords,
    kEntryKeyWrong,
    kEntryUnchecked,
};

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(L_Key_);
    layout->addWidget(E_Key_);
    layout->addLayout(ok_cancel_row(Btn_OK_, Btn_Cancel_));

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
    mbus::wipe_key(key_);
    telegram_.clear();
    fits_ = false;
}

void TFInsertKeyWireless::Btn_OKClick()
{
    std::string text = E_Key_->text().toStdString();
    const mbus::KeyTextFault fault = mbus::check_key_text(text);
    std::array<std::uint8_t, 16> typed{};
    if (fault == mbus::KeyTextFault::None)
        typed = mbus::key_bytes(text);
    wipe_memory(text.data(), text.size());
    switch (fault) {
    case mbus::KeyTextFault::Length:
        state_.boxes.error(this, state_.text(kEntryBadLength));
        return;
    case mbus::KeyTextFault::Character:
        state_.boxes.error(this, state_.text(kEntryBadCharacter));
        return;
    case mbus::KeyTextFault::None:
        break;
    }
    fits_ = false;
    if (!telegram_.empty()) {
        const mbus::KeyTrial trial = mbus::try_key(telegram_, typed);
        if (trial.key == mbus::KeyState::Wrong) {
            mbus::wipe_key(typed);
            state_.boxes.error(this, state_.text(kEntryKeyWrong));
            return;
        }
        fits_ = trial.key == mbus::KeyState::Fits;
        if (fits_)
            state_.boxes.show(this, MsgIcon::Information, MsgButtons::Ok,
                              state_.text(kEntryKeyFits) + std::to_string(trial.records) +
                                  state_.text(kEntryRecords));
        else // a security mode or layer not decrypted here
            state_.boxes.warning(this, state_.text(kEntryUnchecked));
    }
    key_ = typed;
    mbus::wipe_key(typed);
    accept();
}

void TFInsertKeyWireless::done(int result)
{
    // The typed key does not stay in the reused dialog's field.
    E_Key_->clear();
    QDialog::done(result);
}

}  // namespace tessera::ui
