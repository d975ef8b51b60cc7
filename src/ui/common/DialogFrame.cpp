#include "ui/common/DialogFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/Header.h"

namespace tessera::ui {

QHBoxLayout* ok_cancel_row(QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

QVBoxLayout* header_over_body(QDialog* dialog, HeaderBand* header, QVBoxLayout* body, int body_stretch)
{
    body->setContentsMargins(16, 12, 16, 12);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addLayout(body, body_stretch);
    return layout;
}

}  // namespace tessera::ui
