#include "ui/common/Header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessera::ui {

HeaderBand::HeaderBand(QWidget* parent) : QFrame(parent), code_(new QLabel(this)), desc_(new QLabel(this))
{
    setObjectName(QStringLiteral("P_Header"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x79));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    code_->setObjectName(QStringLiteral("L_SW_Code"));
    desc_->setObjectName(QStringLiteral("L_SW_Desc"));
    QFont big = code_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    code_->setFont(big);
    QFont medium = desc_->font();
    medium.setPointSizeF(medium.pointSizeF() * 1.15);
    desc_->setFont(medium);
    desc_->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(code_);
    texts->addWidget(desc_);

    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(4);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addLayout(texts, 1);
    row->addLayout(trailing_);
}

}  // namespace tessera::ui
