#include "lang/LanguageFile.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <optional>
#include <system_error>

namespace tessera {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kPilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view kCommentMarker = "/#/";

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it
// is malformed (truncated, overlong, a surrogate, above U+10FFFF).
std::size_t utf8_sequence_length(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0; // overlong
        if (b0 == 0xED)
            high = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90; // overlong
        if (b0 == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string sanitize_utf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const std::size_t length = utf8_sequence_length(s);
        if (length == 0) {
            append_utf8(out, kReplacement);
            s.remove_prefix(1);
        } else {
            out.append(s.substr(0, length));
            s.remove_prefix(length);
        }
    }
    return out;
}

std::string decode_utf16(std::string_view s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    std::size_t i = 0;
    while (i + 1 < s.size()) {
        const char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < s.size()) {
                const char32_t next = unit(i);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    i += 2;
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                    continue;
                }
            }
            append_utf8(out, kReplacement); // high surrogate without its partner
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, kReplacement); // low surrogate without a high one
        } else {
            append_utf8(out, u);
        }
    }
    if (i < s.size())
        append_utf8(out, kReplacement); // odd length: a lone last byte
    return out;
}

// Windows-1252: 0x80-0x9F hold typographic characters; the five bytes that
// code page leaves undefined map to the C1 controls of the same value, as
// Windows itself converts them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string decode_cp1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            append_utf8(out, kCp1252High[b - 0x80]);
        else
            append_utf8(out, b);
    }
    return out;
}

bool starts_with_bytes(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Blanks, tabs and every other control character count as white space.
bool is_space(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string decode_language_bytes(std::string_view bytes)
{
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF"))
        return sanitize_utf8(bytes.substr(3));
    if (starts_with_bytes(bytes, "\xFF\xFE"))
        return decode_utf16(bytes.substr(2), false);
    if (starts_with_bytes(bytes, "\xFE\xFF"))
        return decode_utf16(bytes.substr(2), true);
    return decode_cp1252(bytes);
}

bool is_valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::optional<LanguageLine> parse_language_line(std::string_view line)
{
    line = trim(line);
    if (!line.starts_with("STR"))
        return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;

    // The key runs from the fourth character up to the one just before "=",
    // which is dropped (it is the blank of the usual "STRn = text" form).
    if (equals < 4)
        return std::nullopt;
    const std::string_view key = trim(line.substr(3, equals - 1 - 3));
    int index = -1;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (key.empty() || error != std::errc{} || end != key.data() + key.size())
        return std::nullopt;
    if (index < 0 || index >= LangStrings::kCount)
        return std::nullopt;

    std::string_view text = trim(line.substr(equals + 1));
    if (text.empty())
        return std::nullopt;
    if (const std::size_t marker = text.find(kCommentMarker); marker != std::string_view::npos) {
        text = trim(text.substr(0, marker));
        if (text.empty())
            return std::nullopt;
    }
    return LanguageLine{index, text};
}

std::string_view language_line_text(std::string_view raw)
{
    if (raw.starts_with(kPilcrow))
        raw.remove_prefix(kPilcrow.size());
    if (const std::size_t pilcrow = raw.find(kPilcrow); pilcrow != std::string_view::npos)
        raw = raw.substr(0, pilcrow);
    return raw;
}

bool apply_language_line(LangStrings& strings, std::string_view line)
{
    const std::optional<LanguageLine> parsed = parse_language_line(line);
    if (!parsed)
        return false;
    strings.set(parsed->index, std::string(language_line_text(parsed->raw)));
    return true;
}

int apply_language_text(LangStrings& strings, std::string_view text)
{
    int applied = 0;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (apply_language_line(strings, line))
            ++applied;
        if (end == std::string_view::npos)
            break;
        const std::size_t next = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2
                                                                                                        : end + 1;
        text.remove_prefix(next);
    }
    return applied;
}

int apply_language_bytes(LangStrings& strings, std::string_view bytes)
{
    return apply_language_text(strings, decode_language_bytes(bytes));
}

bool apply_language_file(LangStrings& strings, const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes)
        return false;

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return false;
    // The file may have shrunk since its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));

    apply_language_bytes(strings, bytes);
    return true;
}

bool is_plain_language_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path language_file_path(const std::filesystem::path& languageDir, std::string_view languageName)
{
    std::string fileName(languageName);
    fileName += ".lng";
    return languageDir / fileName;
}

void load_language(LangStrings& strings, const std::filesystem::path& languageDir, std::string& languageName)
{
    // Start from English so that a text the new file lacks is not left in
    // the previous language.
    strings.build_defaults();

    std::error_code ec;
    if (is_plain_language_name(languageName)) {
        const std::filesystem::path file = language_file_path(languageDir, languageName);
        if (std::filesystem::exists(file, ec)) {
            apply_language_file(strings, file);
            return;
        }
    }

    languageName = std::string(kDefaultLanguageName);
    const std::filesystem::path english = language_file_path(languageDir, kDefaultLanguageName);
    if (std::filesystem::exists(english, ec))
        apply_language_file(strings, english);
}

}  // namespace tessera
