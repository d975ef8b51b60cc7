#include "mbus/ScanSave.h"

#include <algorithm>
#include <exception>
#include <set>
#include <tuple>
#include <utility>

#include "editors/MeterBus.h"
#include "editors/MeterBusLists.h"
#include "shell/CellNumber.h"
#include "shell/Xml.h"

namespace tessera::mbus {

namespace {

constexpr int kTypeNone = 65535;
constexpr int kDimNone = 255;
constexpr std::uint8_t kDataFieldVariable = 13;

// The network editor lists function fields as "Instantaneous", "Minimum",
// "Maximum", "During error"; the DIF codes maximum as 1 and minimum as 2.
int function_field_index(std::uint16_t function_field)
{
    switch (function_field) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return function_field;
    }
}

void add(pugi::xml_node node, const char* name, const std::string& value)
{
    node.append_attribute(name).set_value(value.c_str());
}

void add(pugi::xml_node node, const char* name, std::int64_t value) { add(node, name, std::to_string(value)); }

void add_variables(pugi::xml_node node, const std::vector<TVariable_MBus>& records, std::int64_t& register_number)
{
    std::int64_t position = 1;
    for (const TVariable_MBus& r : records) {
        const RecordRegisters reg = record_registers(r);
        pugi::xml_node var = node.append_child(std::string(kMBusVariableElement).c_str());
        add(var, "Enable", r.Enable ? "1" : "0");
        add(var, "Position", position++);
        add(var, "Desc", r.Desc_Type_Data + " (U" + std::to_string(r.device) + 'S' +
                             std::to_string(r.storage_number) + 'T' + std::to_string(r.tarif) + ')');
        add(var, "Type", r.type_data < 0 ? kTypeNone : static_cast<std::uint16_t>(r.type_data));
        add(var, "VIF_ASCII", r.type_data == kTypeVifAscii ? r.VIF_ASCII : std::string());
        add(var, "Fun_Field", function_field_index(r.function_fild));
        add(var, "Length", r.dimension == kDataFieldVariable ? r.nbyte : 0);
        add(var, "ModReg", register_number);
        add(var, "Dim", reg.dim);
        add(var, "Unit", r.device);
        add(var, "StoNumber", static_cast<std::int64_t>(r.storage_number));
        add(var, "Tariff", r.tarif);
        add(var, "VIFE", r.Type_Data_Vife);
        add(var, "ModScale", "0");
        add(var, "BCDtoINT", "0");
        add(var, "SWAP", "0");
        register_number += reg.step;
    }
}

} // namespace

RecordRegisters record_registers(const TVariable_MBus& record)
{
    switch (record.dimension) {
    case 1:
    case 9:
        return {0, 1};
    case 2:
    case 10:
        return {1, 1};
    case 3:
    case 11:
        return {4, 2};
    case 4:
    case 12:
        return {2, 2};
    case 5:
        return {6, 2};
    case 6:
    case 14:
        return {5, 3};
    case 7:
        return {3, 4};
    case kDataFieldVariable: {
        // (bytes + 1) / 2, a half rounded to the even neighbour.
        const std::int32_t twice = std::max(record.nbyte, 0) + 1;
        std::int32_t step = twice / 2;
        if (twice % 2 != 0 && step % 2 != 0)
            ++step;
        return {7, step};
    }
    default:
        return {kDimNone, 0};
    }
}

bool slave_ticked(const TSlave_MBus& slave)
{
    return slave.Enable &&
           std::all_of(slave.List_Var.begin(), slave.List_Var.end(), [](const TVariable_MBus& r) { return r.Enable; });
}

namespace {

// The document the nodes go into: a new one, or for appending the existing
// one with its comments. Empty root: the failure is in `result`.
pugi::xml_node open_target(pugi::xml_document& doc, const TSaveConfXML& p, SaveResult& result)
{
    pugi::xml_node root;
    if (p.Append) {
        // Comments are kept: the document stays as it was, only longer.
        LoadedDocument loaded = load_document(p.File_Name, pugi::parse_default | pugi::parse_comments);
        if (loaded.status == LoadedDocument::Status::Malformed || (loaded.ok() && !loaded.root())) {
            result.outcome = SaveOutcome::Failed;
            result.error = p.File_Name.string() + ": " + (loaded.error.empty() ? "no root element" : loaded.error);
            return {};
        }
        if (loaded.ok()) {
            doc.reset(loaded.doc);
            root = doc.first_child();
            // Comments before the root are not elements; take the first element.
            while (root && root.type() != pugi::node_element)
                root = root.next_sibling();
        }
    }
    if (!root)
        root = doc.append_child(std::string(kMBusRoot).c_str());
    return root;
}

SaveResult write_target(const pugi::xml_document& doc, const TSaveConfXML& p, SaveResult result)
{
    try {
        save_document(doc, p.File_Name);
    } catch (const std::exception& e) {
        result.outcome = SaveOutcome::Failed;
        result.error = e.what();
        return result;
    }
    result.outcome = SaveOutcome::Written;
    return result;
}

// The cut-after list index of at most `frames` answer frames (the list holds
// "1".."250"; the editor and the compiler read the index).
std::int64_t cut_after_index(std::int32_t frames)
{
    return std::clamp(frames, 1, kCutAfterListSize) - 1;
}

// A meter of a network: wired by its addressing kind and the ID of that kind
// (its primary address, or its identification number when addressed by
// secondary address), wireless by manufacturer and address.
using WiredKey = std::pair<std::int32_t, std::int64_t>;
using WirelessKey = std::pair<std::int64_t, std::int64_t>;
struct MeterKeys {
    std::set<WiredKey> wired;
    std::set<WirelessKey> wireless;
};

WiredKey wired_key(const TSlave_MBus& slave, std::int32_t node_id_type)
{
    if (node_id_type == kBySecondaryId)
        return {kBySecondaryId, cell_integer(slave.Secondary_Addresss).value_or(-1)};
    return {kByPrimaryId, slave.Primary_Addresss};
}

WirelessKey wireless_key(const TSlave_wMBus& slave)
{
    return {slave.ALA_Manufacturer, slave.ALA_Address};
}

// The meters the document already holds, read by the editor's rules.
MeterKeys meters_in(const pugi::xml_node& root)
{
    MeterKeys keys;
    for (const pugi::xml_node& element : root.children()) {
        if (element.type() != pugi::node_element)
            continue;
        const TNodo node = read_mbus_node(element);
        if (node.wired()) {
            // By the ID the node is addressed by: the other one may be a
            // default the user never set.
            keys.wired.insert(
                {node.Node_ID_Type == kBySecondaryId ? kBySecondaryId : kByPrimaryId, node.active_id()});
            continue;
        }
        const auto manufacturer = cell_integer(node.wMBus_ManID);
        const auto address = cell_integer(node.wMBus_Add, CellWidth::I64);
        if (manufacturer && address)
            keys.wireless.insert({*manufacturer, static_cast<std::uint32_t>(*address)});
    }
    return keys;
}

} // namespace

namespace {

// The meters the network document at `file` holds; nothing when it cannot be read.
std::optional<MeterKeys> meters_in_file(const std::filesystem::path& file)
{
    pugi::xml_document doc;
    TSaveConfXML p;
    p.Append = true;
    p.File_Name = file;
    SaveResult failure;
    const pugi::xml_node root = open_target(doc, p, failure);
    if (!root)
        return std::nullopt;
    return meters_in(root);
}

// Which of `slaves` a merging save adds to the document at `file`, and
// which it already holds (`is_new` records each as present).
template <class Slave, class IsNew>
std::optional<ScanMerge> count_merge(const std::vector<Slave>& slaves, const std::filesystem::path& file,
                                     IsNew is_new)
{
    std::optional<MeterKeys> present = meters_in_file(file);
    if (!present)
        return std::nullopt;
    ScanMerge merge;
    for (const Slave& slave : slaves)
        ++(is_new(*present, slave) ? merge.added : merge.already_present);
    return merge;
}

bool new_wired(MeterKeys& present, const TSlave_MBus& slave, std::int32_t node_id_type)
{
    return present.wired.insert(wired_key(slave, node_id_type)).second;
}

bool new_wireless(MeterKeys& present, const TSlave_wMBus& slave)
{
    return present.wireless.insert(wireless_key(slave)).second;
}

} // namespace

std::optional<ScanMerge> count_scan_merge(const std::vector<TSlave_MBus>& slaves, std::int32_t node_id_type,
                                          const std::filesystem::path& file)
{
    return count_merge(slaves, file, [node_id_type](MeterKeys& present, const TSlave_MBus& slave) {
        return new_wired(present, slave, node_id_type);
    });
}

std::optional<ScanMerge> count_scan_merge(const std::vector<TSlave_wMBus>& slaves,
                                          const std::filesystem::path& file)
{
    return count_merge(slaves, file, new_wireless);
}

namespace {

// Appends one node per scanned slave, with its variables; an appending save
// passes over the slaves the document holds already (`is_new` records the
// others as present).
template <class Slave, class IsNew, class WriteNode>
SaveResult save_scan(const std::vector<Slave>& slaves, const TSaveConfXML& p, IsNew is_new, WriteNode write_node)
{
    SaveResult result;
    if (slaves.empty())
        return result;
    pugi::xml_document doc;
    pugi::xml_node root = open_target(doc, p, result);
    if (!root)
        return result;
    MeterKeys present = meters_in(root);
    std::int64_t register_number = p.Mod_Start;
    for (const Slave& slave : slaves) {
        if (p.Append && !is_new(present, slave)) {
            ++result.already_present;
            continue;
        }
        ++result.added;
        pugi::xml_node node = root.append_child(std::string(kMBusNodeElement).c_str());
        write_node(node, slave);
        add_variables(node, slave.List_Var, register_number);
    }
    return write_target(doc, p, result);
}

} // namespace

SaveResult save_wired_scan(const std::vector<TSlave_MBus>& slaves, const TSaveConfXML& p)
{
    return save_scan(
        slaves, p,
        [&p](MeterKeys& present, const TSlave_MBus& slave) { return new_wired(present, slave, p.Node_ID_Type); },
        [&p](pugi::xml_node& node, const TSlave_MBus& slave) {
            add(node, "Enable_Node", slave_ticked(slave) ? "1" : "0");
            add(node, "ID_Primary", slave.Primary_Addresss);
            add(node, "ID_Secondary", slave.Secondary_Addresss);
            add(node, "Node_ID_Type", p.Node_ID_Type);
            add(node, "Descrizione", slave.descManufacture);
            add(node, "Send_SND_NKE", p.SND_NKE ? "1" : "0");
            add(node, "Reset_App", p.Reset_App ? "1" : "0");
            add(node, "Cut_After", cut_after_index(p.Cut_After));
        });
}

SaveResult save_wireless_scan(const std::vector<TSlave_wMBus>& slaves, const TSaveConfXML& p)
{
    return save_scan(
        slaves, p,
        new_wireless,
        [](pugi::xml_node& node, const TSlave_wMBus& slave) {
            add(node, "Enable_Node", slave.Enable ? "1" : "0");
            add(node, "ID_Primary", "1");
            add(node, "ID_Secondary", "1");
            add(node, "Node_ID_Type", "0");
            add(node, "Descrizione", slave.ALA_Manu_str);
            add(node, "Send_SND_NKE", "0");
            add(node, "Reset_App", "0");
            add(node, "Cut_After", cut_after_index(3));
            add(node, "MBus_Type", "0");
            add(node, "wMBus_ManID", slave.ALA_Manufacturer);
            add(node, "wMBus_Add", std::int64_t{slave.ALA_Address});
            add(node, "wMBus_Ver", slave.ALA_Version);
            add(node, "wMBus_DevType", slave.ALA_DeviceType);
            add(node, "wMBus_En_Key", slave.Enable_Key ? "1" : "0");
            // The converter decrypts with these; a node saved without a key gets zeros.
            static_assert(std::tuple_size_v<decltype(TSlave_wMBus::Key)> == kMBusKeyBytes);
            for (std::size_t i = 0; i < slave.Key.size(); ++i)
                add(node, mbus_attr::kNodeNames[mbus_attr::kKey1 + i], slave.Enable_Key ? slave.Key[i] : 0);
        });
}

} // namespace tessera::mbus
