#pragma once

// Delimited text as spreadsheets exchange it: CSV files (comma or semicolon,
// UTF-8 with or without a byte-order mark) and the tab-separated text of the
// clipboard. Quoting follows RFC 4180: a value in double quotes may hold the
// separator, line breaks and doubled quotes. Records end in CR LF or LF.
//
// Reading checks the whole text first (UTF-8, no control characters other
// than tab and line breaks inside values) and stops at the first problem,
// naming its line, so a caller changes nothing on a damaged file.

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
    int line = 0;  // line of the file where the record begins (1-based)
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

// Reads CSV text. Without `separator` the first line decides: a semicolon
// when it holds more semicolons than commas outside quotes, else a comma.
// Empty lines at the end of the text are not records; an empty line before
// other records is a record of one empty value.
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

// The position of the first byte that is not well-formed UTF-8 (overlong
// forms, surrogates and values above U+10FFFF included), or npos.
std::size_t first_bad_utf8(std::string_view text);

}  // namespace tessera
