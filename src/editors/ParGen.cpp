#include "editors/ParGen.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/KnxAddress.h"

namespace tessera {

namespace {

// Position of a group in the document (and in the check order).
int document_rank(CommGroup group)
{
    using G = CommGroup;
    // Two pairs share a rank: Knx with KnxTunnel, and ModbusTcpSlave with Ethernet. Ranks are only
    // compared with each other, so a new group can be slotted in by renumbering, but that also
    // moves its elements in the written document.
    switch (group) {
    case G::Knx:
    case G::KnxTunnel: return 0;
    case G::ModbusMaster: return 1;
    case G::ModbusSlave: return 2;
    case G::ModbusTcpMaster: return 3;
    case G::ModbusTcpSlave:
    case G::Ethernet: return 4;
    case G::Can: return 5;
    case G::CanOpen: return 6;
    case G::DeviceNetMaster: return 7;
    case G::DeviceNetSlave: return 8;
    case G::J1939: return 9;
    case G::MBusOptions: return 10;
    case G::MBus: return 11;
    case G::WMBus: return 12;
    case G::Dmx: return 13;
    case G::Profinet: return 14;
    case G::EtherNetIp: return 15;
    case G::Snmp: return 16;
    }
    // A group without a case sorts behind all the ranked ones.
    return 17;
}

bool contains(const std::vector<CommGroup>& groups, CommGroup group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

const std::string& empty_text()
{
    // Static storage lets text() return a reference for an unknown element without pointing at a
    // dead temporary.
    static const std::string empty;
    return empty;
}

std::string_view trimmed(std::string_view text)
{
    // Control characters such as tabs and line ends go too, as they are below the space. The cast
    // keeps bytes from 128 up from turning negative and being stripped where char is signed.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// The dialog's reading of one field from the document's element text.
std::string read_field(const ParGenField& field, const std::optional<std::string_view>& text)
{
    // A missing element and an empty one differ: the first gives the default, the second goes on
    // with empty text.
    if (!text || field.kind == ParGenKind::Fixed)
        return std::string(field.default_value);
    switch (field.kind) {
    case ParGenKind::Choice: {
        const auto index = cell_integer(*text);
        // Text that is no number falls back to the default, while a number outside the list
        // becomes "-1", which choice() reports as nothing chosen. With three items, "2" stays "2"
        // and "3" becomes "-1".
        if (!index)
            return std::string(field.default_value);
        if (*index < 0 || *index >= static_cast<std::int64_t>(field.choices.size()))
            return "-1";
        // Writing the parsed number back leaves one plain decimal spelling, whatever form the cell
        // number rule accepted.
        return std::to_string(*index);
    }
    // Only the exact text "1" counts, so "true" or " 1" reads as unchecked.
    case ParGenKind::Check: return *text == "1" ? "1" : "0";
    default: return std::string(*text);
    }
}

}  // namespace

std::vector<CommGroup> pargen_groups(ModelType model)
{
    std::vector<CommGroup> groups = model_comm_groups(model);
    // The Ethernet interface model's KNX group is the one with the tunnel rows.
    if (contains(groups, CommGroup::KnxTunnel))
        std::erase(groups, CommGroup::Knx);
    return groups;
}

std::vector<const ParGenField*> pargen_fields(ModelType model)
{
    std::vector<CommGroup> groups = pargen_groups(model);
    // The sort must be stable so that groups of equal rank keep their display order and the
    // document order stays the same from run to run.
    std::stable_sort(groups.begin(), groups.end(),
                     [](CommGroup a, CommGroup b) { return document_rank(a) < document_rank(b); });
    // The pointers lead into the group tables themselves, not into copies, so those tables must
    // outlive every list and every ParGenValues built from it.
    std::vector<const ParGenField*> fields;
    for (CommGroup group : groups)
        for (const ParGenField& field : pargen_group(group).fields)
            fields.push_back(&field);
    return fields;
}

const ParGenField* pargen_field(ModelType model, std::string_view element)
{
    // The field list is built anew on each call and searched from the front, so the first field
    // wins if two share an element name.
    for (const ParGenField* field : pargen_fields(model))
        if (field->element == element)
            return field;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values

ParGenValues::ParGenValues(ModelType model) : model_(model)
{
    // The set of entries is fixed here. Later calls replace only the texts, so pointers from
    // find() and loops over entries() stay valid while values are being set.
    for (const ParGenField* field : pargen_fields(model))
        values_.emplace_back(field, std::string(field->default_value));
}

const std::pair<const ParGenField*, std::string>* ParGenValues::find(std::string_view element) const
{
    for (const auto& entry : values_)
        if (entry.first->element == element)
            return &entry;
    return nullptr;
}

std::pair<const ParGenField*, std::string>* ParGenValues::find(std::string_view element)
{
    for (auto& entry : values_)
        if (entry.first->element == element)
            return &entry;
    return nullptr;
}

const std::string& ParGenValues::text(std::string_view element) const
{
    const auto* entry = find(element);
    return entry ? entry->second : empty_text();
}

void ParGenValues::set_text(std::string_view element, std::string value)
{
    if (auto* entry = find(element))
        entry->second = std::move(value);
}

int ParGenValues::choice(std::string_view element) const
{
    const auto* entry = find(element);
    if (!entry)
        return -1;
    // The text is parsed on every call rather than kept as a number, so a value put in by set_text
    // is judged the same way as one from set_choice. A field without a choice list has a count of
    // 0 and therefore always gives -1.
    const auto index = cell_integer(entry->second);
    const auto count = static_cast<std::int64_t>(entry->first->choices.size());
    return index && *index >= 0 && *index < count ? static_cast<int>(*index) : -1;
}

void ParGenValues::set_choice(std::string_view element, int index)
{
    // No range check is made here: an index outside the list is stored as it is, and choice() then
    // returns -1.
    set_text(element, std::to_string(index));
}

bool ParGenValues::checked(std::string_view element) const { return text(element) == "1"; }

void ParGenValues::set_checked(std::string_view element, bool on) { set_text(element, on ? "1" : "0"); }

bool ParGenValues::operator==(const ParGenValues& other) const
{
    // Texts are compared as stored, so "1" and "01" count as different even where both parse to
    // the same number.
    return model_ == other.model_ && values_ == other.values_;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::optional<std::string_view> ParGenDocument::text(std::string_view element) const
{
    for (const auto& [name, value] : elements)
        if (name == element)
            return value;
    return std::nullopt;
}

namespace {

// Element text made only of blanks is kept: values are stored exactly as typed.
constexpr unsigned kParGenParse = pugi::parse_default | pugi::parse_ws_pcdata_single;

ParGenDocument pargen_document(const LoadedDocument& loaded)
{
    ParGenDocument document;
    document.status = loaded.status;
    document.error = loaded.error;
    // Names and texts are copied into strings, so the result does not depend on the parsed tree.
    // Comments under the root are skipped, and an element without text is kept with an empty
    // string.
    if (loaded.ok())
        for (const pugi::xml_node child : loaded.root().children())
            if (child.type() == pugi::node_element)
                document.elements.emplace_back(child.name(), child.child_value());
    return document;
}

}  // namespace

ParGenDocument parse_pargen_document(std::string_view text)
{
    return pargen_document(parse_document(text, kParGenParse));
}

ParGenDocument load_pargen_document(const std::filesystem::path& path)
{
    return pargen_document(load_document(path, kParGenParse));
}

ParGenValues pargen_values(const ParGenDocument& document, ModelType model)
{
    ParGenValues values(model);
    // A missing and a malformed document both end here with pure defaults; a caller that must tell
    // them apart has to look at the status.
    if (!document.exists())
        return values;
    // Going by the model's fields rather than by the document's elements drops unknown elements,
    // and they will not be written back. Changing values inside the loop is fine because set_text
    // only assigns to existing entries.
    for (const auto& [field, value] : values.entries())
        values.set_text(field->element, read_field(*field, document.text(field->element)));
    return values;
}

ParGenRead read_pargen(const std::filesystem::path& path, ModelType model)
{
    const ParGenDocument document = load_pargen_document(path);
    // The status travels with the values because they alone do not show whether the defaults came
    // from the file.
    return ParGenRead{pargen_values(document, model), document.status, document.error};
}

// ---------------------------------------------------------------------------------------------
// Dialog rules

bool mbus_wire_present(const ParGenValues& values)
{
    // Index 1 of the list stands for present. A model without this field gives -1, so it counts as
    // not present.
    return values.choice("MBus_Options_Wire_Present") == 1;
}

bool mbus_wireless_present(const ParGenValues& values)
{
    return values.choice("MBus_Options_Wireless_Present") == 1;
}

std::vector<CommGroup> pargen_visible_groups(const ParGenValues& values)
{
    // Groups are removed from a local copy only; the values of a hidden group stay stored and are
    // still written.
    std::vector<CommGroup> groups = pargen_groups(values.model());
    if (!mbus_wire_present(values))
        std::erase(groups, CommGroup::MBus);
    if (!mbus_wireless_present(values))
        std::erase(groups, CommGroup::WMBus);
    return groups;
}

CheckResult apply_mbus_option_rule(ParGenValues& values, std::string_view changed_element)
{
    constexpr std::string_view kWire = "MBus_Options_Wire_Present";
    constexpr std::string_view kWireless = "MBus_Options_Wireless_Present";
    if (!values.has(kWire) || (changed_element != kWire && changed_element != kWireless))
        return std::nullopt;
    // Both must be exactly index 0. A choice with nothing selected gives -1 and does not trigger
    // the rule, though the check before saving does treat it as not present.
    if (values.choice(kWire) != 0 || values.choice(kWireless) != 0)
        return std::nullopt;
    // Example: wireless is 0 and the user switches wired from 1 to 0. Wired goes back to 1 and
    // entry 736 is returned. Restoring the other choice instead would switch on an interface the
    // user did not touch.
    values.set_choice(changed_element, 1);
    return Message(736);
}

std::string station_name_as_typed(std::string_view text)
{
    // The limit counts bytes, not characters.
    std::string name(text.substr(0, std::min<std::size_t>(text.size(), kStationNameMaxLength)));
    // std::tolower is undefined for negative values, hence the cast to unsigned char before the
    // call.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// ---------------------------------------------------------------------------------------------
// Check

namespace {

class Checker {
public:
    // Only a reference is kept, so the values must outlive the checker.
    explicit Checker(const ParGenValues& values) : values_(values) {}

    // Fails with `message` unless the field is a whole number in [low, high].
    bool in_range(std::string_view element, std::int64_t low, std::int64_t high, Message message)
    {
        // Both limits are inclusive, and text that is not a whole number fails with the same
        // message as a number out of range.
        const auto number = cell_integer(values_.text(element));
        if (number && *number >= low && *number <= high)
            return true;
        return fail(std::move(message));
    }

    bool knx_address(std::string_view element, int entry)
    {
        // Blanks around the address are ignored for the check only; the stored text keeps them.
        if (check_knx_address(trimmed(values_.text(element)), /*group_form=*/false, /*allow_zero=*/false))
            return true;
        return fail(Message(entry));
    }

    // The IP, mask and (when its box is checked) gateway octets of a group whose
    // elements are prefix + IP1..4 / SM1..4 / GAT1..4 / EN_GAT; `ip`, `mask` and
    // `gateway` are the entries for octet 1.
    bool address_block(std::string_view prefix, int ip, int mask, int gateway)
    {
        // The order of the operands is the order of reporting: address, then mask, then gateway.
        // With the gateway box unchecked, its octets may hold anything.
        return octets(prefix, "IP", ip) && octets(prefix, "SM", mask) &&
               (!values_.checked(std::string(prefix) + "EN_GAT") || octets(prefix, "GAT", gateway));
    }

    bool fail(Message message)
    {
        // The first failure is kept and later ones are dropped. Returning false lets callers write
        // "return c.fail(...)" and end their chain of conditions.
        if (!failure_)
            failure_ = std::move(message);
        return false;
    }

    CheckResult result() const { return failure_; }

private:
    bool octets(std::string_view prefix, std::string_view kind, int first_entry)
    {
        for (int i = 0; i < 4; ++i) {
            // Octets are numbered from 1 in the element names but from 0 in the message offset.
            // For prefix "PROFINET_", kind "SM" and first entry 901, i = 2 checks PROFINET_SM3 and
            // reports entry 903.
            const std::string element = std::string(prefix) + std::string(kind) + std::to_string(i + 1);
            if (!in_range(element, 0, 255, Message(first_entry + i)))
                return false;
        }
        return true;
    }

    const ParGenValues& values_;
    CheckResult failure_;
};

bool check_group(Checker& c, const ParGenValues& v, CommGroup group)
{
    using G = CommGroup;
    // Each case returns at its first failure, so the order of conditions within a case decides
    // which message the user sees.
    switch (group) {
    case G::Knx: return c.knx_address("KNX_ID_DEV", 123);
    case G::KnxTunnel: {
        // The ranges come before the comparison below: once they pass, all three ports are known
        // to be numbers. Otherwise two unreadable ports would compare equal and give the wrong
        // message.
        if (!c.knx_address("KNX_ID_DEV", 123) || !c.knx_address("KNX_ID_TUNNEL", 949) ||
            !c.knx_address("KNX_ID_MANAGEMENT", 950) || !c.in_range("KNX_CONTROL_PORT", 0, 65535, Message(951)) ||
            !c.in_range("KNX_TUNNEL_PORT", 0, 65535, Message(952)) ||
            !c.in_range("KNX_MANAGEMENT_PORT", 0, 65535, Message(953)))
            return false;
        const auto control = cell_integer(v.text("KNX_CONTROL_PORT"));
        const auto tunnel = cell_integer(v.text("KNX_TUNNEL_PORT"));
        const auto management = cell_integer(v.text("KNX_MANAGEMENT_PORT"));
        // All three ports must differ pairwise. They are compared as numbers, so two spellings of
        // the same port still clash.
        if (control == tunnel || control == management || tunnel == management)
            return c.fail(Message(954));
        return true;
    }
    case G::ModbusMaster:
        // Index 1 of the stop bit list is accepted only together with index 0 of the parity list.
        // An unchosen parity gives -1 and fails as well.
        if (v.choice("ModbusM_STOPBITS") == 1 && v.choice("ModbusM_PARITY") != 0)
            return c.fail(Message(124));
        return c.in_range("ModbusM_TIMEOUT", 0, 100000, Message(125)) &&
               c.in_range("ModbusM_CYCLIC", 0, 10000, Message(126));
    case G::ModbusSlave:
        if (v.choice("MODBUS_SLAVE_STOPBITS") == 1 && v.choice("MODBUS_SLAVE_PARITY") != 0)
            return c.fail(Message(341));
        return c.in_range("MODBUS_SLAVE_IDDEVICE", 1, 247, Message(127));
    case G::ModbusTcpMaster:
        return c.in_range("Modbus_TCP_Master_TimeOut", 0, 100000, Message(128)) &&
               c.in_range("Modbus_TCP_Master_Cyclic", 0, 10000, Message(129)) &&
               c.address_block("Modbus_TCP_Master_", 130, 134, 138);
    case G::ModbusTcpSlave: {
        const auto port = cell_integer(v.text("Modbus_TCP_Slave_Port"));
        // Port 10000 is refused although it lies within the range, and it shares the message of
        // the range failure.
        if (!port || *port < 0 || *port > 65535 || *port == 10000)
            return c.fail(Message(142));
        return c.address_block("Modbus_TCP_Slave_", 143, 151, 159);
    }
    // These are the same elements as in the ModbusTcpSlave case, but with message entries of their
    // own, four higher in each block.
    case G::Ethernet: return c.address_block("Modbus_TCP_Slave_", 147, 155, 163);
    case G::Can: return true;
    case G::CanOpen:
        // The delay is checked only while network start is on, so a bad delay passes as long as
        // the box is unchecked.
        return c.in_range("CANopen_IDDev", 1, 127, Message(371)) &&
               (!v.checked("CANopen_Network_Start") || c.in_range("CANopen_Delay", 0, 255, Message(372))) &&
               c.in_range("CANopen_SDO_TimeOut", 0, 100000, Message(373));
    case G::DeviceNetMaster: return c.in_range("DNETM_ID_DEV", 0, 63, Message(374));
    case G::DeviceNetSlave:
        return c.in_range("DNETS_ID_DEV", 0, 63, Message(375)) &&
               c.in_range("DNETS_NB_IN", 0, 455, Message(376)) &&
               c.in_range("DNETS_NB_OUT", 0, 455, Message(377));
    case G::J1939: return c.in_range("J1939_TIMEOUT", 0, 100000, Message(378));
    case G::MBusOptions:
        // This catches a document in which neither interface is present, which the dialog rule
        // cannot prevent when the values come from a file.
        if (!mbus_wire_present(v) && !mbus_wireless_present(v))
            return c.fail(Message(736));
        return true;
    case G::MBus:
        // Only while the wired interface is present (the group is hidden otherwise).
        if (!mbus_wire_present(v))
            return true;
        return c.in_range("Meter_Req_Delay", 0, 65535, Message(737)) &&
               c.in_range("Meter_NS_Error_Code", 0, 255, Message(738));
    case G::WMBus: return true;
    case G::Dmx: return c.in_range("DMX_Num_Channels", 24, 512, Message(862));
    case G::Profinet:
        // The limit is also handed to the message, so the two numbers on each line below must be
        // changed together.
        return c.address_block("PROFINET_", 897, 901, 905) &&
               c.in_range("PROFINET_NB_IN", 1, 1438, Message(909).value(1438)) &&
               c.in_range("PROFINET_NB_OUT", 1, 1438, Message(910).value(1438));
    case G::EtherNetIp:
        // Lower and upper limit of the port are equal, so 44818 is the only value accepted.
        return c.address_block("EtherNetIP_", 929, 933, 937) &&
               c.in_range("EtherNetIP_Port", 44818, 44818, Message(941)) &&
               c.in_range("EtherNetIP_NB_IN", 0, 496, Message(942)) &&
               c.in_range("EtherNetIP_NB_OUT", 0, 500, Message(943));
    // The address elements carry the PROFINET_ prefix here too; only the message entries differ
    // from the Profinet case.
    case G::Snmp: return c.address_block("PROFINET_", 957, 961, 965);
    }
    return true;
}

}  // namespace

CheckResult Controllo_Dati(const ParGenValues& values)
{
    // All groups of the model are visited, not just the visible ones, so a group that can be
    // hidden has to test its own presence in check_group, as MBus does. The sort matches the one
    // in pargen_fields, which makes the first failure the earliest one in document order.
    std::vector<CommGroup> groups = pargen_groups(values.model());
    std::stable_sort(groups.begin(), groups.end(),
                     [](CommGroup a, CommGroup b) { return document_rank(a) < document_rank(b); });
    Checker checker(values);
    for (CommGroup group : groups)
        if (!check_group(checker, values, group))
            break;
    // Empty when every group passed.
    return checker.result();
}

// ---------------------------------------------------------------------------------------------
// Writing

void build_pargen_document(const ParGenValues& values, pugi::xml_document& doc)
{
    // Clearing first allows a document that was already used to be passed in again.
    doc.reset();
    pugi::xml_node root = doc.append_child(std::string(kParGenRoot).c_str());
    // Each field is written, including fixed ones and those of hidden groups, so switching a group
    // off does not lose its settings.
    for (const auto& [field, value] : values.entries())
        root.append_child(std::string(field->element).c_str())
            .append_child(pugi::node_pcdata)
            .set_value(value.c_str());
    append_version_comment(doc, model_version(values.model()));
}

std::string pargen_document_text(const ParGenValues& values)
{
    pugi::xml_document doc;
    build_pargen_document(values, doc);
    return document_text(doc);
}

void write_pargen(const ParGenValues& values, const std::filesystem::path& path)
{
    write_file_atomic(path, pargen_document_text(values));
}

// ---------------------------------------------------------------------------------------------
// Command-line check

bool pargen_check_applies(ModelType model) { return is_known_model(model); }

CheckResult check_pargen_section(ModelType model, const Project& project)
{
    const std::filesystem::path& path = project.file(SectionFile::ParGen);
    const ParGenDocument document = load_pargen_document(path);
    // This test must come before pargen_values, which would turn a malformed document into
    // defaults and let it pass as valid input. A missing file does not throw: the model's defaults
    // are checked instead.
    if (document.unreadable())
        throw ParseError(path, document.error);
    return Controllo_Dati(pargen_values(document, model));
}

}  // namespace tessera
