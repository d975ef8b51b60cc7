// CSV files and clipboard text come from spreadsheets and the KNX engineering
// tool, and may hold anything. The first byte picks the reader; for any input
// the readers must not crash, an import that is taken must export and read
// back as the same rows, and group addresses that are taken must leave a
// table that passes its check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editors/Csv.h"
#include "editors/KnxGroupImport.h"
#include "editors/TableInterchange.h"

namespace {

const tessera::LangStrings& english()
{
    static const tessera::LangStrings lang;
    return lang;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    tessera::RowClipboard clipboard;
    tessera::KNXAccess editor(5, clipboard);
    tessera::Table& table = editor.table();

    switch (data[0] % 3) {
    case 0: {
        const tessera::TableImport import = tessera::import_table_csv(table, text, english());
        if (!import.ok())
            return 0;
        tessera::apply_import(table, import);
        const std::string exported = tessera::export_table_csv(table, english());
        tessera::KNXAccess again(5, clipboard);
        const tessera::TableImport reread = tessera::import_table_csv(again.table(), exported, english());
        if (!reread.ok())
            std::abort();
        tessera::apply_import(again.table(), reread);
        for (int r = 1; r <= table.rows_in_use(); ++r)
            for (int c = 1; c < table.column_count(); ++c)
                if (again.table().cell(r, c) != table.cell(r, c))
                    std::abort();
        break;
    }
    case 1: {
        const std::vector<int> columns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const tessera::RangePaste paste = tessera::plan_paste(table, 500, columns, 3, text);
        for (const tessera::CellText& cell : paste.cells)
            if (cell.row < 500 || cell.row > table.row_count() || cell.col < 4 || cell.col > 16)
                std::abort();
        break;
    }
    default: {
        const tessera::GroupImportPlan plan = tessera::plan_group_import(editor, text);
        if (!plan.ok())
            return 0;
        tessera::apply_group_import(table, plan);
        if (editor.Controllo_dati())
            std::abort();
        break;
    }
    }
    return 0;
}
