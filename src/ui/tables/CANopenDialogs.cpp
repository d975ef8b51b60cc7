#include "ui/tables/CANopenDialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "descriptors/EdsWriter.h"
#include "shell/Errors.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

enum : int {
    kEdsCaption = 875, // "EDS File"
    kEdsFilter = 1075, // "Electronic Data Sheet (*.eds)"
    kEdsNotWritten,    // "The EDS file was not written: "
};

}  // namespace

TFSet_SDO_Server_Access::TFSet_SDO_Server_Access(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<Set_SDO_Server_Access>(state.model, state.RowClipboard),
                  "TFSet_SDO_Server_Access", parent)
{
}

TFSet_SDO_Client_Access::TFSet_SDO_Client_Access(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<Set_SDO_Client_Access>(state.model, state.RowClipboard),
                  "TFSet_SDO_Client_Access", parent)
{
}

TFSet_PDO_Access::TFSet_PDO_Access(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<Set_PDO_Access>(state.model, state.RowClipboard), "TFSet_PDO_Access",
                  parent)
{
}

void Build_EDS_File(AppState& state, QWidget* parent)
{
    QFileDialog dialog(parent, qtext(state.text(kEdsCaption)), qtext(state.project.ProjectDir.string()));
    dialog.setObjectName(QStringLiteral("SaveDialog_EDS"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtext(state.text(kEdsFilter)));
    dialog.setDefaultSuffix(QStringLiteral("eds"));
    if (run_dialog(state, dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    std::filesystem::path path = chosen.front().toStdString();
    // The default extension, as typed names without one get it.
    if (!path.has_extension())
        path += ".eds";
    try {
        descriptors::write_eds_file(state.project, path, descriptors::local_date_time());
    } catch (const ParseError& e) {
        // Nothing is written when a document cannot be read.
        state.boxes.error(parent, state.text(kEdsNotWritten) + e.what());
    } catch (const IoError& e) {
        // The old file, if any, is left as it was.
        state.boxes.error(parent, state.text(kEdsNotWritten) + e.what());
    }
}

}  // namespace tessera::ui
