#include "ui/shell/NewProjectDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

TFNew_Project::TFNew_Project(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      header_(new HeaderBand(this)),
      L_Name_(new QLabel(this)),
      E_New_Proj_(new QLineEdit(this)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFNew_Project"));
    L_Name_->setObjectName(QStringLiteral("L_Name_Proj"));
    E_New_Proj_->setObjectName(QStringLiteral("E_New_Proj"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    L_Name_->setBuddy(E_New_Proj_);
    E_New_Proj_->setMinimumWidth(E_New_Proj_->fontMetrics().averageCharWidth() * 40);

    connect(Btn_OK_, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Enter in the edit field reaches the default button: Enter acts as OK.
    auto* body = new QVBoxLayout;
    body->addWidget(L_Name_);
    body->addWidget(E_New_Proj_);
    body->addSpacing(8);
    body->addLayout(ok_cancel_row(Btn_OK_, Btn_Cancel_));
    header_over_body(this, header_, body)->setSizeConstraint(QLayout::SetFixedSize);

    Set_Lang();
}

void TFNew_Project::FormShow()
{
    E_New_Proj_->clear();
    E_New_Proj_->setFocus();
}

void TFNew_Project::Set_Lang()
{
    setWindowTitle(qtext(state_.text(25)));
    header_->L_SW_Desc()->setText(qtext(state_.text(26)));
    L_Name_->setText(qtext(state_.text(27)));
    Btn_OK_->setText(qcaption(state_.text(28)));
    Btn_Cancel_->setText(qcaption(state_.text(29)));
}

void TFNew_Project::Btn_OKClick()
{
    // The name is used exactly as typed: no trimming, no filtering here.
    if (const CheckResult failure = create_project(state_.paths, E_New_Proj_->text().toStdString(), state_.project)) {
        state_.boxes.error(this, failure->text(state_.lang));
        return;
    }
    accept();
}

}  // namespace tessera::ui
