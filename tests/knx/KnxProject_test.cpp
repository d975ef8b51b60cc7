#include "knx/KnxProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KnxProjectArchive.h"
#include "knx/ZipArchive.h"

namespace tessera {
namespace {

using test::ProjectFile;
using test::zip_bytes;
using test::ZipEntry;

// Each line as "address name dpt" ("range" in front of a group range).
std::vector<std::string> lines_of(const KnxProjectRead& read)
{
    std::vector<std::string> out;
    for (const GroupAddressLine& line : read.file.lines)
        out.push_back((line.range ? "range " : "") + line.address + " " + line.name +
                      (line.dpt.empty() ? "" : " " + line.dpt));
    return out;
}

std::string error_of(const KnxProjectRead& read)
{
    return read.file.error ? read.file.error->text(LangStrings()) : "";
}

TEST(KnxProject, EveryToolVersionAndAddressStyle)
{
    // 2305 = 1 * 2048 + 1 * 256 + 1; 4353 = 2 * 2048 + 1 * 256 + 1.
    const std::vector<std::string> three = {"range 1/-/- Lighting",      "range 1/1/- Ground floor",
                                            "1/1/1 Light hall DPST-1-1", "1/1/2 Dimmer hall DPST-3-7",
                                            "range 2/-/- Climate",       "range 2/1/- Heating",
                                            "2/1/1 Setpoint DPT-9"};
    const std::vector<std::string> two = {"range 1/- Lighting",        "range 1/256..1/511 Ground floor",
                                          "1/257 Light hall DPST-1-1", "1/258 Dimmer hall DPST-3-7",
                                          "range 2/- Climate",         "range 2/256..2/511 Heating",
                                          "2/257 Setpoint DPT-9"};
    const std::vector<std::string> free = {"range 2048..4095 Lighting", "range 2304..2559 Ground floor",
                                           "2305 Light hall DPST-1-1",  "2306 Dimmer hall DPST-3-7",
                                           "range 4096..6143 Climate",  "range 4352..4607 Heating",
                                           "4353 Setpoint DPT-9"};
    struct Case {
        int schema; // ETS 4: 11, ETS 5: 20, ETS 6: 21 and 23
        const char* style;
        const std::vector<std::string>* expected;
    };
    for (const Case& c : std::vector<Case>{{11, "ThreeLevel", &three},
                                           {11, "TwoLevel", &two},
                                           {11, "Free", &free},
                                           {20, "ThreeLevel", &three},
                                           {20, "TwoLevel", &two},
                                           {20, "Free", &free},
                                           {21, "ThreeLevel", &three},
                                           {23, "Free", &free}}) {
        ProjectFile file;
        file.schema = c.schema;
        file.style = c.style;
        const KnxProjectRead read = read_knx_project_bytes(file.bytes(), nullptr);
        ASSERT_FALSE(read.file.error) << c.schema << " " << c.style << ": " << error_of(read);
        EXPECT_EQ(read.schema, c.schema);
        EXPECT_EQ(lines_of(read), *c.expected) << c.schema << " " << c.style;
    }
    // ETS 6 may keep even an open project in an inner archive.
    ProjectFile inner;
    inner.schema = 22;
    inner.inner = true;
    EXPECT_EQ(lines_of(read_knx_project_bytes(inner.bytes(), nullptr)), three);
}

TEST(KnxProject, RowsAreTheRowsOfTheSameAddressesInACsvExport)
{
    RowClipboard clipboard;
    KNXAccess editor(5, clipboard);
    const GroupImportPlan from_project =
        plan_group_import(editor, read_knx_project_bytes(ProjectFile().bytes(), nullptr).file);
    const GroupImportPlan from_csv = plan_group_import(
        editor,
        "\"Group "
        "name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\",\"Security\"\n"
        "\"Light hall\",\"1/1/1\",\"\",\"\",\"ceiling\",\"DPST-1-1\",\"Auto\"\n"
        "\"Dimmer hall\",\"1/1/2\",\"\",\"\",\"\",\"DPST-3-7\",\"Auto\"\n"
        "\"Setpoint\",\"2/1/1\",\"\",\"\",\"\",\"DPT-9\",\"Auto\"\n");
    ASSERT_TRUE(from_project.ok());
    ASSERT_EQ(from_project.added.size(), 3u);
    ASSERT_EQ(from_csv.added.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(from_project.added[i].values, from_csv.added[i].values) << i;
    // The four ranges are listed as skipped, with their names.
    std::vector<std::string> skipped;
    for (const GroupImportSkip& skip : from_project.skipped)
        skipped.push_back(skip.source.address + " " + skip.source.name + ": " + LangStrings()[skip.reason]);
    EXPECT_EQ(skipped,
              (std::vector<std::string>{"1/-/- Lighting: a group range", "1/1/- Ground floor: a group range",
                                        "2/-/- Climate: a group range", "2/1/- Heating: a group range"}));
    const std::string listing = group_import_listing(from_project, LangStrings());
    EXPECT_TRUE(listing.starts_with("add  row 1  1/1/1  \"Light hall\"  DPST-1-1  position 0, bit 0, 1 bit,"))
        << listing;
    EXPECT_NE(listing.find("\nskip  1/-/-  \"Lighting\": a group range\n"), std::string::npos) << listing;
}

TEST(KnxProject, ProtectedProjects)
{
    // ETS 5: the password as typed, here with the traditional zip encryption.
    ProjectFile ets5;
    ets5.schema = 20;
    ets5.zip_password = "geheim";
    ets5.method = ZIP_EM_TRAD_PKWARE;
    // ETS 6: Base64(PBKDF2-HMAC-SHA256(UTF-16LE "Pässwort", "21.project.ets.knx.org",
    // 65536, 32 bytes)), worked out with Python's hashlib.
    ProjectFile ets6;
    ets6.schema = 21;
    ets6.zip_password = "+FA1eb+QlSNm9eFokm/lqZxDi5lDXXoMFA6cSB6pFDM=";
    EXPECT_EQ(ets6_zip_password(Secret("P\xC3\xA4sswort")).view(), ets6.zip_password);
    EXPECT_EQ(ets6_zip_password(Secret("geheim")).view(), "8pqussL76WjB9C5muPqO/sN7UJruVxTWBHKyBPcdnlc=");

    struct Case {
        const ProjectFile* file;
        const char* typed;
    };
    for (const Case& c : std::vector<Case>{{&ets5, "geheim"}, {&ets6, "P\xC3\xA4sswort"}}) {
        const std::string bytes = c.file->bytes();
        KnxProjectRead read = read_knx_project_bytes(bytes, nullptr);
        EXPECT_TRUE(read.needs_password);
        EXPECT_EQ(error_of(read), "The project is protected by a password.");

        const Secret wrong("Geheim");
        read = read_knx_project_bytes(bytes, &wrong);
        EXPECT_TRUE(read.needs_password);
        EXPECT_EQ(error_of(read), "The password is wrong for this project.");
        EXPECT_TRUE(read.file.lines.empty());

        const Secret right(c.typed);
        read = read_knx_project_bytes(bytes, &right);
        ASSERT_FALSE(read.file.error) << c.typed << ": " << error_of(read);
        EXPECT_FALSE(read.needs_password);
        EXPECT_EQ(read.file.lines.size(), 7u);
    }
    // Without knx_master.xml the version is not known first: both ways are tried.
    const std::string inner =
        zip_bytes({{"0.xml", test::installation_xml(21, test::kRanges), ets6.zip_password}});
    const Secret typed("P\xC3\xA4sswort");
    EXPECT_EQ(read_knx_project_bytes(zip_bytes({{"P-0A1B.zip", inner}}), &typed).file.lines.size(), 7u);
}

TEST(KnxProject, ArchivesThatCannotBeTakenSayWhy)
{
    const std::string good = ProjectFile().bytes();
    std::string flipped =
        zip_bytes({{"P-0A1B/0.xml", test::installation_xml(20, test::kRanges) + std::string(3000, ' ')}});
    flipped[60] = static_cast<char>(flipped[60] ^ 0x55); // inside the packed 0.xml
    struct Case {
        const char* what;
        std::string bytes;
        const char* message; // its beginning
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2),
         "The file is not a KNX project archive, or it is damaged: "},
        {"no zip", "PK\x03\x04 not really", "The file is not a KNX project archive, or it is damaged: "},
        {"damaged entry", flipped, "The archive entry \"P-0A1B/0.xml\" cannot be read: "},
        {"no 0.xml", zip_bytes({{"knx_master.xml", test::master_xml(20)}, {"P-0A1B/project.xml", "<KNX/>"}}),
         "The archive holds no KNX project (a P-xxxx folder or P-xxxx.zip with a 0.xml in it)."},
        {"unknown schema", zip_bytes({{"P-0A1B/0.xml", test::installation_xml(99, test::kRanges)}}),
         "The project is not one of ETS 4, 5 or 6 (schema versions 10 to 14, 20 to 23): "
         "\"http://knx.org/xml/project/99\""},
        {"other XML", zip_bytes({{"P-0A1B/0.xml", "<Project/>"}}),
         "The project is not one of ETS 4, 5 or 6 (schema versions 10 to 14, 20 to 23): \"Project\""},
        {"no XML", zip_bytes({{"P-0A1B/0.xml", "<KNX xmlns=\"http://knx.org/xml/project/20\"><Project>"}}),
         "The project's 0.xml cannot be read: "},
        {"inner archive damaged", zip_bytes({{"P-0A1B.zip", "PK\x03\x04 garbage"}}),
         "The archive entry \"P-0A1B.zip\" cannot be read: "},
    };
    for (const Case& c : cases) {
        const KnxProjectRead read = read_knx_project_bytes(c.bytes, nullptr);
        ASSERT_TRUE(read.file.error) << c.what;
        EXPECT_EQ(error_of(read).substr(0, std::string_view(c.message).size()), c.message) << c.what;
        EXPECT_TRUE(read.file.lines.empty()) << c.what;
        EXPECT_FALSE(read.needs_password) << c.what;
    }
}

TEST(KnxProject, OversizedAndOverPackedEntriesAreRefused)
{
    // Claims more than 64 MiB: refused before a byte is unpacked.
    const std::string huge(kMaxZipEntryBytes + 1, ' ');
    KnxProjectRead read = read_knx_project_bytes(zip_bytes({{"P-0A1B/0.xml", huge}}), nullptr);
    EXPECT_EQ(error_of(read),
              "The archive entry \"P-0A1B/0.xml\" unpacks to more than 64 MiB; it is not read.");
    // 8 MiB of blanks pack about a thousand times: a bomb, whatever its size.
    read = read_knx_project_bytes(zip_bytes({{"P-0A1B/0.xml", std::string(8u << 20, ' ')}}), nullptr);
    EXPECT_EQ(error_of(read),
              "The archive entry \"P-0A1B/0.xml\" is packed far more tightly than any project file "
              "(a zip bomb); it is not read.");
    // A real 0.xml of some size passes the ratio check.
    std::string ranges;
    for (int i = 1; i <= 20000; ++i)
        ranges += "<GroupAddress Id=\"P-0A1B-0_GA-" + std::to_string(i) + "\" Address=\"" +
                  std::to_string(i) + "\" Name=\"Address " + std::to_string(i * 7919 % 100003) +
                  "\" DatapointType=\"DPST-1-1\"/>";
    read = read_knx_project_bytes(zip_bytes({{"P-0A1B/0.xml", test::installation_xml(20, ranges)}}), nullptr);
    ASSERT_FALSE(read.file.error) << error_of(read);
    EXPECT_EQ(read.file.lines.size(), 20000u);
}

TEST(ZipArchive, ReadsWithACapAndNeverPastIt)
{
    std::string error;
    const auto archive =
        ZipArchive::open_bytes(zip_bytes({{"a.txt", "0123456789"}, {"B/c.xml", "<c/>"}}), error);
    ASSERT_TRUE(archive) << error;
    ASSERT_EQ(archive->size(), 2u);
    EXPECT_EQ(archive->find("b/C.XML"), 1u);
    EXPECT_EQ(archive->read(0).bytes, "0123456789");
    EXPECT_EQ(archive->read(0, nullptr, 9).failure, ZipFailure::TooLarge);
    EXPECT_EQ(archive->read(0, nullptr, 10).bytes, "0123456789");
    EXPECT_EQ(archive->read_prefix(0, 4).bytes, "0123");
    EXPECT_FALSE(ZipArchive::open_bytes("PK\x03\x04 and no more", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace tessera
