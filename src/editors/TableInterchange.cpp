#include "editors/TableInterchange.h"

#include <algorithm>

#include "editors/Csv.h"
#include "shell/TextTrim.h"

namespace tessera {

namespace {

enum : int {
    kLine = 1337,          // "Line "
    kValueCount = 1342,    // ": the line holds "
    kValueCountMid,        // " values; the table has "
    kValueCountEnd,        // " columns"
    kValueCountOne = 1259, // " value; the table has "
    kNoHeader = 1348,      // "The file holds no header row."
    kBadHeader,            // ": the header does not name the table's columns, which are: "
    kTooManyRows,          // ": the table has only "
    kTooManyRowsEnd,       // " rows"
    kBadWord,              // ": the value \""
    kBadWordMid,           // "\" in column "
    kBadWordEnd,           // " is not one of: "
    kRow,                  // "Row "
    kTooBig = 1358,        // "The clipboard holds "
    kTooBigMid,            // " rows and "
    kTooBigEnd,            // " columns, more than the table has from the current cell."
    kReplaces = 1244,      // "Importing replaces the "
    kRowsInUse,            // " rows in use with the "
    kRowInUse,             // " row in use with the "
    kRowsOf,               // " rows of "
    kRowOf,                // " row of "
    kUndoBrings,           // ". Undo brings them back. Import?"
};

bool same_words(std::string_view a, std::string_view b)
{
    a = trimmed_text(a);
    b = trimmed_text(b);
    return a.size() == b.size() && upper_ascii(std::string(a)) == upper_ascii(std::string(b));
}

std::string word_list(const Column& column)
{
    if (column.kind == ColumnKind::Check)
        return std::string(kTicked) + ", " + std::string(kUnticked);
    std::string out;
    for (const std::string& word : column.words)
        out += (out.empty() ? "" : ", ") + word;
    return out;
}

// "<prefix> n: the value "x" in column C is not one of: a, b".
Message bad_word(int prefix_entry, int number, const Column& column, const std::string& value)
{
    return Message(prefix_entry)
        .value(static_cast<long long>(number))
        .entry(kBadWord)
        .value(value)
        .entry(kBadWordMid)
        .entry(column.header)
        .entry(kBadWordEnd)
        .value(word_list(column));
}

// A list column whose loader replaces anything but its words: the table never
// holds another text there.
bool holds_only_words(const Column& column)
{
    return column.kind == ColumnKind::List && column.load_words_only && column.load_default.has_value();
}

// A plain decimal number, as a spreadsheet reads one: sign, digits, fraction, exponent.
bool plain_number(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

constexpr char kTextMark = '\'';

// Whether a cell's text is written with the text mark in front: a text that a
// spreadsheet would take as a formula, or one that already begins with the mark
// and would otherwise lose it on the way back.
bool needs_text_mark(std::string_view text)
{
    const std::size_t marks = std::min(text.find_first_not_of(kTextMark), text.size());
    text.remove_prefix(marks);
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@': return !plain_number(text);
    default: return false;
    }
}

} // namespace

std::string csv_cell_text(std::string_view text)
{
    if (!needs_text_mark(text))
        return std::string(text);
    return kTextMark + std::string(text);
}

std::string cell_text_from_csv(std::string_view text)
{
    if (!text.empty() && text.front() == kTextMark && needs_text_mark(text.substr(1)))
        text.remove_prefix(1);
    return std::string(text);
}

std::optional<std::string> imported_cell_text(const Column& column, std::string_view text)
{
    if (column.kind == ColumnKind::RowNumber)
        return std::nullopt;
    if (column.kind != ColumnKind::List)
        return std::string(text);
    // A word in another case is the word: the compile reads list words without case.
    const auto exact = std::find(column.words.begin(), column.words.end(), text);
    if (exact != column.words.end())
        return *exact;
    for (const std::string& word : column.words)
        if (word.size() == text.size() && upper_ascii(word) == upper_ascii(text))
            return word;
    if (!holds_only_words(column) || text.empty())
        return std::string(text);
    for (const std::string& word : column.words)
        if (same_words(word, text))
            return word;
    return std::nullopt;
}

std::optional<std::string> accepted_cell_text(const Column& column, std::string_view text)
{
    switch (column.kind) {
    case ColumnKind::RowNumber:
        return std::nullopt;
    case ColumnKind::Check: {
        const std::string_view word = trimmed_text(text);
        if (word.empty())
            return std::string();
        if (same_words(word, kTicked))
            return std::string(kTicked);
        if (same_words(word, kUnticked))
            return std::string(kUnticked);
        return std::nullopt;
    }
    case ColumnKind::List: {
        if (trimmed_text(text).empty())
            return std::string();
        // The word exactly as the list has it wins over one that differs in case only.
        const auto exact = std::find(column.words.begin(), column.words.end(), text);
        if (exact != column.words.end())
            return *exact;
        for (const std::string& word : column.words)
            if (same_words(word, text))
                return word;
        return std::nullopt;
    }
    case ColumnKind::Text:
    case ColumnKind::ListOrText:
    case ColumnKind::Position:
        break;
    }
    return std::string(text);
}

std::string copy_range(const Table& table, int top, int bottom, const std::vector<int>& columns)
{
    std::vector<std::string> fields;
    std::string out;
    for (int r = std::max(top, 1); r <= std::min(bottom, table.row_count()); ++r) {
        fields.clear();
        for (const int c : columns)
            if (c > 0 && c < table.column_count())
                fields.push_back(table.cell(r, c));
        out += delimited_line(fields, '\t');
        out += '\n';
    }
    return out;
}

RangePaste plan_paste(const Table& table, int row, const std::vector<int>& columns, std::size_t first,
                      std::string_view text)
{
    RangePaste out;
    CsvText parsed = read_delimited(text, '\t');
    if (!parsed.ok()) {
        out.error = std::move(parsed.error);
        return out;
    }
    out.rows = static_cast<int>(parsed.records.size());
    for (const CsvRecord& record : parsed.records)
        out.columns = std::max(out.columns, static_cast<int>(record.fields.size()));
    if (out.rows == 0)
        return out;
    const int rows_left = table.row_count() - row + 1;
    const int columns_left = first < columns.size() ? static_cast<int>(columns.size() - first) : 0;
    if (row < 1 || out.rows > rows_left || out.columns > columns_left) {
        out.error = Message(kTooBig)
                        .value(static_cast<long long>(out.rows))
                        .entry(kTooBigMid)
                        .value(static_cast<long long>(out.columns))
                        .entry(kTooBigEnd);
        return out;
    }
    for (int r = 0; r < out.rows; ++r) {
        const int target = row + r;
        const auto& fields = parsed.records[static_cast<std::size_t>(r)].fields;
        bool overwrites = false;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const int col = columns[first + f];
            const Column& column = table.column(col);
            std::optional<std::string> accepted = accepted_cell_text(column, fields[f]);
            if (!accepted) {
                out.cells.clear();
                out.rows_overwritten.clear();
                out.error = bad_word(kRow, target, column, fields[f]);
                return out;
            }
            // A tick is not content (as for Paste Row); an empty cell or the same text loses nothing.
            const std::string& before = table.cell(target, col);
            if (column.kind != ColumnKind::Check && !trimmed_text(before).empty() && before != *accepted)
                overwrites = true;
            out.cells.push_back(CellText{target, col, std::move(*accepted)});
        }
        if (overwrites)
            out.rows_overwritten.push_back(target);
    }
    return out;
}

std::vector<std::string> table_captions(const Table& table, const LangStrings& lang)
{
    std::vector<std::string> out;
    for (int c = 1; c < table.column_count(); ++c)
        out.push_back(lang[table.column(c).header]);
    return out;
}

std::string export_table_csv(const Table& table, const LangStrings& lang, char separator)
{
    std::vector<std::vector<std::string>> records;
    records.push_back(table_captions(table, lang));
    const int rows = table.rows_in_use();
    for (int r = 1; r <= rows; ++r) {
        std::vector<std::string>& record = records.emplace_back();
        for (const std::string& value : table.row_values(r))
            record.push_back(csv_cell_text(value));
    }
    return delimited_text(records, separator, true);
}

TableImport import_table_csv(const Table& table, std::string_view text, const LangStrings& lang)
{
    TableImport out;
    // Records are taken one at a time, so a file far longer than the table
    // costs no more than the rows the table holds.
    CsvReader reader(text);
    const std::optional<CsvRecord> first = reader.next();
    if (!first) {
        out.error = reader.error() ? reader.error() : Message(kNoHeader);
        return out;
    }
    const int values = table.column_count() - 1;
    const auto count_error = [&](const CsvRecord& record) {
        return Message(kLine)
            .value(static_cast<long long>(record.line))
            .entry(kValueCount)
            .value(static_cast<long long>(record.fields.size()))
            .entry(record.fields.size() == 1 ? kValueCountOne : kValueCountMid)
            .value(static_cast<long long>(values))
            .entry(kValueCountEnd);
    };

    const CsvRecord& header = *first;
    const std::vector<std::string> captions = table_captions(table, lang);
    bool header_ok = static_cast<int>(header.fields.size()) == values;
    for (int c = 1; header_ok && c < table.column_count(); ++c) {
        const std::string& field = header.fields[static_cast<std::size_t>(c - 1)];
        header_ok = same_words(field, captions[static_cast<std::size_t>(c - 1)]) ||
                    same_words(field, english_default(table.column(c).header));
    }
    if (!header_ok) {
        std::string names;
        for (const std::string& caption : captions)
            names += (names.empty() ? "" : ", ") + caption;
        out.error = Message(kLine).value(static_cast<long long>(header.line)).entry(kBadHeader).value(names);
        return out;
    }

    int data_rows = 0;
    for (int i = 0;; ++i) {
        const std::optional<CsvRecord> next = reader.next();
        if (!next) {
            if (reader.error()) {
                out.error = reader.error();
                out.rows.clear();
                return out;
            }
            break;
        }
        const CsvRecord& record = *next;
        ++data_rows;
        if (static_cast<int>(record.fields.size()) != values) {
            out.error = count_error(record);
            out.rows.clear();
            return out;
        }
        if (i >= table.row_count()) {
            out.error = Message(kLine)
                            .value(static_cast<long long>(record.line))
                            .entry(kTooManyRows)
                            .value(static_cast<long long>(table.row_count()))
                            .entry(kTooManyRowsEnd);
            out.rows.clear();
            return out;
        }
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(values));
        for (int c = 1; c < table.column_count(); ++c) {
            const std::string field = cell_text_from_csv(record.fields[static_cast<std::size_t>(c - 1)]);
            std::optional<std::string> accepted = imported_cell_text(table.column(c), field);
            if (!accepted) {
                out.error = bad_word(kLine, record.line, table.column(c), field);
                out.rows.clear();
                return out;
            }
            row.push_back(std::move(*accepted));
        }
        out.rows.push_back(std::move(row));
    }
    out.imported = data_rows;
    for (int r = data_rows + 1; r <= table.row_count(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c < table.column_count(); ++c)
            row.push_back(table.column(c).initial);
        out.rows.push_back(std::move(row));
    }
    return out;
}

int rows_import_replaces(const Table& table)
{
    int rows = 0;
    const int in_use = table.rows_in_use();  // once: it reads every key
    for (int r = 1; r <= in_use; ++r)
        if (table.row_holds_text(r))
            ++rows;
    return rows;
}

std::optional<Message> import_question(const Table& table, const TableImport& import,
                                       const std::string& file_name)
{
    const int replaced = rows_import_replaces(table);
    if (replaced == 0)
        return std::nullopt;
    return Message(kReplaces)
        .value(static_cast<long long>(replaced))
        .entry(replaced == 1 ? kRowInUse : kRowsInUse)
        .value(static_cast<long long>(import.imported))
        .entry(import.imported == 1 ? kRowOf : kRowsOf)
        .value(file_name)
        .entry(kUndoBrings);
}

void apply_import(Table& table, const TableImport& import)
{
    if (!import.ok())
        return;
    for (int r = 1; r <= table.row_count() && r <= static_cast<int>(import.rows.size()); ++r)
        table.set_row_values(r, import.rows[static_cast<std::size_t>(r - 1)]);
}

} // namespace tessera
