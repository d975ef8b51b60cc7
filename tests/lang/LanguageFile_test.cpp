#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "lang/LangStrings.h"
#include "lang/LanguageFile.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

const fs::path kDataDir = fs::path(TESSERA_TEST_DATA_DIR) / "lang";

// One line applied on top of the English texts: which entry must change to
// what (nullopt: the line sets nothing at all).
struct LineCase {
    const char* line;
    int index;
    std::optional<std::string> text;
};

class LanguageLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LanguageLine, SetsExactlyTheExpectedEntry)
{
    const LineCase& c = GetParam();
    LangStrings strings;
    const bool applied = apply_language_line(strings, c.line);
    EXPECT_EQ(applied, c.text.has_value());

    for (int i = 0; i < LangStrings::kCount; ++i) {
        if (c.text && i == c.index) {
            EXPECT_EQ(strings[i], *c.text) << "entry " << i;
        } else {
            ASSERT_EQ(strings[i], english_default(i)) << "entry " << i << " must keep its English text";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageLine,
    ::testing::Values(
        LineCase{"STR18 = Project missing", 18, "Project missing"},
        // The character just before "=" is dropped, so the key is "1".
        LineCase{"STR18= Project missing", 1, "Project missing"},
        LineCase{"STR18x= Project missing", 18, "Project missing"},
        LineCase{"STR1500 = x", 0, std::nullopt},
        LineCase{"STR-1 = x", 0, std::nullopt},
        LineCase{"STR1499 = last", 1499, "last"},
        LineCase{"STR0 = first", 0, "first"},
        LineCase{"STR009 = leading zeros", 9, "leading zeros"},
        LineCase{"STR 18 = blanks around the key", 18, "blanks around the key"},
        LineCase{"str18 = x", 0, std::nullopt},
        LineCase{"Str18 = x", 0, std::nullopt},
        LineCase{"STRx = y", 0, std::nullopt},
        LineCase{"STR$12 = hexadecimal is not a key", 0, std::nullopt},
        LineCase{"STR+12 = x", 0, std::nullopt},
        LineCase{"STR99999999999999999999 = x", 0, std::nullopt},
        LineCase{"STR18 no equals sign", 0, std::nullopt},
        LineCase{"STR=x", 0, std::nullopt},
        LineCase{"STR = x", 0, std::nullopt},
        LineCase{"STR18 =", 0, std::nullopt},
        LineCase{"STR18 =    \t ", 0, std::nullopt},
        LineCase{"; STR18 = commented out", 0, std::nullopt},
        LineCase{"[Main window]", 0, std::nullopt},
        LineCase{"", 0, std::nullopt},
        LineCase{" \t STR18 = \t padded \t ", 18, "padded"},
        LineCase{"STR18 = Bad project /#/ shown when no project is open", 18, "Bad project"},
        LineCase{"STR18 = /#/ only a comment", 0, std::nullopt},
        LineCase{"STR18 = a /#/ b /#/ c", 18, "a"},
        LineCase{"STR50 = A = B", 50, "A = B"},
        LineCase{"STR009 = \u00B6None Configuration Opened \u00B6", 9, "None Configuration Opened "},
        LineCase{"STR23 = \u00B6 \u00B6", 23, " "},
        LineCase{"STR23 = \u00B6\u00B6", 23, ""},
        LineCase{"STR23 = \u00B6", 23, ""},
        LineCase{"STR55 = \u00B6 to \u00B6 /#/ keeps both blanks", 55, " to "},
        LineCase{"STR18 = \u00B6 leading only", 18, " leading only"},
        LineCase{"STR18 = cut\u00B6 after the mark", 18, "cut"},
        LineCase{"STR18 = caf\u00E9 \u20AC", 18, "caf\u00E9 \u20AC"}));

TEST(LanguageText, LaterLinesOverwriteAndEveryLineEndWorks)
{
    LangStrings strings;
    const int applied = apply_language_text(strings, "STR1 = a\r\nSTR2 = b\rSTR3 = c\nSTR4 = d\n\n\r\rSTR1 = again");
    EXPECT_EQ(applied, 5);
    EXPECT_EQ(strings[1], "again");
    EXPECT_EQ(strings[2], "b");
    EXPECT_EQ(strings[3], "c");
    EXPECT_EQ(strings[4], "d");
    EXPECT_EQ(strings[5], english_default(5));
}

TEST(LanguageText, AHugeLineIsHandledAndTheRestStillApplies)
{
    std::string text = "STR18 = " + std::string(4'000'000, 'x') + "\nSTR19 = short\n";
    text += std::string(2'000'000, '=') + "\n";
    LangStrings strings;
    EXPECT_EQ(apply_language_text(strings, text), 2);
    EXPECT_EQ(strings[18].size(), 4'000'000u);
    EXPECT_EQ(strings[19], "short");
}

TEST(LanguageBytes, WithoutAByteOrderMarkTheBytesAreWindows1252)
{
    LangStrings strings;
    apply_language_bytes(strings, "STR18 = caf\xE9 \x80 \x93quoted\x94 \xB6\xB6kept");
    // 0xB6 is the pilcrow in Windows-1252: the text is cut at the first one.
    EXPECT_EQ(strings[18], "caf\u00E9 \u20AC \u201Cquoted\u201D ");
    EXPECT_EQ(decode_language_bytes("\x81\x8D\x8F\x90\x9D\xFF"), "\u0081\u008D\u008F\u0090\u009D\u00FF");
}

TEST(LanguageBytes, Utf16SurrogatesAndOddLengths)
{
    // A valid pair becomes one 4-byte sequence.
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\U0001F600");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\U0001F600");
    // Unpaired surrogates and a lone last byte become U+FFFD.
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE\x00\xD8\x41\x00", 6)), "\uFFFDA");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE\x00\xDC\x41\x00", 6)), "\uFFFDA");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE\x00\xD8", 4)), "\uFFFD");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE\x41\x00\x42", 5)), "A\uFFFD");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFF\xFE", 2)), "");
    EXPECT_EQ(decode_language_bytes(std::string_view("\xFE\xFF\x00", 3)), "\uFFFD");
}

TEST(LanguageBytes, MalformedUtf8AfterTheMarkIsReplaced)
{
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "a\xC3\xA9" "b"), "a\u00E9b");
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "a\xC3"), "a\uFFFD");
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "\xC0\xAF"), "\uFFFD\uFFFD");         // overlong
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD"); // surrogate
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "\xF4\x90\x80\x80"),
              "\uFFFD\uFFFD\uFFFD\uFFFD"); // above U+10FFFF
    EXPECT_EQ(decode_language_bytes("\xEF\xBB\xBF" "\xF0\x9F\x98\x80"), "\U0001F600");
}

// The Italian sample file exists in four encodings; each must give the same texts.
class EncodedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(EncodedFile, GivesTheSameTexts)
{
    LangStrings strings;
    ASSERT_TRUE(apply_language_file(strings, kDataDir / GetParam()));
    EXPECT_EQ(strings[18], "Errore! Progetto non valido");
    EXPECT_EQ(strings[9], "Nessuna configurazione aperta ");
    EXPECT_EQ(strings[55], " a ");
    EXPECT_EQ(strings[1203], "Scansione per \u20AC");
    EXPECT_EQ(strings[19], english_default(19));
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodedFile,
                         ::testing::Values("utf8_bom.lng", "utf16le.lng", "utf16be.lng", "cp1252.lng"));

TEST(LanguageFile, BrokenUtf16FileAppliesWithReplacementCharacters)
{
    LangStrings strings;
    ASSERT_TRUE(apply_language_file(strings, kDataDir / "utf16le_broken.lng"));
    EXPECT_EQ(strings[1], "a\uFFFDb\uFFFD");
    EXPECT_EQ(strings[2], "\U0001F600");
    EXPECT_EQ(strings[3], "c\uFFFD");
}

TEST(LanguageFile, GarbageAndBinaryLinesAreSkippedAndTheGoodLinesApply)
{
    LangStrings strings;
    ASSERT_TRUE(apply_language_file(strings, kDataDir / "garbage.lng"));
    EXPECT_EQ(strings[17], "before");
    EXPECT_EQ(strings[18], std::string("after\0garbage", 13));
    EXPECT_EQ(strings[19], "\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(strings[20], "last");
    for (int i = 0; i < LangStrings::kCount; ++i) {
        ASSERT_TRUE(is_valid_utf8(strings[i])) << "entry " << i;
        if (i < 17 || i > 20) {
            ASSERT_EQ(strings[i], english_default(i)) << "entry " << i;
        }
    }
}

TEST(LanguageFile, AFileThatCannotBeReadLeavesTheTextsAlone)
{
    LangStrings strings;
    strings.set(18, "kept");
    EXPECT_FALSE(apply_language_file(strings, kDataDir / "no-such-file.lng"));
    EXPECT_FALSE(apply_language_file(strings, kDataDir)); // a folder
    EXPECT_EQ(strings[18], "kept");
}

// A scratch folder holding a language folder "LANGUAGE", removed at the end
// of the test (files may also be put beside the language folder).
class ScratchFolder {
public:
    ScratchFolder()
    {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("tessera-lang-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        dir_ = root_ / "LANGUAGE";
        fs::create_directories(dir_);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // `name` is relative to the language folder. A name ending in "/" makes a
    // folder; anything else a file with `bytes`.
    void add(const std::string& name, const std::string& bytes)
    {
        if (name.ends_with('/')) {
            fs::create_directories(dir_ / name);
            return;
        }
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    const fs::path& path() const { return dir_; }

private:
    fs::path root_;
    fs::path dir_;
};

struct LoadCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string name;
    std::string expectedName;
    std::optional<std::string> expected18; // nullopt: the English text
};

class LoadLanguage : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadLanguage, PicksTheFileAndTheName)
{
    const LoadCase& c = GetParam();
    ScratchFolder folder;
    for (const auto& [name, bytes] : c.files)
        folder.add(name, bytes);
    LangStrings strings;
    strings.set(18, "left over from an earlier language");
    std::string name = c.name;
    load_language(strings, folder.path(), name);
    EXPECT_EQ(name, c.expectedName) << c.what;
    EXPECT_EQ(strings[18], c.expected18.value_or(std::string(english_default(18)))) << c.what;
}

const std::pair<std::string, std::string> kEnglishFile{"English.lng", "STR18 = english file\n"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadLanguage,
    ::testing::Values(
        LoadCase{"the named language", {{"Italiano.lng", "STR18 = Errore\r\n"}}, "Italiano", "Italiano", "Errore"},
        LoadCase{"missing file, no English.lng", {}, "Klingon", "English", std::nullopt},
        LoadCase{"missing file, English.lng applies", {kEnglishFile}, "Klingon", "English", "english file"},
        LoadCase{"English itself", {kEnglishFile}, "English", "English", "english file"},
        // The file exists, so the name stays; it cannot be read, so English shows.
        LoadCase{"unreadable file", {{"Folder.lng/", ""}, kEnglishFile}, "Folder", "Folder", std::nullopt},
        // Names that would reach outside the language folder name no file.
        LoadCase{"sub-folder", {{"sub/Evil.lng", "STR18 = evil\n"}, kEnglishFile}, "sub/Evil", "English",
                 "english file"},
        LoadCase{"parent", {{"../Evil.lng", "STR18 = evil\n"}, kEnglishFile}, "../Evil", "English",
                 "english file"},
        LoadCase{"dot-dot", {kEnglishFile}, "..", "English", "english file"},
        LoadCase{"empty", {{".lng", "STR18 = evil\n"}, kEnglishFile}, "", "English", "english file"},
        LoadCase{"NUL", {kEnglishFile}, std::string("Evil\0x", 6), "English", "english file"}));

TEST(LoadLanguageSwitch, SwitchingLanguagesRestoresEnglishForTextsTheNewFileLacks)
{
    ScratchFolder folder;
    folder.add("Italiano.lng", "STR18 = Errore\nSTR19 = Nuova versione\n");
    folder.add("Deutsch.lng", "STR18 = Fehler\n");
    LangStrings strings;
    std::string name = "Italiano";
    load_language(strings, folder.path(), name);
    ASSERT_EQ(strings[19], "Nuova versione");

    name = "Deutsch";
    load_language(strings, folder.path(), name);
    EXPECT_EQ(strings[18], "Fehler");
    EXPECT_EQ(strings[19], english_default(19));
}

TEST(LanguageName, PlainNames)
{
    EXPECT_TRUE(is_plain_language_name("English"));
    EXPECT_TRUE(is_plain_language_name("Fran\u00E7ais"));
    EXPECT_TRUE(is_plain_language_name("Chinese (Simplified)"));
    EXPECT_FALSE(is_plain_language_name(""));
    EXPECT_FALSE(is_plain_language_name("."));
    EXPECT_FALSE(is_plain_language_name(".."));
    EXPECT_FALSE(is_plain_language_name("a/b"));
    EXPECT_FALSE(is_plain_language_name("a\\b"));
    EXPECT_FALSE(is_plain_language_name(std::string_view("a\0b", 3)));
    EXPECT_EQ(language_file_path("/x/LANGUAGE", "Italiano"), fs::path("/x/LANGUAGE/Italiano.lng"));
}

}  // namespace
}  // namespace tessera
