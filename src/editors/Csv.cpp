#include "editors/Csv.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

namespace tessera {

namespace {

// Text-table entries of the reader's messages.
enum : int {
    kLine = 1337,     // "Line "
    kOpenQuote,       // ": a quoted value is not closed before the end of the file"
    kAfterQuote,      // ": text follows the closing quote of a value"
    kNotUtf8,         // ": the text is not UTF-8 ..."
    kControlChar,     // ": a value holds a control character"
    kTooLarge = 1345, // "The file is larger than "
    kTooLargeEnd,     // " bytes. Nothing was imported."
    kCannotRead,      // "The file cannot be read: "
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

Message line_message(int line, int entry)
{
    return Message(kLine).value(static_cast<long long>(line)).entry(entry);
}

// A line break is LF, CR LF, or a CR alone (older spreadsheets end their lines so).
bool breaks_line(std::string_view text, std::size_t at)
{
    return text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
}

int line_of(std::string_view text, std::size_t offset)
{
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (breaks_line(text, i))
            ++line;
    return line;
}

char detect_separator(std::string_view text)
{
    return first_line_count(text, ';') > first_line_count(text, ',') ? ';' : ',';
}

} // namespace

std::size_t first_line_count(std::string_view text, char c)
{
    std::size_t count = 0;
    bool quoted = false;
    for (const char t : text) {
        if (t == '"')
            quoted = !quoted;
        else if (!quoted && (t == '\n' || t == '\r'))
            break;
        else if (!quoted && t == c)
            ++count;
    }
    return count;
}

std::size_t first_bad_utf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned long code = 0;
        unsigned long least = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, code = c & 0x07, least = 0x10000;
        } else {
            return i;
        }
        if (n - i < len)
            return i;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

CsvReader::CsvReader(std::string_view text, std::optional<char> separator) : text_(text)
{
    if (text_.starts_with(kBom))
        text_.remove_prefix(kBom.size());
    separator_ = separator ? *separator : detect_separator(text_);
}

bool CsvReader::fail(std::size_t offset, int entry)
{
    error_line_ = line_of(text_, offset);
    error_ = line_message(error_line_, entry);
    return false;
}

bool CsvReader::check_bytes(std::size_t from, std::size_t to)
{
    const std::string_view part = text_.substr(from, to - from);
    if (const std::size_t bad = first_bad_utf8(part); bad != std::string_view::npos)
        return fail(from + bad, kNotUtf8);
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return fail(from + i, kControlChar);
    }
    return true;
}

std::optional<CsvRecord> CsvReader::parse_record()
{
    const std::string_view text = text_;
    const std::size_t n = text.size();
    const char sep = separator_;
    std::size_t i = pos_;
    if (error_ || i >= n)
        return std::nullopt;
    // LF, CR LF or a CR alone ends a record.
    const auto line_end = [&](std::size_t at) { return text[at] == '\n' || text[at] == '\r'; };
    CsvRecord record;
    record.line = line_;
    int line = line_;
    const std::size_t start = i;
    bool end_of_record = false;
    while (!end_of_record) {
        std::string field;
        if (i < n && text[i] == '"') {
            // Quoted: up to the closing quote; "" stands for one quote.
            const std::size_t open = i;
            ++i;
            while (true) {
                if (i >= n) {
                    // A damaged byte inside the unclosed value is the earlier problem.
                    if (check_bytes(start, n))
                        fail(open, kOpenQuote);
                    return std::nullopt;
                }
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (breaks_line(text, i))
                    ++line;
                field += c;
                ++i;
            }
            if (i < n && text[i] != sep && !line_end(i)) {
                if (check_bytes(start, i))
                    fail(i, kAfterQuote);
                return std::nullopt;
            }
        } else {
            // Unquoted: up to the separator or the line end; a quote inside is a character.
            while (i < n && text[i] != sep && !line_end(i)) {
                field += text[i];
                ++i;
            }
        }
        record.fields.push_back(std::move(field));
        if (i < n && text[i] == sep) {
            ++i;
            if (i == n)
                record.fields.emplace_back(); // a separator ends the text: one more empty value
            continue;
        }
        end_of_record = true;
        if (i < n) {
            ++line;
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            ++i;
        }
    }
    if (!check_bytes(start, i))
        return std::nullopt;
    pos_ = i;
    line_ = line;
    return record;
}

std::optional<CsvRecord> CsvReader::next()
{
    if (empty_lines_ == 0 && pending_) {
        std::optional<CsvRecord> record = std::move(pending_);
        pending_.reset();
        return record;
    }
    if (empty_lines_ == 0) {
        // Empty lines count as records only when another record follows them
        // (what an editor's last line break leaves is none). Each is one line.
        while (std::optional<CsvRecord> record = parse_record()) {
            if (record->fields.size() != 1 || !record->fields[0].empty()) {
                if (empty_lines_ == 0)
                    return record;
                pending_ = std::move(record);
                break;
            }
            if (empty_lines_++ == 0)
                empty_from_ = record->line;
        }
        if (!pending_) {
            empty_lines_ = 0;
            return std::nullopt;
        }
    }
    CsvRecord empty;
    empty.line = empty_from_++;
    empty.fields.emplace_back();
    --empty_lines_;
    return empty;
}

CsvText read_delimited(std::string_view text, std::optional<char> separator)
{
    CsvReader reader(text, separator);
    CsvText out;
    out.separator = reader.separator();
    while (std::optional<CsvRecord> record = reader.next())
        out.records.push_back(std::move(*record));
    out.error = reader.error();
    out.error_line = reader.error_line();
    return out;
}

std::string delimited_line(const std::vector<std::string>& fields, char separator)
{
    std::string out;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0)
            out += separator;
        const std::string& value = fields[f];
        const bool quote = value.find_first_of(std::string{'"', '\n', '\r', separator}) != std::string::npos;
        if (!quote) {
            out += value;
            continue;
        }
        out += '"';
        for (const char c : value) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::string delimited_text(const std::vector<std::vector<std::string>>& records, char separator, bool bom)
{
    std::string out = bom ? std::string(kBom) : std::string();
    for (const auto& record : records) {
        out += delimited_line(record, separator);
        out += "\r\n";
    }
    return out;
}

FileText read_csv_file(const std::string& path)
{
    FileText out;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        out.error = Message(kCannotRead).value(path + ": " + std::strerror(errno));
        return out;
    }
    if (!S_ISREG(info.st_mode)) {
        out.error = Message(kCannotRead).value(path + ": not a regular file");
        return out;
    }
    if (static_cast<unsigned long long>(info.st_size) > kCsvMaxBytes) {
        out.error = Message(kTooLarge).value(static_cast<long long>(kCsvMaxBytes)).entry(kTooLargeEnd);
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = Message(kCannotRead).value(path + ": " + std::strerror(errno));
        return out;
    }
    // One byte more than the size seen, in case the file grew after the look.
    out.text.resize(static_cast<std::size_t>(info.st_size) + 1);
    in.read(out.text.data(), static_cast<std::streamsize>(out.text.size()));
    if (in.bad()) {
        out.error = Message(kCannotRead).value(path);
        out.text.clear();
        return out;
    }
    out.text.resize(static_cast<std::size_t>(in.gcount()));
    if (out.text.size() > static_cast<std::size_t>(info.st_size)) {
        out.text.clear();
        out.error = Message(kCannotRead).value(path + ": the file grew while it was read");
    }
    return out;
}

} // namespace tessera
