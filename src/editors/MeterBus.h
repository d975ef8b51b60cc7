#pragma once

// The M-Bus network of the M-Bus models ("M_Bus.xml"): the meters (nodes),
// wired or wireless, each with the data records to take from its answers
// (variables). Document reader and writer, the bytes the network occupies in
// the converter's data array, and the checks of the network editor and of its
// New Node ID dialog. The network editor, the scan window's save and the
// command line all go through this module; the compiler reads the document by
// its own rules (compiler/MBusImage), through the same attribute tables.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "editors/ParGen.h"
#include "editors/StrictCheck.h"
#include "lang/Message.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

inline constexpr std::string_view kMBusFileName = "M_Bus.xml";
inline constexpr std::string_view kMBusRoot = "M-Bus_Network";
inline constexpr std::string_view kMBusNodeElement = "Nodo";
inline constexpr std::string_view kMBusVariableElement = "Variabile";
// The "SW_VERSION = " comment of the document.
inline constexpr std::string_view kMBusDocumentVersion = "1.102";

// Bytes of the converter's data array the network may occupy.
inline constexpr std::int64_t kMBusMaxBytes = 1439;
// Wired nodes the image can count (one byte), and the longest unit text (its
// length is one byte too).
inline constexpr std::size_t kMBusMaxWiredNodes = 255;
inline constexpr std::size_t kMBusMaxUnitText = 255;
inline constexpr int kMBusKeyBytes = 16;

// Node_ID_Type
inline constexpr std::uint8_t kByPrimaryId = 0;
inline constexpr std::uint8_t kBySecondaryId = 1;
// MBus_Type
inline constexpr std::uint8_t kWirelessMBus = 0;
inline constexpr std::uint8_t kWiredMBus = 1;
// Var_List_Type
inline constexpr std::uint8_t kVarListByType = 0;
inline constexpr std::uint8_t kVarListByPosition = 1;
// Dimension index of "Variable Length", and the Type of Data index "VIF is in ASCII".
inline constexpr std::int32_t kDimVariableLength = 7;
inline constexpr std::int32_t kTypeVifAscii = 21;

// The attributes of a node element and of a variable element, in the order
// the writer puts them (readers look them up in this order, which finds each
// at once), then the names older versions wrote. The network editor's reader
// and writer and the compiler's reader name the attributes through these
// tables.
namespace mbus_attr {
enum Node : std::size_t {
    kEnableNode, kIdPrimary, kIdSecondary, kDescription, kSendSndNke, kResetApp, kNodeState, kIdentNum,
    kBcdIn, kSwapIn, kNodeIdType, kVarListType, kCutAfter, kMBusType, kManId, kAdd, kVer, kDevType, kEnKey,
    kKey1,
    kLegacyId = kKey1 + kMBusKeyBytes, // one "ID" for the node's addressing kind
    kLegacyEnable,                      // "Node_Enable", written by older scans
    kNodeCount
};
inline constexpr std::array<const char*, kNodeCount> kNodeNames = {
    "Enable_Node",  "ID_Primary",   "ID_Secondary", "Descrizione",  "Send_SND_NKE",  "Reset_App",
    "Node_State",   "Ident_Num",    "BCDtoINT_IN",  "Swap_IN",      "Node_ID_Type",  "Var_List_Type",
    "Cut_After",    "MBus_Type",    "wMBus_ManID",  "wMBus_Add",    "wMBus_Ver",     "wMBus_DevType",
    "wMBus_En_Key", "wMBus_Key_1",  "wMBus_Key_2",  "wMBus_Key_3",  "wMBus_Key_4",   "wMBus_Key_5",
    "wMBus_Key_6",  "wMBus_Key_7",  "wMBus_Key_8",  "wMBus_Key_9",  "wMBus_Key_10",  "wMBus_Key_11",
    "wMBus_Key_12", "wMBus_Key_13", "wMBus_Key_14", "wMBus_Key_15", "wMBus_Key_16",  "ID",
    "Node_Enable"};

enum Variable : std::size_t {
    kEnable, kDesc, kType, kFunField, kDim, kUnit, kStoNumber, kTariff, kVife, kBcd, kVifAscii, kLength,
    kConvFloat, kForceInt32, kPosition, kPostOperation, kVariableCount
};
inline constexpr std::array<const char*, kVariableCount> kVariableNames = {
    "Enable",  "Desc",      "Type",   "Fun_Field",  "Dim",         "Unit",     "StoNumber",     "Tariff",
    "VIFE",    "BCDtoINT",  "VIF_ASCII", "Length",  "Conv_Float",  "Force_Int32", "Position", "Post_Operation"};
} // namespace mbus_attr

// One data record to read from a meter. List fields hold the 0-based index
// into their value list (editors/MeterBusLists.h).
struct TVariabile {
    bool Enable = true;
    std::string Description;
    std::int32_t Type_Of_Data = 0;
    std::int32_t Function_Field = 0;  // index into kFunctionFieldList (not the DIF coding)
    std::int32_t Dimension = 0;
    std::int32_t Unita = 0;  // subunit 0..10
    std::uint32_t Storage_Number = 0;
    std::int32_t Tariff = 0;
    std::uint8_t VIFE = 0;
    bool BCDtoINT = false;
    std::int32_t Length = 0;  // bytes, for "Variable Length"
    std::string VIF_ASCII;
    bool Conv_Float = false;
    bool Force_Int32 = false;
    std::uint8_t Position = 1;  // 1..100, for a node read "By Position"
    std::uint8_t Post_Operation = 0;

    bool operator==(const TVariabile&) const = default;
};

// One meter. Every field is kept whatever the M-Bus type: a wired node keeps
// its (hidden) wireless texts and a wireless node its (hidden) IDs.
struct TNodo {
    bool Enable = true;
    std::string Description;
    std::int32_t Node_ID_Primary = 1;
    std::int32_t Node_ID_Secondary = 1;
    bool Send_SNK = false;
    bool Reset_App = false;
    std::vector<TVariabile> Var_List;
    bool Node_State = false;
    bool Ident_Num = false;
    bool BCDtoINT_IN = false;
    std::int32_t Swap_Ident = 0;
    std::uint8_t Node_ID_Type = kByPrimaryId;
    std::uint8_t Var_List_Type = kVarListByType;
    std::uint8_t Cut_After = 0;  // index into "1".."250": at most Cut_After + 1 answer frames
    std::uint8_t MBus_Type = kWiredMBus;
    std::string wMBus_ManID;
    std::string wMBus_Add;
    std::string wMBus_Ver;
    std::string wMBus_DevType;
    bool wMBus_En_Key = false;
    std::array<std::string, kMBusKeyBytes> wMBus_Key{};

    bool wired() const { return MBus_Type != kWirelessMBus; }
    // The ID the node is addressed by: its secondary ID when addressed by
    // secondary address, else its primary ID.
    std::int32_t active_id() const
    {
        return Node_ID_Type == kBySecondaryId ? Node_ID_Secondary : Node_ID_Primary;
    }

    bool operator==(const TNodo&) const = default;
};

// The network: the nodes in list order (`Nodi_List`).
using MBusNetwork = std::vector<TNodo>;

// --- Document -------------------------------------------------------------------------------

// The M-Bus type a node's "MBus_Type" number stands for: 0 wireless, any other
// number wired, as when the attribute is missing or no number. The editor and
// the compiler read the attribute by this one rule.
std::uint8_t mbus_type_of(std::int64_t value);

// Reads one node element's attributes (its variables are not read): the
// reading rules of the editor, which the scan's save also uses to find the
// meters a document already holds.
TNodo read_mbus_node(const pugi::xml_node& element);

// Reads the nodes under `root` (each child element is a node, each of its
// child elements a variable, whatever their names). Throws ParseError naming
// `file`, the node and the variable when a variable's "Type", "Fun_Field" or
// "Dim" is missing or not a number.
MBusNetwork parse_mbus_network(const pugi::xml_node& root, const std::filesystem::path& file);

// Reads the document. A missing file is an empty network. Throws ParseError
// for a file that cannot be read or parsed, or that lacks a required attribute.
MBusNetwork read_mbus_network(const std::filesystem::path& path);
MBusNetwork parse_mbus_network_text(std::string_view text, const std::filesystem::path& file = kMBusFileName);

// Appends one "Nodo" element for the node (attributes in document order) under `parent`.
void append_mbus_node(pugi::xml_node parent, const TNodo& node);
// The whole document: root, one "Nodo" per node, version comment last.
void build_mbus_document(const MBusNetwork& network, pugi::xml_document& doc);
std::string mbus_document_text(const MBusNetwork& network);
// Replaces the file atomically. Throws IoError.
void write_mbus_network(const MBusNetwork& network, const std::filesystem::path& path);

// --- Bytes used -----------------------------------------------------------------------------

// Bytes a value of the Dimension index takes as read; "Variable Length" takes
// the variable's length.
std::int64_t dimension_bytes(std::int64_t dimension, std::int64_t length);
// Bytes of the data array a variable's value takes: by its Dimension, and 4
// for a value converted to a float or a 32-bit integer (a "Variable Length"
// value keeps its length), as the converter lays the values out.
std::int64_t variable_bytes(const TVariabile& variable);
// Bytes an enabled node takes: state byte, identification number and its
// enabled variables. A disabled node takes none.
std::int64_t node_bytes(const TNodo& node);
std::int64_t bytes_used(const MBusNetwork& network);
// Wired nodes the image carries: enabled ones with at least one enabled variable.
std::size_t wired_nodes_used(const MBusNetwork& network);
// OK's check: at most kMBusMaxBytes, else entry 801 followed by the limit;
// then at most kMBusMaxWiredNodes wired nodes used, else entry 1077 followed
// by their number.
CheckResult check_bytes_used(const MBusNetwork& network);

// --- Tree labels ----------------------------------------------------------------------------

// "ID <active ID> - <description>" for a wired node,
// "wM-Bus Node - Address <address> - <description>" for a wireless one.
std::string node_label(const TNodo& node);
// "VAR - <description>"
std::string variable_label(const TVariabile& variable);

// --- The editor's fields and checks ---------------------------------------------------------

// The node page as the user filled it: texts as typed, list indices and ticks.
// For a wireless node the window puts the wireless panel's own state,
// identification, BCD, swap and variables-list controls into the common fields.
struct NodeFields {
    bool Enable = true;
    std::string Description;
    std::string ID_Primary = "1";
    std::string ID_Secondary = "1";
    std::uint8_t Node_ID_Type = kByPrimaryId;
    bool Send_SNK = false;
    bool Reset_App = false;
    bool Node_State = false;
    bool Ident_Num = false;
    bool BCDtoINT_IN = false;
    std::int32_t Swap_Ident = 0;
    std::uint8_t Var_List_Type = kVarListByType;
    std::uint8_t Cut_After = 0;
    std::uint8_t MBus_Type = kWirelessMBus;
    std::string wMBus_ManID;
    std::string wMBus_Add;
    std::string wMBus_Ver;
    std::string wMBus_DevType;
    bool wMBus_En_Key = false;
    std::array<std::string, kMBusKeyBytes> wMBus_Key{};

    bool operator==(const NodeFields&) const = default;
};

// The variable page as the user filled it.
struct VariableFields {
    bool Enable = true;
    std::string Description;
    std::int32_t Type_Of_Data = 0;
    std::int32_t Function_Field = 0;
    std::int32_t Dimension = 0;
    std::int32_t Unita = 0;
    std::string Storage_Number = "0";
    std::string Tariff = "0";
    std::uint8_t VIFE = 0;
    bool BCDtoINT = false;
    std::string Length = "0";
    std::string VIF_ASCII;
    bool Conv_Float = false;
    bool Force_Int32 = false;
    std::string Position = "1";
    std::uint8_t Post_Operation = 0;

    bool operator==(const VariableFields&) const = default;
};

NodeFields node_fields(const TNodo& node);
VariableFields variable_fields(const TVariabile& variable);

// "ADD NODE" (modifying < 0) and "MODIFY NODE" (modifying = the node's index):
// the first failure of the node checks. A wireless node: manufacturer ID,
// address, version, device type, and the 16 key bytes when a key is given. A
// wired node: the ID of its addressing kind in range, then not the active ID
// of any other node (whatever that node's kind or M-Bus type). Last, both ID
// fields must hold numbers, as they are stored whatever the node's kind.
CheckResult check_node_fields(const NodeFields& fields, const MBusNetwork& network, int modifying = -1);
// The node the fields describe (call after check_node_fields passed); its
// variables are empty.
TNodo node_from_fields(const NodeFields& fields);
// "MODIFY NODE": the node's fields from `fields`, its variables kept.
void modify_node(TNodo& node, const NodeFields& fields);

// "ADD VARIABLE" / "MODIFY VARIABLE": storage number, tariff, length (only
// for "Variable Length"), position, and (only for "VIF is in ASCII") a unit
// text of at most kMBusMaxUnitText characters, in that order.
CheckResult check_variable_fields(const VariableFields& fields);
// The variable the fields describe (call after check_variable_fields passed).
TVariabile variable_from_fields(const VariableFields& fields);

// The New Node ID dialog of "Paste Node": the ID of the chosen kind in range,
// then no node with the same active ID and the same addressing kind; both ID
// fields must hold numbers.
CheckResult check_new_node_id(const MBusNetwork& network, std::uint8_t node_id_type,
                              std::string_view id_primary, std::string_view id_secondary);
// The node "Paste Node" appends: a copy of `copied` (variables included) with
// the dialog's addressing kind and IDs (call after check_new_node_id passed).
TNodo pasted_node(const TNodo& copied, std::uint8_t node_id_type, std::string_view id_primary,
                  std::string_view id_secondary);

// --- Command line ---------------------------------------------------------------------------

// The M-Bus models have the network step.
bool mbus_network_applies(ModelType model);
// Reads the project's network (ParseError when damaged) and checks it: every
// "MBus_Type" is 0 or 1 (entry 1079 naming the node, entry 1080 and the
// attribute), every unit text fits (entry 1078 naming the node and variable),
// then as OK does.
CheckResult check_mbus_network(ModelType model, const Project& project);
// What `check --strict` adds: the root element, and every list index of a
// node or a variable inside its list (Type of Data and Dimension may also
// hold the scan's "none", 65535 and 255; VIFE any index the decoder gives).
std::vector<StrictFinding> strict_mbus_document(const std::filesystem::path& file);

// --- Nodes the image leaves out -------------------------------------------------------------

enum class LeftOutReason {
    Disabled,           // the node is not enabled
    NoEnabledVariable,  // the node has no enabled variable
    NoSettings,         // the project has no communication settings document
    WirePortAbsent,     // "M-Bus on Wire" is not Present
    WirelessPortAbsent, // "M-Bus Wireless" is not Present
};

// Why the communication settings leave out every wired (or wireless) node;
// nullopt when such nodes are compiled.
std::optional<LeftOutReason> mbus_port_left_out(const ParGenDocument& settings, bool wireless);

// "<file>: node <n> ("<description>")" + entry 1086 + the reason's entry
// (1081..1085): the compile's warning for a node it leaves out.
Message left_out_warning(std::string_view file, int node_number, std::string_view description,
                         LeftOutReason reason);

// For the scan window's save: entry 1087 and the reason when the project's
// communication settings ("ParGen.xml" at `pargen`) would leave the saved
// wired (or wireless) meters out of the image; nullopt when they would be
// compiled. A settings document that cannot be parsed leaves them out too.
std::optional<Message> saved_meters_left_out(const std::filesystem::path& pargen, bool wireless);

// Where a variable of the network document stands, for messages:
// "node 2 ("Water"), variable 3 ("Volume")" (numbers from 1).
std::string variable_location(int node_number, const pugi::xml_node& node, int variable_number,
                              const pugi::xml_node& variable);

}  // namespace tessera
