// A table exported to CSV and imported again is the same table: for random
// hand-edited tables of every table of every model type, the second export
// is the first byte for byte, the documents OK writes are the same, and so
// is the compiled image. The generator has a fixed seed, so a failure repeats.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "editors/TableInterchange.h"
#include "editors/TableSections.h"
#include "lang/LangStrings.h"
#include "shell/ModelCatalogue.h"

namespace tessera {
namespace {

using test::ScratchProject;

// Texts a hand-edited document may hold in any cell: blanks, quotes,
// separators, line breaks, what a spreadsheet would run as a formula, a
// formula-looking text behind its own mark, numbers in every form the cell
// rule reads and some it does not.
const std::vector<std::string> kAnyText = {
    "", " ", "0", "17", "1500", "-1", "+3", "0x1F", "$FF", " 42", "42 ", "x", "=1+2", "=SUM(A1:A3)", "+",
    "-", "-x", "@A1", "'=b", "''@c", "'plain", "a,b", "a;b", "tab\there", "say \"hi\"", "two\nlines",
    "cr\r\nlf", "Küche 温度", "  blank  ",
};

// Check cells as a user ticks them and as hand edits leave them: the compile
// compares some without trimming or case, so none may change.
const std::vector<std::string> kCheckTexts = {"Y", "N", "", "Y ", " N", "yes", "y", "n", "no"};

// Numbers as the cell rule reads them, small enough for every numeric column.
const std::vector<std::string> kNumbers = {"0", "1", "2", "7", "0x3", "$4", " 5", "+6"};

const std::vector<std::string> kAddresses = {"192.168.1.10", "10.0.0.1", "$C0.168.0.1"};

class Generator {
public:
    // `compilable`: free-text cells other than descriptions hold numbers, so
    // that the compile reads every document (it refuses a number it cannot read).
    Generator(std::uint32_t seed, bool compilable) : random_(seed), compilable_(compilable) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    const std::string& pick(const std::vector<std::string>& texts) { return texts[below(texts.size())]; }

    std::string cell(const Table& table, int col)
    {
        const Column& column = table.column(col);
        switch (column.kind) {
        case ColumnKind::Check: return pick(kCheckTexts);
        case ColumnKind::List:
            // A loader that keeps words only never leaves another text in the cell.
            if (compilable_ || (column.load_words_only && column.load_default))
                return pick(column.words);
            return below(4) == 0 ? pick(kAnyText) : pick(column.words);
        case ColumnKind::ListOrText:
            return below(2) == 0 ? pick(compilable_ ? kNumbers : kAnyText) : pick(column.words);
        case ColumnKind::Position:
            if (below(3) == 0)
                return pick(compilable_ ? kNumbers : kAnyText);
            if (column.none_item && below(4) == 0)
                return "None";
            return std::to_string(below(static_cast<std::size_t>(std::max(table.byte_count(), 1))));
        case ColumnKind::Text:
            if (compilable_ && column.attribute == "IP_Address")
                return pick(kAddresses);
            if (compilable_ && column.attribute.find("Mnemonic") == std::string::npos)
                return pick(kNumbers);
            return pick(kAnyText);
        case ColumnKind::RowNumber: break;
        }
        return {};
    }

    // Rows 1..n hold random texts, their key never empty; now and then a row
    // past them holds texts as well (a row after the end of the table).
    void fill(Table& table)
    {
        const int rows = table.row_count();
        const int used =
            below(10) == 0 ? rows : static_cast<int>(below(static_cast<std::size_t>(std::min(rows, 24)) + 1));
        const int key = table.spec().key_column;
        for (int r = 1; r <= used; ++r) {
            for (int c = 1; c < table.column_count(); ++c)
                table.set_cell(r, c, cell(table, c));
            if (key > 0 && trimmed_text(table.cell(r, key)).empty())
                table.set_cell(r, key, "k" + std::to_string(r));
        }
        if (key > 0 && used + 2 <= rows && below(2) == 0)
            for (int c = 1; c < table.column_count(); ++c)
                if (c != key)
                    table.set_cell(used + 2, c, cell(table, c));
    }

private:
    std::mt19937 random_;
    bool compilable_;
};

std::vector<std::uint8_t> compiled(ModelType model, const Project& project)
{
    compiler::ImageBuilder builder;
    builder.compile(model, project);
    std::vector<std::uint8_t> out(builder.image().begin(), builder.image().end());
    out.insert(out.end(), builder.image2().begin(), builder.image2().end());
    return out;
}

TEST(TableCsvRoundTrip, ExportImportExportKeepsFilesDocumentsAndImagesForEveryModel)
{
    const LangStrings english;
    constexpr int kRounds = 4;
    for (const ModelType model : all_model_types()) {
        for (int round = 0; round < kRounds; ++round) {
            const std::uint32_t seed =
                20270104u + static_cast<std::uint32_t>(model) * 31u + static_cast<std::uint32_t>(round);
            SCOPED_TRACE("model " + std::to_string(model) + ", seed " + std::to_string(seed));
            // Odd rounds: tables the compile reads, to compare the images.
            const bool compilable = round % 2 == 1;
            Generator generate(seed, compilable);
            const ScratchProject source_dir;
            const ScratchProject imported_dir;
            const Project& source_project = source_dir.project();
            const Project& imported_project = imported_dir.project();
            int tables = 0;
            for (const TableSection& section : table_sections()) {
                if (!section.applies(model))
                    continue;
                RowClipboard clipboard;
                const auto source = section.make(model, clipboard);
                const auto imported = section.make(model, clipboard);
                source->show(source_project);
                imported->show(imported_project);
                for (int t = 0; t < source->table_count(); ++t) {
                    SCOPED_TRACE(source->table(t).spec().name);
                    ++tables;
                    generate.fill(source->table(t));
                    const std::string first = export_table_csv(source->table(t), english);
                    const TableImport import = import_table_csv(imported->table(t), first, english);
                    ASSERT_TRUE(import.ok()) << import.error->text(english) << "\n" << first;
                    apply_import(imported->table(t), import);
                    EXPECT_EQ(export_table_csv(imported->table(t), english), first);
                }
                EXPECT_EQ(imported->text(), source->text());
                source->save();
                imported->save();
            }
            if (tables == 0)
                break;  // the model has no table: nothing to generate
            if (compilable && compiler::image_available(model)) {
                const std::vector<std::uint8_t> image = compiled(model, source_project);
                EXPECT_EQ(compiled(model, imported_project), image);
            }
        }
    }
}

}  // namespace
}  // namespace tessera
