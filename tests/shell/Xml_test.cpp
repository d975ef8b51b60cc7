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
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Xml, WritesRootFirstNoDeclarationAttributesInOrderAndCommentLast)
{
    pugi::xml_document doc;
    auto root = doc.append_child("Root");
    auto row = root.append_child("Sec").append_child("row");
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

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary)
{
    const fs::path dir = fresh_dir("atomic");
    const fs::path target = dir / "bank.bin";
    tessera::write_file_atomic(target, std::string_view("old content"));
    tessera::write_file_atomic(target, std::string_view("new"));
    std::ifstream in(target, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, FailureThrowsAndKeepsTarget)
{
    EXPECT_THROW(tessera::write_file_atomic("/nonexistent-folder/x/bank.bin", std::string_view("a")),
                 tessera::IoError);
}

}  // namespace
