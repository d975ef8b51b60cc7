#include "editors/DNet.h"

namespace tessera {

namespace {

enum : int {
    kErrorRow = 636,
    kIdEntry,
    kByteInEntry,
    kByteOutEntry,
};

constexpr std::int64_t kMaxNodeId = 63;
constexpr std::int64_t kMaxByteCount = 65535;

EditorSpec make_spec()
{
    TableSpec table;
    table.name = "ASG";
    table.rows = kDNetRows;
    table.key_column = dnet_col::Id;
    // A node ID of blanks only still holds the row in use (and then fails the check).
    table.key_rule = KeyRule::Untrimmed;
    // Every attribute is required: a row without one is a damaged document.
    table.columns = {
        Column::row_number(631),
        Column::text("ID", 632).with_hint(1307).sized_for("63"),
        Column::text("NB_IN", 633).with_hint(1308).sized_for("65535"),
        Column::text("NB_OUT", 634).with_hint(1309).sized_for("65535"),
        Column::text("Mnemonic", 635).with_hint(1310),
    };

    EditorSpec spec;
    spec.file = SectionFile::DnetmNet;
    spec.root = "DNET_Net";
    spec.tables = {std::move(table)};
    spec.version = dnet_version;
    spec.texts = dialog_texts(625, 626, 627, 640, kErrorRow, false);
    spec.copy_paste = false;
    return spec;
}

}  // namespace

const EditorSpec& dnet_spec()
{
    static const EditorSpec spec = make_spec();
    return spec;
}

bool dnet_applies(ModelType model) { return model == 7; }

std::string_view dnet_version(ModelType model) { return model == 7 ? "1.000" : ""; }

CheckResult DNet::Controllo_dati() const
{
    namespace col = dnet_col;
    return check_rows(table(), kErrorRow, [](const RowView& row) -> RowVerdict {
        if (!row.in_range(col::Id, 0, kMaxNodeId))
            return RowFailure{kIdEntry}.at(col::Id);
        if (!row.in_range(col::NbIn, 0, kMaxByteCount))
            return RowFailure{kByteInEntry}.at(col::NbIn);
        if (!row.in_range(col::NbOut, 0, kMaxByteCount))
            return RowFailure{kByteOutEntry}.at(col::NbOut);
        return std::nullopt;
    });
}

}  // namespace tessera
