#pragma once

// The common contract of every table editor: its tables, its section document
// (reader and writer), the row operations with the shared clipboard, and the
// row-by-row check that reports the first failure.
//
// An editor is a declaration (EditorSpec: columns, key, document, texts) plus
// a subclass of TableEditor that fills in the per-model settings of a Show
// (prepare) and the check routine (Controllo_dati, usually via check_rows):
//
//   const EditorSpec& my_spec();   // tables of Column::text(...), Column::check(...)...
//   class MyEditor final : public TableEditor {
//   public:
//       MyEditor(ModelType m, RowClipboard& c) : TableEditor(my_spec(), m, c) {}
//       CheckResult Controllo_dati() const override
//       {
//           return check_rows(table(), kErrorRowEntry, [](const RowView& row) -> RowVerdict {
//               if (row.trimmed(kEnable) != kTicked) return std::nullopt;
//               if (!row.in_range(kSlave, 1, 247)) return RowFailure{kSlaveEntry};
//               return std::nullopt;
//           });
//       }
//   };
//
// The window is then ui::TableDialog over the editor, and the command line's
// check is check_table_section<MyEditor> in the SectionCheck list. KNXAccess
// is the worked example (per-model limits, hidden columns, fixed save words).
//
// What the dialog needs from each declaration (all optional, with defaults):
//   - the failing column of a check: RowFailure{kSlaveEntry}.at(kSlave). The
//     dialog selects and focuses that cell after the error box; without .at()
//     it selects the row's key column. check_rows places the message itself
//     (Message::place); a check that builds its message by hand uses
//     row_message(table, entry, row, failure) for the same effect.
//   - a hint per column with its unit and range: Column::...(...).with_hint(kEntry),
//     a LangStrings entry of the editor's own block ("Slave address, 1 to 247").
//     A position column gets " (0 to M-1)" appended by the dialog, so its hint
//     names only what the byte is.
//   - a sample text per column that sizes it: .sized_for("0x18FF0000") (the
//     widest value a user types; default: by column kind). Free-text columns
//     such as Mnemonic get a usable minimum width without one.
// Nothing else changes: edits, row operations, undo, the leave question, the
// rows-after-the-end question and remembered window sizes come with ui::TableDialog.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "editors/Table.h"
#include "lang/Message.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

// LangStrings entries of a table dialog. 0: the dialog keeps its built-in text.
struct EditorTexts {
    int caption = 0;
    int title = 0;
    int ok = 0;
    int cancel = 0;
    int delete_row = 0;
    int insert_row = 0;
    int copy_row = 0;
    int paste_row = 0;
    int delete_question = 0;  // "Are you sure to delete the Row number "
    int error_row = 0;        // "Error row " (or "Error in row ")
    // Button hints in the order OK, Cancel, Delete Row, Insert Row, Copy Row, Paste Row.
    std::array<int, 6> button_hints{};
};

// The whole declaration of a table editor.
struct EditorSpec {
    SectionFile file = SectionFile::KnxSetAccess;
    std::string root;                   // root element of the document
    std::vector<std::string> sections;  // section elements under the root, in order; a
                                        // section no table names is written empty and not read.
                                        // Empty: the one table's rows stand under the root.
    std::vector<TableSpec> tables;      // one, or two for the two-page dialogs
    // The version the "SW_VERSION = " comment carries for a model; empty: no comment.
    std::string_view (*version)(ModelType model) = nullptr;
    EditorTexts texts;
    bool row_operations = true;  // Insert Row and Delete Row
    bool copy_paste = true;      // Copy Row and Paste Row
};

// The texts of a dialog whose button entries follow one another from
// `first_button`: OK, Cancel, Delete Row, Insert Row, then Copy Row and Paste
// Row when the dialog has them. No button hints.
EditorTexts dialog_texts(int caption, int title, int first_button, int delete_question, int error_row,
                         bool copy_paste);

// An editor's declaration, built on first use and kept:
//   const EditorSpec& my_spec() { return spec_built_once<make_my_spec>(); }
template <EditorSpec (*Make)()>
const EditorSpec& spec_built_once()
{
    static const EditorSpec spec = Make();
    return spec;
}

// Read access to one row for check routines.
class RowView final {
public:
    RowView(const Table& table, int row) : table_(&table), row_(row) {}
    int number() const { return row_; }
    const std::string& text(int col) const { return table_->cell(row_, col); }
    std::string_view trimmed(int col) const { return trimmed_text(text(col)); }
    std::string upper(int col) const { return upper_ascii(text(col)); }
    std::optional<std::int64_t> integer(int col, CellWidth width = CellWidth::I32) const
    {
        return cell_integer(text(col), width);
    }
    // The cell as an integer within [low, high]; text that is not a number fails.
    bool in_range(int col, std::int64_t low, std::int64_t high, CellWidth width = CellWidth::I32) const
    {
        const auto value = integer(col, width);
        return value && *value >= low && *value <= high;
    }

private:
    const Table* table_;
    int row_;
};

// A failed row check: the check's entry, then optionally a limit and a further
// entry; `column` is the grid column that failed (0: the table's key column).
struct RowFailure {
    RowFailure(int entry_, std::optional<std::int64_t> limit_ = std::nullopt, int suffix_ = 0)
        : entry(entry_), limit(limit_), suffix(suffix_)
    {
    }
    // The same failure, pointing at grid column `col`: RowFailure{kEntry}.at(kCol).
    RowFailure at(int col) const
    {
        RowFailure failure = *this;
        failure.column = col;
        return failure;
    }
    int entry;
    std::optional<std::int64_t> limit;
    int suffix;
    int column = 0;
};
using RowVerdict = std::optional<RowFailure>;

// Runs `check` on every row in use from row 1 and returns the first failure as
// "Error row " (error_row_entry) + the row number + the failure's entry (+ limit) (+ suffix),
// placed (Message::place) at the failing row and column of `table`.
CheckResult check_rows(const Table& table, int error_row_entry,
                       const std::function<RowVerdict(const RowView&)>& check);

// The message of a row failure, for checks that do not go through check_rows.
Message row_message(int error_row_entry, int row, const RowFailure& failure);
// The same, placed at the failing cell of `table` (the key column when the failure names none).
Message row_message(const Table& table, int error_row_entry, int row, const RowFailure& failure);

class TableEditor {
public:
    TableEditor(const EditorSpec& spec, ModelType model, RowClipboard& clipboard);
    virtual ~TableEditor() = default;
    TableEditor(const TableEditor&) = delete;
    TableEditor& operator=(const TableEditor&) = delete;

    const EditorSpec& spec() const { return *spec_; }
    ModelType model() const { return model_; }
    int table_count() const { return static_cast<int>(tables_.size()); }
    Table& table(int index = 0) { return tables_.at(static_cast<std::size_t>(index)); }
    const Table& table(int index = 0) const { return tables_.at(static_cast<std::size_t>(index)); }
    RowClipboard& clipboard() { return *clipboard_; }

    // The dialog's Show: reset every table (copied flags cleared), apply the
    // per-model settings (prepare), then load the section document of the
    // project if it exists. A load error is remembered (load_error()) and
    // rethrown; the tables then hold the rows read before it.
    void show(const Project& project);
    // The file show() read and save() writes.
    const std::filesystem::path& file() const { return file_; }
    void set_file(std::filesystem::path file) { file_ = std::move(file); }

    // The steps of show() on their own.
    void reset_tables();
    void load(const std::filesystem::path& file);
    void load_text(std::string_view text, const std::filesystem::path& name);

    // Row operations on table `t`. Delete Row asks first: delete_question(row).
    void insert_row(int t, int row) { table(t).insert_row(row); }
    void delete_row(int t, int row) { table(t).delete_row(row); }
    Message delete_question(int row) const;
    // Copy Row also clears the copied flags of the editor's other tables.
    void copy_row(int t, int row);
    PasteOutcome paste_row(int t, int row, bool overwrite = false);

    // The check routine: the first failure of every row in use.
    virtual CheckResult Controllo_dati() const = 0;

    // The document as OK writes it.
    pugi::xml_document document() const;
    std::string text() const;

    // A load error leaves the tables shorter than the document: the document is
    // not replaced unless the caller says the user agreed.
    const std::optional<ParseError>& load_error() const { return load_error_; }
    bool damaged() const { return load_error_.has_value(); }
    // The question a dialog asks before replacing a damaged document.
    Message replace_damaged_question() const;

    enum class SaveOutcome { Saved, DamagedNotReplaced };
    // Writes the document to file() atomically (throws IoError). A damaged
    // document is only replaced with replace_damaged true.
    SaveOutcome save(bool replace_damaged = false);

protected:
    // Per-model settings of a Show, after the reset and before the load:
    // hidden columns, byte counts, row counts, limits read from the settings.
    virtual void prepare(const Project& project) { (void)project; }
    // A row has been read; `present` tells, per column, whether its attribute was there.
    virtual void row_loaded(int t, int row, const std::vector<bool>& present)
    {
        (void)t, (void)row, (void)present;
    }
    // The same row's element, for editors that read attributes no column saves
    // (older spellings of a row).
    virtual void row_element_loaded(int t, int row, const pugi::xml_node& element)
    {
        (void)t, (void)row, (void)element;
    }
    // The values (columns 1..C-1) of a row about to be written; fixed words go in here.
    virtual void row_saving(int t, std::vector<std::string>& values) const { (void)t, (void)values; }

private:
    void load_document_node(const pugi::xml_node& root, const std::filesystem::path& name);
    void load_rows(int t, const pugi::xml_node& parent, const std::filesystem::path& name);

    const EditorSpec* spec_;
    ModelType model_;
    RowClipboard* clipboard_;
    std::vector<Table> tables_;
    std::filesystem::path file_;
    std::optional<ParseError> load_error_;
};

// The command line's check of one table editor's section: load the project's
// document as a Show does (a damaged document throws ParseError), then check.
template <typename Editor>
CheckResult check_table_section(ModelType model, const Project& project)
{
    RowClipboard clipboard;
    Editor editor(model, clipboard);
    editor.show(project);
    return editor.Controllo_dati();
}

}  // namespace tessera
