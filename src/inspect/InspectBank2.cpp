// Bank 2 of the M-Bus models: the head, the node records, the variable
// records, the unit texts and the parameter section. Every offset the bank
// carries is checked against the file before it is followed.

#include <iterator>
#include <string>

#include "compiler/MBusLayout.h"
#include "editors/MeterBusLists.h"
#include "inspect/InspectText.h"

namespace tessera::inspect::detail {

namespace {

using namespace tessera::compiler;

template <std::size_t N>
std::string list_item(const std::string_view (&list)[N], std::uint32_t index)
{
    return index < N ? dec(index) + " (" + std::string(list[index]) + ")" : dec(index);
}

std::string size_code_name(std::uint32_t code)
{
    switch (code) {
    case 1: return "1 (8 bit)";
    case 2: return "2 (16 bit)";
    case 3: return "3 (24 bit)";
    case 4: return "4 (32 bit)";
    case 5: return "5 (32 bit real)";
    case 6: return "6 (48 bit)";
    case 7: return "7 (64 bit)";
    case 13: return "13 (variable length)";
    default: return dec(code);
    }
}

void inconsistent(Inspection& out, const std::string& structure, std::size_t offset, const std::string& text)
{
    out.problems.push_back({Problem::Kind::Inconsistent, structure, offset, structure + ": " + text});
}

// A list index the bank holds outside its list: the converter would take it
// for another entry, or none.
void outside_list(Inspection& out, const std::string& structure, std::size_t offset,
                  const std::string& record, const std::string& field, std::uint32_t value,
                  const std::string& list)
{
    inconsistent(out, structure, offset,
                 record + ": the " + field + " " + dec(value) + " is outside its list (" + list + ")");
}

bool known_size_code(std::uint32_t code)
{
    return (code >= 1 && code <= 7) || code == 13;
}

// The scan saves a record without Type of Data as 65535, whose low byte the
// image holds.
constexpr std::uint32_t kNoTypeOfData = 255;

struct NodeSpan {
    std::uint32_t first_variable;
    std::uint32_t variables;
};

}  // namespace

void read_bank2(const Bytes& bytes, Inspection& out)
{
    const std::size_t length = bytes.size();
    Structure head = structure("bank 2 head", 0, b2::kHeadSize);
    if (!bytes.holds(0, b2::kHeadSize)) {
        out.problems.push_back({Problem::Kind::WrongLength, head.name, 0,
                                "the file holds " + dec(length) + (length == 1 ? " byte" : " bytes") +
                                    ", fewer than the " + dec(b2::kHeadSize) + " of the head of bank 2"});
        return;
    }
    const std::uint32_t wired_at = bytes.u32(b2::kWiredNodes);
    const std::uint32_t wireless_at = bytes.u32(b2::kWirelessNodes);
    const std::uint32_t parameters_at = bytes.u32(b2::kParameters);
    add(head.fields, "marker", hex(bytes.u8(b2::kMarker), 2), b2::kMarker);
    add(head.fields, "wired nodes at", dec(wired_at), b2::kWiredNodes);
    add(head.fields, "wireless nodes at", dec(wireless_at), b2::kWirelessNodes);
    add(head.fields, "parameters at", dec(parameters_at), b2::kParameters);
    out.structures.push_back(std::move(head));
    const std::string head_name = "bank 2 head";
    if (bytes.u8(b2::kMarker) != b2::kMarkerValue)
        inconsistent(out, head_name, b2::kMarker, "the first byte is not " + hex(b2::kMarkerValue, 2));
    if (wired_at != b2::kHeadSize) {
        inconsistent(out, head_name, b2::kWiredNodes,
                     "the wired nodes start at " + dec(wired_at) + ", not right after the head");
        return;
    }
    if (wireless_at < wired_at || (wireless_at - wired_at) % b2::kNodeSize != 0 || parameters_at > length ||
        wireless_at > parameters_at) {
        inconsistent(out, head_name, b2::kWirelessNodes, "the offsets of the wireless nodes (" + dec(wireless_at) +
                                                             ") and of the parameters (" + dec(parameters_at) +
                                                             ") do not fit a file of " + dec(length) + " bytes");
        return;
    }
    const std::size_t wired = (wireless_at - wired_at) / b2::kNodeSize;

    // The parameter section closes the bank when the project had settings.
    const bool has_parameters = length == parameters_at + b2::kParametersSize;
    if (!has_parameters && length != parameters_at)
        out.problems.push_back({Problem::Kind::WrongLength, "", 0,
                                "bank 2 is " + dec(length) + " bytes long; its head places the end at " +
                                    dec(parameters_at) + " or " + dec(parameters_at + b2::kParametersSize)});

    // Wired nodes, then wireless ones; only the parameter section counts the
    // wireless ones (a bank without settings holds no nodes).
    std::size_t nodes = wired;
    if (has_parameters)
        nodes = wired + bytes.u8(parameters_at + b2::kParWirelessCount);
    const std::size_t variables_at = b2::kHeadSize + nodes * b2::kNodeSize;
    if (variables_at > parameters_at) {
        inconsistent(out, head_name, b2::kWirelessNodes,
                     dec(nodes) + " nodes do not fit before the parameters at " + dec(parameters_at));
        return;
    }

    Structure node_table = structure("nodes", b2::kHeadSize, nodes * b2::kNodeSize);
    std::vector<NodeSpan> spans;
    std::size_t expected_variable = variables_at;
    std::size_t total_variables = 0;
    for (std::size_t n = 0; n < nodes; ++n) {
        const std::size_t r = b2::kHeadSize + n * b2::kNodeSize;
        const bool is_wired = n < wired;
        Record rec;
        rec.name = "node " + dec(n);
        rec.offset = r;
        auto& f = rec.fields;
        std::uint32_t id = 0;
        for (std::size_t i = 0; i < 4; ++i)
            id = (id << 8) | bytes.u8(r + b2::kNodeId + i);
        const std::uint32_t count = bytes.u16(r + b2::kVariableCount);
        const std::uint32_t first = bytes.u32(r + b2::kFirstVariable);
        add(f, "kind", is_wired ? "wired" : "wireless", r);
        if (is_wired) {
            add(f, "ID type", bytes.u8(r + b2::kNodeIdType) == 0 ? "primary" : "secondary", r + b2::kNodeIdType);
            add(f, "ID", bytes.u8(r + b2::kNodeIdType) == 0 ? dec(id) : hex(id, 8), r + b2::kNodeId);
            add_u8(f, bytes, "send SND_NKE", r + b2::kSendSndNke);
            add_u8(f, bytes, "reset application", r + b2::kResetApp);
            add_u8(f, bytes, "cut after (frames)", r + b2::kCutAfter);
        } else {
            add(f, "address", hex(id, 8), r + b2::kNodeId);
        }
        add(f, "variables", dec(count), r + b2::kVariableCount);
        add(f, "first variable at", dec(first), r + b2::kFirstVariable);
        add_u8(f, bytes, "node state", r + b2::kNodeState);
        add_u16(f, bytes, "node state position", r + b2::kNodeStatePos);
        add_u8(f, bytes, "identification number", r + b2::kIdentNum);
        add_u16(f, bytes, "identification position", r + b2::kIdentNumPos);
        add_u8(f, bytes, "BCD to integer", r + b2::kBcdToIntIn);
        add(f, "swap", list_item(mbus::kSwapList, bytes.u8(r + b2::kSwapIn)), r + b2::kSwapIn);
        add(f, "variable list", list_item(mbus::kVariablesListTypeList, bytes.u8(r + b2::kVarListType)),
            r + b2::kVarListType);
        if (is_wired && bytes.u8(r + b2::kNodeIdType) > 1)
            outside_list(out, node_table.name, r + b2::kNodeIdType, rec.name, "ID type",
                         bytes.u8(r + b2::kNodeIdType), "0 primary, 1 secondary");
        if (is_wired &&
            (bytes.u8(r + b2::kCutAfter) < 1 || bytes.u8(r + b2::kCutAfter) > mbus::kCutAfterListSize))
            outside_list(out, node_table.name, r + b2::kCutAfter, rec.name, "cut after (frames)",
                         bytes.u8(r + b2::kCutAfter), "1 to " + dec(mbus::kCutAfterListSize));
        if (bytes.u8(r + b2::kSwapIn) >= std::size(mbus::kSwapList))
            outside_list(out, node_table.name, r + b2::kSwapIn, rec.name, "swap", bytes.u8(r + b2::kSwapIn),
                         "0 to 1");
        if (bytes.u8(r + b2::kVarListType) >= std::size(mbus::kVariablesListTypeList))
            outside_list(out, node_table.name, r + b2::kVarListType, rec.name, "variable list",
                         bytes.u8(r + b2::kVarListType), "0 to 1");
        if (first != expected_variable)
            inconsistent(out, node_table.name, r + b2::kFirstVariable,
                         rec.name + ": its variables start at " + dec(first) + ", the records before end at " +
                             dec(expected_variable));
        if (!is_wired) {
            ZeroCheck zeros(bytes, node_table.name, node_table.offset, out.problems);
            zeros.record(rec.name, r);
            zeros.range(r + b2::kNodeIdType, r + b2::kNodeIdType + 1, "ID type of a wireless node");
            zeros.range(r + b2::kSendSndNke, r + b2::kResetApp + 1, "wired fields of a wireless node");
            zeros.range(r + b2::kCutAfter, r + b2::kCutAfter + 1, "wired fields of a wireless node");
        }
        expected_variable = first + std::size_t{count} * b2::kVariableSize;
        total_variables += count;
        spans.push_back({first, count});
        node_table.records.push_back(std::move(rec));
    }
    out.structures.push_back(std::move(node_table));

    const std::size_t texts_at = variables_at + total_variables * b2::kVariableSize;
    if (texts_at > parameters_at) {
        inconsistent(out, "variables", variables_at,
                     dec(total_variables) + " variable records do not fit before the parameters at " +
                         dec(parameters_at));
        return;
    }
    Structure variables = structure("variables", variables_at, texts_at - variables_at);
    std::size_t expected_text = texts_at;
    for (std::size_t n = 0; n < spans.size(); ++n) {
        for (std::size_t v = 0; v < spans[n].variables; ++v) {
            const std::size_t r = std::size_t{spans[n].first_variable} + v * b2::kVariableSize;
            if (!bytes.holds(r, b2::kVariableSize) || r + b2::kVariableSize > texts_at) {
                inconsistent(out, variables.name, r, "node " + dec(n) + " names variable records outside the table");
                break;
            }
            Record rec;
            rec.name = "node " + dec(n) + " variable " + dec(v);
            rec.offset = r;
            auto& f = rec.fields;
            const std::uint32_t type = bytes.u8(r + b2::kType);
            const std::uint32_t options = bytes.u8(r + b2::kOptions);
            const std::uint32_t text_length = bytes.u8(r + b2::kTextLength);
            const std::uint32_t text_at = bytes.u32(r + b2::kTextOffset);
            add(f, "type", list_item(mbus::kTypeOfDataList, type), r + b2::kType);
            // The bank holds the telegram's coding; the list names it by meaning.
            const std::uint32_t function = bytes.u8(r + b2::kFunction);
            add(f, "function",
                list_item(mbus::kFunctionFieldList, static_cast<std::uint32_t>(mbus::function_field_index(
                                                        static_cast<int>(function)))),
                r + b2::kFunction);
            add(f, "size", size_code_name(bytes.u8(r + b2::kSizeCode)), r + b2::kSizeCode);
            add_u16(f, bytes, "value position", r + b2::kValuePos);
            add_u8(f, bytes, "unit", r + b2::kUnit);
            add_u32(f, bytes, "storage number", r + b2::kStorage);
            add_u32(f, bytes, "tariff", r + b2::kTariff);
            add(f, "VIFE", list_item(mbus::kVifeList, bytes.u8(r + b2::kVife)), r + b2::kVife);
            add_u8(f, bytes, "BCD to integer", r + b2::kBcdToInt);
            add_u8(f, bytes, "length", r + b2::kLength);
            std::string unit_text;
            if (text_length > 0) {
                if (text_at != expected_text || std::size_t{text_at} + text_length > parameters_at) {
                    inconsistent(out, variables.name, r + b2::kTextOffset,
                                 rec.name + ": its unit text at " + dec(text_at) + " (" + dec(text_length) +
                                     " bytes) is not where the texts run (" + dec(expected_text) + ")");
                } else {
                    // Stored last character first.
                    for (std::size_t i = text_length; i-- > 0;) {
                        const auto c = static_cast<char>(bytes.u8(text_at + i));
                        unit_text += c >= 0x20 && c < 0x7F ? c : '?';
                    }
                }
                expected_text = std::size_t{text_at} + text_length;
            }
            add(f, "unit text", '"' + unit_text + '"', text_at);
            add_u8(f, bytes, "position", r + b2::kPosition);
            add(f, "post operation", list_item(mbus::kPostOperationList, bytes.u8(r + b2::kPostOperation)),
                r + b2::kPostOperation);
            add(f, "convert to float", yes_no(options & b2::kConvFloat), r + b2::kOptions);
            add(f, "force 32-bit integer", yes_no(options & b2::kForceInt32), r + b2::kOptions);
            if (type >= std::size(mbus::kTypeOfDataList) && type != kNoTypeOfData)
                outside_list(out, variables.name, r + b2::kType, rec.name, "type", type,
                             "0 to " + dec(std::size(mbus::kTypeOfDataList) - 1) + ", or " +
                                 dec(kNoTypeOfData) + " for none");
            if (function >= std::size(mbus::kFunctionFieldList))
                outside_list(out, variables.name, r + b2::kFunction, rec.name, "function", function,
                             "0 to 3");
            if (!known_size_code(bytes.u8(r + b2::kSizeCode)))
                outside_list(out, variables.name, r + b2::kSizeCode, rec.name, "size",
                             bytes.u8(r + b2::kSizeCode), "1 to 7, or 13");
            if (bytes.u8(r + b2::kPostOperation) >= std::size(mbus::kPostOperationList))
                outside_list(out, variables.name, r + b2::kPostOperation, rec.name, "post operation",
                             bytes.u8(r + b2::kPostOperation),
                             "0 to " + dec(std::size(mbus::kPostOperationList) - 1));
            {
                ZeroCheck zeros(bytes, variables.name, variables.offset, out.problems);
                zeros.record(rec.name, r);
                zeros.bits(r + b2::kOptions, options, b2::kConvFloat | b2::kForceInt32, "options");
            }
            variables.records.push_back(std::move(rec));
        }
    }
    out.structures.push_back(std::move(variables));
    if (expected_text != parameters_at)
        inconsistent(out, "unit texts", texts_at,
                     "the unit texts end at " + dec(expected_text) + ", the parameters start at " +
                         dec(parameters_at));

    if (!has_parameters)
        return;
    Structure p = structure("parameters", parameters_at, b2::kParametersSize);
    const std::size_t a = parameters_at;
    add(p.fields, "IP address", dotted(bytes.span(a + b2::kParIp, 4)), a + b2::kParIp);
    add(p.fields, "subnet mask", dotted(bytes.span(a + b2::kParMask, 4)), a + b2::kParMask);
    add(p.fields, "gateway", dotted(bytes.span(a + b2::kParGateway, 4)), a + b2::kParGateway);
    add_u8(p.fields, bytes, "gateway enabled", a + b2::kParEnGateway);
    add_u16(p.fields, bytes, "port", a + b2::kParPort);
    add_u8(p.fields, bytes, "M-Bus bit rate index", a + b2::kParBaud);
    add_u8(p.fields, bytes, "M-Bus parity index", a + b2::kParParity);
    add_u16(p.fields, bytes, "request delay (ms)", a + b2::kParReqDelay);
    add_u8(p.fields, bytes, "wired nodes", a + b2::kParWiredCount);
    add_u8(p.fields, bytes, "node state error code", a + b2::kParNsErrorCode);
    add_u8(p.fields, bytes, "wireless nodes", a + b2::kParWirelessCount);
    {
        ZeroCheck zeros(bytes, p.name, p.offset, out.problems);
        zeros.range(a + b2::kParZero, a + b2::kParZero + 1);
        zeros.range(a + b2::kParZero2, a + b2::kParZero2 + 2);
        zeros.range(a + b2::kParZero3, a + b2::kParZero3 + 2);
    }
    if (bytes.u8(a + b2::kParWiredCount) != wired)
        inconsistent(out, p.name, a + b2::kParWiredCount,
                     "it counts " + dec(bytes.u8(a + b2::kParWiredCount)) + " wired nodes, the head places " +
                         dec(wired));
    out.structures.push_back(std::move(p));
}

}  // namespace tessera::inspect::detail
