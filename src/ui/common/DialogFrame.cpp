#include "ui/common/DialogFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMargins>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/Header.h"

namespace tessera::ui {

QHBoxLayout* ok_cancel_row(QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    return buttons_at_right(QMargins(), {ok, cancel});
}

QVBoxLayout* header_over_body(QDialog* dialog, HeaderBand* header, QVBoxLayout* body, int body_stretch)
{
    body->setContentsMargins(16, 12, 16, 12);
    QVBoxLayout* layout = under_header(dialog, header);
    layout->addLayout(body, body_stretch);
    return layout;
}

QVBoxLayout* under_header(QDialog* dialog, HeaderBand* header)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    return layout;
}

QHBoxLayout* buttons_at_right(const QMargins& margins, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

}  // namespace tessera::ui
