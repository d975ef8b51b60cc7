/*
 * Checks a typed IPv4 address and turns a model number plus the chosen options into what its
 * update program needs. Two constant tables split the models: a row of kUpdatePrograms gets all
 * its work as command-line arguments, while a row of kEthernetModels gets no arguments and reads
 * an XML document instead. For that second group Compile_XML_Parameter therefore has to run before
 * the program from update_command is started. Nothing here launches a process, and no state is
 * kept between calls.
 */
#include "update/BootTCP.h"

#include <pugixml.hpp>

#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/TextTrim.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

// One row of the update-program table.
struct UpdateProgramRow {
    ModelType model;
    const char* program;     // in ProgramDir
    const char* simulation;  // firmware simulation file in MasterDir
    bool bank_folder;        // the bin folder (both bank files) rather than bin/bank.bin
};

// Searched by exact model number, so the order of rows is free. Models 3, 6 and 15 are absent
// because kEthernetModels holds them; 1003 is here although 3 is not. A new model needs a row in
// one of the two tables and a case in boot_device_code, or its device code stays empty.
constexpr UpdateProgramRow kUpdatePrograms[] = {
    {1, "TCP_24101_Update.exe", "sim24101.sim", false},
    {1001, "TCP_24101_Halvyra_Update.exe", "sim24101.sim", false},
    {2, "TCP_24102_Update.exe", "sim24102.sim", false},
    {1003, "TCP_24103_Halvyra_Update.exe", "sim24103.sim", false},
    {4, "TCP_24104_Update.exe", "sim24104.sim", false},
    {5, "TCP_24105_Update.exe", "sim24105.sim", false},
    {7, "TCP_24107_Update.exe", "sim24107.sim", false},
    {8, "TCP_24108_Update.exe", "sim24108.sim", false},
    {9, "TCP_24109_Update.exe", "sim24109.sim", false},
    {10, "TCP_24110_Update.exe", "sim24110.sim", true},
    {1010, "TCP_24110_Halvyra_Update.exe", "sim24110.sim", true},
    {11, "TCP_24111_Update.exe", "sim24111.sim", false},
    {1011, "TCP_24111_Halvyra_Update.exe", "sim24111.sim", false},
    {12, "TCP_24112_Update.exe", "sim24112.sim", false},
    {1012, "TCP_24112_Halvyra_Update.exe", "sim24112.sim", false},
    {13, "TCP_24113_Update.exe", "sim24113.sim", false},
    {14, "TCP_24114_Update.exe", "sim24114.sim", false},
    {1014, "TCP_24114_Halvyra_Update.exe", "sim24114.sim", false},
};

// What differs between the three models of the Ethernet update program.
struct EthernetUpdateModel {
    ModelType model;
    const char* title;
    const char* simulation;          // firmware simulation file in MasterDir
    const char* conf_start_address;  // converter address of the image's first byte
};

// Being listed here is what makes uses_ethernet_update true, so a new row moves a model to the
// document path with no other switch. ProtectionCodes::for_model keeps its own list of the same
// three models and must grow with this one, otherwise the Protection element comes out empty.
constexpr EthernetUpdateModel kEthernetModels[] = {
    {3, "Velmora - SW24103 Ethernet Update", "Sim24103.sim", "0x5B000"},
    {6, "Velmora - SW24106 Ethernet Update", "Sim24106.sim", "0x55000"},
    {15, "Velmora - SW24115 Ethernet Update", "Sim24115.sim", "0x63000"},
};

// The pointer goes into the constant table, so it stays valid for the whole run. Null means that
// the model is not updated through the document, which callers use as the test.
const EthernetUpdateModel* ethernet_model(ModelType model)
{
    for (const auto& row : kEthernetModels)
        if (row.model == model)
            return &row;
    return nullptr;
}

// The element is appended even when the text is empty, so the document keeps the same set of
// elements whatever the values are. pugixml escapes characters such as & when saving, so paths can
// be passed in raw.
void add_text(pugi::xml_node parent, const char* name, const std::string& text)
{
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty())
        element.text().set(text.c_str());
}

// Filled by position in ethernet_update_text. Several neighbouring fields are plain strings, so
// swapping two of them here would still compile and put values under the wrong elements.
struct OperationValues {
    std::string file_name;
    std::string start_address;
    const char* bank_type;
    bool read_back;
    const char* write_css;
    const char* address_css;
    bool go_to_app_after;
};

// Writes one complete operation; only the fields of OperationValues vary, the rest is the same for
// firmware and configuration. Ope_IP_Address stays empty here, as the converter's address is
// written once, in IP_Address_Dev under the root.
void add_operation(pugi::xml_node operations, const OperationValues& v)
{
    pugi::xml_node op = operations.append_child("Operation");
    add_text(op, "Ope_Protection_Enabled", "");
    add_text(op, "Ope_GoToBoot_Before", "0");
    add_text(op, "Ope_GoToApp_Before", "0");
    add_text(op, "Ope_IP_Address", "");
    add_text(op, "Ope_Port", "2008");
    add_text(op, "Ope_Port_Sec", "2007");
    add_text(op, "Ope_Erase_Memory", "0");
    add_text(op, "Ope_FileName", v.file_name);
    add_text(op, "Ope_Start_Address", v.start_address);
    add_text(op, "Ope_Memory_Type", "0");
    add_text(op, "Ope_Bank_Type", v.bank_type);
    add_text(op, "Ope_Read_Back", v.read_back ? "1" : "0");
    add_text(op, "Ope_Write_CSS", v.write_css);
    add_text(op, "Ope_Address_CSS", v.address_css);
    add_text(op, "Ope_Command_CSS", "0x0B");
    add_text(op, "Ope_GoToApp_After", v.go_to_app_after ? "1" : "0");
}

}  // namespace

// Built from the numbers rather than from the typed parts, so blanks around a part or another
// accepted spelling of a number do not reach the ping.
std::string ValidIp::dotted() const
{
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
           "." + std::to_string(numbers[3]);
}

std::optional<ValidIp> Valid_IP(std::string_view IP)
{
    const std::string_view text = trimmed_text(IP);
    ValidIp ip;
    std::size_t begin = 0;
    for (int i = 0; i < 4; ++i) {
        std::string_view part;
        if (i < 3) {
            const std::size_t dot = text.find('.', begin);
            if (dot == std::string_view::npos)
                return std::nullopt;
            part = text.substr(begin, dot - begin);
            begin = dot + 1;
        } else {
            // After a trailing dot begin equals the length of the text; substr allows that and
            // gives an empty part instead of throwing.
            part = text.substr(begin);
        }
        part = trimmed_text(part);
        // The fallback 1000 lies outside 0..255, so text that cannot be read as an integer is
        // refused by the same range check as a number that is too large.
        const std::int64_t number = cell_integer_or(part, 1000);
        if (number < 0 || number > 255)
            return std::nullopt;
        ip.parts[static_cast<std::size_t>(i)] = std::string(part);
        ip.numbers[static_cast<std::size_t>(i)] = static_cast<int>(number);
    }
    return ip;
}

// The views point to string literals and may be kept. The leading blank belongs to the value, so
// callers can append it directly to the prompt.
std::string_view boot_device_code(ModelType model)
{
    switch (model) {
    case 1: return " HD24101";
    case 2: return " HD24102";
    case 3: return " HD24103";
    case 4: return " HD24104";
    case 5: return " HD24105";
    case 6: return " HD24106";
    case 7: return " HD24107";
    case 8: return " HD24108";
    case 9: return " HD24109";
    case 10: return " HD24110";
    case 11: return " HD24111";
    case 12: return " HD24112";
    case 13: return " HD24113";
    case 14: return " HD24114";
    case 15: return " HD24115";
    case 1001: return " HV-R01-485";
    case 1003: return " HV-R03-TCP";
    case 1010: return " HV-R10";
    case 1011: return " HV-R11";
    case 1012: return " HV-R12";
    case 1014: return " HV-R13";
    default: return {};
    }
}

std::string ProtectionCodes::for_model(ModelType model) const
{
    switch (model) {
    case 3: return model3;
    case 6: return model6;
    case 15: return model15;
    default: return {};
    }
}

bool uses_ethernet_update(ModelType model) { return ethernet_model(model) != nullptr; }

std::optional<UpdateCommand> update_command(ModelType model, const ProgramPaths& paths,
                                            const std::filesystem::path& ProjectDir, const std::string& address,
                                            const UpdateOptions& options)
{
    // Has to come before the table search: these models have no row in kUpdatePrograms and would
    // otherwise be reported as unknown.
    if (uses_ethernet_update(model))
        return UpdateCommand{paths.ProgramDir / kEthernetUpdateProgram, {}};
    for (const auto& row : kUpdatePrograms) {
        if (row.model != model)
            continue;
        const std::filesystem::path bin = ProjectDir / "bin";
        // There are eight arguments in a fixed order. An unticked option becomes "NO" instead of
        // being dropped, so the two paths stay in places seven and eight; with only Firmware
        // ticked the words are FW NO NO NO. Each option is passed on independently, so FR can
        // appear without FW.
        return UpdateCommand{
            paths.ProgramDir / row.program,
            {
                address,
                "2007",
                options.Firmware ? "FW" : "NO",
                options.Read_Firm ? "FR" : "NO",
                options.Conf ? "PW" : "NO",
                options.Read_Conf ? "PR" : "NO",
                (paths.MasterDir / row.simulation).string(),
                (row.bank_folder ? bin : bin / "bank.bin").string(),
            },
        };
    }
    return std::nullopt;
}

std::string ethernet_update_text(ModelType model, const ProgramPaths& paths,
                                 const std::filesystem::path& ProjectDir, const std::string& address,
                                 const UpdateOptions& options, const ProtectionCodes& codes)
{
    const EthernetUpdateModel* row = ethernet_model(model);
    if (!row)
        return {};
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add_text(root, "Version", "1000");
    add_text(root, "Title", row->title);
    add_text(root, "IP_Address_Dev", address);
    add_text(root, "Application_Port", "10000");
    add_text(root, "Boot_Port", "2008");
    add_text(root, "Boot_Port_Sec", "2007");
    add_text(root, "Address_Protection", "0x78000");
    add_text(root.append_child("Protections"), "Protection", codes.for_model(model));
    // The element exists even when neither Firmware nor Conf is ticked; it is then empty.
    // Read_Firm and Read_Conf only set the read-back flag of their own write operation, so without
    // that operation they have no effect, unlike in the argument list.
    pugi::xml_node operations = root.append_child("Operations");
    if (options.Firmware) {
        // After the firmware the converter stays in its boot loader when the
        // configuration follows.
        add_operation(operations, {(paths.MasterDir / row->simulation).string(), "0x8000", "1",
                                   options.Read_Firm, "1", "0x78100", !options.Conf});
    }
    // Added after the firmware, and it always ends with the go-to-application flag at 1. With both
    // ticked the flags are 0 then 1, with firmware alone just 1, so whichever operation comes last
    // returns the converter to its application.
    if (options.Conf) {
        add_operation(operations, {(ProjectDir / "bin" / "bank.bin").string(), row->conf_start_address, "2",
                                   options.Read_Conf, "0", "0x50100", true});
    }
    return document_text(doc);
}

void Compile_XML_Parameter(ModelType model, const ProgramPaths& paths, const std::filesystem::path& ProjectDir,
                           const std::string& address, const UpdateOptions& options,
                           const ProtectionCodes& codes)
{
    // Without this check another model would get the empty text from ethernet_update_text, and
    // writing it would wipe out an existing document.
    if (!uses_ethernet_update(model))
        return;
    // All three models share this one file name, so the document describes only the latest call
    // and has to be written again for each update.
    write_file_atomic(paths.ProgramDir / kEthernetUpdateDocument,
                      ethernet_update_text(model, paths, ProjectDir, address, options, codes));
}

}  // namespace tessera
