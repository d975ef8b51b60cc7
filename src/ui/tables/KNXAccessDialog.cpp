#include "ui/tables/KNXAccessDialog.h"

#include <QTableView>

#include "editors/KnxGroupImport.h"
#include "knx/GroupAddressSource.h"
#include "ui/tables/KnxGroupImportDialog.h"
#include "ui/tables/TableCommands.h"

namespace tessera::ui {

TFKNXAccess::TFKNXAccess(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<KNXAccess>(state.model, state.RowClipboard), "TFKNXAccess", parent)
{
    constexpr int kImportGroups = 1363;
    constexpr int kImportGroupsHint = 1275;
    add_section_button("Btn_ImportGroups", kImportGroups, kImportGroupsHint, [this] { Btn_ImportGroupsClick(); });
}

void TFKNXAccess::Btn_ImportGroupsClick()
{
    constexpr int kCaption = 1366;
    constexpr int kGroupFiles = 1271;  // project files and CSV exports
    commit_open_editor();
    const std::filesystem::path file = choose_csv_file(state_, this, false, "OpenDialog_GroupAddresses", kCaption, kGroupFiles);
    if (file.empty())
        return;
    GroupSourceRead read = read_group_source(file, nullptr);
    // A protected project opens the preview with its password field; any
    // other failure is the file's, before a preview.
    if (read.file.error && !read.needs_password) {
        state_.boxes.error(this, file.filename().string() + ": " + read.file.error->text(state_.lang));
        return;
    }
    TFKnxGroupImport preview(state_, core(), file, std::move(read), this);
    const GroupImportPlan& plan = preview.plan();
    if (run_dialog(state_, preview) != QDialog::Accepted || plan.added.empty())
        return;
    std::vector<CellChange> changes;
    for (const GroupImportRow& added : plan.added)
        for (int c = 1; c < core().table().column_count(); ++c)
            changes.push_back(CellChange{added.row, c, {}, added.values[static_cast<std::size_t>(c - 1)]});
    set_cells(0, std::move(changes));
    focus_cell(0, plan.added.front().row, knx_col::DestGroup);
}

}  // namespace tessera::ui
