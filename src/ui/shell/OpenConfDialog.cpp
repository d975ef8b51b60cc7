#include "ui/shell/OpenConfDialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

TFOpenConf::TFOpenConf(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      header_(new HeaderBand(this)),
      L_List_(new QLabel(this)),
      ListBox1_(new QListWidget(this)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFOpenConf"));
    L_List_->setObjectName(QStringLiteral("L_List_Conf"));
    ListBox1_->setObjectName(QStringLiteral("ListBox1"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    L_List_->setBuddy(ListBox1_);
    ListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
    const int em = ListBox1_->fontMetrics().averageCharWidth();
    ListBox1_->setMinimumSize(em * 40, ListBox1_->fontMetrics().height() * 12);

    connect(ListBox1_, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    connect(Btn_OK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->addWidget(L_List_);
    body->addWidget(ListBox1_, 1);
    body->addLayout(ok_cancel_row(Btn_OK_, Btn_Cancel_));
    header_over_body(this, header_, body, 1);

    Set_Lang();
}

void TFOpenConf::FormShow()
{
    names_ = list_projects(state_.paths.ProjectsRoot);
    Name_Conf_.clear();
    const QSignalBlocker block(ListBox1_);
    ListBox1_->clear();
    for (const std::string& name : names_)
        ListBox1_->addItem(QFile::decodeName(QByteArray::fromStdString(name)));
    if (const auto chosen = preselected_project(names_, state_.project.ProjectDir)) {
        ListBox1_->setCurrentRow(static_cast<int>(*chosen));
        Name_Conf_ = names_[*chosen];
    }
    ListBox1_->setFocus();
}

void TFOpenConf::Set_Lang()
{
    setWindowTitle(qtext(state_.text(33)));
    header_->L_SW_Desc()->setText(qtext(state_.text(34)));
    L_List_->setText(qtext(state_.text(35)));
    Btn_OK_->setText(qcaption(state_.text(36)));
    Btn_Cancel_->setText(qcaption(state_.text(37)));
}

void TFOpenConf::ListBox1Click(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < names_.size())
        Name_Conf_ = names_[static_cast<std::size_t>(row)];
}

}  // namespace tessera::ui
