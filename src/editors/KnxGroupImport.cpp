#include "editors/KnxGroupImport.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "editors/Csv.h"
#include "shell/KnxAddress.h"
#include "shell/TextTrim.h"

namespace tessera {

namespace {

namespace col = knx_col;

enum : int {
    kLine = 1337,          // "Line "
    kValueCount = 1342,    // ": the line holds "
    kValueCountMid,        // " values; the table has "
    kValueCountOne = 1259, // " value; the table has "
    kValueCountEnd = 1344, // " columns"
    kNoHeader = 1348,      // "The file holds no header row."
    kNotExport = 1261,     // "The file is not a group-address export: ..." (what was looked for)
};

std::string upper_trimmed(std::string_view text)
{
    return upper_ascii(trimmed_text(text));
}

// The separator of the export: tab, semicolon or comma, by the header line.
char export_separator(std::string_view text)
{
    const std::size_t tabs = first_line_count(text, '\t');
    const std::size_t semicolons = first_line_count(text, ';');
    const std::size_t commas = first_line_count(text, ',');
    if (tabs > semicolons && tabs > commas)
        return '\t';
    return semicolons > commas ? ';' : ',';
}

// A group address as its 16-bit number, for finding the same address written
// another way ("1/0/1", "1/1", "2049"); -1 when it is none.
long group_number(std::string_view text)
{
    text = trimmed_text(text);
    if (!is_group_form(text) || !check_knx_address(text, true, true))
        return -1;
    long parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t start = 0;
    while (count < 3) {
        const std::size_t slash = text.find('/', start);
        const std::string_view part = trimmed_text(text.substr(start, slash - start));
        long value = 0;
        for (const char c : part)
            if (c >= '0' && c <= '9')
                value = value * 10 + (c - '0');
        parts[count++] = value;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    switch (count) {
    case 1:
        return parts[0];
    case 2:
        return parts[0] * 2048 + parts[1];
    default:
        return parts[0] * 2048 + parts[1] * 256 + parts[2];
    }
}

// An address as the export writes it: main group, then middle group and sub
// group, or "-" for the levels a main or middle group line leaves out
// ("1/-/-", "1/2/-", "1/2/3"; two levels "1/-", "1/3").
bool export_address_shape(std::string_view text)
{
    text = trimmed_text(text);
    int parts = 0;
    bool dashed = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view part = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
        ++parts;
        if (part == "-" && parts > 1) {
            dashed = true;
        } else {
            if (dashed || part.empty() || part.size() > 5)
                return false;
            for (const char c : part)
                if (c < '0' || c > '9')
                    return false;
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts >= 2 && parts <= 3;
}

// The columns of the export, by its header or, without one, by its rows.
struct ExportColumns {
    int address = -1;
    int name = -1;
    int middle = -1;
    int main = -1;
    int dpt = -1;
    bool headed = true;
};

ExportColumns columns_by_header(const std::vector<std::string>& header)
{
    const auto find = [&](std::initializer_list<std::string_view> names) -> int {
        for (const std::string_view name : names)
            for (std::size_t i = 0; i < header.size(); ++i)
                if (upper_trimmed(header[i]) == name)
                    return static_cast<int>(i);
        return -1;
    };
    ExportColumns out;
    out.address = find({"ADDRESS"});
    out.name = find({"GROUP NAME", "SUB", "NAME"});
    out.dpt = find({"DATAPOINTTYPE", "DATAPOINT TYPE", "DPT"});
    // Lines of main and middle groups carry their name in those columns.
    out.middle = find({"MIDDLE"});
    out.main = find({"MAIN"});
    return out;
}

// Without a header the tool writes its columns in a fixed order: three levels
// Main, Middle, Sub, Address, Central, Unfiltered, Description, DatapointType,
// Security (or the first four only); one line per address "Group name",
// Address, Central, Unfiltered, Description, DatapointType, Security.
std::optional<ExportColumns> columns_by_rows(const std::vector<CsvRecord>& records)
{
    // Lines of another width are left to the width check, which names them.
    const std::size_t width = records.front().fields.size();
    const auto holds_addresses = [&](std::size_t column) {
        for (const CsvRecord& record : records)
            if (record.fields.size() == width && !export_address_shape(record.fields[column]))
                return false;
        return true;
    };
    ExportColumns out;
    out.headed = false;
    if (width >= 4 && holds_addresses(3)) {
        out.address = 3;
        out.name = 2;
        out.middle = 1;
        out.main = 0;
        out.dpt = width > 7 ? 7 : -1;
        return out;
    }
    if (width >= 2 && holds_addresses(1)) {
        out.address = 1;
        out.name = 0;
        out.dpt = width > 5 ? 5 : -1;
        return out;
    }
    return std::nullopt;
}

// Bytes a row in use takes from its position: its end in the data array, or
// -1 when its position is not a number.
long long row_end(const RowView& row)
{
    const auto p = row.integer(col::Position);
    if (!p || *p < 0)
        return -1;
    const long long length = std::max<long long>(row.integer(col::Length).value_or(1), 1);
    if (row.upper(col::BitMode) == "NO")
        return *p + length;
    const long long bit = std::clamp<long long>(row.integer(col::BitMode).value_or(0), 0, 7);
    return *p + (bit + length + 7) / 8;
}

} // namespace

DptProposal propose_from_dpt(std::string_view dpt)
{
    DptProposal out;
    std::string text = upper_trimmed(dpt);
    // Several types may be listed; the first one counts.
    text = text.substr(0, text.find_first_of(", "));
    for (const std::string_view prefix : {"DPST-", "DPT-", "DPST", "DPT"}) {
        if (text.starts_with(prefix)) {
            text.erase(0, prefix.size());
            break;
        }
    }
    int main = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        main = main * 10 + (text[digits] - '0');
        ++digits;
    }
    out.main = digits > 0 ? main : 0;

    const auto bits = [&](int n) {
        out.bit_mode = true;
        out.length = n;
        out.bytes = 1;
    };
    const auto bytes = [&](int n) {
        out.bit_mode = false;
        out.length = n;
        out.bytes = n;
    };
    switch (out.main) {
    case 1:
        bits(1);
        break; // switch, boolean
    case 2:
    case 23:
        bits(2);
        break; // controlled boolean, two-bit enumeration
    case 3:
        bits(4);
        break; // dimming and blind steps
    case 7:
    case 8:
    case 22:
        bytes(2);
        break;
    case 9:
        // The 2-byte KNX float becomes a 4-byte float in the data array, so
        // the row keeps four bytes for it.
        bytes(2);
        out.format = "Float16 to Float32";
        out.bytes = 4;
        break;
    case 10:
    case 11:
    case 232:
        bytes(3);
        break; // time, date, RGB
    case 12:
    case 13:
    case 14:
    case 15:
    case 27:
        bytes(4);
        break;
    case 16:
        bytes(14);
        break; // 14-character string
    case 19:
    case 29:
        bytes(8);
        break; // date and time, 8-byte counters
    case 219:
    case 235:
        bytes(6);
        break;
    default:
        bytes(1);
        break; // 1-byte types, and anything unknown or missing
    }
    return out;
}

GroupAddressFile read_group_addresses(std::string_view text)
{
    GroupAddressFile out;
    CsvText parsed =
        read_delimited(text, export_separator(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text));
    if (!parsed.ok()) {
        out.error = std::move(parsed.error);
        return out;
    }
    if (parsed.records.empty()) {
        out.error = Message(kNoHeader);
        return out;
    }
    ExportColumns columns = columns_by_header(parsed.records.front().fields);
    if (columns.address < 0) {
        const std::optional<ExportColumns> by_rows = columns_by_rows(parsed.records);
        if (!by_rows) {
            out.error = Message(kNotExport);
            return out;
        }
        columns = *by_rows;
    }
    const std::size_t width = parsed.records.front().fields.size();
    // A field of blanks only (the tool writes " " for an empty one) is empty.
    const auto field = [](const CsvRecord& record, int column) -> std::string {
        if (column < 0)
            return {};
        const std::string& value = record.fields[static_cast<std::size_t>(column)];
        return trimmed_text(value).empty() ? std::string() : value;
    };
    for (std::size_t r = columns.headed ? 1 : 0; r < parsed.records.size(); ++r) {
        const CsvRecord& record = parsed.records[r];
        if (record.fields.size() != width) {
            out.error = Message(kLine)
                            .value(static_cast<long long>(record.line))
                            .entry(kValueCount)
                            .value(static_cast<long long>(record.fields.size()))
                            .entry(record.fields.size() == 1 ? kValueCountOne : kValueCountMid)
                            .value(static_cast<long long>(width))
                            .entry(kValueCountEnd);
            out.lines.clear();
            return out;
        }
        GroupAddressLine line;
        line.line = record.line;
        line.address = std::string(trimmed_text(field(record, columns.address)));
        for (const int column : {columns.name, columns.middle, columns.main})
            if (line.name.empty())
                line.name = field(record, column);
        line.dpt = std::string(trimmed_text(field(record, columns.dpt)));
        out.lines.push_back(std::move(line));
    }
    return out;
}

GroupImportPlan plan_group_import(const KNXAccess& editor, std::string_view text)
{
    return plan_group_import(editor, read_group_addresses(text));
}

GroupImportPlan plan_group_import(const KNXAccess& editor, GroupAddressFile file)
{
    GroupImportPlan plan;
    if (file.error) {
        plan.error = std::move(file.error);
        return plan;
    }

    const Table& table = editor.table();
    const int in_use = table.rows_in_use();
    std::set<long> taken;
    long long next = 0;
    std::string source = "0.0.0";
    for (int r = 1; r <= in_use; ++r) {
        const RowView row(table, r);
        if (const long number = group_number(row.text(col::DestGroup)); number >= 0)
            taken.insert(number);
        next = std::max(next, row_end(row));
        const std::string_view s = row.trimmed(col::SourceAdd);
        if (check_knx_address(s, false, true) && !is_group_form(s))
            source = std::string(s); // the new rows send from the address the last row uses
    }
    // New rows are "Write" rows: on the models with separate input and output
    // areas they stay inside the output area as well.
    long long limit = editor.Max_Num_Byte;
    const ModelType m = editor.model();
    if (m == 12 || m == 1012 || m == 13)
        limit = std::min<long long>(limit, editor.Num_Byte_Write_OutPROFI);

    int row = in_use + 1;
    for (GroupAddressLine& line : file.lines) {
        const auto skip = [&](int reason) { plan.skipped.push_back({std::move(line), reason}); };
        if (line.range) {
            skip(kSkipRange);
            continue;
        }
        if (line.address.find('-') != std::string::npos) {
            skip(kSkipGroupLevel);
            continue;
        }
        const long number = group_number(line.address);
        if (number < 0) {
            skip(kSkipBadAddress);
            continue;
        }
        if (taken.contains(number)) {
            const bool in_file =
                std::any_of(plan.added.begin(), plan.added.end(), [&](const GroupImportRow& added) {
                    return group_number(added.source.address) == number;
                });
            skip(in_file ? kSkipTwice : kSkipInTable);
            continue;
        }
        if (row > table.row_count()) {
            skip(kSkipNoRow);
            continue;
        }
        const DptProposal proposal = propose_from_dpt(line.dpt);
        if (next + proposal.bytes > limit) {
            skip(kSkipNoRoom);
            continue;
        }
        taken.insert(number);
        GroupImportRow added;
        added.proposal = proposal;
        added.row = row++;
        added.position = static_cast<int>(next);
        next += proposal.bytes;
        added.values.assign(static_cast<std::size_t>(table.column_count() - 1), std::string());
        const auto set = [&](int c, std::string value) {
            added.values[static_cast<std::size_t>(c - 1)] = std::move(value);
        };
        set(col::Enable, "Y");
        set(col::SourceAdd, source);
        set(col::DestGroup, line.address);
        set(col::Apci, "Write");
        set(col::Priority, "Normal");
        set(col::Format, proposal.format);
        set(col::Extended, "N");
        set(col::ReTest, "N");
        set(col::OnCmd, "N");
        set(col::OnChange, "Y");
        set(col::OnTimer, "N");
        set(col::Position, std::to_string(added.position));
        set(col::BitMode, proposal.bit_mode ? "0" : "No");
        set(col::Length, std::to_string(proposal.length));
        set(col::Mnemonic, line.name);
        added.source = std::move(line);
        plan.added.push_back(std::move(added));
    }
    return plan;
}

void apply_group_import(Table& table, const GroupImportPlan& plan)
{
    for (const GroupImportRow& added : plan.added)
        if (added.row >= 1 && added.row <= table.row_count())
            table.set_row_values(added.row, added.values);
}

namespace {

// A name in double quotes on one line: a line break, a tab, another control
// character, a quote or a backslash in it is escaped C-style, so that every
// entry of the listing stays one line.
std::string quoted_name(std::string_view name)
{
    std::string out = "\"";
    for (const char c : name) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                out += "\\x";
                out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                out += kHex[static_cast<unsigned char>(c) & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

} // namespace

std::string group_import_listing(const GroupImportPlan& plan, const LangStrings& lang)
{
    std::string out;
    for (const GroupImportRow& added : plan.added) {
        out += "add  row " + std::to_string(added.row) + "  " + added.source.address + "  " +
               quoted_name(added.source.name) + "  " +
               (added.source.dpt.empty() ? std::string("(no type)") : added.source.dpt) + "  position " +
               std::to_string(added.position) +
               (added.proposal.bit_mode ? ", bit 0, " + std::to_string(added.proposal.length) + " bit"
                                        : ", " + std::to_string(added.proposal.length) + " byte") +
               (added.proposal.length > 1 ? "s" : "") + ", format " + added.proposal.format + "\n";
    }
    for (const GroupImportSkip& skipped : plan.skipped)
        out += (skipped.source.line > 0 ? "skip line " + std::to_string(skipped.source.line) : std::string("skip")) +
               "  " + skipped.source.address + "  " +
               quoted_name(skipped.source.name) + ": " + lang[skipped.reason] + "\n";
    return out;
}

} // namespace tessera
