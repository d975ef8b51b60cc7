#include "ui/tables/TableCommands.h"

#include "ui/tables/TableModel.h"

namespace tessera::ui {

CellEditCommand::CellEditCommand(TableModel& model, std::vector<CellChange> changes)
    : model_(&model), changes_(std::move(changes))
{
}

void CellEditCommand::redo()
{
    model_->apply_cells(changes_, true);
    if (!changes_.empty())
        model_->touched(changes_.front().row, changes_.front().col);
}

void CellEditCommand::undo()
{
    model_->apply_cells(changes_, false);
    if (!changes_.empty())
        model_->touched(changes_.front().row, changes_.front().col);
}

RowCommand::RowCommand(TableModel& model, Kind kind, int row, std::vector<std::string> before,
                       std::vector<std::string> after)
    : model_(&model), kind_(kind), row_(row), before_(std::move(before)), after_(std::move(after)),
      applied_(kind == Kind::Values)
{
}

void RowCommand::redo()
{
    Table& table = model_->table();
    const int last = table.row_count();
    switch (kind_) {
    case Kind::Insert: {
        const auto lost = table.row_values(last);
        before_.assign(lost.begin(), lost.end());
        table.insert_row(row_);
        break;
    }
    case Kind::Delete: {
        const auto gone = table.row_values(row_);
        before_.assign(gone.begin(), gone.end());
        table.delete_row(row_);
        break;
    }
    case Kind::Values:
        if (!applied_)
            table.set_row_values(row_, after_);
        applied_ = false;
        break;
    }
    model_->rows_changed(row_);
    model_->touched(row_, -1);
}

void RowCommand::undo()
{
    Table& table = model_->table();
    switch (kind_) {
    case Kind::Insert:
        table.delete_row(row_);
        table.set_row_values(table.row_count(), before_);
        break;
    case Kind::Delete:
        table.insert_row(row_);
        table.set_row_values(row_, before_);
        break;
    case Kind::Values: table.set_row_values(row_, before_); break;
    }
    model_->rows_changed(row_);
    model_->touched(row_, -1);
}

}  // namespace tessera::ui
