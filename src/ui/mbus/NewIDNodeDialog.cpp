#include "ui/mbus/NewIDNodeDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {
enum : int {
    kCaption = 849,
    kTitle,
    kOk,
    kCancel,
    kSelect,
    kPrimary,
    kSecondary,
};
}  // namespace

TFNewIDNode::TFNewIDNode(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      header_(new HeaderBand(this)),
      L_Select_(new QLabel(this)),
      RB_Primary_(new QRadioButton(this)),
      RB_Secondary_(new QRadioButton(this)),
      E_ID_Primary_(new QLineEdit(this)),
      E_ID_Secondary_(new QLineEdit(this)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFNewIDNode"));
    RB_Primary_->setObjectName(QStringLiteral("RB_Primary"));
    RB_Secondary_->setObjectName(QStringLiteral("RB_Secondary"));
    E_ID_Primary_->setObjectName(QStringLiteral("E_ID_Primary"));
    E_ID_Secondary_->setObjectName(QStringLiteral("E_ID_Secondary"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    RB_Primary_->setChecked(true);
    const int digit = E_ID_Primary_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    E_ID_Primary_->setFixedWidth(digit * 12);
    E_ID_Secondary_->setFixedWidth(digit * 12);
    Btn_OK_->setDefault(true);
    connect(Btn_OK_, &QPushButton::clicked, this, &TFNewIDNode::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 12, 16, 4);
    grid->addWidget(L_Select_, 0, 0, 1, 2);
    grid->addWidget(RB_Primary_, 1, 0);
    grid->addWidget(E_ID_Primary_, 1, 1);
    grid->addWidget(RB_Secondary_, 2, 0);
    grid->addWidget(E_ID_Secondary_, 2, 1);
    grid->setColumnStretch(2, 1);

    QVBoxLayout* layout = under_header(this, header_);
    layout->addLayout(grid);
    layout->addLayout(buttons_at_right(QMargins(16, 8, 16, 12), {Btn_OK_, Btn_Cancel_}));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Set_Lang();
}

void TFNewIDNode::preset(const TNodo& copied, const MBusNetwork* network)
{
    network_ = network;
    (copied.Node_ID_Type == kBySecondaryId ? RB_Secondary_ : RB_Primary_)->setChecked(true);
    E_ID_Primary_->setText(QString::number(copied.Node_ID_Primary));
    E_ID_Secondary_->setText(QString::number(copied.Node_ID_Secondary));
}

void TFNewIDNode::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kCaption)));
    header_->L_SW_Desc()->setText(qtext(state_.text(kTitle)));
    L_Select_->setText(qtext(state_.text(kSelect)));
    RB_Primary_->setText(qcaption(state_.text(kPrimary)));
    RB_Secondary_->setText(qcaption(state_.text(kSecondary)));
    Btn_OK_->setText(qcaption(state_.text(kOk)));
    Btn_Cancel_->setText(qcaption(state_.text(kCancel)));
}

std::uint8_t TFNewIDNode::node_id_type() const
{
    return RB_Secondary_->isChecked() ? kBySecondaryId : kByPrimaryId;
}

std::string TFNewIDNode::id_primary() const { return E_ID_Primary_->text().toStdString(); }
std::string TFNewIDNode::id_secondary() const { return E_ID_Secondary_->text().toStdString(); }

void TFNewIDNode::Btn_OKClick()
{
    static const MBusNetwork empty;
    if (const CheckResult failure =
            check_new_node_id(network_ ? *network_ : empty, node_id_type(), id_primary(), id_secondary())) {
        state_.boxes.error(this, failure->text(state_.lang));
        return;
    }
    accept();
}

}  // namespace tessera::ui
