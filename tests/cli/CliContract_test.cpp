// The command line's contract with its users and their scripts: help for
// every command, exit codes on every path, --json, --strict and --no-check.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "cli/CliRun.h"
#include "compiler/ImageBuilder.h"
#include "mbus/FrameText.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace fs = std::filesystem;

namespace {

using tessera::cli::test::CliRun;
using tessera::cli::test::read_file;
using tessera::cli::test::run_cli;

void write_file(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---------------------------------------------------------------- help

TEST(CliHelp, EveryCommandHasUsageSummaryAndExampleUnderEachSpelling)
{
    for (const tessera::cli::Command* command : tessera::cli::Registry::instance().all()) {
        const std::string name(command->name());
        SCOPED_TRACE(name);
        EXPECT_FALSE(command->summary().empty());
        for (const std::vector<std::string>& args : {std::vector<std::string>{name, "--help"},
                                                     std::vector<std::string>{name, "-h"},
                                                     std::vector<std::string>{"help", name}}) {
            const CliRun r = run_cli(args);
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.out.rfind("usage: tessera-cli [--model N] " + name, 0), 0u) << r.out;
            EXPECT_NE(r.out.find("Example:\n  tessera-cli "), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(CliHelp, ProgramHelpListsCommandsOptionsAndExitCodes)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}, std::vector<std::string>{"help"}}) {
        const CliRun r = run_cli(args);
        EXPECT_EQ(r.code, 0);
        for (const tessera::cli::Command* command : tessera::cli::Registry::instance().all())
            EXPECT_NE(r.out.find("\n  " + std::string(command->name()) + "  "), std::string::npos)
                << command->name();
        EXPECT_NE(r.out.find("--model N"), std::string::npos);
        EXPECT_NE(r.out.find("--version"), std::string::npos);
        EXPECT_NE(r.out.find("3 a file could not be read or written"), std::string::npos);
    }
}

TEST(CliHelp, HelpIsNeverTakenForAProjectOrName)
{
    tessera::test::ScratchDir root;
    for (const char* help : {"--help", "-h"}) {
        const CliRun made = run_cli({"new", help, "--root", root.path().string()});
        EXPECT_EQ(made.code, 0);
        const CliRun after = run_cli({"new", "--root", root.path().string(), help});
        EXPECT_EQ(after.code, 0);
        const CliRun check = run_cli({"check", help});
        EXPECT_EQ(check.code, 0);
        EXPECT_EQ(check.out.rfind("usage: tessera-cli [--model N] check", 0), 0u);
    }
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(CliHelp, VersionNamesProgramModelAndFolder)
{
    const CliRun r = run_cli({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("tessera-cli ", 0), 0u);
    EXPECT_NE(r.out.find("model type 5: SW24105 CAN / KNX - Converter"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("program folder: " + fs::temp_directory_path().string()), std::string::npos) << r.out;
}

TEST(CliHelp, BadGlobalOptionsAreBadInput)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--model"}, "--model needs a model number"},
        {{"--model", "x", "models"}, "not \"x\""},
        {{"--model", "16", "models"}, "unknown model type 16"},
        {{"--model", "-5", "models"}, "unknown model type -5"},
        {{"--frobnicate", "models"}, "unknown option --frobnicate"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"help", "frobnicate"}, "unknown command \"frobnicate\""},
        {{}, "usage: tessera-cli"},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(CliModels, HeaderLineAndJson)
{
    const CliRun text = run_cli({"models"});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out.rfind("model\tcode\tdescription\tversion\n", 0), 0u);
    EXPECT_NE(text.out.find("\n5\tSW24105\tCAN / KNX - Converter\t1.101\n"), std::string::npos);

    const CliRun json = run_cli({"models", "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
    EXPECT_EQ(count(json.out, "{\"model\":"), tessera::all_model_types().size());
    EXPECT_NE(json.out.find(R"({"model":5,"code":"SW24105","description":"CAN / KNX - Converter","version":"1.101"})"),
              std::string::npos);
    EXPECT_EQ(run_cli({"models", "extra"}).code, 2);
}

// ---------------------------------------------------------------- output failures

// A stream buffer that refuses every byte, as a full disk or a closed pipe does.
class RefusingBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CliOutput, FailedWriteIsAnIoFailure)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"models"}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"--version"}, std::vector<std::string>{"models", "--help"}}) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        std::istringstream in;
        tessera::cli::Io io{in, out, err};
        tessera::cli::Context context;
        EXPECT_EQ(tessera::cli::run_cli(args, context, io), 3) << args[0];
        // The user learns why nothing (or only part) came out.
        EXPECT_NE(err.str().find("tessera-cli: standard output could not be written"), std::string::npos)
            << err.str();
    }
    // A failed write of the error text counts too.
    RefusingBuffer refusing;
    std::ostream err(&refusing);
    std::ostringstream out;
    std::istringstream in;
    tessera::cli::Io io{in, out, err};
    EXPECT_EQ(tessera::cli::run_cli({"frobnicate"}, tessera::cli::Context{}, io), 3);
}

// ---------------------------------------------------------------- new

TEST(CliNew, NameRulesAreBadInputAndSayWhichRule)
{
    tessera::test::ScratchDir root;
    const struct {
        std::string name;
        const char* rule;
    } cases[] = {
        {"", "must not be empty"},
        {".", "must not be \".\" or \"..\""},
        {"..", "must not be \".\" or \"..\""},
        {"a/b", "must not hold \"/\" or \"\\\""},
        {"a\\b", "must not hold \"/\" or \"\\\""},
        {std::string("a\0b", 3), "NUL"},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli({"new", "--root", root.path().string(), "--", c.name});
        EXPECT_EQ(r.code, 2) << c.rule;
        EXPECT_NE(r.err.find(c.rule), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(root.path()));

    ASSERT_EQ(run_cli({"new", "--root", root.path().string(), "Plant"}).code, 0);
    const CliRun again = run_cli({"new", "--root", root.path().string(), "Plant"});
    EXPECT_EQ(again.code, 2);  // the project exists: entry 31
    EXPECT_NE(again.err.find("xist"), std::string::npos) << again.err;
    // Prefixed as every other message of the command line, with the folder it means.
    EXPECT_EQ(again.err.rfind("tessera-cli new: " + (root.path() / "Plant").string() + ": ", 0), 0u) << again.err;
}

TEST(CliNew, OperatingSystemFailureIsAnIoFailureWithItsReason)
{
    tessera::test::ScratchDir root;
    const CliRun r = run_cli({"new", "--root", root.path().string(), std::string(300, 'x')});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not valid"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- projects and documents

class CliProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(project() / "bin");
        const fs::path example = fs::path(TESSERA_TEST_DATA_DIR).parent_path().parent_path() / "examples" / "can-demo";
        for (const char* name : {"ParGen.xml", "KNX_SetAccess.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"})
            fs::copy_file(example / name, project() / name);
    }
    fs::path project() const { return scratch_ / "Plant"; }
    fs::path bank() const { return project() / "bin" / "bank.bin"; }

    tessera::test::ScratchDir scratch_;
};

TEST_F(CliProject, UnreadableDocumentsAreIoFailuresAndKeepTheBankFile)
{
    ASSERT_EQ(run_cli({"compile", project().string()}).code, 0);
    const std::string good_bank = read_file(bank());

    const struct {
        const char* what;
        void (*make)(const fs::path& doc);
        const char* reason;
    } cases[] = {
        {"link to nothing", [](const fs::path& doc) { fs::create_symlink("missing.xml", doc); },
         "No such file or directory"},
        {"loop of links", [](const fs::path& doc) { fs::create_symlink(doc.filename(), doc); },
         "Too many levels of symbolic links"},
        {"folder", [](const fs::path& doc) { fs::create_directory(doc); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path doc = project() / "CAN_Send_Frames.xml";
        fs::remove_all(doc);
        c.make(doc);
        for (const char* command : {"check", "compile"}) {
            const CliRun r = run_cli({command, project().string()});
            EXPECT_EQ(r.code, 3) << command;
            EXPECT_NE(r.err.find("CAN_Send_Frames.xml: cannot be read: " + std::string(c.reason)), std::string::npos)
                << r.err;
        }
        EXPECT_EQ(read_file(bank()), good_bank);
    }
}

TEST_F(CliProject, ALinkToNothingIsNoMissingDocumentForTheCompilerEither)
{
    // The window's compile reads through the same loader: a damaged link is an
    // error, never the defaults.
    fs::remove(project() / "CAN_Send_Frames.xml");
    fs::create_symlink("missing.xml", project() / "CAN_Send_Frames.xml");
    const auto result = tessera::compiler::compile_project(5, tessera::Project::at(project()));
    EXPECT_EQ(result.status, tessera::compiler::CompileResult::Status::ParseFailed);
    EXPECT_FALSE(fs::exists(bank()));
}

TEST_F(CliProject, AFolderThatIsNoProjectIsRefused)
{
    const fs::path other = scratch_ / "Photos";
    fs::create_directories(other);
    write_file(other / "holiday.jpg", "jpeg");
    for (const char* command : {"check", "compile"}) {
        const CliRun r = run_cli({command, other.string()});
        EXPECT_EQ(r.code, 2) << command;
        EXPECT_NE(r.err.find("not a project folder"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(other / "bin"));
    // A new project (only its bin folder) is a project.
    EXPECT_EQ(run_cli({"check", (scratch_ / "Empty").string()}).code, 2);
    fs::create_directories(scratch_ / "Empty" / "bin");
    EXPECT_EQ(run_cli({"check", (scratch_ / "Empty").string()}).code, 0);
}

TEST_F(CliProject, NoCheckCompilesAsTheWindowDoes)
{
    // A row the editor would refuse (COB-ID out of range) but the compiler reads.
    write_file(project() / "CAN_Rec_Frames.xml",
               R"x(<Receive_Frames><row Enable="Y" COBID="2048" CAN_Type="2.0A (11 bits)" Dim="1" TimeOut="0" Byte1="0"/></Receive_Frames>)x");
    const CliRun checked = run_cli({"compile", project().string()});
    EXPECT_EQ(checked.code, 1);
    EXPECT_FALSE(fs::exists(bank()));

    const CliRun unchecked = run_cli({"compile", "--no-check", project().string()});
    ASSERT_EQ(unchecked.code, 0) << unchecked.err;
    const std::string from_cli = read_file(bank());
    fs::remove(bank());
    const auto window = tessera::compiler::compile_project(5, tessera::Project::at(project()));
    ASSERT_EQ(window.status, tessera::compiler::CompileResult::Status::Ok);
    EXPECT_EQ(read_file(bank()), from_cli);
}

TEST_F(CliProject, CheckJsonHasOneObjectPerSection)
{
    const CliRun good = run_cli({"check", "--json", project().string()});
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.out.rfind(R"([{"file":"ParGen.xml","ok":true},{"file":"KNX_SetAccess.xml","ok":true},)", 0), 0u)
        << good.out;
    EXPECT_EQ(good.err, "");

    write_file(project() / "CAN_Rec_Frames.xml",
               R"x(<Receive_Frames><row Enable="Y" COBID="2048" CAN_Type="2.0A (11 bits)" Dim="1" TimeOut="0" Byte1="0"/></Receive_Frames>)x");
    write_file(project() / "CAN_Send_Frames.xml", "<Transmit_Frames><row Enable=\"Y\"/><row Enable=");
    const CliRun bad = run_cli({"check", "--json", project().string()});
    EXPECT_EQ(bad.code, 2);  // the worst of the sections: a document that cannot be parsed
    EXPECT_NE(bad.out.find(R"({"file":"CAN_Rec_Frames.xml","ok":false,"message":"Error row 1!! CobID must be between 0 and 2047","entries":[)"),
              std::string::npos)
        << bad.out;
    // The failing cell, as the window selects it: row 1, the COB-ID column.
    EXPECT_NE(bad.out.find(R"(],"row":1,"attribute":"COBID"})"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find(R"({"file":"CAN_Send_Frames.xml","ok":false,"message":)"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.err, "");
}

TEST_F(CliProject, StrictFindsWhatTheEditorsNeverWrite)
{
    // Documents the editors wrote pass the strict check.
    const CliRun clean = run_cli({"check", "--strict", project().string()});
    EXPECT_EQ(clean.code, 0) << clean.err;

    const std::string knx_head = R"(<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>)";
    const std::string knx_tail = "</KNX_in_Write></BACnet_to_KNX>";
    const std::string knx_row = R"(Source_Address="1.1.1" Destination_Address="1/1/1" APCI="Write" )"
                                R"(Priority="Low" Format="None" Extended="N" ReTest="N" On_Command="N" )"
                                R"(On_Change="Y" On_Timer="N" Poll_Time="0" Position="0" Bit_Mode="No" Length="1" Mnemonic="a")";
    const struct {
        const char* what;
        const char* file;
        std::string text;
        const char* finding;
    } cases[] = {
        {"check word in lower case", "KNX_SetAccess.xml",
         knx_head + R"(<row Enable="y" )" + knx_row + "/>" + knx_tail,
         "KNX_SetAccess.xml: row 1, \"Enable\": \"y\" is neither \"Y\" nor \"N\""},
        {"list word with blanks", "KNX_SetAccess.xml",
         knx_head + R"(<row Enable="Y" )" + std::string(knx_row).replace(knx_row.find("\"Low\""), 5, "\" Low\"") +
             "/>" + knx_tail,
         "KNX_SetAccess.xml: row 1, \"Priority\": \" Low\" is not one of"},
        {"empty key with values", "KNX_SetAccess.xml",
         knx_head + R"(<row Enable="Y" )" + knx_row + "/>" +
             R"(<row Enable="Y" )" + std::string(knx_row).replace(knx_row.find("\"1.1.1\""), 7, "\" \"") + "/>" +
             knx_tail,
         "KNX_SetAccess.xml: row 2, \"Source_Address\": the key is empty while other cells hold values"},
        {"CAN type that is not one of its words", "CAN_Rec_Frames.xml",
         R"x(<Receive_Frames><row Enable="Y" COBID="1" CAN_Type="2.0a (11 bits)" Dim="1" TimeOut="0" Byte1="0"/></Receive_Frames>)x",
         "CAN_Rec_Frames.xml: row 1, \"CAN_Type\": \"2.0a (11 bits)\" is not one of"},
        {"choice index outside its list", "ParGen.xml",
         std::string(R"(<Par_Gen><KNX_ID_DEV>1.1.1</KNX_ID_DEV><CAN_BAUDRATE>99</CAN_BAUDRATE></Par_Gen>)"),
         "ParGen.xml: \"CAN_BAUDRATE\": \"99\" is not a choice from 0 to"},
        {"root of another document", "CAN_Send_Frames.xml",
         std::string("<Receive_Frames/>"),
         "CAN_Send_Frames.xml: the root element is \"Receive_Frames\", not \"Transmit_Frames\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string original = read_file(project() / c.file);
        write_file(project() / c.file, c.text);
        const CliRun strict = run_cli({"check", "--strict", project().string()});
        EXPECT_EQ(strict.code, 1);
        EXPECT_NE(strict.err.find(c.finding), std::string::npos) << strict.err;
        // Plain check keeps the editors' checks unchanged.
        const CliRun plain = run_cli({"check", project().string()});
        EXPECT_EQ(plain.err.find(c.finding), std::string::npos) << plain.err;
        write_file(project() / c.file, original);
    }
}

// ---------------------------------------------------------------- mbus-decode

// A long frame around `records` as hexadecimal text, with its checksum and a
// length byte `extra_length` off the right one.
std::string long_frame(const std::vector<std::uint8_t>& records, int extra_length = 0)
{
    std::vector<std::uint8_t> body = {0x08, 0x01, 0x72, 0x78, 0x56, 0x34, 0x12, 0x42, 0x04,
                                      0x02, 0x04, 0x00, 0x00, 0x00, 0x00};
    body.insert(body.end(), records.begin(), records.end());
    std::vector<std::uint8_t> frame = tessera::test::long_frame_of(body);
    frame[1] = frame[2] = static_cast<std::uint8_t>(body.size() + static_cast<std::size_t>(extra_length));
    std::string text;
    char hex[4];
    for (const std::uint8_t b : frame) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}

CliRun decode(const std::vector<std::string>& args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    tessera::cli::Io io{in, out, err};
    tessera::cli::Context context;
    context.program_dir = fs::temp_directory_path();
    const int code = tessera::cli::run_cli(args, context, io);
    return {code, out.str(), err.str()};
}

TEST(CliMbusDecode, StoppedAtTellsACutTelegramFromAWholeOne)
{
    // One energy record, then a record whose data runs past the frame.
    const std::string cut = long_frame({0x04, 0x13, 0x40, 0xE2, 0x01, 0x00, 0x04, 0x13, 0x40});
    const CliRun r = decode({"mbus-decode", "--json", "-"}, cut);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(",\"complete\":true,\"stoppedAt\":25,\"records\":[{"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "\"dif\":"), 1u);
    const CliRun listing = decode({"mbus-decode", "-"}, cut);
    EXPECT_NE(listing.out.find("Decoding stopped at byte 25 of the frame"), std::string::npos) << listing.out;

    const CliRun whole = decode({"mbus-decode", "--json"}, long_frame({0x04, 0x13, 0x40, 0xE2, 0x01, 0x00}));
    ASSERT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(whole.out.find("stoppedAt"), std::string::npos) << whole.out;
}

TEST(CliMbusDecode, LengthByteMustMatchTheFrame)
{
    for (const int extra : {-1, 1}) {
        const CliRun r = decode({"mbus-decode"}, long_frame({0x04, 0x13, 0x40, 0xE2, 0x01, 0x00}, extra));
        EXPECT_EQ(r.code, 2) << extra;
        EXPECT_NE(r.err.find("the length byte does not match the frame's length"), std::string::npos) << r.err;
    }
}

TEST(CliMbusDecode, UnreadableInputIsAnIoFailure)
{
    tessera::test::ScratchDir scratch;
    const CliRun folder = run_cli({"mbus-decode", scratch.path().string()});
    EXPECT_EQ(folder.code, 3);
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos) << folder.err;
    const CliRun missing = run_cli({"mbus-decode", (scratch / "none.hex").string()});
    EXPECT_EQ(missing.code, 3);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

// One rule for every command: a folder or file that cannot be read or written is 3.
TEST(CliExitCodes, AFolderThatIsNotThereIsAnIoFailureForEveryCommand)
{
    tessera::test::ScratchDir scratch;
    const fs::path project = scratch / "Plant";
    fs::create_directories(project / "bin");
    const std::string missing = (scratch / "missing").string();
    const struct {
        std::vector<std::string> args;
        int model;
    } cases[] = {
        {{"gsdml", project.string(), missing}, 12},
        {{"eds", project.string(), missing + "/x.eds"}, 6},
        {{"new", "--root", missing + "/deeper", "P"}, 5},
        {{"lang", "stats", missing}, 5},
        {{"lang", "export", missing + "/x.lng"}, 5},
        {{"lang", "check", missing + "/x.lng"}, 5},
        {{"table", "export", project.string(), "KNX_SetAccess.xml", missing + "/knx.csv"}, 5},
        {{"table", "import", project.string(), "KNX_SetAccess.xml", missing + "/knx.csv"}, 5},
        {{"mbus-decode", missing + "/frame.hex"}, 5},
        {{"inspect", missing + "/bank.bin"}, 5},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli(c.args, c.model);
        EXPECT_EQ(r.code, 3) << c.args[0] << ' ' << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    }
}

TEST(CliHelp, EveryCommandsHelpListsItsExitCodes)
{
    for (const tessera::cli::Command* command : tessera::cli::Registry::instance().all()) {
        const CliRun r = run_cli({std::string(command->name()), "--help"});
        EXPECT_NE(r.out.find("Exit codes:"), std::string::npos) << command->name();
    }
}

}  // namespace

namespace {

TEST(CliMbusDecode, InputPastSixtyFourKibibytesIsRefused)
{
    tessera::test::ScratchDir scratch;
    const std::string endless(64 * 1024 + 1, '0');
    write_file(scratch / "zeros.hex", endless);
    for (const CliRun& r : {decode({"mbus-decode", "-"}, endless),
                            run_cli({"mbus-decode", (scratch / "zeros.hex").string()})}) {
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("more than 64 KiB of text; one frame is at most 261 bytes"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Up to the cap, blanks around one frame are fine.
    const std::string padded = long_frame({0x04, 0x13, 0x40, 0xE2, 0x01, 0x00}) + std::string(60 * 1024, ' ');
    EXPECT_EQ(decode({"mbus-decode"}, padded).code, 0);
}

}  // namespace
