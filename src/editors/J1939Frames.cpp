#include "editors/J1939Frames.h"

#include <string>
#include <utility>
#include <vector>

namespace tessera {

namespace {

// Receive dialog entries.
enum : int {
    kRxErrorRow = 680,
    kRxDataPage,
    kRxPgn,
    kRxSourceAddress,
    kRxTpStart,
    kRxTpEnd,
    kRxTooManyBytes,
    kRxBothOrNone = 688,
    kRxFrameStart,
    kRxFrameCount,
    kRxFrameEnd,
};

// Transmit dialog entries.
enum : int {
    kTxErrorRow = 709,
    kTxPriority,
    kTxDataPage,
    kTxPgn,
    kTxSourceAddress,
    kTxNumBytes,
    kTxTooManyBytes,
    kTxSendTimer = 717,
};

// A parameter group that comes by the transport protocol holds at most 1785 bytes.
constexpr std::int64_t kTpMaxBytes = 1785;
// A single frame holds 8 data bytes.
constexpr std::int64_t kFrameBytes = 8;

const std::vector<std::string> kDataPages = {"0", "1"};

// The text-table entries of one dialog's frame.
struct DialogEntries {
    int caption, title, first_button, delete_question, error_row;
};
constexpr DialogEntries kRxDialog{665, 666, 667, 687, kRxErrorRow};
constexpr DialogEntries kTxDialog{692, 693, 694, 718, kTxErrorRow};

// One table of parameter groups, keyed by the PGN as typed.
EditorSpec frame_spec(SectionFile file, int pgn_column, std::vector<Column> columns, const DialogEntries& e)
{
    TableSpec table;
    table.name = "sga";
    table.rows = kJ1939Rows;
    table.key_column = pgn_column;
    table.key_rule = KeyRule::Untrimmed;
    table.columns = std::move(columns);

    EditorSpec spec;
    spec.file = file;
    // The send document shares the receive document's root element.
    spec.root = "Receive_J1939";
    spec.tables = {std::move(table)};
    spec.version = j1939_frames_version;
    spec.texts = dialog_texts(e.caption, e.title, e.first_button, e.delete_question, e.error_row, false);
    spec.copy_paste = false;
    return spec;
}

EditorSpec make_receive_spec()
{
    return frame_spec(SectionFile::J1939RecFrames, j1939_rx_col::Pgn,
                      {
                          Column::row_number(671),
                          Column::list("DP", 672, kDataPages).defaults_to("").with_hint(1311),
                          Column::text("PGN", 673).defaults_to("").with_hint(1312).sized_for("0xFFFF"),
                          Column::text("SA", 674).defaults_to("").with_hint(1313).sized_for("239"),
                          Column::check("TP", 675).defaults_to("N").with_hint(1314),
                          Column::text("TP_Start", 676).defaults_to("").with_hint(1315).sized_for("1785"),
                          Column::text("TP_NByte", 677).defaults_to("").with_hint(1316).sized_for("1785"),
                          Column::check("Delete", 678).defaults_to("N").with_hint(1317),
                          Column::text("Mnemonic", 679).defaults_to("").with_hint(1318),
                      },
                      kRxDialog);
}

EditorSpec make_transmit_spec()
{
    return frame_spec(SectionFile::J1939SendFrames, j1939_tx_col::Pgn,
                      {
                          Column::row_number(698),
                          Column::text("Priority", 699).defaults_to("").with_hint(1319).sized_for("7"),
                          Column::list("DP", 700, kDataPages).defaults_to("").with_hint(1311),
                          Column::text("PGN", 701).defaults_to("").with_hint(1320).sized_for("0x1FFFF"),
                          Column::text("SA", 702).defaults_to("").with_hint(1321).sized_for("255"),
                          Column::text("TP_NByte", 704).defaults_to("8").with_hint(1322).sized_for("512"),
                          Column::check("On_Request", 705).defaults_to("N").with_hint(1323),
                          Column::check("On_Data_Change", 703).defaults_to("N").with_hint(1324),
                          Column::check("On_Timer", 708).defaults_to("N").with_hint(1325),
                          Column::text("SendTimer", 706).defaults_to("").with_hint(1326).sized_for("65535"),
                          Column::text("Mnemonic", 707).defaults_to("").with_hint(1318),
                      },
                      kTxDialog);
}

// The bytes a receive row adds to the table's total, once its own checks
// passed: a group by the transport protocol keeps N° Byte bytes; a single
// frame keeps its 8 bytes, or N° Byte of them from Start Byte on.
struct ReceiveRow {
    RowVerdict failure;
    std::int64_t bytes = 0;
};

ReceiveRow check_receive_row(const RowView& row)
{
    namespace col = j1939_rx_col;
    if (row.text(col::DataPage).empty())
        return {RowFailure{kRxDataPage}.at(col::DataPage)};
    if (!row.in_range(col::Pgn, 0, 0xFFFF))
        return {RowFailure{kRxPgn}.at(col::Pgn)};
    if (!row.in_range(col::SourceAddress, 0, 239))
        return {RowFailure{kRxSourceAddress}.at(col::SourceAddress)};

    if (row.text(col::TransportProtocol) == kTicked) {
        if (!row.in_range(col::StartByte, 0, kTpMaxBytes))
            return {RowFailure{kRxTpStart}.at(col::StartByte)};
        const std::int64_t start = *row.integer(col::StartByte);
        const auto count = row.integer(col::NumBytes);
        if (!count || *count < 0 || start + *count > kTpMaxBytes)
            return {RowFailure{kRxTpEnd}.at(col::NumBytes)};
        return {std::nullopt, *count};
    }

    const bool no_start = row.trimmed(col::StartByte).empty();
    const bool no_count = row.trimmed(col::NumBytes).empty();
    if (no_start && no_count)
        return {std::nullopt, kFrameBytes};
    if (no_start || no_count)
        return {RowFailure{kRxBothOrNone}.at(no_start ? col::StartByte : col::NumBytes)};
    if (!row.in_range(col::StartByte, 1, kFrameBytes))
        return {RowFailure{kRxFrameStart}.at(col::StartByte)};
    if (!row.in_range(col::NumBytes, 1, kFrameBytes))
        return {RowFailure{kRxFrameCount}.at(col::NumBytes)};
    const std::int64_t count = *row.integer(col::NumBytes);
    if (*row.integer(col::StartByte) + count > kFrameBytes)
        return {RowFailure{kRxFrameEnd}.at(col::NumBytes)};
    return {std::nullopt, count};
}

// "Too many bytes of data, the max number is " limit, placed at the bytes of
// the row that passes the limit.
Message too_many_bytes(const Table& table, int entry, std::int64_t limit, int row, int column)
{
    return Message(entry).value(static_cast<long long>(limit)).at(CellPlace{table.spec().name, row, column});
}

}  // namespace

const EditorSpec& receive_j1939_spec() { return spec_built_once<make_receive_spec>(); }

const EditorSpec& transmit_j1939_spec() { return spec_built_once<make_transmit_spec>(); }

bool j1939_frames_apply(ModelType model) { return model == 9; }

std::string_view j1939_frames_version(ModelType model) { return model == 9 ? "1.000" : ""; }

ReceiveJ1939::ReceiveJ1939(ModelType model, RowClipboard& clipboard)
    : TableEditor(receive_j1939_spec(), model, clipboard)
{
}

CheckResult ReceiveJ1939::Controllo_dati() const
{
    const Table& tab = table();
    const int rows = tab.rows_in_use();
    std::int64_t total = 0;
    for (int r = 1; r <= rows; ++r) {
        const ReceiveRow checked = check_receive_row(RowView(tab, r));
        if (checked.failure)
            return row_message(tab, kRxErrorRow, r, *checked.failure);
        total += checked.bytes;
        // The row whose bytes pass the limit is the one to shorten.
        if (total > NUM_BYTE_IN)
            return too_many_bytes(tab, kRxTooManyBytes, NUM_BYTE_IN, r, j1939_rx_col::NumBytes);
    }
    return std::nullopt;
}

TransmitJ1939::TransmitJ1939(ModelType model, RowClipboard& clipboard)
    : TableEditor(transmit_j1939_spec(), model, clipboard)
{
}

void TransmitJ1939::row_element_loaded(int t, int row, const pugi::xml_node& element)
{
    namespace col = j1939_tx_col;
    Table& tab = table(t);
    if (tab.cell(row, col::NumBytes).empty())
        tab.set_cell(row, col::NumBytes, "8");

    const pugi::xml_attribute type = element.attribute("T_Type");
    if (!type)
        return;
    const std::string word = upper_ascii(type.value());
    tab.set_cell(row, col::OnRequest, std::string(kUnticked));
    tab.set_cell(row, col::OnDataChange, std::string(word == "ON DATA CHANGE" ? kTicked : kUnticked));
    tab.set_cell(row, col::OnTimer, std::string(word == "ON TIMER" ? kTicked : kUnticked));
}

CheckResult TransmitJ1939::Controllo_dati() const
{
    namespace col = j1939_tx_col;
    const Table& tab = table();
    const int rows = tab.rows_in_use();
    std::int64_t total = 0;
    for (int r = 1; r <= rows; ++r) {
        const RowView row(tab, r);
        const auto fail = [&tab, r](const RowFailure& failure) {
            return row_message(tab, kTxErrorRow, r, failure);
        };
        if (!row.in_range(col::Priority, 0, 7))
            return fail(RowFailure{kTxPriority}.at(col::Priority));
        if (row.text(col::DataPage).empty())
            return fail(RowFailure{kTxDataPage}.at(col::DataPage));
        if (!row.in_range(col::Pgn, 0, 0x1FFFF))
            return fail(RowFailure{kTxPgn}.at(col::Pgn));
        if (!row.in_range(col::SourceAddress, 0, 255))
            return fail(RowFailure{kTxSourceAddress}.at(col::SourceAddress));
        if (!row.in_range(col::NumBytes, 1, NUM_BYTE_OUT))
            return fail(RowFailure{kTxNumBytes, NUM_BYTE_OUT}.at(col::NumBytes));
        total += *row.integer(col::NumBytes);
        if (total > NUM_BYTE_OUT)
            return too_many_bytes(tab, kTxTooManyBytes, NUM_BYTE_OUT, r, col::NumBytes);
        if (row.text(col::OnTimer) == kTicked && !row.in_range(col::SendTimer, 1, 65535))
            return fail(RowFailure{kTxSendTimer}.at(col::SendTimer));
    }
    return std::nullopt;
}

}  // namespace tessera
