#pragma once

// Spreadsheet interchange of a table: cell ranges as tab-separated text (the
// clipboard) and the whole table as CSV with a header row of the column
// captions. Nothing here checks values as OK does. A paste gives a cell what
// the grid lets a user type or choose: a list cell only its words (in the
// list's case), a check cell only Y, N or nothing. A CSV import gives back the
// table its export wrote, hand-edited texts included (a check cell "Y " or
// "yes", a list cell holding another word: the section document holds them
// too, and OK's check names them); it refuses only what the table could never
// hold, a text other than its words in a list column whose loader keeps words
// only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/Table.h"
#include "lang/LangStrings.h"
#include "lang/Message.h"

namespace tessera {

// One cell's new text (grid row 1-based, grid column).
struct CellText {
    int row = 0;
    int col = 0;
    std::string text;
};

// The text a cell takes for `text` (list words matched without regard to case
// or surrounding blanks, check cells "Y", "N" or empty), or nothing when the
// cell cannot hold it.
std::optional<std::string> accepted_cell_text(const Column& column, std::string_view text);

// The text a cell takes from a CSV import (list words in another case come back
// in the list's case, since the compile reads them without case; every other
// text as it stands), or nothing when the table could never hold it.
std::optional<std::string> imported_cell_text(const Column& column, std::string_view text);

// A cell's text as the CSV export writes it: a text a spreadsheet would take as
// a formula (beginning with "=", "+", "-" or "@" and not a number) gets a
// leading "'", so the spreadsheet shows it as text; cell_text_from_csv() takes
// the mark off again, so every text comes back as it was.
std::string csv_cell_text(std::string_view text);
std::string cell_text_from_csv(std::string_view text);

// The cells of rows top..bottom and of `columns` (grid columns, in order) as
// tab-separated text, one line per row, each ending in a line break.
std::string copy_range(const Table& table, int top, int bottom, const std::vector<int>& columns);

// What pasting tab-separated text at a cell would do.
struct RangePaste {
    std::vector<CellText> cells;        // every cell the paste writes, row by row
    std::vector<int> rows_overwritten;  // rows where the paste replaces a cell's text (ask once before)
    std::optional<Message> error;       // nothing may be pasted: why
    int rows = 0;                       // size of the pasted range
    int columns = 0;
};

// Plans a paste of `text` with its top left cell at grid row `row` and the
// n-th pasted column in `columns[first + n]`; `columns` lists the grid columns
// the user sees, in order (hidden ones left out). The range must fit the
// table; the first value a cell cannot take stops the paste (nothing is
// written then).
RangePaste plan_paste(const Table& table, int row, const std::vector<int>& columns, std::size_t first,
                      std::string_view text);

// The captions of columns 1..C-1 in the given texts.
std::vector<std::string> table_captions(const Table& table, const LangStrings& lang);

// The table as CSV: a header row of the captions, then the rows in use.
std::string export_table_csv(const Table& table, const LangStrings& lang, char separator = ',');

// The values (columns 1..C-1) of every row after an import, or why the file
// cannot be taken ("Line " n ": why"). Rows after the imported ones take their
// reset texts. The header row must name the columns in the given texts or in
// English (without regard to case or surrounding blanks).
struct TableImport {
    std::vector<std::vector<std::string>> rows;  // row_count() rows of C-1 values
    int imported = 0;                            // rows taken from the file
    std::optional<Message> error;
    bool ok() const { return !error; }
};
TableImport import_table_csv(const Table& table, std::string_view text, const LangStrings& lang);

// The rows in use that hold text, which an import replaces.
int rows_import_replaces(const Table& table);

// The question before an import over rows in use: "Importing replaces the " n
// " rows in use with the " m " rows of " file ". Undo brings them back. Import?";
// nothing when the table holds no row in use with text.
std::optional<Message> import_question(const Table& table, const TableImport& import,
                                       const std::string& file_name);

// Puts an import into the table (columns 1..C-1 of every row).
void apply_import(Table& table, const TableImport& import);

}  // namespace tessera
