#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lang/LangStrings.h"
#include "lang/LanguageCheck.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"

namespace tessera {
namespace {

// The exported file with the line of `index` replaced by `line` (or dropped
// when `line` is empty); `extra` is appended as further lines.
std::string exported_with(int index, const std::string& line, const std::string& extra = {})
{
    std::string file = export_language_file();
    const std::string key = "\nSTR" + std::to_string(index) + " = ";
    const std::size_t start = file.find(key);
    if (start != std::string::npos) {
        const std::size_t end = file.find("\r\n", start + 1);
        file.replace(start + 1, end + 2 - (start + 1), line.empty() ? std::string() : line + "\r\n");
    }
    return file + extra;
}

bool mentions(const std::vector<std::string>& problems, std::string_view what)
{
    for (const std::string& p : problems)
        if (p.find(what) != std::string::npos)
            return true;
    return false;
}

TEST(LanguageExport, LoadingTheExportGivesEveryEnglishTextBack)
{
    // Every entry with English text, edge blanks included, survives the
    // loader's trimming and pilcrow rules; spare entries are not written.
    const std::string file = export_language_file();
    ASSERT_EQ(file.rfind("\xEF\xBB\xBF", 0), 0u);
    LangStrings strings;
    for (int i = 0; i < LangStrings::kCount; ++i)
        strings.set(i, "x");
    const int applied = apply_language_bytes(strings, file);
    int withText = 0;
    for (int i = 0; i < LangStrings::kCount; ++i) {
        if (english_default(i) == " ") {
            EXPECT_EQ(strings[i], "x") << "spare entry " << i << " was written";
            continue;
        }
        ++withText;
        EXPECT_EQ(strings[i], english_default(i)) << "entry " << i;
    }
    EXPECT_EQ(applied, withText);
    EXPECT_TRUE(check_language_bytes(file).empty());
    EXPECT_EQ(language_coverage(file).translated, withText);
    EXPECT_EQ(language_coverage(file).total, withText);
}

TEST(LanguageExport, EdgeBlanksGetAPilcrowPair)
{
    EXPECT_EQ(language_file_line(55, " to "), "STR55 = \xC2\xB6 to \xC2\xB6");
    EXPECT_EQ(language_file_line(18, "Project"), "STR18 = Project");
}

struct CheckCase {
    const char* name;
    int index;
    std::string line;   // replaces the exported line of `index` ("" drops it)
    std::string extra;  // further lines appended to the file
    const char* expected;
    std::size_t count = 1;  // faults reported in all
};

class LanguageCheckFinds : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LanguageCheckFinds, TheFault)
{
    const CheckCase& c = GetParam();
    const std::vector<std::string> problems = check_language_bytes(exported_with(c.index, c.line, c.extra));
    ASSERT_FALSE(problems.empty());
    EXPECT_TRUE(mentions(problems, c.expected)) << problems.front();
    EXPECT_EQ(problems.size(), c.count) << problems.front() << " / " << problems.back();
}

// Entry 11 ends with a blank, entry 55 has one at each end, entry 208 starts
// with the "!! " marker, entry 23 is spare, entry 28 is "OK".
INSTANTIATE_TEST_SUITE_P(
    Faults, LanguageCheckFinds,
    ::testing::Values(
        CheckCase{"Missing", 18, "", "", "STR18: missing"},
        // The loader skips a line without text: reported as such, and the entry as missing.
        CheckCase{"EmptyTextCountsAsMissing", 18, "STR18 = ", "", "STR18: missing", 2},
        CheckCase{"SpareEntry", 18, "STR18 = Fehler", "STR23 = Frei\r\n", "STR23 is an entry the table does not have"},
        CheckCase{"OutOfRange", 18, "STR18 = Fehler", "STR1500 = x\r\n", "ignored (bad key, entry outside 0-1499 or empty text): STR1500 = x"},
        CheckCase{"GivenTwice", 18, "STR18 = Fehler", "STR18 = Fehler!\r\n", "STR18 given again"},
        CheckCase{"TrailingBlankLost", 11, "STR11 = Geöffnete Konfiguration:", "", "trailing blanks differ"},
        CheckCase{"LeadingBlankLost", 55, "STR55 = \xC2\xB6zu \xC2\xB6", "", "leading blanks differ"},
        CheckCase{"BlankAdded", 28, "STR28 = \xC2\xB6OK \xC2\xB6", "", "trailing blanks differ"},
        CheckCase{"TextAfterClosingPilcrow", 55, "STR55 = \xC2\xB6 zu \xC2\xB6 Rest", "", "after the closing pilcrow"},
        CheckCase{"MarkerDropped", 208, "STR208 = [KNX] Quelladresse", "", "\"!! \" marker of the English is missing"},
        CheckCase{"MarkerAdded", 18, "STR18 = !! Fehler", "", "marker the English does not have"},
        CheckCase{"PlaceholderAdded", 18, "STR18 = Fehler %1", "", "placeholders %1 instead of none"},
        CheckCase{"TooLong", 28, "STR28 = Einverstanden und weiter", "", "would not fit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageCheck, LengthLimitIsTheLargerOfFactorAndSlack)
{
    // "OK" (2 characters) may grow to 10 by the slack; entry 18 (24) to 39 by the factor.
    EXPECT_TRUE(check_language_bytes(exported_with(28, "STR28 = Einverst.1")).empty());
    EXPECT_FALSE(check_language_bytes(exported_with(28, "STR28 = Einverst.12")).empty());
    const std::string_view english = english_default(18);
    ASSERT_EQ(utf8_length(english), 24u);
    EXPECT_TRUE(check_language_bytes(exported_with(18, "STR18 = " + std::string(39, 'x'))).empty());
    EXPECT_FALSE(check_language_bytes(exported_with(18, "STR18 = " + std::string(40, 'x'))).empty());
    // Characters, not bytes: 39 umlauts pass.
    std::string umlauts;
    for (int i = 0; i < 39; ++i)
        umlauts += "\xC3\xBC";
    EXPECT_TRUE(check_language_bytes(exported_with(18, "STR18 = " + umlauts)).empty());
}

// UTF-8 text whose characters are all below U+0100, as one byte each.
std::string latin1(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == 0xC2 || b == 0xC3) {
            out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

TEST(LanguageCheck, ReadsTheFileInTheEncodingTheLoaderUses)
{
    // UTF-16 LE with its mark, and Windows-1252 without a mark (pilcrows and
    // accents one byte each), are checked as the loader would read them.
    const std::string utf8 = exported_with(18, "STR18 = Erreur! Projet non valid\xC3\xA9").substr(3);
    std::string utf16 = "\xFF\xFE";
    for (const char c : latin1(utf8)) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_TRUE(check_language_bytes(utf16).empty());
    EXPECT_TRUE(check_language_bytes(latin1(utf8)).empty());
    // The same Windows-1252 bytes behind a UTF-8 mark are malformed UTF-8:
    // every pilcrow is lost, so the edge blanks are reported.
    EXPECT_TRUE(mentions(check_language_bytes("\xEF\xBB\xBF" + latin1(utf8)), "trailing blanks differ"));
}

TEST(QtLanguageCode, KnownNamesInTheirOwnLanguageAndInEnglish)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Deutsch", "de"},  {"GERMAN", "de"},          {"Italiano", "it"},
        {"Fran\xC3\xA7" "ais", "fr"}, {"Espa\xC3\xB1ol", "es"}, {"spanish", "es"},
        {"English", ""},    {"Klingon", ""},           {"", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(qt_language_code(name), code) << name;
}

}  // namespace
}  // namespace tessera
