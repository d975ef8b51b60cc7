/*
 * Builds the PROFINET device description as a pugixml tree, turns it into text and writes it to
 * disk. write_gsdml_file drives the work: it takes the two data lengths from the settings, has
 * gsdml_document produce the text and replaces the target in one atomic write. gsdml_document lays
 * out the skeleton and hands the application process to add_access_point, add_module and add_lists
 * in turn; append order is output order. The elements refer to each other by literal ID and TextId
 * strings, which must agree across these functions.
 */
#include "descriptors/Gsdml.h"

#include <initializer_list>
#include <sstream>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "descriptors/ProfinetFileName.h"
#include "editors/ParGen.h"
#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"

namespace tessera {

namespace {

// Serves both as the default namespace and as the first half of xsi:schemaLocation in
// gsdml_document; a schema is matched by namespace, so the two must stay equal.
constexpr const char* kGsdmlNamespace = "http://www.profibus.com/GSDML/2003/11/DeviceProfile";
constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
// A relative Windows path; each doubled backslash is one backslash in the output.
constexpr const char* kSchemaFile = "..\\xsd\\GSDML-DeviceProfile-v2.31.xsd";

using Attributes = std::initializer_list<std::pair<const char*, std::string_view>>;

// Appends an element after the parent's existing children and sets its attributes in list order,
// so the order of calls and lists fixes the layout of the output. The returned node is a light
// handle into the document, which owns the element; it must not outlive the document. The values
// are views read only during the call, so a temporary such as std::to_string(i) may be passed.
pugi::xml_node add(pugi::xml_node parent, const char* name, Attributes attributes = {})
{
    pugi::xml_node node = parent.append_child(name);
    // A string_view need not end in a zero byte, while set_value takes a C string; the std::string
    // copy supplies the terminator, and pugixml keeps its own copy of the value.
    for (const auto& [attribute, value] : attributes)
        node.append_attribute(attribute).set_value(std::string(value).c_str());
    return node;
}

// For elements whose content is text rather than attributes. pugixml escapes reserved characters
// on saving, so pass the text unescaped.
void add_text(pugi::xml_node parent, const char* name, const char* text)
{
    parent.append_child(name).text().set(text);
}

// Accepts the document itself as well as an element, because xml_document is an xml_node;
// gsdml_document uses that to put a comment before the root element.
void add_comment(pugi::xml_node parent, const char* text)
{
    parent.append_child(pugi::node_comment).set_value(text);
}

// An element holding Name and InfoText references (and further children the caller adds).
pugi::xml_node add_module_info(pugi::xml_node parent, const char* name_id, const char* info_id)
{
    // Name and InfoText come first; VendorName and OrderNumber end up behind them because callers
    // append those to the returned node.
    pugi::xml_node info = add(parent, "ModuleInfo");
    add(info, "Name", {{"TextId", name_id}});
    add(info, "InfoText", {{"TextId", info_id}});
    return info;
}

// A text identifier with its wording. Both pointers refer to string literals, so nothing is owned
// and the tables can be constexpr. The id must match the TextId strings that the element builders
// use.
struct ExternalText {
    const char* id;
    const char* value;
};

// The texts after the device's own info text, in file order.
constexpr ExternalText kTexts[] = {
    {"IDT_NAME_DAP1", "KNXSlave"},
    {"IDT_INFO_DAP1", "KNX Adapter"},
    {"IDT_SUBSLOT_1", "Subslot 1"},
    {"IDT_SUBSLOT_Interface", "Interface"},
    {"IDT_SUBSLOT_Port1", "Port 1"},
    {"IDT_SUBSLOT_Port2", "Port 2"},
    {"IDT_RECORD_NAME_Head", "Parameters of head module"},
    {"IDT_REF_Power", "Percent power"},
    {"IDT_NAME_VS1", "Submodule V1"},
    {"IDT_INFO_VS1", "Description of submodule V1"},
    {"IDT_NAME_IS", "I"},
    {"IDT_NAME_PS1", "P1"},
    {"IDT_NAME_PS2", "P2"},
    {"IDT_NAME_M1", "Module"},
    {"IDT_INFO_M1", "device KNXSlave"},
    {"IDT_NAME_FAP", "FAP for KNXSlave"},
    {"IDT_INFO_FAP", "Description of FAP for KNXSlave"},
    {"IDT_RECORD_NAME_SlotCluster", "Parameters of the FAP"},
    {"IDT_REF_SlotClusterBegin", "Beginning of slot cluster"},
    {"IDT_NAME_M_PB1", "KNXSlave "},
    {"IDT_INFO_M_PB1", "Description of KNXSlave"},
    {"IDT_NAME_S_PB1", "Module of a KNXSlave"},
    {"IDT_INFO_S_PB1", "Description of module of a KNXSlave"},
    {"IDT_PB_Input", "Digital input KNXSlave"},
    {"IDT_PB_InputBit0", "Digital input bit KNXSlave"},
    {"IDT_NAME_S1", "Submodule 1"},
    {"IDT_INFO_S1", "Description of submodule 1"},
    {"IDT_Input_1", "Input byte"},
    {"IDT_Output_1", "Output word"},
    {"IDT_CATEGORY_DI", "Digital Input"},
    {"IDT_INFO_DI", "Description of digital input"},
    {"IDT_CATEGORY_DO", "Digital output"},
    {"IDT_INFO_DO", "Description of digital output"},
    {"IDT_NAME_M1_IDT_REF_channel", "Canale x"},
    {"IDT_REF_reaction_to_cpu_stop", "Reaction to CPU STOP"},
    {"IDT_NAME_M1_Base_Parameters", "Base Parameters"},
};

// The assignment texts carry Value before TextId.
constexpr ExternalText kAssignTexts[] = {
    {"IDT_ASSIGN_do_set_substitude_values", "Output substitute value"},
    {"IDT_ASSIGN_do_values_will_hold", "Keep last value"},
    {"IDT_ASSIGN_do_continue_counting", "Continue operation"},
};

// Depends on neither model nor settings, so the header is the same for both brands.
void add_profile_header(pugi::xml_node root)
{
    pugi::xml_node header = add(root, "ProfileHeader");
    add_text(header, "ProfileIdentification", "PROFINET Device Profile");
    add_text(header, "ProfileRevision", "1.00");
    add_text(header, "ProfileName", "Device Profile for PROFINET Devices");
    add_text(header, "ProfileSource", "PROFIBUS Nutzerorganisation e. V. (PNO)");
    add_text(header, "ProfileClassID", "Device");
    pugi::xml_node reference = add(header, "ISO15745Reference");
    add_text(reference, "ISO15745Part", "4");
    add_text(reference, "ISO15745Edition", "1");
    add_text(reference, "ProfileTechnology", "GSDML");
}

// Describes the head of the device: its subslots, the module it accepts, and the interface and
// port submodules. `vendor` is the only value that varies; the rest is literal.
void add_access_point(pugi::xml_node process, std::string_view vendor)
{
    pugi::xml_node list = add(process, "DeviceAccessPointList");
    pugi::xml_node dap = add(list, "DeviceAccessPointItem",
                             {{"PNIO_Version", "V2.3"},
                              {"RequiredSchemaVersion", "V2.25"},
                              {"ID", "IDD_1"},
                              {"PhysicalSlots", "0..4"},
                              {"ModuleIdentNumber", "0x00000001"},
                              {"MinDeviceInterval", "64"},
                              {"ImplementationType", "SERIAL"},
                              {"DNS_CompatibleName", "SERIAL"},
                              {"FixedInSlots", "0"},
                              {"ObjectUUID_LocalIndex", "1"},
                              {"MultipleWriteSupported", "true"},
                              {"MaxSupportedRecordSize", "8192"},
                              {"ParameterizationSpeedupSupported", "true"},
                              {"PowerOnToCommReady", "350"},
                              {"DeviceAccessSupported", "true"},
                              {"SharedDeviceSupported", "true"},
                              {"CheckDeviceID_Allowed", "false"},
                              {"NameOfStationNotTransferable", "true"}});

    pugi::xml_node info = add_module_info(dap, "IDT_NAME_DAP1", "IDT_INFO_DAP1");
    add(info, "VendorName", {{"Value", vendor}});
    add(info, "OrderNumber", {{"Value", "HD24112-A1"}});

    // The numbers 32768 to 32770 return as SubslotNumber of the interface and port submodules
    // below. Change them in both places, or a subslot text would belong to no submodule.
    pugi::xml_node subslots = add(dap, "SubslotList");
    add(subslots, "SubslotItem", {{"SubslotNumber", "0"}, {"TextId", "IDT_SUBSLOT_1"}});
    add(subslots, "SubslotItem", {{"SubslotNumber", "32768"}, {"TextId", "IDT_SUBSLOT_Interface"}});
    add(subslots, "SubslotItem", {{"SubslotNumber", "32769"}, {"TextId", "IDT_SUBSLOT_Port1"}});
    add(subslots, "SubslotItem", {{"SubslotNumber", "32770"}, {"TextId", "IDT_SUBSLOT_Port2"}});

    // 1440 in each direction equals GsdmlLengths::kMax, and 2880 is the sum of both. Raising the
    // accepted module lengths means raising these as well.
    add(dap, "IOConfigData",
        {{"MaxInputLength", "1440"}, {"MaxOutputLength", "1440"}, {"MaxDataLength", "2880"}});

    pugi::xml_node usable = add(dap, "UseableModules");
    // IDM_1 is the ID of the ModuleItem that add_module creates; slot 1 lies within the
    // PhysicalSlots range 0..4 declared above.
    add(usable, "ModuleItemRef", {{"ModuleItemTarget", "IDM_1"}, {"FixedInSlots", "1"}});

    pugi::xml_node virtuals = add(dap, "VirtualSubmoduleList");
    pugi::xml_node submodule =
        add(virtuals, "VirtualSubmoduleItem", {{"ID", "IDS_V1"}, {"SubmoduleIdentNumber", "0x00000000"}});
    add(submodule, "IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    add_module_info(submodule, "IDT_NAME_VS1", "IDT_INFO_VS1");

    pugi::xml_node system = add(dap, "SystemDefinedSubmoduleList");
    pugi::xml_node interface = add(system, "InterfaceSubmoduleItem",
                                   {{"ID", "IDS_I"},
                                    {"SubmoduleIdentNumber", "0x00000001"},
                                    {"SubslotNumber", "32768"},
                                    {"TextId", "IDT_NAME_IS"},
                                    {"SupportedRT_Classes", "RT_CLASS_1"},
                                    {"SupportedProtocols", "SNMP;LLDP"},
                                    {"SupportedMibs", "MIB2"}});
    pugi::xml_node relations = add(interface, "ApplicationRelations");
    add(relations, "TimingProperties",
        {{"SendClock", "32"}, {"ReductionRatio", "1 2 4 8 16 32 64 128 256 512"}});
    // The two ports share one SubmoduleIdentNumber and the same delays; only ID, subslot and name
    // text tell them apart.
    add(system, "PortSubmoduleItem",
        {{"ID", "IDS_P1"},
         {"SubmoduleIdentNumber", "0x00000002"},
         {"SubslotNumber", "32769"},
         {"TextId", "IDT_NAME_PS1"},
         {"MaxPortRxDelay", "350"},
         {"MaxPortTxDelay", "160"}});
    add(system, "PortSubmoduleItem",
        {{"ID", "IDS_P2"},
         {"SubmoduleIdentNumber", "0x00000002"},
         {"SubslotNumber", "32770"},
         {"TextId", "IDT_NAME_PS2"},
         {"MaxPortRxDelay", "350"},
         {"MaxPortTxDelay", "160"}});

    // Both texts go out as XML comments, so a parser of the file sees no FieldbusIntegrationSlots
    // element.
    add_comment(dap, "The following element tells the engineering tool that the device supports "
                     "fieldbus integration (slot clusters)");
    add_comment(dap, "<FieldbusIntegrationSlots MaxSupported=\"127\" Range=\"100..9999\"/>");
}

// Describes the one module, with its data lengths and its single parameter record. `lengths` is
// written as given: the range check sits in read_gsdml_lengths, so a caller that fills the struct
// itself must keep to kMin..kMax.
void add_module(pugi::xml_node process, const GsdmlLengths& lengths)
{
    add_comment(process, "The normal module carrying the FAP");
    pugi::xml_node modules = add(process, "ModuleList");
    pugi::xml_node module =
        add(modules, "ModuleItem", {{"ID", "IDM_1"}, {"ModuleIdentNumber", "0x00000001"}});
    pugi::xml_node info = add_module_info(module, "IDT_NAME_M1", "IDT_INFO_M1");
    add(info, "OrderNumber", {{"Value", "12345-0040-M"}});

    pugi::xml_node virtuals = add(module, "VirtualSubmoduleList");
    pugi::xml_node submodule =
        add(virtuals, "VirtualSubmoduleItem", {{"ID", "IDM_1"}, {"SubmoduleIdentNumber", "0x00000001"}});

    // Directions are the controller's: settings with PROFINET_NB_OUT 100 and PROFINET_NB_IN 20
    // give Input a Length of 100 and Output one of 20.
    const std::string input = std::to_string(lengths.input);
    const std::string output = std::to_string(lengths.output);
    pugi::xml_node io = add(submodule, "IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    add(add(io, "Input"), "DataItem",
        {{"DataType", "OctetString"}, {"Length", input}, {"TextId", "IDT_Input_1"}});
    add(add(io, "Output"), "DataItem",
        {{"DataType", "OctetString"}, {"Length", output}, {"TextId", "IDT_Output_1"}});

    pugi::xml_node records = add(submodule, "RecordDataList");
    // The record is two bytes long, both preset to zero by Const, and Ref occupies bits 0 and 1 of
    // byte 0. Two bits could hold 0 to 3, but AllowedValues ends at 2 because only three
    // assignment texts exist.
    pugi::xml_node record = add(records, "ParameterRecordDataItem", {{"Index", "128"}, {"Length", "2"}});
    add(record, "Name", {{"TextId", "IDT_NAME_M1_IDT_REF_channel"}});
    add(record, "Const", {{"ByteOffset", "0"}, {"Data", "0x00,0x00"}});
    // DefaultValue 2 selects the third entry of kAssignTexts, "Continue operation", by way of the
    // ValueItem that add_lists creates under IDV_reaction_to_cpu_stop.
    add(record, "Ref",
        {{"TextId", "IDT_REF_reaction_to_cpu_stop"},
         {"ID", "IDT_REF_reaction_to_cpu_stop"},
         {"Visible", "true"},
         {"DataType", "BitArea"},
         {"ByteOffset", "0"},
         {"BitOffset", "0"},
         {"BitLength", "2"},
         {"DefaultValue", "2"},
         {"AllowedValues", "0..2"},
         {"ValueItemTarget", "IDV_reaction_to_cpu_stop"}});
    // The parameter is reached through a chain of IDs: the channel menu refers to the base menu,
    // and the base menu to the Ref above. These IDs are spelled like text identifiers, so renaming
    // one means following both uses.
    pugi::xml_node menus = add(record, "MenuList");
    pugi::xml_node channel = add(menus, "MenuItem", {{"ID", "IDT_NAME_M1_IDT_REF_channel"}});
    add(channel, "Name", {{"TextId", "IDT_NAME_M1_IDT_REF_channel"}});
    add(channel, "MenuRef", {{"MenuTarget", "IDT_NAME_M1_Base_Parameters"}});
    pugi::xml_node base = add(menus, "MenuItem", {{"ID", "IDT_NAME_M1_Base_Parameters"}});
    add(base, "Name", {{"TextId", "IDT_NAME_M1_Base_Parameters"}});
    add(base, "ParameterRef", {{"ParameterTarget", "IDT_REF_reaction_to_cpu_stop"}});

    // The submodule shows the same name and info text as the module that holds it.
    add_module_info(submodule, "IDT_NAME_M1", "IDT_INFO_M1");
}

// Adds what the other elements point to: the value texts of the parameter, the categories and the
// wording behind each TextId. A new TextId in one of the builders therefore needs an entry in
// kTexts or kAssignTexts.
void add_lists(pugi::xml_node process, std::string_view device_info)
{
    pugi::xml_node values = add(process, "ValueList");
    pugi::xml_node item = add(values, "ValueItem", {{"ID", "IDV_reaction_to_cpu_stop"}});
    pugi::xml_node assignments = add(item, "Assignments");
    // The position in kAssignTexts is the parameter value: 0 substitutes, 1 keeps the last value,
    // 2 continues. Reordering the table changes what a value means; a fourth entry needs this
    // bound and AllowedValues in add_module changed too.
    for (int i = 0; i < 3; ++i)
        add(assignments, "Assign", {{"TextId", kAssignTexts[i].id}, {"Content", std::to_string(i)}});

    pugi::xml_node categories = add(process, "CategoryList");
    pugi::xml_node di = add(categories, "CategoryItem", {{"ID", "IDC_DI"}, {"TextId", "IDT_CATEGORY_DI"}});
    add(di, "InfoText", {{"TextId", "IDT_INFO_DI"}});
    pugi::xml_node dout = add(categories, "CategoryItem", {{"ID", "IDC_DO"}, {"TextId", "IDT_CATEGORY_DO"}});
    add(dout, "InfoText", {{"TextId", "IDT_INFO_DO"}});

    pugi::xml_node texts = add(add(process, "ExternalTextList"), "PrimaryLanguage");
    // The only text that depends on the brand, hence not part of the constant tables.
    add(texts, "Text", {{"TextId", "IDT_INFO_Device"}, {"Value", device_info}});
    for (const ExternalText& text : kTexts)
        add(texts, "Text", {{"TextId", text.id}, {"Value", text.value}});
    for (const ExternalText& text : kAssignTexts)
        add(texts, "Text", {{"Value", text.value}, {"TextId", text.id}});
}

// Collects what pugixml saves in a string. The library may deliver a document in several blocks,
// so write appends; a second document needs a fresh writer.
class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override
    {
        // The block carries no terminating zero; `size` alone marks its end.
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

} // namespace

// Both settings pass through the same reader, PROFINET_NB_OUT first, so when both are out of range
// the error names that one.
GsdmlLengths read_gsdml_lengths(const std::filesystem::path& pargen)
{
    const ParGenDocument settings = load_pargen_document(pargen);
    // A parse failure is reported in the returned object, so it has to be turned into an exception
    // here, before any setting is looked up.
    if (settings.unreadable())
        throw ParseError(pargen, "the document cannot be read: " + settings.error);
    GsdmlLengths lengths;
    // A number outside what the file may declare is refused rather than
    // written into a file the engineering tools reject.
    auto read = [&](std::string_view key) {
        const auto text = settings.text(key);
        // Two cases fall back to 1438: the setting is absent, or its text is no number. A number
        // goes on to the range check, so "abc" gives 1438 while "0" and "1441" throw.
        const std::int64_t length =
            text ? cell_integer_or(*text, GsdmlLengths::kDefault) : GsdmlLengths::kDefault;
        if (length < GsdmlLengths::kMin || length > GsdmlLengths::kMax)
            throw ParseError(pargen, "the setting " + std::string(key) + " is " + std::to_string(length) +
                                         "; the GSDML file takes a length of " +
                                         std::to_string(GsdmlLengths::kMin) + " to " +
                                         std::to_string(GsdmlLengths::kMax) + " bytes");
        return length;
    };
    // What the converter sends is what the controller receives.
    lengths.input = read("PROFINET_NB_OUT");
    lengths.output = read("PROFINET_NB_IN");
    return lengths;
}

// Builds the tree from the top down, saves it to memory and converts the line ends; the disk is
// not touched.
std::string gsdml_document(ModelType model, const GsdmlLengths& lengths)
{
    if (!gsdml_applies(model))
        return {};
    // Past the guard the model is 12 or 1012, so one comparison settles the brand.
    const std::string_view brand = model == 1012 ? "Halvyra" : "Velmora";
    const std::string device_info = std::string(brand) + " Gateways";

    pugi::xml_document doc;
    // The declaration must be the first node. Since the document brings its own, pugixml adds no
    // default declaration on saving.
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("iso-8859-1");
    add_comment(doc, "A fieldbus integration example.");

    // schemaLocation holds pairs of namespace and location, separated by a space.
    const std::string schema_location = std::string(kGsdmlNamespace) + " " + kSchemaFile;
    pugi::xml_node root = add(doc, "ISO15745Profile",
                              {{"xmlns", kGsdmlNamespace},
                               {"xmlns:xsi", kSchemaInstanceNamespace},
                               {"xsi:schemaLocation", schema_location}});
    add_profile_header(root);

    pugi::xml_node body = add(root, "ProfileBody");
    pugi::xml_node identity = add(body, "DeviceIdentity", {{"VendorID", "0x1111"}, {"DeviceID", "0x0118"}});
    add(identity, "InfoText", {{"TextId", "IDT_INFO_Device"}});
    add(identity, "VendorName", {{"Value", brand}});
    pugi::xml_node function = add(body, "DeviceFunction");
    add(function, "Family", {{"MainFamily", "Gateway"}, {"ProductFamily", "HD24112"}});

    pugi::xml_node process = add(body, "ApplicationProcess");
    // All three append to the same element, so their order gives the order of the lists: access
    // points, modules, then values, categories and texts.
    add_access_point(process, brand);
    add_module(process, lengths);
    add_lists(process, device_info);

    StringWriter writer;
    doc.save(writer, "\t", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    // The engineering tools that import the file run on Windows: CR LF line ends.
    std::string text;
    // Allows for one line end per 16 bytes: 16000 bytes reserve 17000, room for 1000 carriage
    // returns. Too low a guess costs only a reallocation.
    text.reserve(writer.text.size() + writer.text.size() / 16);
    // Going byte by byte works in UTF-8, where the line feed value never occurs inside a
    // multi-byte character. The loop expects bare line feeds; an existing CR LF would become CR CR
    // LF.
    for (const char c : writer.text) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

void write_gsdml_file(ModelType model, const Project& project, const std::filesystem::path& target)
{
    // Tested before the settings are read, so a model without this file neither fails on bad
    // settings nor replaces the target with the empty text gsdml_document returns for it.
    if (!gsdml_applies(model))
        return;
    const GsdmlLengths lengths = read_gsdml_lengths(project.file(SectionFile::ParGen));
    // The whole text exists before the write starts, and a ParseError from the read above leaves
    // before the target is touched.
    write_file_atomic(target, gsdml_document(model, lengths));
}

} // namespace tessera
