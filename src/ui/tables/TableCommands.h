#pragma once

// The undoable edits of a table dialog: cell texts (one or many cells in one
// step, so that a later range paste is one command too) and the row
// operations. Each command knows how to reverse itself exactly, so undo
// never snapshots a whole table.

#include <QUndoCommand>
#include <string>
#include <vector>

namespace tessera::ui {

class TableModel;

// One cell's text before and after an edit (grid row 1-based, grid column).
struct CellChange {
    int row = 0;
    int col = 0;
    std::string before;
    std::string after;
};

class CellEditCommand final : public QUndoCommand {
public:
    CellEditCommand(TableModel& model, std::vector<CellChange> changes);
    void undo() override;
    void redo() override;

private:
    TableModel* model_;
    std::vector<CellChange> changes_;
};

class RowCommand final : public QUndoCommand {
public:
    enum class Kind {
        Insert,  // Insert Row at `row`: row N's content is kept for undo
        Delete,  // Delete Row at `row`: the deleted content is kept for undo
        Values,  // columns 1..C-1 of `row` replaced (Paste Row), already applied when pushed
    };
    RowCommand(TableModel& model, Kind kind, int row, std::vector<std::string> before = {},
               std::vector<std::string> after = {});
    void undo() override;
    void redo() override;

private:
    TableModel* model_;
    Kind kind_;
    int row_;
    std::vector<std::string> before_;
    std::vector<std::string> after_;
    bool applied_ = false;  // Values: the first redo is the paste itself
};

}  // namespace tessera::ui
