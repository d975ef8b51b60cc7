#include "editors/Csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tessera {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records fields_of(const CsvText& csv)
{
    Records out;
    for (const CsvRecord& record : csv.records)
        out.push_back(record.fields);
    return out;
}

struct ReadCase {
    const char* name;
    std::string text;
    Records expected;
    char separator;
};

TEST(Csv, ReadsWhatSpreadsheetsWrite)
{
    const std::vector<ReadCase> cases = {
        {"comma, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, ','},
        {"semicolon, CR LF", "a;b\r\n1;2\r\n", {{"a", "b"}, {"1", "2"}}, ';'},
        {"semicolon wins over commas in values",
         "\"x,y\";b;c\n1,5;2;3\n",
         {{"x,y", "b", "c"}, {"1,5", "2", "3"}},
         ';'},
        {"BOM dropped",
         "\xEF\xBB\xBF"
         "a,b\n",
         {{"a", "b"}},
         ','},
        {"no final line break", "a,b", {{"a", "b"}}, ','},
        {"quotes doubled", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}, ','},
        {"line breaks inside quotes",
         "\"one\ntwo\",\"three\r\nfour\"\n",
         {{"one\ntwo", "three\r\nfour"}},
         ','},
        {"blanks kept", " a , b \n,\n", {{" a ", " b "}, {"", ""}}, ','},
        {"empty values and a trailing separator", "a,,\n", {{"a", "", ""}}, ','},
        {"empty line inside stays, empty lines at the end go", "a\n\nb\n\n\n", {{"a"}, {""}, {"b"}}, ','},
        {"a quote inside an unquoted value is a character", "5\" disk,x\n", {{"5\" disk", "x"}}, ','},
        {"lone CR at the end", "a,b\r", {{"a", "b"}}, ','},
        // Older spreadsheet exports end lines with a CR alone.
        {"CR only", "a;b\r1;2\r", {{"a", "b"}, {"1", "2"}}, ';'},
        {"CR only, an empty line inside, a CR inside quotes kept",
         "a,b\r\r\"x\ry\",z\r\r",
         {{"a", "b"}, {""}, {"x\ry", "z"}},
         ','},
        {"CR LF, LF and CR mixed", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}, ','},
        {"empty text", "", {}, ','},
        {"UTF-8 kept", "Küche,温度\n", {{"Küche", "温度"}}, ','},
    };
    for (const ReadCase& c : cases) {
        const CsvText csv = read_delimited(c.text);
        ASSERT_TRUE(csv.ok()) << c.name << ": " << csv.error->text(LangStrings());
        EXPECT_EQ(fields_of(csv), c.expected) << c.name;
        EXPECT_EQ(csv.separator, c.separator) << c.name;
    }
}

TEST(Csv, RecordsKnowTheLineTheyBeginOn)
{
    const CsvText csv = read_delimited("h1,h2\n\"a\nb\nc\",x\nlast,y\n");
    ASSERT_TRUE(csv.ok());
    ASSERT_EQ(csv.records.size(), 3u);
    EXPECT_EQ(csv.records[1].line, 2);
    EXPECT_EQ(csv.records[2].line, 5);
}

TEST(Csv, LinesEndedByCrAloneAreCountedForRecordsAndErrors)
{
    const CsvText csv = read_delimited("h1,h2\r\"a\rb\",x\rlast,y\r");
    ASSERT_TRUE(csv.ok());
    ASSERT_EQ(csv.records.size(), 3u);
    EXPECT_EQ(csv.records[2].line, 4);
    const CsvText bad = read_delimited("h1,h2\rok,1\r\"open,2\r");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error_line, 3);
}

TEST(Csv, ReaderGivesOneRecordAtATimeAndEmptyLinesOnlyBeforeARecord)
{
    CsvReader reader("a,b\n\n\r\nc,d\n\n\n");
    std::vector<std::pair<int, std::vector<std::string>>> seen;
    while (const std::optional<CsvRecord> record = reader.next())
        seen.emplace_back(record->line, record->fields);
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {
        {1, {"a", "b"}}, {2, {""}}, {3, {""}}, {4, {"c", "d"}}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(reader.error());
    EXPECT_FALSE(reader.next());
}

TEST(Csv, ReaderFindsDamageOnlyWhenItReachesIt)
{
    const LangStrings english;
    CsvReader reader("a,b\n1,2\nK\xFC"
                     "che,3\n");
    ASSERT_TRUE(reader.next());
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(reader.error());
    EXPECT_FALSE(reader.next());
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->text(english), "Line 3: the text is not UTF-8 (save the file as CSV in UTF-8)");
    EXPECT_EQ(reader.error_line(), 3);
}

struct BadCase {
    const char* name;
    std::string text;
    std::string message;
};

TEST(Csv, DamagedTextNamesItsLine)
{
    const LangStrings english;
    const std::vector<BadCase> cases = {
        {"open quote", "a,b\n1,\"2\n3\n", "Line 2: a quoted value is not closed before the end of the file"},
        {"text after a closing quote", "a,b\n\"1\"x,2\n",
         "Line 2: text follows the closing quote of a value"},
        {"Latin-1 byte",
         "a,b\nK\xFC"
         "che,2\n",
         "Line 2: the text is not UTF-8 (save the file as CSV in UTF-8)"},
        {"overlong form", "a\n\xC0\xAF\n", "Line 2: the text is not UTF-8 (save the file as CSV in UTF-8)"},
        {"surrogate", "a\nb\n\xED\xA0\x80\n",
         "Line 3: the text is not UTF-8 (save the file as CSV in UTF-8)"},
        {"cut sequence at the end", "a\n\xE2\x82",
         "Line 2: the text is not UTF-8 (save the file as CSV in UTF-8)"},
        {"NUL", std::string("a\nb\0c\n", 6), "Line 2: a value holds a control character"},
    };
    for (const BadCase& c : cases) {
        const CsvText csv = read_delimited(c.text);
        ASSERT_FALSE(csv.ok()) << c.name;
        EXPECT_EQ(csv.error->text(english), c.message) << c.name;
    }
}

TEST(Csv, WrittenTextReadsBackTheSame)
{
    const Records records = {
        {"Name", "Note", "Empty"},
        {"a,b", "say \"hi\"", ""},
        {"line\nbreak", " blanks ", "semi;colon"},
        {"tab\there", "\r\n", "plain"},
    };
    for (const char separator : {',', ';', '\t'}) {
        const std::string text = delimited_text(records, separator, separator != '\t');
        const CsvText back = read_delimited(text, separator);
        ASSERT_TRUE(back.ok()) << separator;
        EXPECT_EQ(fields_of(back), records) << separator;
    }
    // Quotes only where a value needs them, CR LF line ends, the BOM first.
    EXPECT_EQ(delimited_text({{"a", "b c", "d,e"}}, ',', true), "\xEF\xBB\xBF"
                                                                "a,b c,\"d,e\"\r\n");
}

TEST(Csv, FileReaderRefusesLargeAndMissingFiles)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessera_csv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const LangStrings english;

    // 100 MB, made sparse: the size alone refuses it, nothing is read.
    const std::filesystem::path big = dir / "big.csv";
    {
        std::ofstream(big) << "a,b\n";
    }
    std::filesystem::resize_file(big, 100u * 1024u * 1024u);
    const FileText large = read_csv_file(big.string());
    ASSERT_TRUE(large.error);
    EXPECT_EQ(large.error->text(english), "The file is larger than 16777216 bytes. Nothing was imported.");
    EXPECT_TRUE(large.text.empty());

    const FileText missing = read_csv_file((dir / "none.csv").string());
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->text(english).rfind("The file cannot be read: ", 0), 0u);
    const FileText folder = read_csv_file(dir.string());
    ASSERT_TRUE(folder.error);

    const std::filesystem::path small = dir / "small.csv";
    {
        std::ofstream(small, std::ios::binary) << "x;y\r\n";
    }
    const FileText ok = read_csv_file(small.string());
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.text, "x;y\r\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tessera
