#include "ui/tables/TableDialog.h"

// The table dialogs' spreadsheet interchange: cell ranges through the
// clipboard, and a table imported from or exported to a CSV file.

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include "editors/Csv.h"
#include "editors/TableInterchange.h"
#include "shell/AtomicFile.h"
#include "shell/Errors.h"
#include "ui/common/Text.h"
#include "ui/tables/TableCommands.h"
#include "ui/tables/TableModel.h"
#include "ui/tables/TableTexts.h"
#include "ui/tables/TableView.h"

namespace tessera::ui {

namespace {

enum : int {
    kPasteOverFirst = 1356, // "These rows already hold values and will be overwritten: " rows
    kPasteOverAsk,          // ". Paste over them?"
};

// The Import and Export buttons' texts name their file choosers.
using namespace table_texts;

}  // namespace

void TableDialog::copy_cells()
{
    commit_open_editor();
    const int t = active_table();
    QTableView* v = view(t);
    QModelIndexList cells = v->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && v->currentIndex().isValid())
        cells.append(v->currentIndex());
    if (cells.isEmpty())
        return;
    int top = cells.front().row(), bottom = top, left = cells.front().column(), right = left;
    for (const QModelIndex& cell : cells) {
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    std::vector<int> columns;
    for (int c = std::max(left, 1); c <= right; ++c)
        if (!v->isColumnHidden(c))
            columns.push_back(c);
    if (columns.empty())
        return;
    QGuiApplication::clipboard()->setText(qtext(copy_range(editor_->table(t), top + 1, bottom + 1, columns)));
}

void TableDialog::paste_cells()
{
    commit_open_editor();
    const int t = active_table();
    QTableView* v = view(t);
    const QModelIndex current = v->currentIndex();
    if (!current.isValid())
        return;
    const Table& table = editor_->table(t);
    // The pasted columns go to the columns the user sees, from the current one on.
    std::vector<int> columns;
    std::size_t first = 0;
    for (int c = 1; c < table.column_count(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        if (c == current.column())
            first = columns.size();
        columns.push_back(c);
    }
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    const RangePaste paste = plan_paste(table, current.row() + 1, columns, first, text);
    if (paste.error) {
        state_.boxes.error(this, paste.error->text(state_.lang));
        v->setFocus();
        return;
    }
    if (paste.cells.empty())
        return;
    if (!paste.rows_overwritten.empty()) {
        const Message question =
            Message(kPasteOverFirst).value(row_ranges(paste.rows_overwritten)).entry(kPasteOverAsk);
        if (!state_.boxes.ask(this, MsgIcon::Confirmation, question.text(state_.lang))) {
            v->setFocus();
            return;
        }
    }
    std::vector<CellChange> changes;
    changes.reserve(paste.cells.size());
    for (const CellText& cell : paste.cells)
        changes.push_back(CellChange{cell.row, cell.col, {}, cell.text});
    model(t)->edit_cells(std::move(changes));
    // The pasted range stays selected, the current cell where it was.
    const QModelIndex last = model(t)->index(current.row() + paste.rows - 1,
                                             columns[first + static_cast<std::size_t>(paste.columns) - 1]);
    v->selectionModel()->select(QItemSelection(current, last), QItemSelectionModel::ClearAndSelect);
    v->setFocus();
}

std::string TableDialog::export_file_name(int t) const
{
    return csv_file_name(state_.project, editor_->spec().file,
                         pages_ ? state_.lang[editor_->table(t).spec().page_caption] : std::string());
}

// "Project - Section.csv", with " - Page" where the section has pages;
// characters a file name cannot hold become "_".
std::string csv_file_name(const Project& project, SectionFile section, const std::string& page)
{
    std::string name = project.ProjectDir.filename().string();
    const std::string stem = std::filesystem::path(section_file_name(section)).stem().string();
    name += name.empty() ? stem : " - " + stem;
    if (!page.empty())
        name += " - " + page;
    for (char& c : name)
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
            c = '_';
    return name + ".csv";
}

std::filesystem::path choose_csv_file(AppState& state, QWidget* parent, bool save, const char* name, int caption,
                                      int filter, const std::string& proposed)
{
    QFileDialog dialog(parent, qtext(state.lang[caption]), qtext(state.project.ProjectDir.string()));
    if (!proposed.empty())
        dialog.selectFile(qtext(proposed));
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(qtext(state.lang[filter]).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (run_dialog(state, dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return {};
    std::filesystem::path path = chosen.front().toStdString();
    if (save && !path.has_extension())
        path += ".csv";
    return path;
}

std::optional<ChosenCsv> open_csv_file(AppState& state, QWidget* parent, const char* name, int caption)
{
    std::filesystem::path file = choose_csv_file(state, parent, false, name, caption);
    if (file.empty())
        return std::nullopt;
    FileText read = read_csv_file(file.string());
    if (read.error) {
        state.boxes.error(parent, read.error->text(state.lang));
        return std::nullopt;
    }
    return ChosenCsv{std::move(file), std::move(read.text)};
}

void TableDialog::Btn_ImportCsvClick()
{
    commit_open_editor();
    const int t = active_table();
    const std::optional<ChosenCsv> chosen = open_csv_file(state_, this, "OpenDialog_CSV", kImportCsv);
    if (!chosen)
        return;
    const Table& table = editor_->table(t);
    const TableImport import = import_table_csv(table, chosen->text, state_.lang);
    if (!import.ok()) {
        state_.boxes.error(this, chosen->file.filename().string() + ": " + import.error->text(state_.lang));
        return;
    }
    // Rows in use are replaced only after a question; undo brings them back.
    if (const std::optional<Message> question =
            import_question(table, import, chosen->file.filename().string())) {
        if (!state_.boxes.ask(this, MsgIcon::Confirmation, question->text(state_.lang))) {
            view(t)->setFocus();
            return;
        }
    }
    // Every row, so that the rows after the file's are emptied too; one undo step.
    std::vector<CellChange> changes;
    for (int r = 1; r <= table.row_count(); ++r)
        for (int c = 1; c < table.column_count(); ++c)
            changes.push_back(CellChange{r, c, {}, import.rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]});
    model(t)->edit_cells(std::move(changes));
    focus_cell(t, 1, 1);
}

void TableDialog::Btn_ExportCsvClick()
{
    commit_open_editor();
    const int t = active_table();
    const std::filesystem::path file =
        choose_csv_file(state_, this, true, "SaveDialog_CSV", kExportCsv, kCsvFilter, export_file_name(t));
    if (file.empty())
        return;
    try {
        write_file_atomic(file, export_table_csv(editor_->table(t), state_.lang));
    } catch (const IoError& e) {
        state_.boxes.error(this, state_.lang[kCsvNotWritten] + e.what());
    }
    view(t)->setFocus();
}

}  // namespace tessera::ui
