/*
 * Tests the table export, table import and knx-import commands on a scratch project, comparing
 * files byte by byte and messages word for word. Each test starts with an empty project, writes
 * the documents it needs, runs the command and reads the files back. A rule runs through them: a
 * command that refuses its input leaves the project's documents as they were. Exit code 1 means
 * that the imported rows failed the document's check, 2 that the arguments or the input were
 * refused, and 3 that the input file could not be read.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::read_file;
using tessera::cli::test::run_cli;

// The 16 captions of the KNX table in their order, with the CR LF line end that the export writes.
// Tests that build a CSV file start from it.
const std::string kKnxHeader =
    "Enable,Source Add,Dest/Group,APCI,Priority,Format,Extended,ReTest,OnCMD,OnChange,OnTimer,Poll Time,Position,"
    "Bit Mode,Length,Mnemonic\r\n";

// Gives each test a project directory of its own and removes it afterwards. The tests write
// documents into project_ and keep CSV files in dir_ beside it, so those do not mix with the
// project.
class TableCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs running at the same time apart. Tests within one
        // program share the path, so what is left there is removed first.
        dir_ = fs::temp_directory_path() / ("tessera_table_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        project_ = dir_ / "P";
        fs::create_directories(project_ / "bin");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps CR LF and the other bytes as given, which the byte comparisons need. The
    // unnamed stream is closed when the statement ends, so a command run next sees the whole file.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    fs::path knx() const { return project_ / "KNX_SetAccess.xml"; }

    fs::path dir_;
    fs::path project_;
};

TEST_F(TableCommands, ExportThenImportGivesTheSameDocument)
{
    // This text must have exactly the layout that the import writes, down to the closing version
    // comment, because the document is compared with it byte by byte at the end.
    write(knx(),
          "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
          "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" APCI=\"Write\" Priority=\"Low\" "
          "Format=\"None\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" "
          "Position=\"0\" Bit_Mode=\"No\" Length=\"1\" Mnemonic=\"Light, &quot;hall&quot;\"/>"
          "</KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.101-->");
    const std::string before = read_file(knx());
    const fs::path csv = dir_ / "knx.csv";
    CliRun r = run_cli({"table", "export", project_.string(), "KNX_SetAccess", csv.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, csv.string() + ": 1 rows\n");
    // The file begins with the UTF-8 mark EF BB BF. The mnemonic holds a comma and quotes, so the
    // field is quoted and each inner quote doubled: Light, "hall" becomes "Light, ""hall""". The
    // empty poll time stays as an empty field between N and 0.
    EXPECT_EQ(read_file(csv), "\xEF\xBB\xBF" + kKnxHeader + "Y,1.1.1,1/1/1,Write,Low,None,N,N,N,Y,N,,0,No,1,\"Light, \"\"hall\"\"\"\r\n");

    // With the document gone, whatever comes back can only come from the CSV file.
    fs::remove(knx());
    // The section is named in lower case here and without its extension in the export; both find
    // KNX_SetAccess.xml.
    r = run_cli({"table", "import", project_.string(), "knx_setaccess.xml", csv.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The message gives the document's proper spelling, not the one typed.
    EXPECT_EQ(r.out, knx().string() + ": 1 rows imported\n");
    EXPECT_EQ(read_file(knx()), before);
}

TEST_F(TableCommands, ImportThatFailsTheCheckWritesNothing)
{
    write(knx(), "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write/></BACnet_to_KNX>");
    const std::string before = read_file(knx());
    const fs::path csv = dir_ / "bad.csv";
    // Semicolons, as a German spreadsheet writes them; Position 1439 is past the array of model 5.
    write(csv, "Enable;Source Add;Dest/Group;APCI;Priority;Format;Extended;ReTest;OnCMD;OnChange;OnTimer;Poll Time;"
               "Position;Bit Mode;Length;Mnemonic\nY;1.1.1;1/1/1;Write;Low;None;N;N;N;Y;N;;1439;No;1;x\n");
    CliRun r = run_cli({"table", "import", project_.string(), "KNX_SetAccess.xml", csv.string()});
    EXPECT_EQ(r.code, 1);
    // The check counts table rows, so the first row after the captions is row 1. The value 1439
    // lies one past the last allowed position, 1438.
    EXPECT_EQ(r.err, "KNX_SetAccess.xml: Error row 1!! [KNX in Write] Position must be between 0 and 1438\n"
                     "The document was not written.\n");
    EXPECT_EQ(read_file(knx()), before);

    // A file that cannot be taken: the line and why, exit 2.
    write(csv, kKnxHeader + "Y,1.1.1\n");
    r = run_cli({"table", "import", project_.string(), "KNX_SetAccess.xml", csv.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "tessera-cli table: " + csv.string() +
                         ": Line 2: the line holds 2 values; the table has 16 columns\nNothing was imported.\n");
    EXPECT_EQ(read_file(knx()), before);

    // 100 MB: refused by its size.
    fs::resize_file(csv, 100u * 1024u * 1024u);
    r = run_cli({"table", "import", project_.string(), "KNX_SetAccess.xml", csv.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("The file is larger than 16777216 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(knx()), before);

    // A file that is not there is an I/O failure, kept apart from a file with bad contents.
    r = run_cli({"table", "import", project_.string(), "KNX_SetAccess.xml", (dir_ / "none.csv").string()});
    EXPECT_EQ(r.code, 3);
}

TEST_F(TableCommands, PagesSectionsAndArguments)
{
    // The write page of the serial Modbus master (model 1).
    const fs::path csv = dir_ / "write.csv";
    // The project has no ModbusM_SetAccess.xml, and the export still succeeds. The number after
    // the arguments repeats the model given with --model.
    CliRun r = run_cli({"--model", "1", "table", "export", project_.string(), "ModbusM_SetAccess.xml", "--page", "2",
                        csv.string()},
                       1);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string page2 = read_file(csv);
    r = run_cli({"--model", "1", "table", "export", project_.string(), "ModbusM_SetAccess.xml", csv.string()}, 1);
    ASSERT_EQ(r.code, 0) << r.err;
    // Without --page the export must not give page 2.
    EXPECT_NE(read_file(csv), page2);  // the pages have captions of their own

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // M_Bus.xml is a document of the project but has no table to export, so it gets the same
    // answer as an unknown name. Page 2 and page 3 fail for different reasons: the first is a
    // valid number for a section with a single table, the second is never valid.
    const std::vector<Bad> bad = {
        {{"table", "export", project_.string(), "Nothing.xml", csv.string()}, "not a table section"},
        {{"table", "export", project_.string(), "M_Bus.xml", csv.string()}, "not a table section"},
        {{"table", "export", project_.string(), "PDO_CANopen.xml", csv.string()}, "model 5 has no PDO_CANopen.xml"},
        {{"table", "export", project_.string(), "KNX_SetAccess.xml", "--page", "2", csv.string()}, "has one table"},
        {{"table", "export", project_.string(), "KNX_SetAccess.xml", "--page", "3", csv.string()}, "--page takes 1 or 2"},
        {{"table", "move", project_.string(), "KNX_SetAccess.xml", csv.string()}, "usage:"},
        {{"table", "export", project_.string(), "KNX_SetAccess.xml"}, "usage:"},
    };
    for (const Bad& b : bad) {
        r = run_cli(b.args);
        EXPECT_EQ(r.code, 2) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }

    // A damaged document is not replaced.
    write(knx(), "<BACnet_to_KNX><KNX_in_Write>");
    // Captions without rows are enough here, since it is the unclosed document that must stop the
    // import.
    write(csv, kKnxHeader);
    r = run_cli({"table", "import", project_.string(), "KNX_SetAccess.xml", csv.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(read_file(knx()), "<BACnet_to_KNX><KNX_in_Write>");
}

TEST_F(TableCommands, KnxImportPreviewThenImport)
{
    const std::string fixture = std::string(TESSERA_TEST_DATA_DIR) + "/knx_export/group-addresses-three-levels.csv";
    CliRun r = run_cli({"knx-import", project_.string(), fixture, "--preview"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Positions follow the space each value takes in the array. The two single bits take bytes 0
    // and 1. The setpoint starts at 2 and, though 2 bytes on the bus, becomes a Float32 of 4
    // bytes, so the counter starts at 2 + 4 = 6. Added entries show their table row, skipped ones
    // their line in the file, and a line break in a name is printed as \n.
    EXPECT_EQ(r.out,
              "add  row 1  1/1/10  \"Light hall\"  DPST-1-1  position 0, bit 0, 1 bit, format None\n"
              "add  row 2  1/1/11  \"Light\\nstairs\"  DPT-1  position 1, bit 0, 1 bit, format None\n"
              "add  row 3  2/1/1  \"Setpoint\"  DPST-9-1  position 2, 2 bytes, format Float16 to Float32\n"
              "add  row 4  2/1/2  \"Counter\"  DPST-12-1  position 6, 4 bytes, format None\n"
              "skip line 2  1/-/-  \"Lighting\": a main or middle group\n"
              "skip line 3  1/1/-  \"Ground floor\": a main or middle group\n"
              "skip line 7  2/-/-  \"Climate\": a main or middle group\n"
              "skip line 8  2/1/-  \"Heating\": a main or middle group\n"
              "skip line 11  1/1/10  \"Again\": twice in the file\n"
              "4 to add, 5 skipped\n");
    // A preview must not write, not even an empty document.
    EXPECT_FALSE(fs::exists(knx()));

    r = run_cli({"knx-import", project_.string(), fixture});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(fs::exists(knx()));
    // The imported document has to pass the same check that a user would run.
    EXPECT_EQ(run_cli({"check", project_.string()}).code, 0);
    // The same file again: everything is in the table already; the document stays.
    const std::string once = read_file(knx());
    r = run_cli({"knx-import", project_.string(), fixture});
    EXPECT_EQ(r.code, 0);
    // The four addresses added before now count as skipped as well: 4 + 5 = 9.
    EXPECT_NE(r.out.find("0 to add, 9 skipped"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(knx()), once);

    r = run_cli({"knx-import", project_.string(), (dir_ / "none.csv").string()});
    EXPECT_EQ(r.code, 3);
    // The same file is refused for model 14, so the result depends on the model and not just on
    // the input.
    r = run_cli({"--model", "14", "knx-import", project_.string(), fixture}, 14);
    EXPECT_EQ(r.code, 2);
}

// Older spreadsheets end their lines with a CR alone: the same file read the same way.
TEST_F(TableCommands, KnxImportReadsLinesEndedByCrAlone)
{
    const std::string fixture =
        std::string(TESSERA_TEST_DATA_DIR) + "/knx_export/group-addresses-three-levels.csv";
    std::string text = read_file(fixture);
    // Only the LF of each pair is erased, and the position stays on the CR. The next search starts
    // there and moves on, as that CR has no LF behind it any more.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at + 1, 1);
    // Without this the test could pass on a file that was never changed.
    ASSERT_EQ(text.find("\r\n"), std::string::npos);
    const fs::path cr_only = dir_ / "cr-only.csv";
    write(cr_only, text);
    const CliRun lf = run_cli({"knx-import", project_.string(), fixture, "--preview"});
    const CliRun cr = run_cli({"knx-import", project_.string(), cr_only.string(), "--preview"});
    ASSERT_EQ(cr.code, 0) << cr.err;
    // A fixed expectation beside the comparison: two runs that went wrong in the same way would
    // also be equal.
    EXPECT_NE(cr.out.find("4 to add, 5 skipped"), std::string::npos) << cr.out;
    EXPECT_EQ(cr.out, lf.out);
}

}  // namespace

namespace {

// The target is judged by the file it leads to and not by how the path is written, so a detour
// through bin and a link with a harmless name are refused as well. A section document that does
// not exist yet is protected too.
TEST_F(TableCommands, ExportRefusesToWriteOverTheProjectsOwnDocuments)
{
    const std::string document = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write/></BACnet_to_KNX>";
    write(knx(), document);
    write(project_ / "ParGen.xml", "<Par_Gen/>");
    // The link lies outside the project and ends in .csv, so neither its place nor its name gives
    // the document away.
    fs::create_symlink(knx(), dir_ / "link.csv");
    const struct {
        const char* what;
        fs::path target;
    } cases[] = {
        {"the exported section itself", knx()},
        {"another section document", project_ / "ParGen.xml"},
        {"a section document not there yet", project_ / "M_Bus.xml"},
        {"a roundabout path", project_ / "bin" / ".." / "KNX_SetAccess.xml"},
        {"a link to the document", dir_ / "link.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = run_cli({"table", "export", project_.string(), "KNX_SetAccess.xml", c.target.string()});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("the project's own document"), std::string::npos) << r.err;
    }
    // Refusing is not enough: the documents must be unchanged, and the missing one must not have
    // been created.
    EXPECT_EQ(read_file(knx()), document);
    EXPECT_EQ(read_file(project_ / "ParGen.xml"), "<Par_Gen/>");
    EXPECT_FALSE(fs::exists(project_ / "M_Bus.xml"));
    // A CSV file beside the documents is fine.
    EXPECT_EQ(run_cli({"table", "export", project_.string(), "KNX_SetAccess.xml", (project_ / "knx.csv").string()})
                  .code,
              0);
}

}  // namespace
