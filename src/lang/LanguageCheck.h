#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Tools for translators: a complete starting file, and the checks a language
// file must pass before it is shipped.

// How much longer than the English a translated text may be before it is
// reported as not fitting its control: the larger of English length times the
// factor and English length plus the slack (short captions such as "Next" have
// little room to grow in proportion but fit a few characters more).
inline constexpr double kMaxLengthFactor = 1.6;
inline constexpr int kShortTextSlack = 8;

// The complete English table as a language file: UTF-8 with a byte-order
// mark, one "STRn = text" line per entry that has English text (spare entries
// are left out), a pilcrow pair around every text with a leading or trailing
// blank.
std::string export_language_file();

// The line of one entry as export_language_file writes it (without line end).
std::string language_file_line(int index, std::string_view text);

// True for entries that hold English text (not the spare single blank).
bool has_english_text(int index);

// Every fault of a language file (raw bytes, any encoding the loader reads),
// one readable line each, in entry order after the line-level faults: entries
// missing, entries the table does not have, lines the loader ignores, an entry
// given twice, a different "!! " marker or placeholder set, leading or trailing
// blanks that differ from the English, text lost after a second pilcrow, and
// text longer than the limit above. Empty when the file passes.
std::vector<std::string> check_language_bytes(std::string_view bytes, double maxFactor = kMaxLengthFactor);

// Entries with English text that the file sets, and how many entries have
// English text.
struct LanguageCoverage {
    int translated = 0;
    int total = 0;
};
LanguageCoverage language_coverage(std::string_view bytes);

// Length in characters (code points) of UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace tessera
