#pragma once

// Delimited text as spreadsheets exchange it: CSV files (comma or semicolon,
// UTF-8 with or without a byte-order mark) and the tab-separated text of the
// clipboard. Quoting follows RFC 4180: a value in double quotes may hold the
// separator, line breaks and doubled quotes. Records end in CR LF, LF or a
// CR alone (the line end of older spreadsheet exports).
//
// Reading goes record by record: each record's text is checked (UTF-8, no
// control characters other than tab and line breaks inside values) as it is
// reached, and the first problem stops the reading, naming its line, so a
// caller changes nothing on a damaged file and never holds more records than
// it takes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/Message.h"

namespace tessera {

// Largest file a CSV import reads; larger files are refused before reading.
inline constexpr std::size_t kCsvMaxBytes = 16u * 1024u * 1024u;

struct CsvRecord {
    int line = 0; // line of the file where the record begins (1-based)
    std::vector<std::string> fields;
};

struct CsvText {
    std::vector<CsvRecord> records;
    char separator = ',';
    // The first problem: "Line " n ": why". The records are then incomplete.
    std::optional<Message> error;
    int error_line = 0;
    bool ok() const { return !error; }
};

// Reads CSV text one record at a time. Without `separator` the first line
// decides: a semicolon when it holds more semicolons than commas outside
// quotes, else a comma. Empty lines at the end of the text are not records;
// an empty line before other records is a record of one empty value.
class CsvReader {
public:
    explicit CsvReader(std::string_view text, std::optional<char> separator = std::nullopt);

    // The next record; nothing at the end of the text or at the first problem
    // (then error() says which and where).
    std::optional<CsvRecord> next();

    char separator() const { return separator_; }
    const std::optional<Message>& error() const { return error_; }
    int error_line() const { return error_line_; }

private:
    // Parses the record at pos_; nothing at the end or on a problem.
    std::optional<CsvRecord> parse_record();
    bool fail(std::size_t offset, int entry);
    // The first byte in [from, to) that no value may hold, as fail() reports it.
    bool check_bytes(std::size_t from, std::size_t to);

    std::string_view text_;
    char separator_ = ',';
    std::size_t pos_ = 0;
    int line_ = 1;
    // Empty lines held back until a record follows them: how many, from which line.
    std::size_t empty_lines_ = 0;
    int empty_from_ = 0;
    std::optional<CsvRecord> pending_; // the record that followed them
    std::optional<Message> error_;
    int error_line_ = 0;
};

// Reads the whole text with CsvReader (for short texts such as the clipboard's).
CsvText read_delimited(std::string_view text, std::optional<char> separator = std::nullopt);

// One record as a line of delimited text (no line end). Values holding the
// separator, a quote or a line break are quoted.
std::string delimited_line(const std::vector<std::string>& fields, char separator);

// The whole text: records ending in CR LF, with a UTF-8 byte-order mark first
// when `bom` (so spreadsheets read the file as UTF-8).
std::string delimited_text(const std::vector<std::vector<std::string>>& records, char separator, bool bom);

// Reads a file for a CSV import: refused (Message) when it cannot be read or
// is larger than kCsvMaxBytes; the size is looked at before anything is read.
struct FileText {
    std::string text;
    std::optional<Message> error;
};
FileText read_csv_file(const std::string& path);

// How often `c` stands outside quotes in the first record's line of `text`:
// what tells a file's separator.
std::size_t first_line_count(std::string_view text, char c);

// The position of the first byte that is not well-formed UTF-8 (overlong
// forms, surrogates and values above U+10FFFF included), or npos.
std::size_t first_bad_utf8(std::string_view text);

} // namespace tessera
