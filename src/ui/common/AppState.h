#pragma once

// Program-wide state, owned by main() (or a test) and handed to every window
// by reference. There is no global: a window sees exactly what it is given.
//
// Dialog convention (every dialog of the program follows it):
//   - one class per dialog, named as the unit's window (TFParGen, TFOpenConf,
//     ...), `final`, Q_DISABLE_COPY_MOVE, constructed once with
//     (AppState&, QWidget* parent) and reused for every showing;
//   - the constructor builds the fixed layout for state.model, sets L_SW_Code
//     (where the dialog has one) and calls Set_Lang();
//   - `void FormShow()` reloads the controls from the document/state; the
//     opener calls it right before showing (show_modal below does both);
//   - `void Set_Lang()` applies every caption from state.lang; no literal
//     user-visible text in code; Change_Language calls it on every dialog;
//   - OK: check (first failure -> state.boxes.error(this, msg.text(state.lang)),
//     dialog stays open), then save through the core, then accept();
//   - controls carry the names the unit uses as objectName (Btn_OK,
//     E_New_Proj, ...) so tests find them with findChild;
//   - message boxes only through state.boxes (see MessageBox.h).

#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "lang/LangStrings.h"
#include "mbus/Slave.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"
#include "shell/Settings.h"
#include "ui/common/MessageBox.h"

class QDialog;

namespace tessera::ui {

struct AppState {
    AppState(ModelType model_type, ProgramPaths program_paths, MessageBoxes& message_boxes)
        : model(model_type), paths(std::move(program_paths)), boxes(message_boxes)
    {
    }

    const ModelType model;
    ProgramPaths paths;
    Project project;
    Settings settings;
    LangStrings lang;
    // Cell texts of the last copied table row, shared by all table dialogs.
    std::vector<std::string> RowClipboard;
    // Meters found by the last wired scan and heard by wireless reception.
    mbus::ScanLists scan_lists;
    MessageBoxes& boxes;
    // True when paths.ProgramDir is the user's data folder (an installed copy).
    bool installed_copy = false;
    // How modal dialogs are run: empty = QDialog::exec(). Tests set it to a
    // function that fills in and confirms the dialog, returning its result.
    std::function<int(QDialog&)> run_modal;
    // Asks the maker's service whether a newer version exists (true = newer).
    // Called off the UI thread, so it must not touch windows; it should give
    // up soon once its stop token is set (the program is closing). Empty =
    // never newer.
    std::function<bool(std::stop_token)> version_check;
    // Opens a web address in the default browser. Empty = QDesktopServices.
    std::function<void(const std::string&)> open_url;

    // The text of a LangStrings entry.
    const std::string& text(int entry) const { return lang[entry]; }
};

// Runs a dialog modally the program's way: FormShow, then exec (or the test's
// runner). Returns QDialog::Accepted or QDialog::Rejected.
template <typename Dialog>
int show_modal(AppState& state, Dialog& dialog)
{
    dialog.FormShow();
    return run_dialog(state, dialog);
}

// exec() or the test runner, without FormShow.
int run_dialog(AppState& state, QDialog& dialog);

// Opens `url` through state.open_url, or in the default browser.
void open_web_address(AppState& state, const std::string& url);

}  // namespace tessera::ui
