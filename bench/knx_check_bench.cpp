// The KNX table's check over 512 full rows, against parsing the same document
// alone (the reference: these machines are shared, so compare ratios).
#include <benchmark/benchmark.h>

#include <string>

#include "editors/KNXAccess.h"
#include "shell/Xml.h"

namespace {

using namespace tessera;
namespace col = knx_col;

void fill(KNXAccess& knx)
{
    Table& t = knx.table();
    for (int r = 1; r <= t.row_count(); ++r) {
        t.set_cell(r, col::Enable, "Y");
        t.set_cell(r, col::SourceAdd, "1.1." + std::to_string(r % 256));
        t.set_cell(r, col::DestGroup, std::to_string(r % 32) + "/" + std::to_string(r % 8) + "/" + std::to_string(r % 255 + 1));
        t.set_cell(r, col::Apci, r % 2 ? "Write" : "Read");
        t.set_cell(r, col::Priority, "Low");
        t.set_cell(r, col::Format, "Float16 to Int * 10");
        t.set_cell(r, col::Extended, "N");
        t.set_cell(r, col::ReTest, "N");
        t.set_cell(r, col::OnCmd, "N");
        t.set_cell(r, col::OnChange, "Y");
        t.set_cell(r, col::OnTimer, "Y");
        t.set_cell(r, col::PollTime, "60000");
        t.set_cell(r, col::Position, std::to_string((r - 1) * 2));
        t.set_cell(r, col::BitMode, r % 3 ? "No" : "3");
        t.set_cell(r, col::Length, "2");
        t.set_cell(r, col::Mnemonic, "Room " + std::to_string(r) + " set point");
    }
}

// The document of the filled rows.
std::string filled_document()
{
    RowClipboard clip;
    KNXAccess knx(5, clip);
    fill(knx);
    return knx.text();
}

void BM_KnxCheck512Rows(benchmark::State& state)
{
    RowClipboard clip;
    KNXAccess knx(5, clip);
    fill(knx);
    if (knx.Controllo_dati())
        state.SkipWithError("the rows do not pass");
    for (auto _ : state)
        benchmark::DoNotOptimize(knx.Controllo_dati());
}
BENCHMARK(BM_KnxCheck512Rows);

// Reference: parsing the document of the same 512 rows, nothing else.
void BM_KnxParseDocumentOnly(benchmark::State& state)
{
    const std::string text = filled_document();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_document(text).ok());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_KnxParseDocumentOnly);

// Loading the 512 rows into the table (parse included).
void BM_KnxLoad512Rows(benchmark::State& state)
{
    const std::string text = filled_document();
    RowClipboard clip;
    KNXAccess knx(5, clip);
    for (auto _ : state) {
        knx.reset_tables();
        knx.load_text(text, "KNX_SetAccess.xml");
    }
}
BENCHMARK(BM_KnxLoad512Rows);

// Building the document text of 512 rows.
void BM_KnxDocument512Rows(benchmark::State& state)
{
    RowClipboard clip;
    KNXAccess knx(5, clip);
    fill(knx);
    for (auto _ : state)
        benchmark::DoNotOptimize(knx.text());
}
BENCHMARK(BM_KnxDocument512Rows);

}  // namespace
