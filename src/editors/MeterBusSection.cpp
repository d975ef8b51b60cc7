// The network document as a section of the project: its check as the
// command line runs it, its strict reading, and the nodes the image leaves
// out with their reasons.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editors/MeterBus.h"
#include "editors/MeterBusLists.h"
#include "shell/CellNumber.h"
#include "shell/CharCodes.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

// Message entries of the section check and of the compile's reports.
enum : int {
    kMBusTypeOutOfList = 1079,
    kAttribute,
    kWirePortAbsent,
    kWirelessPortAbsent,
    kNoSettings,
    kNoEnabledVariable,
    kNodeDisabled,
    kLeftOut,
    kSavedMetersLeftOut,
    kInVariable,
    kUnitTextTooLong = 1078, // also the variable page's message
};

} // namespace

// --- Command line ---------------------------------------------------------------------------------

bool mbus_network_applies(ModelType model) { return is_mbus_model(model); }

namespace {

// "3 ("Water")": a node or a variable as messages name it.
std::string numbered(int number, std::string_view description)
{
    std::string text = std::to_string(number);
    if (!description.empty())
        text += " (\"" + std::string(description) + "\")";
    return text;
}

std::vector<pugi::xml_node> elements_of(const pugi::xml_node& parent)
{
    std::vector<pugi::xml_node> out;
    for (const pugi::xml_node& child : parent.children())
        if (child.type() == pugi::node_element)
            out.push_back(child);
    return out;
}

// What the document holds that the network read from it cannot show: an
// "MBus_Type" other than 0 or 1 (read as wired), and unit texts too long for
// their length byte.
CheckResult check_mbus_document(const pugi::xml_node& root)
{
    int node_number = 0;
    for (const pugi::xml_node& node : elements_of(root)) {
        ++node_number;
        const pugi::xml_attribute type = node.attribute("MBus_Type");
        const auto value = type ? cell_integer(type.value()) : std::optional<std::int64_t>(kWiredMBus);
        if (!value || (*value != kWirelessMBus && *value != kWiredMBus))
            return Message(kMBusTypeOutOfList)
                .value(numbered(node_number, node.attribute("Descrizione").value()))
                .entry(kAttribute)
                .value("MBus_Type=\"" + std::string(type.value()) + "\"");
    }
    return std::nullopt;
}

CheckResult check_unit_texts(const MBusNetwork& network)
{
    for (std::size_t n = 0; n < network.size(); ++n)
        for (std::size_t v = 0; v < network[n].Var_List.size(); ++v) {
            const TVariabile& variable = network[n].Var_List[v];
            if (variable.Type_Of_Data == kTypeVifAscii &&
                char_code_low_bytes(variable.VIF_ASCII).size() > kMBusMaxUnitText)
                return Message(kUnitTextTooLong)
                    .value(": node " + numbered(static_cast<int>(n) + 1, network[n].Description))
                    .entry(kInVariable)
                    .value(numbered(static_cast<int>(v) + 1, variable.Description));
        }
    return std::nullopt;
}

} // namespace

std::uint8_t mbus_type_of(std::int64_t value)
{
    return value == kWirelessMBus ? kWirelessMBus : kWiredMBus;
}

CheckResult check_mbus_network(ModelType, const Project& project)
{
    const std::filesystem::path path = project.file(SectionFile::MBus);
    const auto loaded = read_document(path);
    if (!loaded)
        return std::nullopt;
    if (CheckResult failure = check_mbus_document(loaded->root()))
        return failure;
    const MBusNetwork network = parse_mbus_network(loaded->root(), path);
    if (CheckResult failure = check_unit_texts(network))
        return failure;
    return check_bytes_used(network);
}

namespace {

struct ListRange {
    const char* attribute;
    std::int64_t low;
    std::int64_t high;
    std::optional<std::int64_t> also = std::nullopt;  // one more value outside the range that is accepted
};

// Node attributes holding an index into a list of the editor.
constexpr ListRange kNodeLists[] = {
    {"Swap_IN", 0, 1},       {"Node_ID_Type", 0, 1},
    {"Var_List_Type", 0, 1}, {"Cut_After", 0, mbus::kCutAfterListSize - 1},
    {"MBus_Type", 0, 1},
};
// Variable attributes holding an index into a list. The scan saves a record
// without Type of Data as 65535 and one without a Dimension as 255; the
// decoder gives VIFE indices past the editor's list for codes it lacks, and
// subunits past 10 (both within the image's byte).
constexpr ListRange kVariableLists[] = {
    {"Type", 0, static_cast<std::int64_t>(std::size(mbus::kTypeOfDataList)) - 1, 65535},
    {"Fun_Field", 0, static_cast<std::int64_t>(std::size(mbus::kFunctionFieldList)) - 1},
    {"Dim", 0, static_cast<std::int64_t>(std::size(mbus::kDimensionList)) - 1, 255},
    {"Unit", 0, 255},
    {"VIFE", 0, 255},
    {"Post_Operation", 0, static_cast<std::int64_t>(std::size(mbus::kPostOperationList)) - 1},
};

void strict_lists(const pugi::xml_node& element, std::span<const ListRange> lists,
                  const std::filesystem::path& file, int row, const std::string& where,
                  std::vector<StrictFinding>& out)
{
    for (const ListRange& list : lists) {
        const pugi::xml_attribute attribute = element.attribute(list.attribute);
        if (!attribute)
            continue;
        const auto value = cell_integer(attribute.value(), CellWidth::I64);
        if (value && ((*value >= list.low && *value <= list.high) || value == list.also))
            continue;
        std::string problem = where + ": \"" + std::string(attribute.value()) + "\" is ";
        problem += value
                       ? "outside its list (" + std::to_string(list.low) + ".." + std::to_string(list.high) +
                             (list.also ? " or " + std::to_string(*list.also) : std::string()) + ")"
                       : "not a number";
        out.push_back({file, row, list.attribute, problem});
    }
}

} // namespace

std::vector<StrictFinding> strict_mbus_document(const std::filesystem::path& file)
{
    std::vector<StrictFinding> out = strict_root_only(file, kMBusRoot);
    if (!out.empty())
        return out;
    const LoadedDocument loaded = load_document(file);
    if (!loaded.ok())
        return out;
    int node_number = 0;
    for (const pugi::xml_node& node : elements_of(loaded.root())) {
        ++node_number;
        const std::string node_name = "node " + numbered(node_number, node.attribute("Descrizione").value());
        strict_lists(node, kNodeLists, file, node_number, node_name, out);
        int variable_number = 0;
        for (const pugi::xml_node& variable : elements_of(node)) {
            ++variable_number;
            strict_lists(variable, kVariableLists, file, node_number,
                         node_name + ", variable " +
                             numbered(variable_number, variable.attribute("Desc").value()),
                         out);
        }
    }
    return out;
}

// --- Nodes the image leaves out -------------------------------------------------------------------

std::optional<LeftOutReason> mbus_port_left_out(const ParGenDocument& settings, bool wireless)
{
    if (!settings.exists())
        return LeftOutReason::NoSettings;
    const std::string_view key = wireless ? "MBus_Options_Wireless_Present" : "MBus_Options_Wire_Present";
    const auto text = settings.text(key);
    if (!text || cell_integer_or(*text, 0) != 1)
        return wireless ? LeftOutReason::WirelessPortAbsent : LeftOutReason::WirePortAbsent;
    return std::nullopt;
}

namespace {

int reason_entry(LeftOutReason reason)
{
    switch (reason) {
    case LeftOutReason::Disabled:
        return kNodeDisabled;
    case LeftOutReason::NoEnabledVariable:
        return kNoEnabledVariable;
    case LeftOutReason::NoSettings:
        return kNoSettings;
    case LeftOutReason::WirePortAbsent:
        return kWirePortAbsent;
    case LeftOutReason::WirelessPortAbsent:
        return kWirelessPortAbsent;
    }
    return kNodeDisabled;
}

} // namespace

Message left_out_warning(std::string_view file, int node_number, std::string_view description,
                         LeftOutReason reason)
{
    return Message()
        .value(std::string(file) + ": node " + numbered(node_number, description))
        .entry(kLeftOut)
        .entry(reason_entry(reason));
}

std::optional<Message> saved_meters_left_out(const std::filesystem::path& pargen, bool wireless)
{
    if (const auto reason = mbus_port_left_out(load_pargen_document(pargen), wireless))
        return Message(kSavedMetersLeftOut).entry(reason_entry(*reason));
    return std::nullopt;
}

std::string variable_location(int node_number, const pugi::xml_node& node, int variable_number,
                              const pugi::xml_node& variable)
{
    return "node " + numbered(node_number, node.attribute("Descrizione").value()) + ", variable " +
           numbered(variable_number, variable.attribute("Desc").value());
}

}  // namespace tessera
