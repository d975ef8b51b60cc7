/*
 * Describes and checks the two CAN frame tables, one for received and one for sent frames. Each
 * spec starts from the same opening columns, adds those of its own direction and tells the
 * TableEditor base which document, columns and texts to use. The checks address cells through
 * can_rx_col and can_tx_col, so the order in which the specs append columns must match those
 * constants. Controllo_dati passes over disabled rows and puts the others through check_frame,
 * with a lambda for the timing cell. MAX_Byte, the size of the data array, is held by both the
 * editor and its table, so the two are set together.
 */
#include "editors/CANFrames.h"

#include <string>
#include <utility>

namespace tessera {

namespace {

// Text-table entries of the two dialogs: receive and transmit differ only in numbers.
struct CanEntries {
    // The hints of the six buttons follow one another from first_button_hint. byte2 opens a run of
    // seven messages for Byte2 to Byte8; byte1 is separate because byte_suffix stands between them
    // (1049, 1050, 1051 for receive).
    int caption, title, first_button, first_button_hint;
    int error_row, cob11, cob29, dimension, time, byte1, byte_suffix, byte2, delete_question;
};
constexpr CanEntries kReceive{1000, 1001, 1002, 1023, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1058};
constexpr CanEntries kTransmit{1100, 1101, 1102, 1125, 1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154, 1161};

// The largest identifiers of 11 and 29 bits: 2^11 - 1 and 2^29 - 1.
constexpr std::int64_t kMax11Bit = 2047;
constexpr std::int64_t kMax29Bit = 536870911;  // 0x1FFFFFFF
// 100,000 seconds, a little under 28 hours.
constexpr std::int64_t kMaxMilliseconds = 100000000;

EditorTexts texts_of(const CanEntries& e)
{
    EditorTexts t = dialog_texts(e.caption, e.title, e.first_button, e.delete_question, e.error_row, true);
    for (int i = 0; i < 6; ++i)
        t.button_hints[static_cast<std::size_t>(i)] = e.first_button_hint + i;
    return t;
}

// Byte1..Byte8: a position or "None"; a missing attribute leaves the cell empty.
void add_byte_columns(std::vector<Column>& columns, int first_header, int first_hint)
{
    // Headers and hints count up together: in the receive table Byte1 has header 1014 and hint
    // 1035, Byte8 has 1021 and 1042. The eight columns must stay adjacent and in order, since
    // check_frame finds byte k at byte1_col + k - 1.
    for (int k = 1; k <= 8; ++k)
        columns.push_back(Column::position("Byte" + std::to_string(k), first_header + k - 1)
                              .with_none()
                              .defaults_to("")
                              .with_hint(first_hint + k - 1));
}

// The columns both tables open with, headers from `first_header` and hints
// from `first_hint` on: N°, Enable, COBID, CAN_Type (starting as
// `type_default` when the document leaves it out) and Dim.
TableSpec frame_table(std::string name, int first_header, int first_hint, std::string type_default)
{
    // key_column below takes the receive constant for both tables, so the build has to stop if
    // COBID ever moves in one of them.
    static_assert(int{can_rx_col::CobId} == int{can_tx_col::CobId});
    TableSpec table;
    table.name = std::move(name);
    table.rows = kCanFrameRows;
    table.key_column = can_rx_col::CobId;
    table.key_rule = KeyRule::Trimmed;
    table.columns = {
        Column::row_number(first_header),
        Column::check("Enable", first_header + 1).starts_as("Y").defaults_to("Y").with_hint(first_hint),
        Column::text("COBID", first_header + 2)
            .defaults_to("")
            .with_hint(first_hint + 1)
            .sized_for("0x18FF0000"),
        Column::list("CAN_Type", first_header + 3, {std::string(kCan11Bit), std::string(kCan29Bit)})
            .defaults_to(std::move(type_default))
            .with_hint(first_hint + 2),
        Column::text("Dim", first_header + 4).defaults_to("").with_hint(first_hint + 3).sized_for("8"),
    };
    return table;
}

EditorSpec frame_spec(SectionFile file, std::string root, TableSpec table, const CanEntries& entries)
{
    EditorSpec spec;
    spec.file = file;
    spec.root = std::move(root);
    spec.tables = {std::move(table)};
    // The function is stored rather than a text, because the spec is built without knowing the
    // model.
    spec.version = can_frames_version;
    spec.texts = texts_of(entries);
    return spec;
}

EditorSpec make_receive_spec()
{
    TableSpec table = frame_table("ACG_CAN_Receive", 1008, 1029, "");
    table.columns.push_back(
        Column::text("TimeOut", 1013).defaults_to("0").with_hint(1034).sized_for("100000000"));
    // TimeOut must already be in place as grid column 5, so that Byte1 lands on column 6.
    add_byte_columns(table.columns, 1014, 1035);
    table.columns.push_back(Column::text("Mnemonic", 1022).defaults_to("").with_hint(1043));
    return frame_spec(SectionFile::CanRecFrames, "Receive_Frames", std::move(table), kReceive);
}

EditorSpec make_transmit_spec()
{
    TableSpec table = frame_table("ACG_CAN_Transmit", 1108, 1131, std::string(kCan11Bit));
    table.columns.push_back(Column::check("OnChange", 1113).defaults_to("Y").with_hint(1135));
    // OnCMD stands between OnChange and OnTimer in the grid, but its numbers 1162 and 1163 lie
    // outside the run the other columns follow. Headers here cannot be worked out from the column
    // position.
    table.columns.push_back(Column::check("OnCMD", 1162).defaults_to("N").with_hint(1163));
    table.columns.push_back(Column::check("OnTimer", 1114).defaults_to("N").with_hint(1136));
    table.columns.push_back(
        Column::text("Time", 1115).defaults_to("").with_hint(1137).sized_for("100000000"));
    add_byte_columns(table.columns, 1116, 1138);
    table.columns.push_back(Column::text("Mnemonic", 1124).defaults_to("").with_hint(1146));
    return frame_spec(SectionFile::CanSendFrames, "Transmit_Frames", std::move(table), kTransmit);
}

std::vector<int> hints_of(const Table& table)
{
    std::vector<int> hints;
    for (int c = 1; c < table.column_count(); ++c)
        hints.push_back(table.column(c).hint);
    return hints;
}

// The checks both tables share: CobID by frame format, dimension, and the
// positions of the data bytes up to the dimension.
RowVerdict check_frame(const RowView& row, int type_col, int cob_col, int dim_col, int byte1_col,
                       const CanEntries& e, std::int64_t max_byte,
                       const std::function<RowVerdict(const RowView&)>& own_check)
{
    // Any text but the exact 11-bit one, an empty cell included, is held to the 29-bit range.
    const bool standard = row.trimmed(type_col) == kCan11Bit;
    if (!row.in_range(cob_col, 0, standard ? kMax11Bit : kMax29Bit))
        return RowFailure{standard ? e.cob11 : e.cob29}.at(cob_col);
    if (!row.in_range(dim_col, 1, 8))
        return RowFailure{e.dimension}.at(dim_col);
    // The timing cell stands between Dim and the data bytes, so checking it here keeps to the
    // order of the grid.
    if (RowVerdict failure = own_check(row))
        return failure;
    // Dim has passed as 1 to 8, so the optional holds a value.
    const std::int64_t dim = *row.integer(dim_col);
    for (int k = 1; k <= dim; ++k) {
        // With Dim 3, Byte1 to Byte3 are checked and Byte4 to Byte8 may hold anything.
        const int col = byte1_col + k - 1;
        const std::string_view cell = row.trimmed(col);
        if (cell.empty() || cell == "None")
            continue;
        // Positions count from 0, so an array of 1439 bytes ends at 1438, the value the message
        // carries. Byte4 of a receive frame gives entry 1051 + 4 - 2 = 1053.
        if (!row.in_range(col, 0, max_byte - 1))
            return RowFailure{k == 1 ? e.byte1 : e.byte2 + k - 2, max_byte - 1, e.byte_suffix}.at(col);
    }
    return std::nullopt;
}

// Column 1 is Enable in both tables. Upper-casing lets a tick loaded in lower case count.
bool enabled(const RowView& row) { return upper_ascii(row.trimmed(1)) == kTicked; }

}  // namespace

const EditorSpec& receive_can_spec() { return spec_built_once<make_receive_spec>(); }

const EditorSpec& transmit_can_spec() { return spec_built_once<make_transmit_spec>(); }

bool can_frames_apply(ModelType model) { return model == 5; }

std::string_view can_frames_version(ModelType model) { return model == 7 ? "1.101" : ""; }

int header_hint(const Table& table, int col)
{
    // Column 0 is the row number, which has no hint.
    if (col < 1 || col >= table.column_count())
        return 0;
    return table.column(col).hint;
}

// The base class is built first, so table() has its columns by the time hints_ is filled from it.
ReceiveCAN::ReceiveCAN(ModelType model, RowClipboard& clipboard)
    : TableEditor(receive_can_spec(), model, clipboard), hints_(hints_of(table()))
{
    table().set_byte_count(MAX_Byte);
}

void ReceiveCAN::prepare(const Project& /*project*/)
{
    // The project is not consulted: the size goes back to 1439 whatever MAX_Byte held before.
    MAX_Byte = 1439;
    table().set_byte_count(MAX_Byte);
}

CheckResult ReceiveCAN::Controllo_dati() const
{
    namespace col = can_rx_col;
    return check_rows(table(), kReceive.error_row, [&](const RowView& row) -> RowVerdict {
        if (!enabled(row))
            return std::nullopt;
        return check_frame(row, col::Type, col::CobId, col::Dim, col::Byte1, kReceive, MAX_Byte,
                           [](const RowView& r) -> RowVerdict {
                               if (!r.in_range(col::TimeOut, 0, kMaxMilliseconds))
                                   return RowFailure{kReceive.time}.at(col::TimeOut);
                               return std::nullopt;
                           });
    });
}

TransmitCAN::TransmitCAN(ModelType model, RowClipboard& clipboard)
    : TableEditor(transmit_can_spec(), model, clipboard), hints_(hints_of(table()))
{
    table().set_byte_count(MAX_Byte);
}

void TransmitCAN::prepare(const Project& /*project*/)
{
    MAX_Byte = 1439;
    table().set_byte_count(MAX_Byte);
    hints_ = hints_of(table());
}

void TransmitCAN::row_loaded(int t, int row, const std::vector<bool>& present)
{
    namespace col = can_tx_col;
    // Time loads as empty when missing, and Controllo_dati would then refuse the ticked row. An
    // attribute that is present but empty is left alone.
    if (!present[col::Time] && table(t).cell(row, col::OnTimer) == kTicked)
        table(t).set_cell(row, col::Time, "0");
}

CheckResult TransmitCAN::Controllo_dati() const
{
    namespace col = can_tx_col;
    return check_rows(table(), kTransmit.error_row, [&](const RowView& row) -> RowVerdict {
        if (!enabled(row))
            return std::nullopt;
        return check_frame(row, col::Type, col::CobId, col::Dim, col::Byte1, kTransmit, MAX_Byte,
                           [](const RowView& r) -> RowVerdict {
                               // Without the OnTimer tick, Time may be empty or hold any text.
                               if (upper_ascii(r.trimmed(col::OnTimer)) == kTicked &&
                                   !r.in_range(col::Time, 0, kMaxMilliseconds))
                                   return RowFailure{kTransmit.time}.at(col::Time);
                               return std::nullopt;
                           });
    });
}

}  // namespace tessera
