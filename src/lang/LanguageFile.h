#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lang/LangStrings.h"

namespace tessera {

// Language files ("<name>.lng" in the language folder) replace the English
// texts entry by entry. Lines look like
//     STR018 = Error! Project not Valid   /#/ a comment
//     STR009 = ¶None Configuration Opened ¶
// (the pilcrow pair keeps leading and trailing blanks).

// Turns the raw bytes of a language file into UTF-8 text. A byte-order mark
// selects UTF-8 (EF BB BF), UTF-16 LE (FF FE) or UTF-16 BE (FE FF); without
// one the file is Windows-1252, the 8-bit code page the files were written in.
// Malformed input never fails: invalid UTF-8 sequences, unpaired surrogates and
// a lone trailing byte of UTF-16 each become U+FFFD.
std::string decode_language_bytes(std::string_view bytes);

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// One line that sets an entry: its index and its text as written (comment
// cut off, trimmed, pilcrows still in place).
struct LanguageLine {
    int index;
    std::string_view raw;
};

// Reads one line (UTF-8, without its line end) as the loader does; nullopt for
// comments, headings, bad keys, out-of-range indexes and empty texts.
std::optional<LanguageLine> parse_language_line(std::string_view line);

// The text an entry gets from a raw line text: a leading pilcrow is dropped,
// and a second pilcrow ends the text (the pair keeps edge blanks).
std::string_view language_line_text(std::string_view raw);

// Applies one line (UTF-8, without its line end). Returns true when it set an
// entry; comments, headings, bad keys, out-of-range indexes and empty texts
// set nothing.
bool apply_language_line(LangStrings& strings, std::string_view line);

// Applies every line of UTF-8 text in order; lines end at CR LF, LF or CR.
// Returns the number of lines that set an entry.
int apply_language_text(LangStrings& strings, std::string_view text);

// decode_language_bytes followed by apply_language_text.
int apply_language_bytes(LangStrings& strings, std::string_view bytes);

// Applies the file at `path` on top of the current texts. Returns false, and
// changes nothing, when the file cannot be read (missing, not a regular file,
// unreadable, or larger than kMaxLanguageFileBytes).
bool apply_language_file(LangStrings& strings, const std::filesystem::path& path);

// A language file of a few thousand lines is well below this; anything larger
// is not a language file and is left alone rather than read into memory.
inline constexpr std::uintmax_t kMaxLanguageFileBytes = 16u * 1024u * 1024u;

// The built-in language, and the name the program falls back to.
inline constexpr std::string_view kDefaultLanguageName = "English";

// A language name is the file name of its file without ".lng"; a name that
// would reach outside the language folder (a path separator, "." or "..", a
// NUL) or an empty name names no file.
bool is_plain_language_name(std::string_view name);

// The language file of `languageName`: languageDir/<languageName>.lng.
std::filesystem::path language_file_path(const std::filesystem::path& languageDir,
                                         std::string_view languageName);

// Rebuilds the English texts, then applies the file of `languageName`. When
// that file does not exist, `languageName` becomes "English" and
// "English.lng" is applied if present. The settings store the name as left here.
void load_language(LangStrings& strings, const std::filesystem::path& languageDir,
                   std::string& languageName);

}  // namespace tessera
