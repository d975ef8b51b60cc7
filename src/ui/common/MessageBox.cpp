#include "ui/common/MessageBox.h"

#include <QMessageBox>

namespace tessera::ui {

MsgAnswer QtMessageBoxes::show(QWidget* parent, MsgIcon icon, MsgButtons buttons, const std::string& text)
{
    QMessageBox box(parent);
    switch (icon) {
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    box.setWindowTitle(parent != nullptr ? parent->window()->windowTitle() : QString());
    box.setText(QString::fromStdString(text));
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    if (buttons == MsgButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return MsgAnswer::Cancel;
        }
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgAnswer::Ok;
}

MsgAnswer ScriptedMessageBoxes::show(QWidget*, MsgIcon icon, MsgButtons buttons, const std::string& text)
{
    shown.push_back({icon, buttons, text});
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    if (answers_.empty())
        return default_answer;
    const MsgAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace tessera::ui
