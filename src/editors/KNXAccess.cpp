#include "editors/KNXAccess.h"

#include "shell/KnxAddress.h"

namespace tessera {

namespace {

namespace col = knx_col;

// Text-table entries of the dialog and its messages.
enum : int {
    kErrorRow = 207,
    kBadSource = 218,
    kBadDestIndividual,
    kBadDestGroup = 229,
    kBadApci = 220,
    kBadPriority,
    kBadFormat = 350,
    kBadPollTime = 222,
    kBadPosition,
    kBadBitMode,
    kBadLength,
    kBadFit,
};

EditorSpec make_spec()
{
    TableSpec table;
    table.name = "ACG_KNX_in_Write";
    table.rows = kKnxRows;
    table.key_column = col::SourceAdd;
    table.key_rule = KeyRule::Trimmed;
    table.section = "KNX_in_Write";
    // Hints: entry 1411 + column, each with the unit and range of the column.
    constexpr int kHint = 1411;
    table.columns = {
        Column::row_number(191),
        Column::check("Enable", 339).starts_as("Y").defaults_to("Y").with_hint(kHint + col::Enable),
        Column::text("Source_Address", 192).with_hint(kHint + col::SourceAdd).sized_for("15.15.255"),
        Column::text("Destination_Address", 193).with_hint(kHint + col::DestGroup).sized_for("31/7/255"),
        Column::list_or_text("APCI", 194, {"Read", "Write"}).with_hint(kHint + col::Apci),
        Column::list("Priority", 195, {"System", "Urgent", "Normal", "Low"})
            .defaults_to("Normal")
            .words_only_on_load()
            .with_hint(kHint + col::Priority),
        Column::list("Format", 196,
                     {"None", "Swap16", "Swap32", "Swap All", "Int to Float", "Float to Int",
                      "Float16 to Float32", "Float16 to Int", "Float16 to Int * 10", "Float16 to Int * 100"})
            .defaults_to("None")
            .with_hint(kHint + col::Format),
        Column::check("Extended", 197).with_hint(kHint + col::Extended),
        Column::check("ReTest", 199).with_hint(kHint + col::ReTest),
        Column::check("On_Command", 719).defaults_to("N").with_hint(kHint + col::OnCmd),
        Column::check("On_Change", 200).with_hint(kHint + col::OnChange),
        Column::check("On_Timer", 201).defaults_to("N").with_hint(kHint + col::OnTimer),
        Column::text("Poll_Time", 202).with_hint(kHint + col::PollTime).sized_for("100000000"),
        Column::position("Position", 203).with_hint(kHint + col::Position),
        Column::list("Bit_Mode", 204, {"No", "0", "1", "2", "3", "4", "5", "6", "7"})
            .with_hint(kHint + col::BitMode),
        Column::text("Length", 205).with_hint(kHint + col::Length).sized_for("2040"),
        Column::text("Mnemonic", 206).with_hint(kHint + col::Mnemonic),
    };

    EditorSpec spec;
    spec.file = SectionFile::KnxSetAccess;
    spec.root = "BACnet_to_KNX";
    spec.sections = {"KNX_in_Read", "KNX_in_Write"};  // the read section stays empty
    spec.tables = {std::move(table)};
    spec.version = knx_access_version;
    spec.texts = dialog_texts(168, 169, 170, 227, kErrorRow, false);
    spec.texts.copy_row = 877;
    spec.texts.paste_row = 878;
    return spec;
}

bool is_dmx_model(ModelType model)
{
    return model == 11 || model == 1011;
}

bool is_profinet_model(ModelType model)
{
    return model == 12 || model == 1012;
}

}  // namespace

const EditorSpec& knx_access_spec()
{
    static const EditorSpec spec = make_spec();
    return spec;
}

bool knx_access_applies(ModelType model)
{
    return model != 14 && model != 1014;
}

std::string_view knx_access_version(ModelType model)
{
    switch (model) {
    case 1: case 1001: return "1.200";
    case 2: case 4: return "1.105";
    case 3: case 1003: case 5: return "1.101";
    case 6: case 7: case 8: case 9: return "1.000";
    case 10: case 1010: return "1.102";
    case 11: case 1011: return "1.104";
    case 12: case 1012: return "1.005";
    case 13: case 15: return "1.002";
    default: return {};
    }
}

KNXAccess::KNXAccess(ModelType model, RowClipboard& clipboard)
    : TableEditor(knx_access_spec(), model, clipboard)
{
    // The DMX models start with the columns of the "OUT" direction hidden.
    for (int c : {col::Apci, col::OnCmd, col::OnChange})
        table().set_hidden(c, is_dmx());
    apply_settings(ParGenDocument{});
}

bool KNXAccess::is_dmx() const
{
    return is_dmx_model(model());
}

void KNXAccess::apply_settings(const ParGenDocument& settings)
{
    const ModelType m = model();
    Max_Num_Byte = m == 8 ? 455 : is_profinet_model(m) ? 1438 : 1439;
    if (is_dmx_model(m)) {
        Max_Num_Byte = 512;
        DMX_Type = 1;
    } else if (is_profinet_model(m)) {
        Num_Byte_Read_InPROFI = Num_Byte_Write_OutPROFI = 1438;
    } else if (m == 13) {
        Num_Byte_Read_InPROFI = Num_Byte_Write_OutPROFI = 496;
    }

    if (settings.exists()) {
        // Each key on its own; one that is missing or not a number keeps its default.
        auto read = [&](std::string_view key, int& field) {
            if (const auto text = settings.text(key))
                if (const auto value = cell_integer(*text))
                    field = static_cast<int>(*value);
        };
        if (is_dmx_model(m)) {
            read("DMX_DMX", DMX_Type);
            read("DMX_Num_Channels", Max_Num_Byte);
        } else if (is_profinet_model(m)) {
            // "Read" rows go out to PROFINET, "Write" rows come in from it.
            read("PROFINET_NB_OUT", Num_Byte_Read_InPROFI);
            read("PROFINET_NB_IN", Num_Byte_Write_OutPROFI);
        } else if (m == 13) {
            read("EtherNetIP_NB_IN", Num_Byte_Read_InPROFI);
            read("EtherNetIP_NB_OUT", Num_Byte_Write_OutPROFI);
        }
    }

    if (is_dmx_model(m))
        for (int c : {col::Apci, col::OnCmd, col::OnChange})
            table().set_hidden(c, DMX_Type == 1);
    table().set_byte_count(Max_Num_Byte);
}

void KNXAccess::prepare(const Project& project)
{
    const bool reads_settings = is_dmx_model(model()) || is_profinet_model(model()) || model() == 13;
    apply_settings(reads_settings ? load_pargen_document(project.file(SectionFile::ParGen))
                                  : ParGenDocument{});
}

CheckResult KNXAccess::Controllo_dati() const
{
    const bool check_apci = !(is_dmx() && DMX_Type != 0);
    const bool io_limits = is_profinet_model(model()) || model() == 13;
    const std::int64_t max_byte = Max_Num_Byte;

    return check_rows(table(), kErrorRow, [&](const RowView& row) -> RowVerdict {
        if (row.trimmed(col::Enable) != kTicked)
            return std::nullopt;

        if (!check_knx_address(row.trimmed(col::SourceAdd), false, true))
            return RowFailure{kBadSource}.at(col::SourceAdd);

        const std::string_view dest = row.trimmed(col::DestGroup);
        if (!is_group_form(dest)) {
            if (!check_knx_address(dest, false, true))
                return RowFailure{kBadDestIndividual}.at(col::DestGroup);
        } else if (!check_knx_address(dest, true, true)) {
            return RowFailure{kBadDestGroup}.at(col::DestGroup);
        }

        const std::string apci = row.upper(col::Apci);
        if (check_apci && apci != "READ" && apci != "WRITE" && !row.in_range(col::Apci, 0, 1023))
            return RowFailure{kBadApci}.at(col::Apci);

        const std::string& priority = row.text(col::Priority);
        if (priority != "System" && priority != "Urgent" && priority != "Normal" && priority != "Low")
            return RowFailure{kBadPriority}.at(col::Priority);

        if (row.trimmed(col::Format).empty())
            return RowFailure{kBadFormat}.at(col::Format);

        if (row.upper(col::OnTimer) == kTicked && !row.in_range(col::PollTime, 1, 100000000))
            return RowFailure{kBadPollTime}.at(col::PollTime);

        const std::int64_t p = row.integer(col::Position).value_or(-1);
        if (p < 0 || p >= max_byte)
            return RowFailure{kBadPosition, max_byte - 1}.at(col::Position);

        if (io_limits) {
            if (apci == "READ" && p >= Num_Byte_Read_InPROFI)
                return RowFailure{kBadPosition, Num_Byte_Read_InPROFI - 1}.at(col::Position);
            if (apci == "WRITE" && p >= Num_Byte_Write_OutPROFI)
                return RowFailure{kBadPosition, Num_Byte_Write_OutPROFI - 1}.at(col::Position);
        }

        const bool bit_mode = row.upper(col::BitMode) != "NO";
        std::int64_t bit = 0;
        if (bit_mode) {
            if (!row.in_range(col::BitMode, 0, 7))
                return RowFailure{kBadBitMode}.at(col::BitMode);
            bit = *row.integer(col::BitMode);
        }

        const bool extended = row.upper(col::Extended) == kTicked;
        const std::int64_t largest = bit_mode ? (extended ? 2040 : 112) : (extended ? 255 : 14);
        if (!row.in_range(col::Length, 1, largest))
            return RowFailure{kBadLength, largest}.at(col::Length);
        const std::int64_t length = *row.integer(col::Length);

        const std::int64_t bytes = bit_mode ? (bit + length + 7) / 8 : length;
        if (p + bytes > max_byte)
            return RowFailure{kBadFit, max_byte}.at(col::Length);
        return std::nullopt;
    });
}

void KNXAccess::row_saving(int /*t*/, std::vector<std::string>& values) const
{
    if (!dmx_out())
        return;
    values[col::Apci - 1] = "Read";
    values[col::OnCmd - 1] = "N";
    values[col::OnChange - 1] = "N";
}

}  // namespace tessera
