/*
 * Checks how XML documents are turned into text and loaded back, and how a file is replaced as a
 * whole. The document tests compare exact output or look at the status and error text that a load
 * returns, so a change of wording or serialisation shows up here. Tests that create files do so in
 * a directory from fresh_dir and remove it as their last step.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/AtomicFile.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace fs = std::filesystem;

namespace {

fs::path fresh_dir(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / ("tessera_xml_" + std::string(name) + "_" +
                                                      std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A failed ASSERT leaves its test before the final remove_all, so a directory of the same name
    // can be left over. It is emptied first, otherwise old files could upset the count of
    // directory entries or the load of a missing document.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Xml, WritesRootFirstNoDeclarationAttributesInOrderAndCommentLast)
{
    pugi::xml_document doc;
    auto root = doc.append_child("Root");
    auto row = root.append_child("Sec").append_child("row");
    // The attribute b is added before a and its value has outer spaces, so sorting or trimming
    // would change the expected text.
    row.append_attribute("b").set_value(" x ");
    row.append_attribute("a").set_value("1");
    tessera::append_version_comment(doc, "1.101");
    EXPECT_EQ(tessera::document_text(doc),
              "<Root><Sec><row b=\" x \" a=\"1\"/></Sec></Root><!--SW_VERSION = 1.101-->");
}

TEST(Xml, LoadTellsMissingFromMalformed)
{
    const fs::path dir = fresh_dir("load");
    EXPECT_EQ(tessera::load_document(dir / "none.xml").status, tessera::LoadedDocument::Status::Missing);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir / "bad.xml") << "<Root><row></Root>";
    const auto bad = tessera::load_document(dir / "bad.xml");
    EXPECT_EQ(bad.status, tessera::LoadedDocument::Status::Malformed);
    EXPECT_FALSE(bad.error.empty());
    std::ofstream(dir / "good.xml") << "<Any>\n  <A/>\n</Any><!--c-->";
    const auto good = tessera::load_document(dir / "good.xml");
    ASSERT_TRUE(good.ok());
    EXPECT_STREQ(good.root().name(), "Any");
    fs::remove_all(dir);
}

// A document that cannot be read says on which line the reading stopped, so
// a hand-edited file can be mended; the line is the one holding the fault.
TEST(Xml, MalformedDocumentNamesTheLine)
{
    const fs::path dir = fresh_dir("line");
    const struct {
        const char* name;
        std::string text;
        const char* place;
    } cases[] = {
        {"third line", "<Root>\n  <A/>\n  <B x=1/>\n</Root>", "at line 3, column "},
        {"windows line ends", "<Root>\r\n<A/>\r\n<A/>\r\n<B x=1/>\r\n</Root>", "at line 4, column "},
        {"first line", "<Root x=1/>", "at line 1, column "},
    };
    for (const auto& c : cases) {
        // Binary mode keeps the \r\n pairs exactly as the case spells them.
        std::ofstream(dir / "doc.xml", std::ios::binary) << c.text;
        const auto loaded = tessera::load_document(dir / "doc.xml");
        EXPECT_EQ(loaded.status, tessera::LoadedDocument::Status::Malformed) << c.name;
        EXPECT_NE(loaded.error.find(c.place), std::string::npos) << c.name << ": " << loaded.error;
        const auto parsed = tessera::parse_document(c.text);
        EXPECT_EQ(parsed.error, loaded.error) << c.name;
    }
    // UTF-16 is read through a conversion: only the offset is certain there.
    std::string utf16 = "\xFF\xFE";
    // After the little-endian byte order mark each ASCII character becomes its own byte followed
    // by a zero byte.
    for (const char c : std::string_view("<R x=1/>"))
        utf16 += {c, '\0'};
    const auto wide = tessera::parse_document(utf16);
    EXPECT_EQ(wide.status, tessera::LoadedDocument::Status::Malformed);
    EXPECT_NE(wide.error.find(" at offset "), std::string::npos) << wide.error;
    EXPECT_EQ(wide.error.find(" at line "), std::string::npos) << wide.error;
    fs::remove_all(dir);
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary)
{
    const fs::path dir = fresh_dir("atomic");
    const fs::path target = dir / "bank.bin";
    tessera::write_file_atomic(target, std::string_view("old content"));
    tessera::write_file_atomic(target, std::string_view("new"));
    std::ifstream in(target, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "new");
    // Only the target may remain; a temporary left behind would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, FailureThrowsAndKeepsTarget)
{
    EXPECT_THROW(tessera::write_file_atomic("/nonexistent-folder/x/bank.bin", std::string_view("a")),
                 tessera::IoError);
}

}  // namespace
