/*
 * Keeps rows of text cells laid out by a TableSpec and moves whole rows for insert and delete. The
 * Column helpers build the declaration and the modifiers chain on their result; a Table reads it
 * through a pointer, so the spec must outlive the table. Cell 0 of a row is its number and the
 * rest is content, so row moves, copying and pasting treat cell 0 apart. Rows in use end before
 * the first empty key, and pasting needs both this table's copied flag and a clipboard of matching
 * width.
 */
#include "editors/Table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tessera {

Column Column::row_number(int header)
{
    Column c;
    c.kind = ColumnKind::RowNumber;
    c.header = header;
    return c;
}

Column Column::text(std::string attribute, int header)
{
    Column c;
    c.kind = ColumnKind::Text;
    c.attribute = std::move(attribute);
    c.header = header;
    return c;
}

Column Column::check(std::string attribute, int header)
{
    Column c = text(std::move(attribute), header);
    c.kind = ColumnKind::Check;
    return c;
}

Column Column::list(std::string attribute, int header, std::vector<std::string> words)
{
    Column c = text(std::move(attribute), header);
    c.kind = ColumnKind::List;
    c.words = std::move(words);
    return c;
}

Column Column::list_or_text(std::string attribute, int header, std::vector<std::string> words)
{
    Column c = list(std::move(attribute), header, std::move(words));
    c.kind = ColumnKind::ListOrText;
    return c;
}

Column Column::position(std::string attribute, int header)
{
    Column c = text(std::move(attribute), header);
    c.kind = ColumnKind::Position;
    return c;
}

// The && lets this run on a temporary only, so each modifier moves the column along the chain
// instead of copying its strings and words.
Column Column::starts_as(std::string text) &&
{
    initial = std::move(text);
    return std::move(*this);
}

Column Column::defaults_to(std::string text) &&
{
    load_default = std::move(text);
    return std::move(*this);
}

Column Column::with_hint(int entry) &&
{
    hint = entry;
    return std::move(*this);
}

Column Column::words_only_on_load() &&
{
    load_words_only = true;
    return std::move(*this);
}

Column Column::with_none() &&
{
    none_item = true;
    return std::move(*this);
}

Column Column::sized_for(std::string text) &&
{
    sample = std::move(text);
    return std::move(*this);
}

std::string row_ranges(const std::vector<int>& rows)
{
    std::string out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        // Extends j while the numbers stay consecutive. For {3, 5, 6, 7, 9} the second pass starts
        // at i = 1, stops at j = 3, writes "5-7" and goes on at 9. Input out of order is not
        // merged.
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(rows[i]);
        if (j > i)
            out += "-" + std::to_string(rows[j]);
        i = j + 1;
    }
    return out;
}

int paste_message_entry(PasteOutcome outcome)
{
    switch (outcome) {
    case PasteOutcome::NothingCopied: return 348;
    case PasteOutcome::ClipboardMismatch: return 347;
    case PasteOutcome::RowInUse: return 346;
    case PasteOutcome::Pasted: break;
    }
    return 0;
}

Table::Table(const TableSpec& spec)
    : spec_(&spec), hidden_(spec.columns.size(), false)
{
    if (spec.columns.empty() || spec.columns.front().kind != ColumnKind::RowNumber)
        throw std::logic_error("table " + spec.name + ": column 0 must be the row-number column");
    reset(spec.rows);
}

int Table::column_of(std::string_view attribute) const
{
    // Starts at 1 so that an empty name cannot match the row-number column. With duplicate
    // attributes the first column wins.
    for (int c = 1; c < column_count(); ++c)
        if (column(c).attribute == attribute)
            return c;
    return -1;
}

void Table::reset()
{
    // Keeps a row count set earlier by reset(int); the declared count is used only when the table
    // has no rows.
    reset(row_count() > 0 ? row_count() : spec_->rows);
}

void Table::reset(int rows)
{
    rows = std::max(rows, 0);
    rows_.assign(static_cast<std::size_t>(rows), {});
    for (int r = 1; r <= rows; ++r)
        reset_row(r);
    copied_ = false;
}

void Table::reset_row(int row)
{
    // The rows start as empty vectors after a full reset, so the row gets its full width here
    // before cells are written.
    auto& cells = row_cells(row);
    cells.resize(static_cast<std::size_t>(column_count()));
    cells[0] = std::to_string(row);
    for (int c = 1; c < column_count(); ++c)
        cells[static_cast<std::size_t>(c)] = column(c).initial;
}

std::vector<std::string>& Table::row_cells(int row)
{
    // Row 0 becomes a huge index after the cast, so at() throws std::out_of_range for it just as
    // for a row past the end.
    return rows_.at(static_cast<std::size_t>(row - 1));
}

const std::vector<std::string>& Table::row_cells(int row) const
{
    return rows_.at(static_cast<std::size_t>(row - 1));
}

const std::string& Table::cell(int row, int col) const
{
    return row_cells(row).at(static_cast<std::size_t>(col));
}

void Table::set_cell(int row, int col, std::string text)
{
    if (col <= 0)
        return;  // the row number is never edited
    row_cells(row).at(static_cast<std::size_t>(col)) = std::move(text);
}

std::span<const std::string> Table::row_values(int row) const
{
    // A view into the row, not a copy; a full reset of the table invalidates it.
    return std::span<const std::string>(row_cells(row)).subspan(1);
}

// The first empty key ends the count even when later keys are filled: keys "A", "B", "", "D" give
// 2.
int Table::rows_in_use() const
{
    const int key = spec_->key_column;
    if (key <= 0)
        return row_count();
    for (int r = 1; r <= row_count(); ++r) {
        const std::string& text = cell(r, key);
        const bool empty = spec_->key_rule == KeyRule::Trimmed ? trimmed_text(text).empty() : text.empty();
        if (empty)
            return r - 1;
    }
    return row_count();
}

bool Table::row_holds_text(int row) const
{
    for (int c = 1; c < column_count(); ++c)
        if (column(c).kind != ColumnKind::Check && !trimmed_text(cell(row, c)).empty())
            return true;
    return false;
}

std::vector<int> Table::rows_left_out() const
{
    std::vector<int> rows;
    // Begins at the row with the empty key itself, since its other cells may hold text. Without a
    // key column every row is in use and the result is empty.
    for (int r = rows_in_use() + 1; r <= row_count(); ++r)
        if (row_holds_text(r))
            rows.push_back(r);
    return rows;
}

void Table::set_row_values(int row, std::span<const std::string> values)
{
    auto& cells = row_cells(row);
    // Surplus values are ignored, and with too few values the remaining cells keep their text.
    for (std::size_t c = 1; c < cells.size() && c - 1 < values.size(); ++c)
        cells[c] = values[c - 1];
}

// Clears to empty text, whereas reset_row puts back the declared initial texts.
void Table::empty_row(int row)
{
    auto& cells = row_cells(row);
    for (std::size_t c = 1; c < cells.size(); ++c)
        cells[c].clear();
}

// Rows are swapped whole; the row number is then put back, since it belongs to
// the position and not to the content.
void Table::insert_row(int row)
{
    if (row < 1 || row > row_count())
        return;
    const auto first = rows_.begin() + (row - 1);
    // Brings the last row to the insert position. With four rows and row = 2 the order becomes 1,
    // 4, 2, 3; old row 4 is then emptied and serves as the new row.
    std::rotate(first, rows_.end() - 1, rows_.end());
    for (int r = row; r <= row_count(); ++r)
        row_cells(r)[0] = std::to_string(r);
    empty_row(row);
}

void Table::delete_row(int row)
{
    if (row < 1 || row > row_count())
        return;
    const auto first = rows_.begin() + (row - 1);
    // The mirror of insert_row: with four rows and row = 2 the order becomes 1, 3, 4, 2, and the
    // deleted row is emptied at the end.
    std::rotate(first, first + 1, rows_.end());
    for (int r = row; r <= row_count(); ++r)
        row_cells(r)[0] = std::to_string(r);
    empty_row(row_count());
}

void Table::copy_row(int row, RowClipboard& clipboard)
{
    if (row < 1 || row > row_count())
        return;
    const auto values = row_values(row);
    clipboard.assign(values.begin(), values.end());
    copied_ = true;
}

PasteOutcome Table::paste_row(int row, const RowClipboard& clipboard, bool overwrite)
{
    if (!copied_)
        return PasteOutcome::NothingCopied;
    // Checked even with overwrite true, because the clipboard is shared and another table of a
    // different width may have filled it since.
    if (static_cast<int>(clipboard.size()) != column_count() - 1)
        return PasteOutcome::ClipboardMismatch;
    if (!overwrite && row_holds_text(row))
        return PasteOutcome::RowInUse;
    auto& cells = row_cells(row);
    std::copy(clipboard.begin(), clipboard.end(), cells.begin() + 1);
    return PasteOutcome::Pasted;
}

void Table::set_hidden(int col, bool hidden)
{
    if (col > 0 && col < column_count())
        hidden_[static_cast<std::size_t>(col)] = hidden;
}

std::vector<std::string> Table::items(int col, std::size_t limit) const
{
    const Column& c = column(col);
    if (c.kind != ColumnKind::Position) {
        std::vector<std::string> words = c.words;
        if (words.size() > limit)
            words.resize(limit);
        return words;
    }
    // The extra one leaves space for "None"; the count only sizes the reservation. With byte count
    // 3, "None" offered and limit 2, the result is "None", "0".
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(byte_count_, 0)) + 1, limit);
    std::vector<std::string> out;
    out.reserve(count);
    if (c.none_item && out.size() < limit)
        out.emplace_back("None");
    for (int p = 0; p < byte_count_ && out.size() < limit; ++p)
        out.push_back(std::to_string(p));
    return out;
}

}  // namespace tessera
