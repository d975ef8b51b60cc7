/*
 * Moves a section document into an editor's tables and back, and turns row failures into placed
 * messages. show() resets the tables, lets prepare() apply the model's settings, then loads; each
 * row passes through the row_loaded hooks. document() goes the other way, passing each row in use
 * through row_saving before writing it. A failed load is kept in load_error_ as well as thrown,
 * and save() refuses to replace the file while it is set unless told to.
 */
#include "editors/TableEditor.h"

#include <algorithm>
#include <stdexcept>

#include "shell/Xml.h"

namespace tessera {

EditorTexts dialog_texts(int caption, int title, int first_button, int delete_question, int error_row,
                         bool copy_paste)
{
    // Entries are numbered upward from first_button: with 100, OK is 100, Insert Row 103 and Paste
    // Row 105. Without copy_paste the last two stay 0.
    EditorTexts t;
    t.caption = caption;
    t.title = title;
    t.ok = first_button;
    t.cancel = first_button + 1;
    t.delete_row = first_button + 2;
    t.insert_row = first_button + 3;
    if (copy_paste) {
        t.copy_row = first_button + 4;
        t.paste_row = first_button + 5;
    }
    t.delete_question = delete_question;
    t.error_row = error_row;
    return t;
}

Message row_message(int error_row_entry, int row, const RowFailure& failure)
{
    Message message(error_row_entry);
    message.value(static_cast<long long>(row)).entry(failure.entry);
    // Tests whether a limit is present, not its value, so a limit of 0 still appears in the
    // message.
    if (failure.limit)
        message.value(static_cast<long long>(*failure.limit));
    if (failure.suffix != 0)
        message.entry(failure.suffix);
    return message;
}

Message row_message(const Table& table, int error_row_entry, int row, const RowFailure& failure)
{
    int column = failure.column;
    // A failure without a usable column points at the key column, or at column 1 when the table
    // has no key, so the place never names the row number.
    if (column <= 0 || column >= table.column_count())
        column = table.spec().key_column > 0 ? table.spec().key_column : 1;
    Message message = row_message(error_row_entry, row, failure);
    message.at(CellPlace{table.spec().name, row, column});
    return message;
}

CheckResult check_rows(const Table& table, int error_row_entry,
                       const std::function<RowVerdict(const RowView&)>& check)
{
    // Rows after the first empty key are not checked, matching what document() writes.
    const int rows = table.rows_in_use();
    for (int r = 1; r <= rows; ++r) {
        if (const RowVerdict failure = check(RowView(table, r)))
            return row_message(table, error_row_entry, r, *failure);
    }
    return std::nullopt;
}

TableEditor::TableEditor(const EditorSpec& spec, ModelType model, RowClipboard& clipboard)
    : spec_(&spec), model_(model), clipboard_(&clipboard)
{
    // Without sections document() writes table 0 alone under the root, so a second table would
    // never be saved.
    if (spec.sections.empty() && spec.tables.size() != 1)
        throw std::logic_error(spec.root + ": rows under the root need exactly one table");
    tables_.reserve(spec.tables.size());
    for (const TableSpec& table : spec.tables) {
        // document() finds tables by section name, so a table naming an unlisted section would be
        // left out when saving.
        if (!spec.sections.empty() &&
            std::find(spec.sections.begin(), spec.sections.end(), table.section) == spec.sections.end())
            throw std::logic_error(spec.root + ": table " + table.name + " names no section of the document");
        tables_.emplace_back(table);
    }
}

void TableEditor::show(const Project& project)
{
    reset_tables();
    // Must come between reset and load: prepare() may change a table's row count, and loading
    // stops at that count.
    prepare(project);
    // Set before loading, so that file() names the document even when load() throws.
    file_ = project.file(spec_->file);
    load(file_);
}

void TableEditor::reset_tables()
{
    for (Table& t : tables_)
        t.reset();
    load_error_.reset();
}

void TableEditor::load(const std::filesystem::path& file)
{
    LoadedDocument loaded = load_document(file);
    // A missing document is no error: the tables keep their reset state.
    if (loaded.status == LoadedDocument::Status::Missing)
        return;
    if (!loaded.ok()) {
        // Stored before the throw, so damaged() still holds after the caller has caught the
        // exception.
        load_error_.emplace(file, "the document cannot be read: " + loaded.error);
        throw *load_error_;
    }
    load_document_node(loaded.root(), file);
}

void TableEditor::load_text(std::string_view text, const std::filesystem::path& name)
{
    LoadedDocument loaded = parse_document(text);
    if (!loaded.ok()) {
        load_error_.emplace(name, "the document cannot be read: " + loaded.error);
        throw *load_error_;
    }
    load_document_node(loaded.root(), name);
}

void TableEditor::load_document_node(const pugi::xml_node& root, const std::filesystem::path& name)
{
    for (int t = 0; t < table_count(); ++t) {
        const std::string& section = table(t).spec().section;
        if (spec_->sections.empty()) {
            load_rows(t, root, name);
            continue;
        }
        const pugi::xml_node parent = root.child(section.c_str());
        // Tables loaded before the missing section keep their rows.
        if (!parent) {
            load_error_.emplace(name, "the section element \"" + section + "\" is missing");
            throw *load_error_;
        }
        load_rows(t, parent, name);
    }
}

void TableEditor::load_rows(int t, const pugi::xml_node& parent, const std::filesystem::path& name)
{
    Table& tab = table(t);
    const int columns = tab.column_count();
    // One vector serves all rows, so each entry is cleared again as its column is read. Columns
    // without an attribute stay false.
    std::vector<bool> present(static_cast<std::size_t>(columns), false);
    int row = 0;
    for (pugi::xml_node element = parent.first_child(); element && row < tab.row_count();
         element = element.next_sibling()) {
        // Comments and text between elements do not count as rows. The element's name is not
        // compared with row_element.
        if (element.type() != pugi::node_element)
            continue;
        ++row;
        for (int c = 1; c < columns; ++c) {
            const Column& column = tab.column(c);
            present[static_cast<std::size_t>(c)] = false;
            if (column.attribute.empty())
                continue;
            const pugi::xml_attribute attribute = element.attribute(column.attribute.c_str());
            if (attribute) {
                present[static_cast<std::size_t>(c)] = true;
                std::string value = attribute.value();
                // The comparison is exact: with words "A" and "B" and default "A", a loaded "b"
                // becomes "A". Without a default the text is kept as read.
                if (column.load_words_only && column.load_default &&
                    std::find(column.words.begin(), column.words.end(), value) == column.words.end())
                    value = *column.load_default;
                tab.set_cell(row, c, std::move(value));
            } else if (column.load_default) {
                tab.set_cell(row, c, *column.load_default);
            } else {
                // Keep only the rows read before the error.
                tab.reset_row(row);
                load_error_.emplace(name, "a row lacks a required attribute", row, column.attribute);
                throw *load_error_;
            }
        }
        // The hooks run once all columns of the row are set, so an override can adjust finished
        // cells.
        row_loaded(t, row, present);
        row_element_loaded(t, row, element);
    }
}

Message TableEditor::delete_question(int row) const
{
    return Message(spec_->texts.delete_question).value(static_cast<long long>(row));
}

void TableEditor::copy_row(int t, int row)
{
    // The clipboard holds one row for all tables, so another table's flag would otherwise allow
    // pasting a row copied from this one.
    for (int other = 0; other < table_count(); ++other)
        if (other != t)
            table(other).set_copied(false);
    table(t).copy_row(row, *clipboard_);
}

PasteOutcome TableEditor::paste_row(int t, int row, bool overwrite)
{
    return table(t).paste_row(row, *clipboard_, overwrite);
}

pugi::xml_document TableEditor::document() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(spec_->root.c_str());

    auto write_rows = [&](int t, pugi::xml_node parent) {
        const Table& tab = table(t);
        const int rows = tab.rows_in_use();
        std::vector<std::string> values;
        for (int r = 1; r <= rows; ++r) {
            const auto cells = tab.row_values(r);
            // row_saving works on this copy, so the words it puts in reach the document but not
            // the table. It must leave the number of values unchanged, since they are indexed by
            // column below.
            values.assign(cells.begin(), cells.end());
            row_saving(t, values);
            pugi::xml_node element = parent.append_child(tab.spec().row_element.c_str());
            for (int c = 1; c < tab.column_count(); ++c) {
                const std::string& attribute = tab.column(c).attribute;
                if (!attribute.empty())
                    element.append_attribute(attribute.c_str())
                        .set_value(values[static_cast<std::size_t>(c - 1)].c_str());
            }
        }
    };

    if (spec_->sections.empty()) {
        write_rows(0, root);
    } else {
        for (const std::string& section : spec_->sections) {
            pugi::xml_node element = root.append_child(section.c_str());
            for (int t = 0; t < table_count(); ++t)
                if (table(t).spec().section == section)
                    write_rows(t, element);
        }
    }

    // Both a missing version function and an empty version text leave the comment out.
    if (spec_->version) {
        const std::string_view version = spec_->version(model_);
        if (!version.empty())
            append_version_comment(doc, version);
    }
    return doc;
}

std::string TableEditor::text() const
{
    return document_text(document());
}

Message TableEditor::replace_damaged_question() const
{
    constexpr int kReplaceDamagedEntry = 1486;
    Message question;
    // The stored error text comes first, followed by a blank line; without a load error the
    // question stands alone.
    if (load_error_)
        question.value(std::string(load_error_->what()) + "\n\n");
    return question.entry(kReplaceDamagedEntry);
}

TableEditor::SaveOutcome TableEditor::save(bool replace_damaged)
{
    if (damaged() && !replace_damaged)
        return SaveOutcome::DamagedNotReplaced;
    // The error is cleared only after the write. If save_document throws, the document still
    // counts as damaged and the next save needs agreement again.
    save_document(document(), file_);
    load_error_.reset();
    return SaveOutcome::Saved;
}

}  // namespace tessera
