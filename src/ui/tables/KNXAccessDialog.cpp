#include "ui/tables/KNXAccessDialog.h"

#include <QTableView>

#include "editors/KnxGroupImport.h"
#include "ui/tables/KnxGroupImportDialog.h"
#include "ui/tables/TableCommands.h"

namespace tessera::ui {

TFKNXAccess::TFKNXAccess(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<KNXAccess>(state.model, state.RowClipboard), "TFKNXAccess", parent)
{
    constexpr int kImportGroups = 1363;
    constexpr int kImportGroupsHint = 1385;
    add_section_button("Btn_ImportGroups", kImportGroups, kImportGroupsHint, [this] { Btn_ImportGroupsClick(); });
}

void TFKNXAccess::Btn_ImportGroupsClick()
{
    constexpr int kCaption = 1366;
    commit_open_editor();
    const std::optional<ChosenCsv> chosen = open_csv_file("OpenDialog_GroupAddresses", kCaption);
    if (!chosen)
        return;
    const GroupImportPlan plan = plan_group_import(core(), chosen->text);
    if (!plan.ok()) {
        state_.boxes.error(this, chosen->file.filename().string() + ": " + plan.error->text(state_.lang));
        return;
    }
    TFKnxGroupImport preview(state_, plan, this);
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
