#include "editors/DMXDefVal.h"

namespace tessera {

namespace {

enum : int {
    kErrorRow = 886,     // "Error row "
    kBadValue,           // "!! Default Value must be between 0 and 255"
    kChannelHint = 1166, // header hints: unit and range of each column
    kValueHint,
    kMnemonicHint,
};

EditorSpec make_spec()
{
    TableSpec table;
    table.name = "ACG_DMX_Default";
    table.rows = kDmxMaxChannels;
    table.key_column = 0; // no key: every channel is a row in use
    table.row_element = "Row";
    table.columns = {
        Column::row_number(883).with_hint(kChannelHint),
        Column::text("Default_Value", 884).starts_as("0").defaults_to("0").with_hint(kValueHint).sized_for("255"),
        Column::text("Mnemonic", 885).defaults_to("").with_hint(kMnemonicHint),
    };

    EditorSpec spec;
    spec.file = SectionFile::DmxDefaultValues;
    spec.root = "DMX_Default_Values";
    spec.tables = {std::move(table)};
    spec.version = dmx_defval_version;
    spec.texts.caption = 879;
    spec.texts.title = 880;
    spec.texts.ok = 881;
    spec.texts.cancel = 882;
    spec.texts.error_row = kErrorRow;
    spec.row_operations = false;
    spec.copy_paste = false;
    return spec;
}

} // namespace

const EditorSpec& dmx_defval_spec()
{
    static const EditorSpec spec = make_spec();
    return spec;
}

bool dmx_defval_applies(ModelType model)
{
    return model == 11 || model == 1011;
}

std::string_view dmx_defval_version(ModelType model)
{
    return dmx_defval_applies(model) ? "1.104" : "";
}

int dmx_channel_count(const ParGenDocument& settings)
{
    if (!settings.exists())
        return kDmxMaxChannels;
    const auto text = settings.text("DMX_Num_Channels");
    if (!text)
        return kDmxMaxChannels;
    const auto count = cell_integer(*text);
    if (!count || *count < 1 || *count > kDmxMaxChannels)
        return kDmxMaxChannels;
    return static_cast<int>(*count);
}

DMXDefVal::DMXDefVal(ModelType model, RowClipboard& clipboard)
    : TableEditor(dmx_defval_spec(), model, clipboard)
{
}

void DMXDefVal::set_channels(int count)
{
    table().reset(count);
}

void DMXDefVal::prepare(const Project& project)
{
    set_channels(dmx_channel_count(load_pargen_document(project.file(SectionFile::ParGen))));
}

CheckResult DMXDefVal::Controllo_dati() const
{
    return check_rows(table(), kErrorRow, [](const RowView& row) -> RowVerdict {
        if (!row.in_range(dmx_col::DefaultValue, 0, 255))
            return RowFailure{kBadValue}.at(dmx_col::DefaultValue);
        return std::nullopt;
    });
}

} // namespace tessera
