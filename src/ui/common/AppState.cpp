#include "ui/common/AppState.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

namespace tessera::ui {

int run_dialog(AppState& state, QDialog& dialog)
{
    if (state.run_modal)
        return state.run_modal(dialog);
    return dialog.exec();
}

void open_web_address(AppState& state, const std::string& url)
{
    if (state.open_url)
        state.open_url(url);
    else
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace tessera::ui
