#include "editors/CANopenTables.h"

#include <map>
#include <string>
#include <utility>

namespace tessera {

namespace {

constexpr std::int64_t kMaxMilliseconds = 100000000;

// Header hints of the columns (unit and range), shared where tables agree.
namespace hint {
enum : int {
    kServerIndex = 1059,
    kSubIndex,
    kNByte,
    kSdoPosition,
    kMnemonic,
    kDeviceId,
    kClientIndex,
    kReadPollTime,
    kWritePollTime,
    kClientOnChange,
    kCobId,
    kDimension,
    kPdoPosition,
    kTimeOut,
    kSendTime,
    kPdoOnChange,
};
}  // namespace hint

// The text-table entries of one dialog: its frame (caption, buttons, pages,
// delete question, row prefix).
struct DialogEntries {
    int caption, title, first_button, read_page, write_page, error_row, delete_question;
};
constexpr DialogEntries kServerDialog{473, 474, 475, 479, 480, 499, 514};
constexpr DialogEntries kClientDialog{515, 516, 517, 521, 522, 546, 565};
constexpr DialogEntries kPdoDialog{566, 567, 568, 572, 573, 601, 624};

EditorSpec two_table_spec(SectionFile file, std::string root, const DialogEntries& entries,
                          TableSpec read, TableSpec write)
{
    read.key_column = 1;
    read.key_rule = KeyRule::Trimmed;
    read.page_caption = entries.read_page;
    write.key_column = 1;
    write.key_rule = KeyRule::Trimmed;
    write.page_caption = entries.write_page;

    EditorSpec spec;
    spec.file = file;
    spec.root = std::move(root);
    spec.sections = {read.section, write.section};
    spec.tables = {std::move(read), std::move(write)};
    spec.version = canopen_tables_version;
    spec.texts = dialog_texts(entries.caption, entries.title, entries.first_button, entries.delete_question,
                              entries.error_row, false);
    spec.copy_paste = false;
    return spec;
}

// Every attribute is required on load: columns carry no load default.
Column text_column(std::string attribute, int header, int hint_entry)
{
    return Column::text(std::move(attribute), header).with_hint(hint_entry);
}

void add_positions(std::vector<Column>& columns, int count, int first_header, int hint_entry)
{
    for (int k = 1; k <= count; ++k)
        columns.push_back(text_column("Address_B" + std::to_string(k), first_header + k - 1, hint_entry));
}

// SDO server: both tables have the same columns; headers from `first_header` ("N").
TableSpec server_table(std::string name, std::string section, int first_header)
{
    TableSpec t;
    t.name = std::move(name);
    t.section = std::move(section);
    t.rows = kSdoServerRows;
    t.columns = {
        Column::row_number(first_header),
        text_column("Index", first_header + 1, hint::kServerIndex).sized_for("0x5FFF"),
        text_column("SubIndex", first_header + 2, hint::kSubIndex),
        text_column("NByte", first_header + 3, hint::kNByte),
    };
    add_positions(t.columns, 4, first_header + 4, hint::kSdoPosition);
    t.columns.push_back(text_column("Mnemonic", first_header + 8, hint::kMnemonic));
    return t;
}

TableSpec client_table(std::string name, std::string section, int first_header, bool write)
{
    TableSpec t;
    t.name = std::move(name);
    t.section = std::move(section);
    t.rows = kSdoClientRows;
    t.columns = {
        Column::row_number(first_header),
        text_column("Device_ID", first_header + 1, hint::kDeviceId),
        text_column("Index", first_header + 2, hint::kClientIndex).sized_for("0xFFFF"),
        text_column("SubIndex", first_header + 3, hint::kSubIndex),
        text_column("NByte", first_header + 4, hint::kNByte),
        text_column("Poll_Time", first_header + 5, write ? hint::kWritePollTime : hint::kReadPollTime)
            .sized_for("100000000"),
    };
    int next = first_header + 6;
    if (write)
        t.columns.push_back(Column::check("On_Change", next++).with_hint(hint::kClientOnChange));
    add_positions(t.columns, 4, next, hint::kSdoPosition);
    t.columns.push_back(text_column("Mnemonic", next + 4, hint::kMnemonic));
    return t;
}

TableSpec pdo_table(std::string name, std::string section, int first_header, bool transmit)
{
    TableSpec t;
    t.name = std::move(name);
    t.section = std::move(section);
    t.rows = kPdoRows;
    t.columns = {
        Column::row_number(first_header),
        text_column("COB-ID", first_header + 1, hint::kCobId).sized_for("0x7FF"),
        text_column("Dimension", first_header + 2, hint::kDimension),
    };
    add_positions(t.columns, 8, first_header + 3, hint::kPdoPosition);
    if (transmit) {
        t.columns.push_back(text_column("Send_Time", first_header + 11, hint::kSendTime).sized_for("100000000"));
        t.columns.push_back(Column::check("On_Change", first_header + 12).with_hint(hint::kPdoOnChange));
        t.columns.push_back(text_column("Mnemonic", first_header + 13, hint::kMnemonic));
    } else {
        t.columns.push_back(text_column("TimeOut", first_header + 11, hint::kTimeOut));
        t.columns.push_back(text_column("Mnemonic", first_header + 12, hint::kMnemonic));
    }
    return t;
}

EditorSpec make_server_spec()
{
    return two_table_spec(SectionFile::SdoServerCanOpen, "SDO_Server_CANopen", kServerDialog,
                          server_table("ACG_SDO_Read", "SDO_Read", 481),
                          server_table("ACG_SDO_Write", "SDO_Write", 490));
}

EditorSpec make_client_spec()
{
    return two_table_spec(SectionFile::SdoClientCanOpen, "SDO_Client_CANopen", kClientDialog,
                          client_table("ACG_SDO_Read", "SDO_Read", 523, false),
                          client_table("ACG_SDO_Write", "SDO_Write", 534, true));
}

EditorSpec make_pdo_spec()
{
    return two_table_spec(SectionFile::PdoCanOpen, "PDO_CANopen", kPdoDialog,
                          pdo_table("ACG_Receive_PDO", "Receive_PDO", 574, false),
                          pdo_table("ACG_Transmit_PDO", "Transmit_PDO", 587, true));
}

// The message entries of one SDO table; the address entries follow one another.
struct SdoEntries {
    int device_id, index, sub_index, n_byte, poll_time, address1;
};
constexpr SdoEntries kServerRead{0, 500, 501, 502, 0, 503};
constexpr SdoEntries kServerWrite{0, 507, 508, 509, 0, 510};
constexpr SdoEntries kClientRead{547, 548, 549, 550, 551, 552};
constexpr SdoEntries kClientWrite{556, 557, 558, 559, 560, 561};

// The first `used` position cells from `add_byte1` on, each within the data
// array (0 to limit-1); the message entries of the positions follow one another
// from `address1`. Cells beyond are not checked.
RowVerdict check_positions(const RowView& row, int add_byte1, std::int64_t used, int limit, int address1)
{
    for (int k = 1; k <= used; ++k)
        if (!row.in_range(add_byte1 + k - 1, 0, limit - 1))
            return RowFailure{address1 + k - 1, limit - 1}.at(add_byte1 + k - 1);
    return std::nullopt;
}

// The positions of the bytes an SDO entry of `n_byte` bytes uses: byte 1
// always, byte 2 from two bytes on, bytes 3 and 4 for four bytes.
RowVerdict check_sdo_positions(const RowView& row, int add_byte1, std::int64_t n_byte, int limit,
                               const SdoEntries& e)
{
    return check_positions(row, add_byte1, n_byte >= 4 ? 4 : n_byte >= 2 ? 2 : 1, limit, e.address1);
}

bool valid_n_byte(const RowView& row, int col)
{
    const auto n = row.integer(col);
    return n && (*n == 1 || *n == 2 || *n == 4);
}

RowVerdict check_server_row(const RowView& row, int limit, const SdoEntries& e)
{
    namespace col = sdo_server_col;
    if (!row.in_range(col::Index, 0x2000, 0x5FFF))
        return RowFailure{e.index}.at(col::Index);
    if (!row.in_range(col::SubIndex, 0, 255))
        return RowFailure{e.sub_index}.at(col::SubIndex);
    if (!valid_n_byte(row, col::NByte))
        return RowFailure{e.n_byte}.at(col::NByte);
    return check_sdo_positions(row, col::AddByte1, *row.integer(col::NByte), limit, e);
}

// Both client tables share the first five columns; the write table has On
// Change between Poll Time and the positions.
RowVerdict check_client_row(const RowView& row, int limit, const SdoEntries& e, bool write)
{
    namespace col = sdo_client_read_col;
    if (!row.in_range(col::DeviceId, 1, 127))
        return RowFailure{e.device_id}.at(col::DeviceId);
    if (!row.in_range(col::Index, 0x1000, 0xFFFF))
        return RowFailure{e.index}.at(col::Index);
    if (!row.in_range(col::SubIndex, 0, 255))
        return RowFailure{e.sub_index}.at(col::SubIndex);
    if (!valid_n_byte(row, col::NByte))
        return RowFailure{e.n_byte}.at(col::NByte);
    if (!row.in_range(col::PollTime, write ? 0 : 1, kMaxMilliseconds))
        return RowFailure{e.poll_time}.at(col::PollTime);
    const int add_byte1 = write ? int{sdo_client_write_col::AddByte1} : int{sdo_client_read_col::AddByte1};
    return check_sdo_positions(row, add_byte1, *row.integer(col::NByte), limit, e);
}

struct PdoEntries {
    int cob_id, dimension, address1, time;
};
constexpr PdoEntries kReceivePdo{602, 603, 604, 612};
constexpr PdoEntries kTransmitPdo{613, 614, 615, 623};

RowVerdict check_pdo_row(const RowView& row, int limit, const PdoEntries& e, bool transmit)
{
    namespace col = pdo_rx_col;
    if (!row.in_range(col::CobId, 0, 2047))
        return RowFailure{e.cob_id}.at(col::CobId);
    if (!row.in_range(col::Dimension, 1, 8))
        return RowFailure{e.dimension}.at(col::Dimension);
    if (RowVerdict failure =
            check_positions(row, col::AddB1, *row.integer(col::Dimension), limit, e.address1))
        return failure;
    if (transmit) {
        if (!row.in_range(pdo_tx_col::SendTime, 0, kMaxMilliseconds))
            return RowFailure{e.time}.at(pdo_tx_col::SendTime);
    } else if (!row.in_range(pdo_rx_col::TimeOut, 0, 65535)) {
        return RowFailure{e.time}.at(pdo_rx_col::TimeOut);
    }
    return std::nullopt;
}

// Every entry the converter serves is one object of its dictionary: an Index
// and SubIndex may stand in one row of the two tables only (the description
// file would otherwise hold two objects of one name). The later row is named,
// with the earlier one as the value.
CheckResult check_repeated_entries(const TableEditor& editor)
{
    enum : int {
        kRepeatsRead = 1488, // "!! [SDO in Read] Index and SubIndex repeat row "
        kRepeatsWrite,       // "!! [SDO in Write] Index and SubIndex repeat row "
        kWriteRepeatsRead,   // "!! [SDO in Write] Index and SubIndex repeat SDO in Read row "
    };
    namespace col = sdo_server_col;
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<int, int>> seen;  // entry -> table, row
    for (const int t : {kReadTable, kWriteTable}) {
        const Table& table = editor.table(t);
        for (int r = 1; r <= table.rows_in_use(); ++r) {
            const RowView row(table, r);
            const auto [at, fresh] =
                seen.try_emplace({*row.integer(col::Index), *row.integer(col::SubIndex)}, t, r);
            if (fresh)
                continue;
            const auto [first_table, first_row] = at->second;
            const int entry = t == kReadTable             ? kRepeatsRead
                              : first_table == kReadTable ? kWriteRepeatsRead
                                                          : kRepeatsWrite;
            return row_message(table, kServerDialog.error_row, r, RowFailure{entry, first_row}.at(col::Index));
        }
    }
    return std::nullopt;
}

// The read (receive) table is checked before the write (transmit) table.
CheckResult check_both(const TableEditor& editor, int error_row,
                       const std::function<RowVerdict(const RowView&)>& read,
                       const std::function<RowVerdict(const RowView&)>& write)
{
    if (CheckResult failure = check_rows(editor.table(kReadTable), error_row, read))
        return failure;
    return check_rows(editor.table(kWriteTable), error_row, write);
}

}  // namespace

const EditorSpec& sdo_server_spec() { return spec_built_once<make_server_spec>(); }

const EditorSpec& sdo_client_spec() { return spec_built_once<make_client_spec>(); }

const EditorSpec& pdo_spec() { return spec_built_once<make_pdo_spec>(); }

bool canopen_tables_apply(ModelType model) { return model == 6; }

std::string_view canopen_tables_version(ModelType model) { return model == 6 ? "1.000" : ""; }

Set_SDO_Server_Access::Set_SDO_Server_Access(ModelType model, RowClipboard& clipboard)
    : TableEditor(sdo_server_spec(), model, clipboard)
{
    prepare(Project{});
}

void Set_SDO_Server_Access::prepare(const Project& /*project*/)
{
    PROFINET_NByte_IN = kSdoByteLimit;
    PROFINET_NByte_OUT = kSdoByteLimit;
    table(kReadTable).set_byte_count(PROFINET_NByte_IN);
    table(kWriteTable).set_byte_count(PROFINET_NByte_OUT);
}

CheckResult Set_SDO_Server_Access::Controllo_dati() const
{
    if (CheckResult failure = check_both(
            *this, kServerDialog.error_row,
            [&](const RowView& row) { return check_server_row(row, PROFINET_NByte_IN, kServerRead); },
            [&](const RowView& row) { return check_server_row(row, PROFINET_NByte_OUT, kServerWrite); }))
        return failure;
    return check_repeated_entries(*this);
}

Set_SDO_Client_Access::Set_SDO_Client_Access(ModelType model, RowClipboard& clipboard)
    : TableEditor(sdo_client_spec(), model, clipboard)
{
    prepare(Project{});
}

void Set_SDO_Client_Access::prepare(const Project& /*project*/)
{
    PROFINET_NByte_IN = kSdoByteLimit;
    PROFINET_NByte_OUT = kSdoByteLimit;
    table(kReadTable).set_byte_count(PROFINET_NByte_IN);
    table(kWriteTable).set_byte_count(PROFINET_NByte_OUT);
}

CheckResult Set_SDO_Client_Access::Controllo_dati() const
{
    return check_both(
        *this, kClientDialog.error_row,
        [&](const RowView& row) { return check_client_row(row, PROFINET_NByte_IN, kClientRead, false); },
        [&](const RowView& row) { return check_client_row(row, PROFINET_NByte_OUT, kClientWrite, true); });
}

Set_PDO_Access::Set_PDO_Access(ModelType model, RowClipboard& clipboard)
    : TableEditor(pdo_spec(), model, clipboard)
{
    prepare(Project{});
}

void Set_PDO_Access::prepare(const Project& /*project*/)
{
    PROFINET_NByte_IN = kPdoByteLimit;
    PROFINET_NByte_OUT = kPdoByteLimit;
    table(kReadTable).set_byte_count(PROFINET_NByte_IN);
    table(kWriteTable).set_byte_count(PROFINET_NByte_OUT);
}

CheckResult Set_PDO_Access::Controllo_dati() const
{
    return check_both(
        *this, kPdoDialog.error_row,
        [&](const RowView& row) { return check_pdo_row(row, PROFINET_NByte_IN, kReceivePdo, false); },
        [&](const RowView& row) { return check_pdo_row(row, PROFINET_NByte_OUT, kTransmitPdo, true); });
}

}  // namespace tessera
