#include "editors/ModbusAccess.h"

#include <algorithm>
#include <array>
#include <string>

namespace tessera {

namespace {

// Header entries of one table; 0 where the table has no such column.
struct Headers {
    int n, enable, ip, port, slave, type, address, npoint, poll, on_change, on_cmd, max_error, position,
        bit, swap, mnemonic;
};
constexpr Headers kSerialReadHeaders{238, 342, 0, 0, 239, 240, 241, 242, 243, 0, 0, 244, 245, 246, 247, 248};
constexpr Headers kSerialWriteHeaders{249, 343, 0, 0, 250, 251, 252, 253, 254, 255, 969, 256, 257, 258, 259, 260};
constexpr Headers kTcpReadHeaders{289, 344, 290, 291, 292, 293, 294, 295, 296, 0, 0, 297, 298, 299, 858, 300};
constexpr Headers kTcpWriteHeaders{301, 345, 302, 303, 304, 305, 306, 307, 308, 309, 970, 310, 311, 312, 859, 313};

// Message entries of one table, in the order of the checks.
struct Messages {
    int ip, port, slave, type, address, npoint, poll, max_error, position, bit, too_many;
};
constexpr Messages kSerialReadMessages{0, 0, 262, 263, 264, 265, 266, 267, 268, 269, 270};
constexpr Messages kSerialWriteMessages{0, 0, 271, 272, 273, 274, 275, 276, 277, 278, 279};
constexpr Messages kTcpReadMessages{315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325};
constexpr Messages kTcpWriteMessages{326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336};

constexpr int kSerialErrorRow = 261;
constexpr int kTcpErrorRow = 314;

// Column hints (unit and range), shared by both editors.
enum Hint : int {
    kHintEnable = 974, kHintSlave, kHintTypeRead, kHintTypeWrite, kHintAddress, kHintNPointRead,
    kHintNPointWrite, kHintPollRead, kHintPollWrite, kHintOnChange, kHintOnCmd, kHintMaxError,
    kHintPosition, kHintStartBit, kHintSwap, kHintMnemonic, kHintIp, kHintPort,
};
static_assert(kHintPort <= 999);

constexpr std::int64_t kMaxMilliseconds = 100000000;
constexpr std::int64_t kMaxErrors = 100000000;

std::vector<std::string> bit_words()
{
    std::vector<std::string> words;
    for (int b = 0; b <= 7; ++b)
        words.push_back(std::to_string(b));
    return words;
}

TableSpec make_table(bool tcp, bool write)
{
    const Headers& h = tcp ? (write ? kTcpWriteHeaders : kTcpReadHeaders)
                           : (write ? kSerialWriteHeaders : kSerialReadHeaders);
    TableSpec table;
    table.name = write ? "ACG_Modbus_Write" : "ACG_Modbus_Read";
    table.rows = kModbusRows;
    table.section = write ? "Modbus_Write" : "Modbus_Read";
    table.page_caption = tcp ? (write ? 288 : 287) : (write ? 237 : 236);
    table.key_rule = KeyRule::Trimmed;

    std::vector<Column>& c = table.columns;
    c.push_back(Column::row_number(h.n));
    c.push_back(Column::check("Enable", h.enable).starts_as("Y").defaults_to("Y").with_hint(kHintEnable));
    if (tcp) {
        c.push_back(Column::text("IP_Address", h.ip).with_hint(kHintIp).sized_for("255.255.255.255"));
        c.push_back(Column::text("Port", h.port).with_hint(kHintPort).sized_for("65535"));
    }
    table.key_column = 2;  // Slave IP Address (TCP) or Slave ID (serial)
    c.push_back(Column::text("Slave_ID", h.slave).with_hint(kHintSlave).sized_for("247"));
    if (write)
        c.push_back(Column::list("Type", h.type, {std::string(kCoilStatus), std::string(kHoldingRegister)})
                        .with_hint(kHintTypeWrite));
    else
        c.push_back(Column::list("Type", h.type,
                                 {std::string(kCoilStatus), std::string(kInputStatus),
                                  std::string(kHoldingRegister), std::string(kInputRegister)})
                        .with_hint(kHintTypeRead));
    c.push_back(Column::text("Address", h.address).with_hint(kHintAddress).sized_for("65535"));
    c.push_back(Column::text("NPoint", h.npoint).with_hint(write ? kHintNPointWrite : kHintNPointRead).sized_for("2000"));
    c.push_back(Column::text("PollTime", h.poll).with_hint(write ? kHintPollWrite : kHintPollRead).sized_for("100000000"));
    if (write) {
        c.push_back(Column::check("OnChange", h.on_change).with_hint(kHintOnChange));
        c.push_back(Column::check("OnCMD", h.on_cmd).defaults_to("N").with_hint(kHintOnCmd));
    }
    c.push_back(Column::text("MaxError", h.max_error).with_hint(kHintMaxError).sized_for("100000000"));
    c.push_back(Column::position("Position", h.position).with_hint(kHintPosition));
    c.push_back(Column::list("Bit", h.bit, bit_words()).with_hint(kHintStartBit));
    c.push_back(Column::check("Swap", h.swap).defaults_to("N").with_hint(kHintSwap));
    c.push_back(Column::text("Mnemonic", h.mnemonic).with_hint(kHintMnemonic));
    return table;
}

EditorSpec make_spec(bool tcp)
{
    EditorSpec spec;
    spec.file = tcp ? SectionFile::ModbusTcpMSetAccess : SectionFile::ModbusMSetAccess;
    spec.root = tcp ? "PROFINET_Master_to_Modbus_TCP_Master" : "EtherNetIP_to_Modbus";
    spec.sections = {"Modbus_Read", "Modbus_Write"};
    spec.tables = {make_table(tcp, false), make_table(tcp, true)};
    spec.version = tcp ? modbus_tcp_master_version : set_access_version;
    const int base = tcp ? Modbus_TCP_Master_Set_Access::Ind_Lang : 230;
    // Copy Row and Paste Row keep their built-in captions (entries 0).
    spec.texts = dialog_texts(base, base + 1, base + 2, tcp ? 337 : 280, tcp ? kTcpErrorRow : kSerialErrorRow, false);
    return spec;
}

// The grid columns a check reads, looked up once by attribute.
struct CheckColumns {
    explicit CheckColumns(const Table& t)
        : enable(t.column_of("Enable")), ip(t.column_of("IP_Address")), port(t.column_of("Port")),
          slave(t.column_of("Slave_ID")), type(t.column_of("Type")), address(t.column_of("Address")),
          npoint(t.column_of("NPoint")), poll(t.column_of("PollTime")), max_error(t.column_of("MaxError")),
          position(t.column_of("Position")), bit(t.column_of("Bit"))
    {
    }
    int enable, ip, port, slave, type, address, npoint, poll, max_error, position, bit;
};

std::string upper_word(std::string_view word) { return upper_ascii(word); }

}  // namespace

const EditorSpec& set_access_spec()
{
    static const EditorSpec spec = make_spec(false);
    return spec;
}

const EditorSpec& modbus_tcp_master_set_access_spec()
{
    static const EditorSpec spec = make_spec(true);
    return spec;
}

bool set_access_applies(ModelType model) { return model == 1 || model == 1001; }
bool modbus_tcp_master_applies(ModelType model) { return model == 3 || model == 1003; }

std::string_view set_access_version(ModelType model) { return set_access_applies(model) ? "1.200" : ""; }
std::string_view modbus_tcp_master_version(ModelType model)
{
    return modbus_tcp_master_applies(model) ? "1.101" : "";
}

bool Check_IP_Address(std::string_view text)
{
    int parts = 0;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        const auto value = cell_integer(part);
        if (!value || *value < 0 || *value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            return parts == 4;
        if (parts == 4)
            return false;
        text.remove_prefix(dot + 1);
    }
}

ModbusAccessEditor::ModbusAccessEditor(const EditorSpec& spec, bool tcp, ModelType model, RowClipboard& clipboard)
    : TableEditor(spec, model, clipboard), tcp_(tcp)
{
    table(kModbusRead).set_byte_count(NByte_IN);
    table(kModbusWrite).set_byte_count(NByte_OUT);
}

void ModbusAccessEditor::prepare(const Project& /*project*/)
{
    NByte_IN = kModbusDataBytes;
    NByte_OUT = kModbusDataBytes;
    table(kModbusRead).set_byte_count(NByte_IN);
    table(kModbusWrite).set_byte_count(NByte_OUT);
}

CheckResult ModbusAccessEditor::Controllo_dati() const
{
    if (CheckResult failure = check_table(kModbusRead))
        return failure;
    return check_table(kModbusWrite);
}

CheckResult ModbusAccessEditor::check_table(int t) const
{
    const bool write = t == kModbusWrite;
    const Messages& m = tcp_ ? (write ? kTcpWriteMessages : kTcpReadMessages)
                             : (write ? kSerialWriteMessages : kSerialReadMessages);
    const int byte_count = write ? NByte_OUT : NByte_IN;
    const CheckColumns col(table(t));
    const bool tcp = tcp_;

    return check_rows(table(t), tcp ? kTcpErrorRow : kSerialErrorRow, [&](const RowView& row) -> RowVerdict {
        // The rows the image takes (Enable "Y" in any case) are the rows checked.
        if (upper_ascii(row.trimmed(col.enable)) != kTicked)
            return std::nullopt;
        if (tcp) {
            if (!Check_IP_Address(row.text(col.ip)))
                return RowFailure{m.ip}.at(col.ip);
            if (!row.in_range(col.port, 0, 65535))
                return RowFailure{m.port}.at(col.port);
        }
        if (!row.in_range(col.slave, 1, 247))
            return RowFailure{m.slave}.at(col.slave);

        // The type must be one of the table's words (any case, blanks around
        // allowed): the image has no function code for anything else.
        const std::string type = upper_word(row.trimmed(col.type));
        const bool coil = type == upper_word(kCoilStatus);
        const bool bit_type = coil || (!write && type == upper_word(kInputStatus));
        const bool register_type =
            type == upper_word(kHoldingRegister) || (!write && type == upper_word(kInputRegister));
        if (!bit_type && !register_type)
            return RowFailure{m.type}.at(col.type);

        if (!row.in_range(col.address, 0, 65535))
            return RowFailure{m.address}.at(col.address);
        const std::int64_t max_points = write ? (bit_type ? 1968 : 123) : (bit_type ? 2000 : 125);
        if (!row.in_range(col.npoint, 1, max_points))
            return RowFailure{m.npoint, max_points}.at(col.npoint);
        if (!row.in_range(col.poll, write ? 0 : 1, kMaxMilliseconds))
            return RowFailure{m.poll}.at(col.poll);
        if (!row.in_range(col.max_error, 0, kMaxErrors))
            return RowFailure{m.max_error}.at(col.max_error);
        if (!row.in_range(col.position, 0, byte_count - 1))
            return RowFailure{m.position, byte_count - 1}.at(col.position);

        const std::int64_t p = *row.integer(col.position);
        const std::int64_t n = *row.integer(col.npoint);
        std::int64_t last = 0;
        if (register_type) {
            last = p + 2 * n - 1;
        } else {
            // The start bit is a bit of the Position byte; the image takes it
            // as a number, so an empty or unreadable cell cannot be compiled.
            if (!row.in_range(col.bit, 0, 7))
                return RowFailure{m.bit}.at(col.bit);
            const std::int64_t s = *row.integer(col.bit);
            last = p + (n + s - 1) / 8;
        }
        if (last >= byte_count)
            return RowFailure{m.too_many}.at(col.position);
        return std::nullopt;
    });
}

SetAccess::SetAccess(ModelType model, RowClipboard& clipboard)
    : ModbusAccessEditor(set_access_spec(), false, model, clipboard)
{
}

Modbus_TCP_Master_Set_Access::Modbus_TCP_Master_Set_Access(ModelType model, RowClipboard& clipboard)
    : ModbusAccessEditor(modbus_tcp_master_set_access_spec(), true, model, clipboard)
{
}

CheckResult check_set_access(ModelType model, const Project& project)
{
    return check_table_section<SetAccess>(model, project);
}

CheckResult check_modbus_tcp_master_set_access(ModelType model, const Project& project)
{
    return check_table_section<Modbus_TCP_Master_Set_Access>(model, project);
}

}  // namespace tessera
