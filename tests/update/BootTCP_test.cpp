/*
 * Checks how the update of a converter is prepared: an address is parsed, then the model number
 * selects either an external program with its arguments or a generic program that gets an XML
 * document instead. Most expectations are complete texts compared character by character, so a
 * changed blank, word or tag order fails. The command tests share a fixture with fixed paths and
 * only build values from them; nothing is started. The last tests write the XML document into a
 * scratch folder and read it back, since there the replacing of a file and its permissions matter.
 */
#include "update/BootTCP.h"

#include "ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace tessera {
namespace {

// ---- Valid_IP ----

struct IpCase {
    // The text goes to Valid_IP exactly as written here, outer blanks and tabs included.
    const char* text;
    // Says whether a result is expected at all; when it is false, the parts below have no meaning.
    bool valid;
    // Expected parts after trimming, otherwise as typed. Rejected rows leave these pointers null,
    // so they must not be compared with a string.
    std::array<const char*, 4> parts;
};

// A part is judged by its numeric value but kept as text. For "$FF.0.0.x1" the first part counts
// as 255 and is in range, yet the result still holds "$FF".
TEST(ValidIp, AcceptsFourPartsInRangeAndTrimsEachPart)
{
    // The rows pair both ends of the range, 0 and 255, with the values just outside it, -1 and
    // 256. A new row needs four parts only if it is valid.
    const IpCase cases[] = {
        {"192.168.2.205", true, {"192", "168", "2", "205"}},
        {"  10.0.0.1\t", true, {"10", "0", "0", "1"}},
        {" 1 . 2 .3 . 4 ", true, {"1", "2", "3", "4"}},
        {"0.0.0.0", true, {"0", "0", "0", "0"}},
        {"255.255.255.255", true, {"255", "255", "255", "255"}},
        {"$FF.0.0.x1", true, {"$FF", "0", "0", "x1"}},  // the integer rule's hexadecimal forms
        {"1.2.3", false, {}},                         // three parts
        {"1.2.3.4.5", false, {}},                     // the rest "4.5" is not a number
        {"1.2.3.256", false, {}},
        {"300.1.1.1", false, {}},
        {"1.2.-1.4", false, {}},
        {"1..2.3", false, {}},  // an empty part reads as the default 1000
        {"a.b.c.d", false, {}},
        {"1.2.3.4 x", false, {}},
        {"", false, {}},
    };
    // A wrong verdict ends the whole test through ASSERT_EQ, so rows after it do not run; the
    // trace names the text that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ip = Valid_IP(c.text);
        ASSERT_EQ(ip.has_value(), c.valid);
        // A rejected text has no parts to read, and its row holds null pointers, so both sides of
        // the comparison below would be invalid.
        if (!ip)
            continue;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(ip->parts[i], c.parts[i]);
    }
}

// The dotted form is built from the values, not from the typed text, so whatever uses it gets
// neither blanks nor hexadecimal.
TEST(ValidIp, DottedFormIsPlainDecimal)
{
    EXPECT_EQ(Valid_IP(" 192 .168. 2.205")->dotted(), "192.168.2.205");
    // $C0 is 12 * 16 + 0 = 192 and x0A is 10, which gives 192.168.2.10.
    EXPECT_EQ(Valid_IP("$C0.168.2.x0A")->dotted(), "192.168.2.10");
}

// The blank in front belongs to the code, so the comparisons include it. Models above 1000 have
// codes of their own: 5 gives " HD24105", while 1003 gives " HV-R03-TCP".
TEST(BootDeviceCode, PerModelWithLeadingBlank)
{
    EXPECT_EQ(boot_device_code(5), " HD24105");
    EXPECT_EQ(boot_device_code(15), " HD24115");
    EXPECT_EQ(boot_device_code(1001), " HV-R01-485");
    EXPECT_EQ(boot_device_code(1003), " HV-R03-TCP");
    EXPECT_EQ(boot_device_code(1014), " HV-R13");
    // An unknown model yields an empty text rather than a lone blank.
    EXPECT_EQ(boot_device_code(16), "");
    // Walks the list of known models, so a model added there without a code fails here. substr(0,
    // 1) of an empty code is an empty text, so that case shows up as a mismatch and not as an
    // exception.
    for (ModelType model : all_model_types())
        EXPECT_EQ(boot_device_code(model).substr(0, 1), " ") << model;
}

// ---- update command line ----

class UpdateCommandTest : public ::testing::Test {
protected:
    // These paths need not exist: the tests compare the built commands and texts only. The
    // expected texts below repeat this folder literally, so changing it here means changing them
    // too.
    ProgramPaths paths = ProgramPaths::beside("/opt/tessera");
    // The blank in the folder name is deliberate: it shows that a path stays one argument and
    // where a written command line needs quotes.
    std::filesystem::path project = "/opt/tessera/PROJECTS/Plant A";
};

// The program, simulation file and configuration argument of every model that
// has its own update program.
struct ProgramRow {
    // Models 3, 6 and 15 have no row because they use the shared Ethernet program, which is tested
    // separately.
    ModelType model;
    const char* program;
    // A name inside the MASTER folder. Two models may share it: 1 and 1001 run different programs
    // with the same sim24101.sim.
    const char* simulation;
    // Usually the file bin/bank.bin, but models 10 and 1010 get the bin folder itself.
    const char* configuration;  // under the project folder
};

// Model 1003 belongs here although model 3 does not: the two are updated in different ways, so the
// row cannot be derived by subtracting 1000.
const ProgramRow kRows[] = {
    {1, "TCP_24101_Update.exe", "sim24101.sim", "bin/bank.bin"},
    {1001, "TCP_24101_Halvyra_Update.exe", "sim24101.sim", "bin/bank.bin"},
    {2, "TCP_24102_Update.exe", "sim24102.sim", "bin/bank.bin"},
    {1003, "TCP_24103_Halvyra_Update.exe", "sim24103.sim", "bin/bank.bin"},
    {4, "TCP_24104_Update.exe", "sim24104.sim", "bin/bank.bin"},
    {5, "TCP_24105_Update.exe", "sim24105.sim", "bin/bank.bin"},
    {7, "TCP_24107_Update.exe", "sim24107.sim", "bin/bank.bin"},
    {8, "TCP_24108_Update.exe", "sim24108.sim", "bin/bank.bin"},
    {9, "TCP_24109_Update.exe", "sim24109.sim", "bin/bank.bin"},
    {10, "TCP_24110_Update.exe", "sim24110.sim", "bin"},
    {1010, "TCP_24110_Halvyra_Update.exe", "sim24110.sim", "bin"},
    {11, "TCP_24111_Update.exe", "sim24111.sim", "bin/bank.bin"},
    {1011, "TCP_24111_Halvyra_Update.exe", "sim24111.sim", "bin/bank.bin"},
    {12, "TCP_24112_Update.exe", "sim24112.sim", "bin/bank.bin"},
    {1012, "TCP_24112_Halvyra_Update.exe", "sim24112.sim", "bin/bank.bin"},
    {13, "TCP_24113_Update.exe", "sim24113.sim", "bin/bank.bin"},
    {14, "TCP_24114_Update.exe", "sim24114.sim", "bin/bank.bin"},
    {1014, "TCP_24114_Halvyra_Update.exe", "sim24114.sim", "bin/bank.bin"},
};

// The arguments as the one command line the converter's tools document: words
// separated by blanks, the two paths in quotes.
std::string as_command_line(const std::vector<std::string>& args)
{
    // The quotes exist only in this written form. The argument vector holds the bare paths,
    // because each element already is one argument.
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += ' ';
        // Positions 0 to 5 are the address, 2007 and the four option words; 6 and 7 are the paths.
        // An argument inserted before them would move the quotes to the wrong words.
        line += i >= 6 ? "\"" + args[i] + "\"" : args[i];
    }
    return line;
}

// Default options mean that all four boxes are ticked, hence FW FR PW PR without setting anything.
TEST_F(UpdateCommandTest, ExampleCommandLineOfModelFive)
{
    const auto command = update_command(5, paths, project, "192.168.2.205", UpdateOptions{});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "/opt/tessera/TCP_24105_Update.exe");
    EXPECT_EQ(as_command_line(command->arguments),
              "192.168.2.205 2007 FW FR PW PR \"/opt/tessera/MASTER/sim24105.sim\" "
              "\"/opt/tessera/PROJECTS/Plant A/bin/bank.bin\"");
}

// Runs each row twice, so the program and the paths are shown not to depend on the boxes.
TEST_F(UpdateCommandTest, EveryModelAllBoxesTickedAndAllCleared)
{
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.model);
        const std::string sim = std::string("/opt/tessera/MASTER/") + row.simulation;
        const std::string conf = std::string("/opt/tessera/PROJECTS/Plant A/") + row.configuration;

        const auto on = update_command(row.model, paths, project, "10.0.0.7", UpdateOptions{});
        ASSERT_TRUE(on);
        EXPECT_EQ(on->program, std::filesystem::path("/opt/tessera") / row.program);
        EXPECT_EQ(on->arguments,
                  (std::vector<std::string>{"10.0.0.7", "2007", "FW", "FR", "PW", "PR", sim, conf}));

        // A cleared box puts NO in its place instead of dropping the word. The list keeps its
        // eight entries and the two paths stay at positions 6 and 7.
        const auto off = update_command(row.model, paths, project, "10.0.0.7", {false, false, false, false});
        ASSERT_TRUE(off);
        EXPECT_EQ(off->program, on->program);
        EXPECT_EQ(off->arguments,
                  (std::vector<std::string>{"10.0.0.7", "2007", "NO", "NO", "NO", "NO", sim, conf}));
    }
}

TEST_F(UpdateCommandTest, EachBoxSetsItsOwnWord)
{
    // Cuts out positions 2 to 5, the four option words, so that the address and the paths do not
    // clutter the comparisons.
    const auto args = [&](UpdateOptions o) {
        auto c = update_command(5, paths, project, "1.2.3.4", o);
        return std::vector<std::string>(c->arguments.begin() + 2, c->arguments.begin() + 6);
    };
    // One box at a time ties the order of the UpdateOptions fields to the order of the words. Two
    // swapped fields would pass the all-on and all-off test but fail here.
    EXPECT_EQ(args({true, false, false, false}), (std::vector<std::string>{"FW", "NO", "NO", "NO"}));
    EXPECT_EQ(args({false, true, false, false}), (std::vector<std::string>{"NO", "FR", "NO", "NO"}));
    EXPECT_EQ(args({false, false, true, false}), (std::vector<std::string>{"NO", "NO", "PW", "NO"}));
    EXPECT_EQ(args({false, false, false, true}), (std::vector<std::string>{"NO", "NO", "NO", "PR"}));
}

// These models take their settings from Ethernet_Update.xml, so address, options and paths must
// not appear as arguments.
TEST_F(UpdateCommandTest, EthernetModelsRunTheGenericProgramWithoutArguments)
{
    for (ModelType model : {3, 6, 15}) {
        SCOPED_TRACE(model);
        EXPECT_TRUE(uses_ethernet_update(model));
        const auto command = update_command(model, paths, project, "10.0.0.7", UpdateOptions{});
        ASSERT_TRUE(command);
        EXPECT_EQ(command->program, "/opt/tessera/Ethernet_Update.exe");
        EXPECT_TRUE(command->arguments.empty());
    }
    EXPECT_FALSE(uses_ethernet_update(1003));
    // Model 16 is unknown, and that is reported as an empty result, not as a command with an empty
    // program name.
    EXPECT_FALSE(update_command(16, paths, project, "10.0.0.7", UpdateOptions{}));
}

// Covers both kinds of model, those with their own program and the Ethernet ones, so a new entry
// in the model list cannot be left without an update program.
TEST_F(UpdateCommandTest, EveryKnownModelHasAnUpdateProgram)
{
    for (ModelType model : all_model_types())
        EXPECT_TRUE(update_command(model, paths, project, "10.0.0.7", UpdateOptions{})) << model;
}

// ---- Ethernet_Update.xml ----

std::string header(const char* title, const char* protection)
{
    // The first literal is wrapped in std::string because two character pointers cannot be added.
    // The document has no line breaks or indentation, so none may be put between these pieces.
    return std::string("<Ethernet_Update><Version>1000</Version><Title>") + title +
           "</Title><IP_Address_Dev>192.168.2.205</IP_Address_Dev>"
           "<Application_Port>10000</Application_Port><Boot_Port>2008</Boot_Port>"
           "<Boot_Port_Sec>2007</Boot_Port_Sec><Address_Protection>0x78000</Address_Protection>"
           "<Protections><Protection>" +
           protection + "</Protection></Protections>";
}

// The two flags are the parts that vary with the options: read_back follows the second option, and
// go_to_app_after is 0 when a configuration operation comes next.
std::string firmware_op(const char* file, const char* read_back, const char* go_to_app_after)
{
    return std::string("<Operation><Ope_Protection_Enabled/><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
                       "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address/><Ope_Port>2008</Ope_Port>"
                       "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>") +
           file +
           "</Ope_FileName><Ope_Start_Address>0x8000</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
           "<Ope_Bank_Type>1</Ope_Bank_Type><Ope_Read_Back>" +
           read_back +
           "</Ope_Read_Back><Ope_Write_CSS>1</Ope_Write_CSS><Ope_Address_CSS>0x78100</Ope_Address_CSS>"
           "<Ope_Command_CSS>0x0B</Ope_Command_CSS><Ope_GoToApp_After>" +
           go_to_app_after + "</Ope_GoToApp_After></Operation>";
}

// This operation comes last whenever it is present, so its closing return to the application is
// fixed at 1. The start address depends on the model: 0x5B000 for 3, 0x55000 for 6 and 0x63000 for
// 15.
std::string configuration_op(const char* start, const char* read_back)
{
    return std::string("<Operation><Ope_Protection_Enabled/><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
                       "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address/><Ope_Port>2008</Ope_Port>"
                       "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory>"
                       "<Ope_FileName>/opt/tessera/PROJECTS/Plant A/bin/bank.bin</Ope_FileName>"
                       "<Ope_Start_Address>") +
           start +
           "</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type><Ope_Bank_Type>2</Ope_Bank_Type>"
           "<Ope_Read_Back>" +
           read_back +
           "</Ope_Read_Back><Ope_Write_CSS>0</Ope_Write_CSS><Ope_Address_CSS>0x50100</Ope_Address_CSS>"
           "<Ope_Command_CSS>0x0B</Ope_Command_CSS><Ope_GoToApp_After>1</Ope_GoToApp_After></Operation>";
}

// The four calls cover each combination of the two write options, which alone decide the
// operations that appear.
TEST_F(UpdateCommandTest, EthernetParameterDocumentModelThree)
{
    ProtectionCodes codes;
    codes.model3 = "0x1A3";
    const std::string head = header("Velmora - SW24103 Ethernet Update", "0x1A3");
    // The file name starts with a capital S here, unlike the sim241xx.sim names on the command
    // lines. On a file system that tells case apart these are different files.
    const char* fw = "/opt/tessera/MASTER/Sim24103.sim";
    const auto text = [&](UpdateOptions o) {
        return ethernet_update_text(3, paths, project, "192.168.2.205", o, codes);
    };
    // Firmware only: the converter returns to its application afterwards.
    EXPECT_EQ(text({true, true, false, false}),
              head + "<Operations>" + firmware_op(fw, "1", "1") + "</Operations></Ethernet_Update>");
    // Configuration only.
    EXPECT_EQ(text({false, false, true, true}),
              head + "<Operations>" + configuration_op("0x5B000", "1") + "</Operations></Ethernet_Update>");
    // Both, no read-back: the firmware operation stays in the boot loader.
    EXPECT_EQ(text({true, false, true, false}),
              head + "<Operations>" + firmware_op(fw, "0", "0") + configuration_op("0x5B000", "0") +
                  "</Operations></Ethernet_Update>");
    // Neither.
    EXPECT_EQ(text({false, true, false, true}), head + "<Operations/></Ethernet_Update>");
}

TEST_F(UpdateCommandTest, EthernetParameterDocumentModelSix)
{
    // With no code set, the protection field reads 0x000; it is not left empty.
    const ProtectionCodes codes;  // the defaults
    const std::string head = header("Velmora - SW24106 Ethernet Update", "0x000");
    const char* fw = "/opt/tessera/MASTER/Sim24106.sim";
    const auto text = [&](UpdateOptions o) {
        return ethernet_update_text(6, paths, project, "192.168.2.205", o, codes);
    };
    // The last box asks to read back a configuration that is not written. It has no effect: one
    // firmware operation, without read-back.
    EXPECT_EQ(text({true, false, false, true}),
              head + "<Operations>" + firmware_op(fw, "0", "1") + "</Operations></Ethernet_Update>");
    // The mirror case: reading back the firmware is ticked but writing it is not, so only the
    // configuration operation appears, and its own read-back flag stays 0.
    EXPECT_EQ(text({false, true, true, false}),
              head + "<Operations>" + configuration_op("0x55000", "0") + "</Operations></Ethernet_Update>");
    // With both parts the firmware operation ends with 0 and only the configuration operation
    // returns to the application.
    EXPECT_EQ(text({true, true, true, true}),
              head + "<Operations>" + firmware_op(fw, "1", "0") + configuration_op("0x55000", "1") +
                  "</Operations></Ethernet_Update>");
    // Without operations the element is written in its self-closing form, and the document itself
    // is still produced.
    EXPECT_EQ(text({false, false, false, false}), head + "<Operations/></Ethernet_Update>");
}

TEST_F(UpdateCommandTest, ModelFifteenTitleAndStartAddress)
{
    ProtectionCodes codes;
    // Only the code of model 15 is set, so finding it in the document shows that the code is
    // picked by model.
    codes.model15 = "0xF0F";
    const std::string text =
        ethernet_update_text(15, paths, project, "192.168.2.205", {false, false, true, false}, codes);
    EXPECT_EQ(text, header("Velmora - SW24115 Ethernet Update", "0xF0F") + "<Operations>" +
                        configuration_op("0x63000", "0") + "</Operations></Ethernet_Update>");
    // Model 5 has a program of its own, so there is no document and the text is empty.
    EXPECT_EQ(ethernet_update_text(5, paths, project, "192.168.2.205", {}, codes), "");
}

// Ties the written file to ethernet_update_text, whose content the tests above check in detail.
TEST(CompileXmlParameter, WritesTheDocumentInTheProgramFolderReplacingAnEarlierOne)
{
    const test::ScratchDir scratch("tessera-update-xml");
    const std::filesystem::path& dir = scratch.path();
    const ProgramPaths paths = ProgramPaths::beside(dir);
    const auto file = dir / "Ethernet_Update.xml";
    { std::ofstream(file) << "an earlier, much longer document that must be gone afterwards ..........."; }

    // The project folder is never created here; its path only goes into the text.
    Compile_XML_Parameter(6, paths, dir / "PROJECTS" / "P", "10.0.0.7", UpdateOptions{}, ProtectionCodes{});
    // Binary mode compares the bytes as they are on disk, without line end translation.
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(),
              ethernet_update_text(6, paths, dir / "PROJECTS" / "P", "10.0.0.7", UpdateOptions{}, {}));
    // rfind with start position 0 can only match at the beginning, so this means "starts with":
    // nothing, not even an XML declaration, precedes the root element.
    EXPECT_EQ(content.str().rfind("<Ethernet_Update>", 0), 0u);

    // Other models leave it alone.
    Compile_XML_Parameter(5, paths, dir / "PROJECTS" / "P", "10.0.0.8", UpdateOptions{}, ProtectionCodes{});
    // The second call used another address and a model whose document is empty, so any write would
    // show as a difference from the first content.
    std::ifstream again(file, std::ios::binary);
    std::stringstream after;
    after << again.rdbuf();
    EXPECT_EQ(after.str(), content.str());
}

TEST(CompileXmlParameter, PrivateDocumentStaysPrivate)
{
    // The document holds the boot loader's protection code: a copy the user
    // made readable to the owner only stays that way.
    const test::ScratchDir scratch("tessera-update-xml-mode");
    const ProgramPaths paths = ProgramPaths::beside(scratch.path());
    const auto file = scratch.path() / "Ethernet_Update.xml";
    { std::ofstream(file) << "<Ethernet_Update/>"; }
    // The mode must be set before the call, as it is the state that has to survive the rewriting.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    Compile_XML_Parameter(3, paths, scratch.path() / "PROJECTS" / "P", "10.0.0.7", UpdateOptions{},
                          ProtectionCodes{});
    // Compares the complete set of permission bits, so one more for group or others fails.
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file started as an empty element. Finding the title proves that it was really rewritten,
    // since an untouched file would keep its mode as well.
    EXPECT_NE(text.find("<Title>Velmora - SW24103 Ethernet Update</Title>"), std::string::npos);
}

}  // namespace
}  // namespace tessera
