#include "editors/MeterBus.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#include "editors/MeterBusLists.h"
#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/CharCodes.h"
#include "shell/Errors.h"
#include "shell/RowAttributes.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

// Message entries of the network editor.
enum : int {
    kStorageNumberRange = 783,
    kTariffRange,
    kLengthRange,
    kPositionRange,
    kPrimaryIdRange,
    kSecondaryIdRange,
    kIdInUse,
    kBytesOverLimit = 801,
    kManufacturerIdRange = 829,
    kAddressRange,
    kVersionRange,
    kDeviceTypeRange,
    kKey1Range, // key n: 832 + n
    kNewPrimaryIdRange = 856,
    kNewSecondaryIdRange,
    kIdNotANumber = 1180,
    kTooManyWiredNodes = 1077,
    kUnitTextTooLong,
};

constexpr std::int64_t kMaxPrimaryId = 255;
constexpr std::int64_t kMaxSecondaryId = 99999999;
constexpr std::int64_t kMaxTariff = 0xFFFFF;
constexpr std::int64_t kMaxLength = 191;
constexpr std::int64_t kMinPosition = 1;
constexpr std::int64_t kMaxPosition = 100;

// --- Reading ----------------------------------------------------------------------------------

using namespace mbus_attr;
using NodeAttributes = RowAttributes<kNodeCount>;
using VariableAttributes = RowAttributes<kVariableCount>;

std::uint8_t low_byte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Scans saved by older versions wrote a wireless address as a signed 32-bit
// number ("-2023406815" for 87654321 hexadecimal): the same 32 bits, written
// back unsigned. Any other text stays as typed.
std::string unsigned_address_text(std::string text)
{
    const auto value = cell_integer(text, CellWidth::I64);
    if (value && *value < 0 && *value >= INT32_MIN)
        return std::to_string(static_cast<std::uint32_t>(static_cast<std::int32_t>(*value)));
    return text;
}

struct Place {
    const std::filesystem::path& file;
    const pugi::xml_node& node;
    int node_number;
    int variable_number;
};

std::int32_t required_integer(const VariableAttributes& a, Variable which, const pugi::xml_node& element,
                              const Place& place)
{
    const auto value = a.integer(which);
    if (!value)
        throw ParseError(place.file,
                         variable_location(place.node_number, place.node, place.variable_number, element) +
                             ": required attribute missing or not a number",
                         0, kVariableNames[which]);
    return static_cast<std::int32_t>(*value);
}

TVariabile read_variable(const pugi::xml_node& element, const Place& place)
{
    const VariableAttributes a(element, kVariableNames);
    TVariabile v;
    v.Enable = a.is_one(kEnable);
    v.Description = a.text(kDesc);
    v.Type_Of_Data = required_integer(a, kType, element, place);
    v.Function_Field = required_integer(a, kFunField, element, place);
    v.Dimension = required_integer(a, kDim, element, place);
    v.Unita = static_cast<std::int32_t>(a.integer_or(kUnit, 0));
    v.Storage_Number = static_cast<std::uint32_t>(a.integer_or(kStoNumber, 0, CellWidth::U32));
    v.Tariff = static_cast<std::int32_t>(a.integer_or(kTariff, 0));
    v.VIFE = low_byte(a.integer_or(kVife, 0));
    v.BCDtoINT = a.is_one(kBcd);
    v.VIF_ASCII = a.text(kVifAscii);
    v.Length = static_cast<std::int32_t>(a.integer_or(kLength, 0));
    v.Conv_Float = a.is_one(kConvFloat);
    v.Force_Int32 = a.is_one(kForceInt32);
    v.Position = low_byte(a.integer_or(kPosition, 1));
    v.Post_Operation = low_byte(a.integer_or(kPostOperation, 0));
    return v;
}

} // namespace

TNodo read_mbus_node(const pugi::xml_node& element)
{
    const NodeAttributes a(element, kNodeNames);
    TNodo n;
    // Scans saved by older versions wrote the flag as "Node_Enable".
    n.Enable = (a[kEnableNode] ? *a[kEnableNode] : a.text(kLegacyEnable)) != "0";
    const std::int64_t primary = a.integer_or(kIdPrimary, 1);
    const std::int64_t secondary = a.integer_or(kIdSecondary, 1);
    n.Description = a.text(kDescription);
    n.Send_SNK = a.integer_or(kSendSndNke, 0) == 1;
    n.Reset_App = a.integer_or(kResetApp, 0) == 1;
    n.Node_State = a.integer_or(kNodeState, 0) == 1;
    n.Ident_Num = a.integer_or(kIdentNum, 0) == 1;
    n.BCDtoINT_IN = a.integer_or(kBcdIn, 0) == 1;
    n.Swap_Ident = static_cast<std::int32_t>(a.integer_or(kSwapIn, 0));
    n.Node_ID_Type = low_byte(a.integer_or(kNodeIdType, 0));
    n.Var_List_Type = low_byte(a.integer_or(kVarListType, 0));
    n.Cut_After = low_byte(a.integer_or(kCutAfter, 0));
    n.MBus_Type = mbus_type_of(a.integer_or(kMBusType, kWiredMBus));
    n.wMBus_ManID = a.text(kManId);
    n.wMBus_Add = unsigned_address_text(std::string(a.text(kAdd)));
    n.wMBus_Ver = a.text(kVer);
    n.wMBus_DevType = a.text(kDevType);
    n.wMBus_En_Key = a.integer_or(kEnKey, 0) == 1;
    for (std::size_t k = 0; k < n.wMBus_Key.size(); ++k)
        n.wMBus_Key[k] = a.text(kKey1 + k);

    // Older documents carry one "ID", meant for the node's addressing kind.
    if (const auto id = a.integer(kLegacyId)) {
        const auto value = static_cast<std::int32_t>(*id);
        n.Node_ID_Primary = n.Node_ID_Type == kBySecondaryId ? 1 : value;
        n.Node_ID_Secondary = n.Node_ID_Type == kBySecondaryId ? value : 1;
    } else {
        n.Node_ID_Primary = static_cast<std::int32_t>(primary);
        n.Node_ID_Secondary = static_cast<std::int32_t>(secondary);
    }
    return n;
}

namespace {

// --- Writing ----------------------------------------------------------------------------------

void put(pugi::xml_node& element, const char* name, std::string_view value)
{
    element.append_attribute(name).set_value(std::string(value).c_str());
}

void put(pugi::xml_node& element, const char* name, std::int64_t value)
{
    put(element, name, std::to_string(value));
}

void put_flag(pugi::xml_node& element, const char* name, bool value) { put(element, name, value ? "1" : "0"); }

void append_variable(pugi::xml_node parent, const TVariabile& v)
{
    pugi::xml_node e = parent.append_child(std::string(kMBusVariableElement).c_str());
    put_flag(e, kVariableNames[kEnable], v.Enable);
    put(e, kVariableNames[kDesc], v.Description);
    put(e, kVariableNames[kType], v.Type_Of_Data);
    put(e, kVariableNames[kFunField], v.Function_Field);
    put(e, kVariableNames[kDim], v.Dimension);
    put(e, kVariableNames[kUnit], v.Unita);
    put(e, kVariableNames[kStoNumber], static_cast<std::int64_t>(v.Storage_Number));
    put(e, kVariableNames[kTariff], v.Tariff);
    put(e, kVariableNames[kVife], v.VIFE);
    put_flag(e, kVariableNames[kBcd], v.BCDtoINT);
    put(e, kVariableNames[kVifAscii], v.VIF_ASCII);
    put(e, kVariableNames[kLength], v.Length);
    put_flag(e, kVariableNames[kConvFloat], v.Conv_Float);
    put_flag(e, kVariableNames[kForceInt32], v.Force_Int32);
    put(e, kVariableNames[kPosition], v.Position);
    put(e, kVariableNames[kPostOperation], v.Post_Operation);
}

// --- Checks -----------------------------------------------------------------------------------

bool in_range(std::string_view text, std::int64_t low, std::int64_t high, CellWidth width = CellWidth::I32)
{
    const auto value = cell_integer(text, width);
    return value && *value >= low && *value <= high;
}

std::int32_t id_value(std::string_view text) { return static_cast<std::int32_t>(cell_integer(text).value_or(0)); }

// Both ID fields are stored whatever the node's kind, so both must be numbers.
CheckResult check_ids_are_numbers(std::string_view primary, std::string_view secondary)
{
    for (const std::string_view text : {primary, secondary})
        if (!cell_integer(text))
            return Message(kIdNotANumber).value("'" + std::string(text) + "'");
    return std::nullopt;
}

CheckResult check_wireless(const NodeFields& f)
{
    if (!in_range(f.wMBus_ManID, 0, 0xFFFF))
        return Message(kManufacturerIdRange);
    if (!in_range(f.wMBus_Add, 0, 0xFFFFFFFF, CellWidth::I64))
        return Message(kAddressRange);
    if (!in_range(f.wMBus_Ver, 0, 255))
        return Message(kVersionRange);
    if (!in_range(f.wMBus_DevType, 0, 255))
        return Message(kDeviceTypeRange);
    if (f.wMBus_En_Key)
        for (int k = 0; k < kMBusKeyBytes; ++k)
            if (!in_range(f.wMBus_Key[static_cast<std::size_t>(k)], 0, 255))
                return Message(kKey1Range + k);
    return std::nullopt;
}

} // namespace

// --- Document -------------------------------------------------------------------------------------

MBusNetwork parse_mbus_network(const pugi::xml_node& root, const std::filesystem::path& file)
{
    MBusNetwork network;
    int node_number = 0;
    for (const pugi::xml_node& element : root.children()) {
        if (element.type() != pugi::node_element)
            continue;
        ++node_number;
        TNodo node = read_mbus_node(element);
        int variable_number = 0;
        for (const pugi::xml_node& child : element.children()) {
            if (child.type() != pugi::node_element)
                continue;
            ++variable_number;
            node.Var_List.push_back(read_variable(child, Place{file, element, node_number, variable_number}));
        }
        network.push_back(std::move(node));
    }
    return network;
}

MBusNetwork read_mbus_network(const std::filesystem::path& path)
{
    const auto loaded = read_document(path);
    return loaded ? parse_mbus_network(loaded->root(), path) : MBusNetwork{};
}

MBusNetwork parse_mbus_network_text(std::string_view text, const std::filesystem::path& file)
{
    const LoadedDocument loaded = parse_document(text);
    if (!loaded.ok())
        throw ParseError(file, loaded.error);
    return parse_mbus_network(loaded.root(), file);
}

void append_mbus_node(pugi::xml_node parent, const TNodo& n)
{
    pugi::xml_node e = parent.append_child(std::string(kMBusNodeElement).c_str());
    put_flag(e, kNodeNames[kEnableNode], n.Enable);
    put(e, kNodeNames[kIdPrimary], n.Node_ID_Primary);
    put(e, kNodeNames[kIdSecondary], n.Node_ID_Secondary);
    put(e, kNodeNames[kDescription], n.Description);
    put_flag(e, kNodeNames[kSendSndNke], n.Send_SNK);
    put_flag(e, kNodeNames[kResetApp], n.Reset_App);
    put_flag(e, kNodeNames[kNodeState], n.Node_State);
    put_flag(e, kNodeNames[kIdentNum], n.Ident_Num);
    put_flag(e, kNodeNames[kBcdIn], n.BCDtoINT_IN);
    put(e, kNodeNames[kSwapIn], n.Swap_Ident);
    put(e, kNodeNames[kNodeIdType], n.Node_ID_Type);
    put(e, kNodeNames[kVarListType], n.Var_List_Type);
    put(e, kNodeNames[kCutAfter], n.Cut_After);
    put(e, kNodeNames[kMBusType], n.MBus_Type);
    put(e, kNodeNames[kManId], n.wMBus_ManID);
    put(e, kNodeNames[kAdd], n.wMBus_Add);
    put(e, kNodeNames[kVer], n.wMBus_Ver);
    put(e, kNodeNames[kDevType], n.wMBus_DevType);
    put_flag(e, kNodeNames[kEnKey], n.wMBus_En_Key);
    for (int k = 0; k < kMBusKeyBytes; ++k)
        put(e, kNodeNames[kKey1 + static_cast<std::size_t>(k)], n.wMBus_Key[static_cast<std::size_t>(k)]);
    for (const TVariabile& v : n.Var_List)
        append_variable(e, v);
}

void build_mbus_document(const MBusNetwork& network, pugi::xml_document& doc)
{
    doc.reset();
    pugi::xml_node root = doc.append_child(std::string(kMBusRoot).c_str());
    for (const TNodo& node : network)
        append_mbus_node(root, node);
    append_version_comment(doc, kMBusDocumentVersion);
}

std::string mbus_document_text(const MBusNetwork& network)
{
    pugi::xml_document doc;
    build_mbus_document(network, doc);
    return document_text(doc);
}

void write_mbus_network(const MBusNetwork& network, const std::filesystem::path& path)
{
    write_file_atomic(path, mbus_document_text(network));
}

// --- Bytes used -----------------------------------------------------------------------------------

std::int64_t dimension_bytes(std::int64_t dimension, std::int64_t length)
{
    switch (dimension) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 4: return 3;
    case 5: return 6;
    case 6: return 4;
    case kDimVariableLength: return length;
    default: return 2;
    }
}

std::int64_t variable_bytes(const TVariabile& variable)
{
    if (variable.Dimension == kDimVariableLength)
        return variable.Length;
    if (variable.Conv_Float || variable.Force_Int32)
        return 4;
    return dimension_bytes(variable.Dimension, variable.Length);
}

std::int64_t node_bytes(const TNodo& node)
{
    if (!node.Enable)
        return 0;
    std::int64_t bytes = (node.Node_State ? 1 : 0) + (node.Ident_Num ? 4 : 0);
    for (const TVariabile& variable : node.Var_List)
        if (variable.Enable)
            bytes += variable_bytes(variable);
    return bytes;
}

std::int64_t bytes_used(const MBusNetwork& network)
{
    std::int64_t bytes = 0;
    for (const TNodo& node : network)
        bytes += node_bytes(node);
    return bytes;
}

std::size_t wired_nodes_used(const MBusNetwork& network)
{
    std::size_t count = 0;
    for (const TNodo& node : network)
        if (node.Enable && node.wired() &&
            std::any_of(node.Var_List.begin(), node.Var_List.end(),
                        [](const TVariabile& v) { return v.Enable; }))
            ++count;
    return count;
}

CheckResult check_bytes_used(const MBusNetwork& network)
{
    if (bytes_used(network) > kMBusMaxBytes)
        return Message(kBytesOverLimit).value(kMBusMaxBytes);
    if (const std::size_t wired = wired_nodes_used(network); wired > kMBusMaxWiredNodes)
        return Message(kTooManyWiredNodes).value(static_cast<long long>(wired));
    return std::nullopt;
}

// --- Labels ---------------------------------------------------------------------------------------

std::string node_label(const TNodo& node)
{
    if (!node.wired())
        return "wM-Bus Node - Address " + node.wMBus_Add + " - " + node.Description;
    return "ID " + std::to_string(node.active_id()) + " - " + node.Description;
}

std::string variable_label(const TVariabile& variable) { return "VAR - " + variable.Description; }

// --- Fields ---------------------------------------------------------------------------------------

namespace {

// The fields a node and its page hold alike, copied either way. The IDs,
// which the page holds as typed text, and the addressing kind are the
// callers'.
template <class From, class To> void copy_common_node_fields(const From& from, To& to)
{
    to.Enable = from.Enable;
    to.Description = from.Description;
    to.Send_SNK = from.Send_SNK;
    to.Reset_App = from.Reset_App;
    to.Node_State = from.Node_State;
    to.Ident_Num = from.Ident_Num;
    to.BCDtoINT_IN = from.BCDtoINT_IN;
    to.Swap_Ident = from.Swap_Ident;
    to.Var_List_Type = from.Var_List_Type;
    to.Cut_After = from.Cut_After;
    to.MBus_Type = from.MBus_Type;
    to.wMBus_ManID = from.wMBus_ManID;
    to.wMBus_Add = from.wMBus_Add;
    to.wMBus_Ver = from.wMBus_Ver;
    to.wMBus_DevType = from.wMBus_DevType;
    to.wMBus_En_Key = from.wMBus_En_Key;
    to.wMBus_Key = from.wMBus_Key;
}

// Likewise for a variable; the numbers the page holds as typed text are the
// callers'.
template <class From, class To> void copy_common_variable_fields(const From& from, To& to)
{
    to.Enable = from.Enable;
    to.Description = from.Description;
    to.Type_Of_Data = from.Type_Of_Data;
    to.Function_Field = from.Function_Field;
    to.Dimension = from.Dimension;
    to.Unita = from.Unita;
    to.VIFE = from.VIFE;
    to.BCDtoINT = from.BCDtoINT;
    to.VIF_ASCII = from.VIF_ASCII;
    to.Conv_Float = from.Conv_Float;
    to.Force_Int32 = from.Force_Int32;
    to.Post_Operation = from.Post_Operation;
}

} // namespace

NodeFields node_fields(const TNodo& n)
{
    NodeFields f;
    copy_common_node_fields(n, f);
    f.ID_Primary = std::to_string(n.Node_ID_Primary);
    f.ID_Secondary = std::to_string(n.Node_ID_Secondary);
    f.Node_ID_Type = n.Node_ID_Type == kBySecondaryId ? kBySecondaryId : kByPrimaryId;
    return f;
}

VariableFields variable_fields(const TVariabile& v)
{
    VariableFields f;
    copy_common_variable_fields(v, f);
    f.Storage_Number = std::to_string(v.Storage_Number);
    f.Tariff = std::to_string(v.Tariff);
    f.Length = std::to_string(v.Length);
    f.Position = std::to_string(v.Position);
    return f;
}

CheckResult check_node_fields(const NodeFields& f, const MBusNetwork& network, int modifying)
{
    if (f.MBus_Type == kWirelessMBus) {
        if (CheckResult failure = check_wireless(f))
            return failure;
    } else {
        const bool secondary = f.Node_ID_Type == kBySecondaryId;
        const std::string& text = secondary ? f.ID_Secondary : f.ID_Primary;
        if (!in_range(text, 0, secondary ? kMaxSecondaryId : kMaxPrimaryId))
            return Message(secondary ? kSecondaryIdRange : kPrimaryIdRange);
        const std::int32_t id = id_value(text);
        for (std::size_t i = 0; i < network.size(); ++i)
            if (static_cast<int>(i) != modifying && network[i].active_id() == id)
                return Message(kIdInUse);
    }
    return check_ids_are_numbers(f.ID_Primary, f.ID_Secondary);
}

void modify_node(TNodo& n, const NodeFields& f)
{
    copy_common_node_fields(f, n);
    n.Node_ID_Primary = id_value(f.ID_Primary);
    n.Node_ID_Secondary = id_value(f.ID_Secondary);
    n.Node_ID_Type = f.Node_ID_Type == kByPrimaryId ? kByPrimaryId : kBySecondaryId;
}

TNodo node_from_fields(const NodeFields& fields)
{
    TNodo node;
    modify_node(node, fields);
    return node;
}

CheckResult check_variable_fields(const VariableFields& f)
{
    if (!in_range(f.Storage_Number, 0, 0xFFFFFFFF, CellWidth::I64))
        return Message(kStorageNumberRange);
    if (!in_range(f.Tariff, 0, kMaxTariff))
        return Message(kTariffRange);
    if (f.Dimension == kDimVariableLength && !in_range(f.Length, 0, kMaxLength))
        return Message(kLengthRange);
    if (!in_range(f.Position, kMinPosition, kMaxPosition))
        return Message(kPositionRange);
    if (f.Type_Of_Data == kTypeVifAscii && char_code_low_bytes(f.VIF_ASCII).size() > kMBusMaxUnitText)
        return Message(kUnitTextTooLong);
    return std::nullopt;
}

TVariabile variable_from_fields(const VariableFields& f)
{
    TVariabile v;
    copy_common_variable_fields(f, v);
    v.Storage_Number = static_cast<std::uint32_t>(cell_integer(f.Storage_Number, CellWidth::I64).value_or(0));
    v.Tariff = static_cast<std::int32_t>(cell_integer(f.Tariff).value_or(0));
    v.Length = static_cast<std::int32_t>(cell_integer(f.Length).value_or(0));
    v.Position = low_byte(cell_integer(f.Position).value_or(kMinPosition));
    return v;
}

CheckResult check_new_node_id(const MBusNetwork& network, std::uint8_t node_id_type, std::string_view id_primary,
                              std::string_view id_secondary)
{
    const bool secondary = node_id_type == kBySecondaryId;
    const std::string_view text = secondary ? id_secondary : id_primary;
    if (!in_range(text, 0, secondary ? kMaxSecondaryId : kMaxPrimaryId))
        return Message(secondary ? kNewSecondaryIdRange : kNewPrimaryIdRange);
    const std::int32_t id = id_value(text);
    const std::uint8_t kind = secondary ? kBySecondaryId : kByPrimaryId;
    for (const TNodo& node : network)
        if (node.Node_ID_Type == kind && node.active_id() == id)
            return Message(kIdInUse);
    return check_ids_are_numbers(id_primary, id_secondary);
}

TNodo pasted_node(const TNodo& copied, std::uint8_t node_id_type, std::string_view id_primary,
                  std::string_view id_secondary)
{
    TNodo node = copied;
    node.Node_ID_Type = node_id_type == kBySecondaryId ? kBySecondaryId : kByPrimaryId;
    node.Node_ID_Primary = id_value(id_primary);
    node.Node_ID_Secondary = id_value(id_secondary);
    return node;
}

}  // namespace tessera
