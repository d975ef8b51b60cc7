#pragma once

// The table that every section editor edits: a fixed number of rows of text
// cells, with the row operations (insert, delete, copy, paste) and the
// rows-in-use rule. A table editor declares its columns once (TableSpec) and
// gets all of this for free; see TableEditor.h for the document and checks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/TextTrim.h"

namespace tessera {

// How a cell is edited and what it may hold.
enum class ColumnKind {
    RowNumber,   // column 0: the row number, never edited, moved, copied or saved
    Text,        // free text
    Check,       // "Y" ticked or "N" unticked; an empty cell shows unticked
    List,        // one word of a fixed list
    ListOrText,  // free text with suggested words
    Position,    // a byte position "0".."M-1" (optionally "None" first), M set per show
};

inline constexpr std::string_view kTicked = "Y";
inline constexpr std::string_view kUnticked = "N";

// One column of a table, as declared by its editor.
struct Column {
    ColumnKind kind = ColumnKind::Text;
    std::string attribute;                    // document attribute ("" for the row number)
    int header = 0;                           // LangStrings entry of the header text
    int hint = 0;                             // LangStrings entry of the header hint, 0 for none
    std::vector<std::string> words;           // List and ListOrText words, in display order
    std::optional<std::string> load_default;  // value for a missing attribute; none: required
    std::string initial;                      // the cell's text after a reset ("Y" for Enable)
    bool load_words_only = false;             // a loaded text that is not a word takes the default
    bool none_item = false;                   // Position: "None" offered before "0"
    std::string sample;                       // the widest text a user types; sizes the column

    static Column row_number(int header);
    static Column text(std::string attribute, int header);
    static Column check(std::string attribute, int header);
    static Column list(std::string attribute, int header, std::vector<std::string> words);
    static Column list_or_text(std::string attribute, int header, std::vector<std::string> words);
    static Column position(std::string attribute, int header);

    // Declaration modifiers, chained on the helpers above.
    Column starts_as(std::string text) &&;
    Column defaults_to(std::string text) &&;
    Column with_hint(int entry) &&;
    Column words_only_on_load() &&;
    Column with_none() &&;
    Column sized_for(std::string text) &&;
};

// Which rows are in use: rows 1.. down to the row before the first empty key.
enum class KeyRule {
    Trimmed,    // a key of blanks only is empty
    Untrimmed,  // blanks count as content
};

// A table's declaration. Column numbers are grid columns: columns[0] is the
// row-number column, so columns[c] is the column the user sees as column c.
struct TableSpec {
    std::string name;              // grid name, e.g. "ACG_KNX_in_Write"
    int rows = 512;                // N, unless the editor resets with another count
    std::vector<Column> columns;
    int key_column = 0;            // 0: no key, every row is in use
    KeyRule key_rule = KeyRule::Trimmed;
    std::string section;           // section element; empty: rows directly under the root
    std::string row_element = "row";
    int page_caption = 0;          // LangStrings entry of the page tab in two-page dialogs
};

// The cell texts of one copied row (columns 1..C-1), shared by every table
// dialog of the program (the program state holds the one instance). Whether
// it may be pasted is each table's copied flag.
using RowClipboard = std::vector<std::string>;

// What Paste Row did, or why it did nothing.
enum class PasteOutcome {
    Pasted,
    NothingCopied,      // this table's copied flag is clear (entry 348)
    ClipboardMismatch,  // the clipboard does not hold C-1 texts (entry 347)
    RowInUse,           // the row holds text: ask (entry 346), then paste with overwrite
};

// The LangStrings entry a dialog shows for a paste outcome (0 for Pasted).
int paste_message_entry(PasteOutcome outcome);

// Ascending row numbers as short text: {3, 5, 6, 7, 9} -> "3, 5-7, 9".
std::string row_ranges(const std::vector<int>& rows);

class Table final {
public:
    explicit Table(const TableSpec& spec);

    const TableSpec& spec() const { return *spec_; }
    int row_count() const { return static_cast<int>(rows_.size()); }
    int column_count() const { return static_cast<int>(spec_->columns.size()); }
    const Column& column(int col) const { return spec_->columns[static_cast<std::size_t>(col)]; }
    // The grid column whose attribute is `attribute`, or -1.
    int column_of(std::string_view attribute) const;

    // Every row to its reset state: row number, initial texts. Clears the copied flag.
    void reset();
    // The same with a new row count (tables whose size follows the settings).
    void reset(int rows);

    // One row back to its reset state.
    void reset_row(int row);

    // Rows are 1..row_count(), columns 0..column_count()-1 (column 0: row number).
    const std::string& cell(int row, int col) const;
    void set_cell(int row, int col, std::string text);
    // Columns 1..C-1 of a row.
    std::span<const std::string> row_values(int row) const;

    // The number of rows in use (rows 1..n).
    int rows_in_use() const;
    // True when a column that is not a check column holds non-blank text.
    bool row_holds_text(int row) const;
    // The rows after the rows in use that hold text (row_holds_text): what
    // saving would leave out.
    std::vector<int> rows_left_out() const;
    // Columns 1..C-1 of a row replaced by `values` (C-1 texts; undo of row operations).
    void set_row_values(int row, std::span<const std::string> values);

    // Insert Row at `row`: rows row..N-1 move down, row N's content is lost, the
    // new row is emptied (check cells included).
    void insert_row(int row);
    // Delete Row at `row` (after the user confirmed): rows below move up, row N is emptied.
    void delete_row(int row);
    // Copy Row: the clipboard takes columns 1..C-1; this table's copied flag is set.
    void copy_row(int row, RowClipboard& clipboard);
    // Paste Row. With overwrite false a row holding text is left alone (RowInUse).
    PasteOutcome paste_row(int row, const RowClipboard& clipboard, bool overwrite = false);

    bool copied() const { return copied_; }
    void set_copied(bool copied) { copied_ = copied; }

    // Per-show settings that the dialog reads.
    void set_byte_count(int count) { byte_count_ = count; }
    int byte_count() const { return byte_count_; }
    void set_hidden(int col, bool hidden);
    bool hidden(int col) const { return hidden_[static_cast<std::size_t>(col)]; }

    // The words a cell may choose from: list words, or the position items
    // (at most `limit` of them).
    std::vector<std::string> items(int col, std::size_t limit = SIZE_MAX) const;

private:
    std::vector<std::string>& row_cells(int row);
    const std::vector<std::string>& row_cells(int row) const;
    void empty_row(int row);

    const TableSpec* spec_;
    std::vector<std::vector<std::string>> rows_;  // each row holds all C cells
    std::vector<bool> hidden_;
    int byte_count_ = 0;
    bool copied_ = false;
};

}  // namespace tessera
