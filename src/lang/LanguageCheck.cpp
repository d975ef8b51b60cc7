#include "lang/LanguageCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>

#include "lang/LangStrings.h"
#include "lang/LanguageFile.h"

namespace tessera {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kPilcrow = "\xC2\xB6";
constexpr std::string_view kMarker = "!! ";

bool is_blank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view leading_blanks(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && is_blank(s[n]))
        ++n;
    return s.substr(0, n);
}

std::string_view trailing_blanks(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && is_blank(s[s.size() - 1 - n]))
        ++n;
    return s.substr(s.size() - n);
}

std::string describe_blanks(std::string_view blanks)
{
    if (blanks.empty())
        return "none";
    return std::to_string(blanks.size()) + (blanks.size() == 1 ? " blank" : " blanks");
}

// Placeholders a text may carry for values filled in at run time: %1, %s,
// %d and {name}; the sorted list, so their order may change in translation.
std::vector<std::string> placeholders(std::string_view text)
{
    static const std::regex pattern(R"(%[0-9]+|%[sdif]|\{[A-Za-z0-9_]*\})");
    std::vector<std::string> found;
    if (text.find_first_of("%{") == std::string_view::npos)
        return found;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    std::sort(found.begin(), found.end());
    return found;
}

std::string joined(const std::vector<std::string>& items)
{
    if (items.empty())
        return "none";
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : " ") + item;
    return out;
}

std::string key(int index)
{
    return "STR" + std::to_string(index);
}

// Calls `line(number, text)` for each line of UTF-8 text (1-based numbers).
template <class F>
void for_each_line(std::string_view text, F&& line)
{
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find_first_of("\r\n");
        line(number, text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
}

std::string_view trim(std::string_view s)
{
    s.remove_prefix(leading_blanks(s).size());
    s.remove_suffix(trailing_blanks(s).size());
    return s;
}

struct FileEntry {
    int line;
    std::string raw;
};

}  // namespace

std::size_t utf8_length(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool has_english_text(int index)
{
    return english_default(index) != " ";
}

std::string language_file_line(int index, std::string_view text)
{
    std::string line = key(index) + " = ";
    const bool edges = !leading_blanks(text).empty() || !trailing_blanks(text).empty();
    if (edges)
        line += kPilcrow;
    line += text;
    if (edges)
        line += kPilcrow;
    return line;
}

std::string export_language_file()
{
    std::string out(kBom);
    out += "/#/ Tessera language file (UTF-8). One line per entry: STRn = text.\r\n";
    out += "/#/ A pilcrow pair keeps blanks at the start or end of a text; keep \"!! \" markers and\r\n";
    out += "/#/ pilcrow pairs where the English has them, because messages are joined from several entries.\r\n";
    for (int i = 0; i < LangStrings::kCount; ++i)
        if (has_english_text(i))
            out += language_file_line(i, english_default(i)) + "\r\n";
    return out;
}

std::vector<std::string> check_language_bytes(std::string_view bytes, double maxFactor)
{
    std::vector<std::string> problems;
    std::map<int, FileEntry> entries;

    const std::string text = decode_language_bytes(bytes);
    for_each_line(text, [&](int number, std::string_view line) {
        const std::optional<LanguageLine> parsed = parse_language_line(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!parsed) {
            if (trim(line).starts_with("STR"))
                problems.push_back(where + "ignored (bad key, entry outside 0-1499 or empty text): " +
                                   std::string(trim(line)));
            return;
        }
        if (!has_english_text(parsed->index)) {
            problems.push_back(where + key(parsed->index) + " is an entry the table does not have");
            return;
        }
        if (const auto it = entries.find(parsed->index); it != entries.end())
            problems.push_back(where + key(parsed->index) + " given again (first on line " +
                               std::to_string(it->second.line) + ")");
        entries[parsed->index] = FileEntry{number, std::string(parsed->raw)};
    });

    for (int i = 0; i < LangStrings::kCount; ++i) {
        if (!has_english_text(i))
            continue;
        const auto it = entries.find(i);
        if (it == entries.end()) {
            problems.push_back(key(i) + ": missing");
            continue;
        }
        const std::string_view english = english_default(i);
        const std::string_view raw = it->second.raw;
        const std::string_view translated = language_line_text(raw);
        const std::string at = key(i) + " (line " + std::to_string(it->second.line) + "): ";

        // Anything after the closing pilcrow is cut off by the loader.
        std::string_view afterFirst = raw.starts_with(kPilcrow) ? raw.substr(kPilcrow.size()) : raw;
        if (const std::size_t close = afterFirst.find(kPilcrow); close != std::string_view::npos &&
                                                                 !trim(afterFirst.substr(close + kPilcrow.size())).empty())
            problems.push_back(at + "text after the closing pilcrow is lost");

        if (leading_blanks(translated) != leading_blanks(english))
            problems.push_back(at + "leading blanks differ from the English (" +
                               describe_blanks(leading_blanks(translated)) + " instead of " +
                               describe_blanks(leading_blanks(english)) + "); use a pilcrow pair as the English does");
        if (trailing_blanks(translated) != trailing_blanks(english))
            problems.push_back(at + "trailing blanks differ from the English (" +
                               describe_blanks(trailing_blanks(translated)) + " instead of " +
                               describe_blanks(trailing_blanks(english)) + "); use a pilcrow pair as the English does");

        if (english.starts_with(kMarker) != translated.starts_with(kMarker))
            problems.push_back(at + (english.starts_with(kMarker) ? "the leading \"!! \" marker of the English is missing"
                                                                  : "a leading \"!! \" marker the English does not have"));

        if (const auto want = placeholders(english), got = placeholders(translated); want != got)
            problems.push_back(at + "placeholders " + joined(got) + " instead of " + joined(want));

        const std::size_t englishLength = utf8_length(english);
        const auto limit = std::max<std::size_t>(
            static_cast<std::size_t>(std::ceil(static_cast<double>(englishLength) * maxFactor)),
            englishLength + static_cast<std::size_t>(kShortTextSlack));
        if (const std::size_t length = utf8_length(translated); length > limit)
            problems.push_back(at + "text of " + std::to_string(length) + " characters, more than " +
                               std::to_string(limit) + " for the " + std::to_string(englishLength) +
                               " of the English; it would not fit its control");
    }
    return problems;
}

LanguageCoverage language_coverage(std::string_view bytes)
{
    std::vector<bool> set(LangStrings::kCount, false);
    for_each_line(decode_language_bytes(bytes), [&](int, std::string_view line) {
        if (const auto parsed = parse_language_line(line))
            set[static_cast<std::size_t>(parsed->index)] = true;
    });
    LanguageCoverage coverage;
    for (int i = 0; i < LangStrings::kCount; ++i) {
        if (!has_english_text(i))
            continue;
        ++coverage.total;
        if (set[static_cast<std::size_t>(i)])
            ++coverage.translated;
    }
    return coverage;
}

}  // namespace tessera
