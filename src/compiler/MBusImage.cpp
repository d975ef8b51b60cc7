#include "compiler/MBusImage.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "compiler/ByteOrder.h"
#include "compiler/GeneralBlock.h"
#include "compiler/Text.h"
#include "editors/MeterBus.h"
#include "editors/MeterBusLists.h"
#include "editors/ParGen.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/RowAttributes.h"
#include "shell/Xml.h"

namespace tessera::compiler {

void MBusHeader::reset()
{
    record_.fill(0);
    const std::span<std::uint8_t> r = record_;
    put_u32le(r, mh::kConst0, 250000);
    put_u32le(r, mh::kConst4, 250000);
    put_u32le(r, mh::kConst8, 9600);
    put_bytes(r, mh::kIpAddress, {192, 168, 0, 5});
    put_bytes(r, mh::kSubnetMask, {255, 255, 255, 0});
    put_bytes(r, mh::kGateway, {255, 255, 255, 255});
    put_bytes(r, mh::kConst72, {192, 168, 0, 10});
    put_u16le(r, mh::kConst52, 10000);
    put_u8(r, mh::kConst59, 0x40);
    put_u32le(r, mh::kConst60, 9600);
    put_u32le(r, mh::kConst500, 38400);
    put_u8(r, mh::kConst526, 1);
    put_u8(r, mh::kConst527, 1);
    put_u8(r, mh::kConst529, 1);
    put_u8(r, mh::kConst532, 8);
    put_u8(r, mh::kConst533, 8);
    put_u8(r, mh::kConst535, 8);
    put_u8(r, mh::kConst570, 191);
    put_u8(r, mh::kConst590, 1);
    put_u32le(r, mh::kAddress596, 0x68800);
    put_u32le(r, mh::kConst600, 120000);
    put_u16le(r, mh::kConst620, 0x0E57);
    put_u16le(r, mh::kPorts628, 50000);
    put_u16le(r, mh::kPorts628 + 2, 50001);
    put_u16le(r, mh::kPorts628 + 4, 50002);
}

void MBusHeader::build_block(std::span<std::uint8_t> out) const
{
    const auto block = out.first(kMBusHeaderSize);
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    std::copy(record_.begin(), record_.end(), block.begin());
    put_u32le(block, kMBusHeaderChecksumOffset, general_block_checksum(block));
}

void WMBusTable::clear()
{
    records.fill(0);
    count = 0;
}

void WMBusTable::pack(std::span<std::uint8_t> out) const { std::copy(records.begin(), records.end(), out.begin()); }

namespace {

using namespace mbus_attr;

std::uint32_t u32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// A node of the network as bank 2 carries it.
struct VariableImage {
    std::int64_t type = 0;
    std::int64_t function = 0;  // DIF coding
    std::int64_t dimension = 0;
    std::int64_t unit = 0;
    std::uint32_t storage = 0;
    std::int64_t tariff = 0;
    std::int64_t vife = 0;
    std::int64_t bcd = 0;
    std::int64_t length = 0;  // 0 unless "Variable Length"
    std::string text;         // unit text bytes, in reading order
    std::uint32_t text_offset = 0;
    std::int64_t position = 1;
    std::int64_t post_operation = 0;
    std::uint8_t options = 0;
    int number = 0; // in its node element, for messages
    std::string description;
};

struct NodeImage {
    bool wired = true;
    std::int64_t id_type = 0;
    std::uint32_t id = 0;
    std::int64_t send_snd_nke = 0;
    std::int64_t reset_app = 0;
    std::int64_t node_state = 0;
    std::int64_t ident_num = 0;
    std::int64_t bcd_in = 0;
    std::int64_t swap = 0;
    std::int64_t var_list_type = 0;
    std::int64_t cut_after = 0;  // frames: the index + 1
    std::vector<VariableImage> variables;
    std::uint32_t first_variable = 0;
    std::uint32_t state_position = 0;
    std::uint32_t ident_position = 0;
    std::uint32_t variable_base = 0;
    int number = 0; // in the document, for messages
    std::string description;
};

std::uint32_t size_code(std::int64_t dimension)
{
    static constexpr std::uint8_t codes[] = {1, 2, 4, 7, 3, 6, 5, 13};
    return dimension >= 0 && dimension < 8 ? codes[dimension] : 2;
}

// Bytes a variable's value takes when the node bases are laid out...
std::int64_t base_step(const VariableImage& v)
{
    if (v.dimension == 7)
        return v.length;
    if (v.options != 0)
        return 4;
    return dimension_bytes(v.dimension, v.length);
}

// ...and when the positions inside a node are laid out. The two differ only
// for "Variable Length" with a conversion, which the editor does not offer.
std::int64_t position_step(const VariableImage& v)
{
    if (v.options != 0)
        return 4;
    return dimension_bytes(v.dimension, v.length);
}

std::string named(const char* kind, int number, const std::string& description)
{
    std::string text = std::string(kind) + " " + std::to_string(number);
    if (!description.empty())
        text += " (\"" + description + "\")";
    return text;
}

// Every value lies inside the converter's data array: a layout that ends past
// it is refused, naming the first node and variable that do not fit.
void check_data_array(const std::filesystem::path& file, const std::vector<NodeImage>& nodes)
{
    const auto refuse = [&](const NodeImage& node, const std::string& what, std::int64_t end) {
        throw ParseError(file, named("node", node.number, node.description) + what +
                                   ": the values end at byte " + std::to_string(end) +
                                   " of the data array, which holds " + std::to_string(kMBusMaxBytes));
    };
    for (const NodeImage& node : nodes) {
        if (node.node_state == 1 && node.state_position + std::int64_t{1} > kMBusMaxBytes)
            refuse(node, ", its state byte", node.state_position + std::int64_t{1});
        if (node.ident_num == 1 && node.ident_position + std::int64_t{4} > kMBusMaxBytes)
            refuse(node, ", its identification number", node.ident_position + std::int64_t{4});
        std::int64_t position = node.variable_base;
        for (const VariableImage& v : node.variables) {
            const std::int64_t end = position + std::max(position_step(v), base_step(v));
            if (end > kMBusMaxBytes)
                refuse(node, ", " + named("variable", v.number, v.description), end);
            position += position_step(v);
        }
    }
}

class NetworkReader {
public:
    NetworkReader(const std::filesystem::path& file, std::optional<LeftOutReason> wired_absent,
                  std::optional<LeftOutReason> wireless_absent, WMBusTable& table,
                  std::vector<Message>* warnings)
        : file_(file), wired_absent_(wired_absent), wireless_absent_(wireless_absent), table_(table),
          warnings_(warnings)
    {
    }

    void read(const pugi::xml_node& root)
    {
        int node_number = 0;
        for (const pugi::xml_node& element : root.children()) {
            if (element.type() != pugi::node_element)
                continue;
            ++node_number;
            read_node(element, node_number);
        }
    }

    std::vector<NodeImage> wired;
    std::vector<NodeImage> wireless;

private:
    void read_node(const pugi::xml_node& e, int node_number)
    {
        const RowAttributes<kNodeCount> a(e, kNodeNames);
        const std::string_view description = a.text(kDescription);
        const auto leave_out = [&](LeftOutReason reason) {
            if (warnings_)
                warnings_->push_back(
                    left_out_warning(file_.filename().string(), node_number, description, reason));
        };
        // Scans saved by older versions wrote the flag as "Node_Enable".
        if (a.integer_or(a[kEnableNode] ? kEnableNode : kLegacyEnable, 1) != 1)
            return leave_out(LeftOutReason::Disabled);
        NodeImage node;
        node.wired = mbus_type_of(a.integer_or(kMBusType, kWiredMBus)) == kWiredMBus;
        if (const auto absent = node.wired ? wired_absent_ : wireless_absent_)
            return leave_out(*absent);

        std::array<std::uint8_t, kWMBusRecordSize> meter{};
        if (node.wired) {
            node.id_type = a.integer_or(kNodeIdType, 0);
            if (const auto id = a.integer(kLegacyId))
                node.id = u32(*id);
            else
                node.id = u32(a.integer_or(node.id_type != 0 ? kIdSecondary : kIdPrimary, 1));
            node.send_snd_nke = a.integer_or(kSendSndNke, 0);
            node.reset_app = a.integer_or(kResetApp, 0);
            node.cut_after = a[kCutAfter] ? a.integer_or(kCutAfter, 0) + 1 : 250;
        } else {
            // The address is up to 0xFFFFFFFF, which the editor accepts in decimal too.
            const std::uint32_t address = u32(a.integer_or(kAdd, 0, CellWidth::I64));
            const std::span<std::uint8_t> m = meter;
            put_u16le(m, wm::kManufacturer, u32(a.integer_or(kManId, 0)));
            put_u32le(m, wm::kAddress, address);
            put_u8(m, wm::kVersion, u32(a.integer_or(kVer, 0)));
            put_u8(m, wm::kDeviceType, u32(a.integer_or(kDevType, 0)));
            const std::int64_t key_enabled = a.integer_or(kEnKey, 0);
            if (key_enabled == 1)
                for (std::size_t k = 0; k < wm::kKeyBytes; ++k)
                    put_u8(m, wm::kKey + k, u32(a.integer_or(kKey1 + k, 0)));
            put_u8(m, wm::kKeyEnable, u32(key_enabled));
            node.id = address;
        }
        node.node_state = a.integer_or(kNodeState, 0);
        node.ident_num = a.integer_or(kIdentNum, 0);
        node.bcd_in = a.integer_or(kBcdIn, 0);
        node.swap = a.integer_or(kSwapIn, 0);
        node.var_list_type = a.integer_or(kVarListType, 0);

        int variable_number = 0;
        for (const pugi::xml_node& v : e.children()) {
            if (v.type() != pugi::node_element)
                continue;
            ++variable_number;
            const RowAttributes<kVariableCount> row(v, kVariableNames);
            if (!row.is_one(kEnable))
                continue;
            node.variables.push_back(read_variable(row, e, node_number, v, variable_number));
        }
        // A node takes part only with at least one enabled variable.
        if (node.variables.empty())
            return leave_out(LeftOutReason::NoEnabledVariable);
        if (node.wired) {
            // The second bank counts the wired nodes in one byte.
            if (wired.size() >= kMBusMaxWiredNodes)
                throw ParseError(file_, "node " + std::to_string(node_number) + ": more than " +
                                            std::to_string(kMBusMaxWiredNodes) +
                                            " wired nodes; the image counts no more");
            node.number = node_number;
            node.description = std::string(description);
            wired.push_back(std::move(node));
            return;
        }
        node.number = node_number;
        node.description = std::string(description);
        if (table_.count >= kWMBusRecords)
            throw ParseError(file_, "node " + std::to_string(node_number) + ": more than " +
                                        std::to_string(kWMBusRecords) + " wireless meters; the table holds no more");
        std::copy(meter.begin(), meter.end(), table_.records.begin() + table_.count * kWMBusRecordSize);
        ++table_.count;
        wireless.push_back(std::move(node));
    }

    VariableImage read_variable(const RowAttributes<kVariableCount>& row, const pugi::xml_node& node,
                                int node_number, const pugi::xml_node& v, int variable_number) const
    {
        const auto required = [&](std::size_t which) {
            const auto value = row.integer(which);
            if (!value)
                throw ParseError(file_,
                                 variable_location(node_number, node, variable_number, v) +
                                     ": required attribute missing or not a number",
                                 0, kVariableNames[which]);
            return *value;
        };
        VariableImage out;
        out.type = required(kType);
        out.function = mbus::dif_function_of(static_cast<int>(required(kFunField)));
        out.dimension = required(kDim);
        out.unit = row.integer_or(kUnit, 0);
        out.storage = u32(row.integer_or(kStoNumber, 0, CellWidth::U32));
        out.tariff = row.integer_or(kTariff, 0);
        out.vife = row.integer_or(kVife, 0);
        out.bcd = row.integer_or(kBcd, 0);
        if (out.type == kTypeVifAscii && row[kVifAscii]) {
            out.text = char_code_low_bytes(*row[kVifAscii]);
            // The record gives the text's length in one byte.
            if (out.text.size() > kMBusMaxUnitText)
                throw ParseError(file_,
                                 variable_location(node_number, node, variable_number, v) + ": the unit text is " +
                                     std::to_string(out.text.size()) + " characters long, at most " +
                                     std::to_string(kMBusMaxUnitText) + " fit",
                                 0, kVariableNames[kVifAscii]);
        }
        out.number = variable_number;
        out.description = row.text(kDesc);
        if (out.dimension == 7)
            out.length = row.integer_or(kLength, 0);
        if (row.is_one(kConvFloat))
            out.options |= b2::kConvFloat;
        if (row.is_one(kForceInt32))
            out.options |= b2::kForceInt32;
        out.position = row.integer_or(kPosition, 1);
        out.post_operation = row.integer_or(kPostOperation, 0);
        return out;
    }

    const std::filesystem::path& file_;
    std::optional<LeftOutReason> wired_absent_;
    std::optional<LeftOutReason> wireless_absent_;
    WMBusTable& table_;
    std::vector<Message>* warnings_;
};

// The M-Bus settings bank 2 carries. Elements the converter cannot do
// without are required.
class MBusSettings {
public:
    MBusSettings(const ParGenDocument& document, const std::filesystem::path& file)
        : document_(document), file_(file)
    {
    }

    std::int64_t required(const char* key) const
    {
        const auto text = document_.text(key);
        const auto value = text ? cell_integer(*text) : std::nullopt;
        if (!value)
            throw ParseError(file_, std::string("the element ") + key + " is missing or not a number", 0, key);
        return *value;
    }

    std::int64_t integer(const char* key, std::int64_t fallback) const
    {
        const auto text = document_.text(key);
        return text ? cell_integer_or(*text, fallback) : fallback;
    }

    std::optional<std::string_view> text(const char* key) const { return document_.text(key); }

private:
    const ParGenDocument& document_;
    const std::filesystem::path& file_;
};

std::uint32_t mbus_bit_rate(std::int64_t index)
{
    static constexpr std::uint32_t rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
    return index >= 0 && index < 8 ? rates[index] : 2400;
}

std::uint32_t wireless_mode_code(std::int64_t index)
{
    static constexpr std::uint8_t codes[] = {1, 5, 15, 17};
    return index >= 0 && index < 4 ? codes[index] : 1;
}

void write_settings(const MBusSettings& settings, std::size_t wired_count, std::size_t wireless_count,
                    std::span<std::uint8_t> section, std::span<std::uint8_t> header)
{
    static constexpr const char* kGroups[3] = {"IP", "SM", "GAT"};
    for (std::size_t g = 0; g < 3; ++g)
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string key = "Modbus_TCP_Slave_" + std::string(kGroups[g]) + std::to_string(i + 1);
            const std::uint32_t byte = u32(settings.required(key.c_str())) & 0xFFu;
            put_u8(section, b2::kParIp + 4 * g + i, byte);
            put_u8(header, mh::kIpAddress + 4 * g + i, byte);
        }
    const std::int64_t en_gateway = settings.required("Modbus_TCP_Slave_EN_GAT");
    if (en_gateway == 0)
        put_bytes(header, mh::kGateway, {255, 255, 255, 255});
    const std::int64_t baud = settings.required("Meter_Baud");
    const std::int64_t parity = settings.required("Meter_Par");
    const std::int64_t delay = settings.required("Meter_Req_Delay");

    put_u8(section, b2::kParEnGateway, u32(en_gateway));
    put_u16le(section, b2::kParPort, 10001);
    put_u8(section, b2::kParBaud, u32(baud));
    put_u8(section, b2::kParParity, u32(parity));
    put_u8(section, b2::kParZero, 0);
    put_u16le(section, b2::kParReqDelay, u32(delay));
    put_u8(section, b2::kParWiredCount, u32(static_cast<std::int64_t>(wired_count)));
    put_u16le(section, b2::kParZero2, 0);
    put_u8(section, b2::kParNsErrorCode, u32(settings.integer("Meter_NS_Error_Code", 255)));
    put_u8(section, b2::kParWirelessCount, u32(static_cast<std::int64_t>(wireless_count)));
    put_u16le(section, b2::kParZero3, 0);

    put_u16le(header, mh::kPort54, 10001);
    put_u16le(header, mh::kPort56, 10001);
    put_u32le(header, mh::kBitRate504, 19200);
    put_u32le(header, mh::kMBusBitRate, mbus_bit_rate(baud));
    put_u8(header, mh::kMBusParity, u32(parity + (parity > 0 ? 1 : 0)));
    put_u8(header, mh::kSettings528, 1);
    put_u8(header, mh::kSettings534, 8);
    put_u8(header, mh::kWirelessMode, wireless_mode_code(settings.integer("wMBus_Mode", 0)));
    put_u8(header, mh::kRadioChannel, u32(settings.integer("wMBus_Radio_Channel", 0)));
    put_u8(header, mh::kSettings584, 3);
    put_u8(header, mh::kSettings584 + 1, 5);
    put_u8(header, mh::kSettings584 + 2, 5);
    put_u32le(header, mh::kAddress604, 0x68C00);
    put_u32le(header, mh::kAddress608, 0x6B400);
    const auto knx = settings.text("KNX_ID_DEV");
    put_u16le(header, mh::kKnxIdDevice, knx ? pargen_knx_address(*knx) : 0x11C8);
}

}  // namespace

std::size_t read_mbus_image(const std::filesystem::path& network, const std::filesystem::path& pargen,
                            MBusHeader& header, WMBusTable& wireless, std::span<std::uint8_t> bank2,
                            std::vector<Message>* warnings)
{
    const std::span<std::uint8_t> h = header.record();
    put_u32le(h, mh::kZero540, 0);

    const ParGenDocument settings_document = load_pargen_document(pargen);
    if (settings_document.unreadable())
        throw ParseError(pargen, settings_document.error);
    const MBusSettings settings(settings_document, pargen);
    NetworkReader reader(network, mbus_port_left_out(settings_document, false),
                         mbus_port_left_out(settings_document, true), wireless, warnings);
    if (const auto loaded = read_document(network))
        reader.read(loaded->root());
    put_u8(h, mh::kWirelessCount, wireless.count);

    // Wired nodes first, then wireless ones.
    std::vector<NodeImage> nodes = std::move(reader.wired);
    const std::size_t wired_count = nodes.size();
    const std::size_t wireless_count = reader.wireless.size();
    std::move(reader.wireless.begin(), reader.wireless.end(), std::back_inserter(nodes));

    // Offsets of the variable records and of the unit texts.
    std::size_t r = b2::kHeadSize + b2::kNodeSize * nodes.size();
    for (NodeImage& node : nodes) {
        node.first_variable = static_cast<std::uint32_t>(r);
        r += b2::kVariableSize * node.variables.size();
    }
    for (NodeImage& node : nodes)
        for (VariableImage& v : node.variables) {
            v.text_offset = static_cast<std::uint32_t>(r);
            r += v.text.size();
        }
    const std::size_t length = r + (settings_document.exists() ? b2::kParametersSize : 0);
    if (length > bank2.size())
        throw ParseError(network, "the network needs " + std::to_string(length) +
                                      " bytes in the second bank, which holds " + std::to_string(bank2.size()));

    // Positions in the data array.
    std::int64_t e = 0;
    for (NodeImage& node : nodes) {
        node.state_position = u32(e);
        if (node.node_state == 1)
            e += 1;
        node.ident_position = u32(e);
        if (node.ident_num == 1)
            e += 4;
        node.variable_base = u32(e);
        for (const VariableImage& v : node.variables)
            e += base_step(v);
    }
    check_data_array(network, nodes);

    put_u8(bank2, b2::kMarker, b2::kMarkerValue);
    put_u32le(bank2, b2::kWiredNodes, b2::kHeadSize);
    put_u32le(bank2, b2::kWirelessNodes, u32(static_cast<std::int64_t>(b2::kHeadSize + b2::kNodeSize * wired_count)));
    std::size_t p = b2::kHeadSize;
    for (const NodeImage& node : nodes) {
        const auto rec = bank2.subspan(p, b2::kNodeSize);
        put_u8(rec, b2::kNodeIdType, node.wired ? u32(node.id_type) : 0);
        for (std::size_t i = 0; i < 4; ++i)
            put_u8(rec, b2::kNodeId + i, node.id >> (8 * (3 - i)));
        put_u16le(rec, b2::kVariableCount, u32(static_cast<std::int64_t>(node.variables.size())));
        put_u32le(rec, b2::kFirstVariable, node.first_variable);
        put_u8(rec, b2::kSendSndNke, node.wired ? u32(node.send_snd_nke) : 0);
        put_u8(rec, b2::kResetApp, node.wired ? u32(node.reset_app) : 0);
        put_u8(rec, b2::kNodeState, u32(node.node_state));
        put_u16le(rec, b2::kNodeStatePos, node.state_position);
        put_u8(rec, b2::kIdentNum, u32(node.ident_num));
        put_u16le(rec, b2::kIdentNumPos, node.ident_position);
        put_u8(rec, b2::kBcdToIntIn, u32(node.bcd_in));
        put_u8(rec, b2::kSwapIn, u32(node.swap));
        put_u8(rec, b2::kVarListType, u32(node.var_list_type));
        put_u8(rec, b2::kCutAfter, node.wired ? u32(node.cut_after) : 0);
        p += b2::kNodeSize;
    }
    for (const NodeImage& node : nodes) {
        std::int64_t position = node.variable_base;
        for (const VariableImage& v : node.variables) {
            const auto rec = bank2.subspan(p, b2::kVariableSize);
            put_u8(rec, b2::kType, u32(v.type));
            put_u8(rec, b2::kFunction, u32(v.function));
            put_u8(rec, b2::kSizeCode, size_code(v.dimension));
            put_u16le(rec, b2::kValuePos, u32(position));
            put_u8(rec, b2::kUnit, u32(v.unit));
            put_u32le(rec, b2::kStorage, v.storage);
            put_u32le(rec, b2::kTariff, u32(v.tariff));
            put_u8(rec, b2::kVife, u32(v.vife));
            put_u8(rec, b2::kBcdToInt, u32(v.bcd));
            put_u8(rec, b2::kLength, u32(v.length));
            put_u8(rec, b2::kTextLength, u32(static_cast<std::int64_t>(v.text.size())));
            put_u32le(rec, b2::kTextOffset, v.text_offset);
            put_u8(rec, b2::kPosition, u32(v.position));
            put_u8(rec, b2::kPostOperation, u32(v.post_operation));
            put_u8(rec, b2::kOptions, v.options);
            position += position_step(v);
            p += b2::kVariableSize;
        }
    }
    // Unit texts, last character first.
    for (const NodeImage& node : nodes)
        for (const VariableImage& v : node.variables) {
            std::copy(v.text.rbegin(), v.text.rend(), bank2.begin() + static_cast<std::ptrdiff_t>(p));
            p += v.text.size();
        }

    put_u32le(bank2, b2::kParameters, u32(static_cast<std::int64_t>(p)));
    if (settings_document.exists()) {
        write_settings(settings, wired_count, wireless_count, bank2.subspan(p, b2::kParametersSize), h);
        p += b2::kParametersSize;
    }
    return p;
}

}  // namespace tessera::compiler
