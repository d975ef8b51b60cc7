// Every table dialog over a full table: opening it with its content, each row
// operation, a paste of a 512 x 16 range, undo, and a CSV import. Each figure
// is the median of several runs in milliseconds, printed for the KNX dialog
// first so that the others stand beside its figure of the same run. The
// DeviceNet offsets dialog opens over a full network (64 slaves of 65535
// bytes each way).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTableView>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <pugixml.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "editors/TableInterchange.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBox.h"
#include "ui/tables/CANFrameDialogs.h"
#include "ui/tables/CANopenDialogs.h"
#include "ui/tables/DMXDefValDialog.h"
#include "ui/tables/DNetDialog.h"
#include "ui/tables/DefOffsetDialog.h"
#include "ui/tables/J1939FrameDialogs.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/ModbusAccessDialogs.h"

using namespace tessera;
using namespace tessera::ui;
namespace fs = std::filesystem;

// The allocations made while counting is on (only around the offsets
// dialog's slot, so that every other slot times the plain allocator), for the
// memory of that dialog: the bytes they hold now and the most held since the
// last reset.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
// Before each block: its size and whether it was counted, so that a block
// freed is taken off only if it was added, whenever either happens.
constexpr std::size_t kHeader = 16;

void* counted_malloc(std::size_t n)
{
    auto* block = static_cast<std::size_t*>(std::malloc(n + kHeader));
    if (!block)
        return nullptr;
    const bool counted = g_counting.load(std::memory_order_relaxed);
    block[0] = n;
    block[1] = counted;
    if (counted) {
        const std::size_t now = g_held += n;
        std::size_t peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return reinterpret_cast<char*>(block) + kHeader;
}

void counted_free(void* p)
{
    if (!p)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
    if (block[1])
        g_held -= block[0];
    std::free(block);
}

// Counting on for the lifetime of this object.
struct Counting {
    Counting() { g_counting = true; }
    ~Counting() { g_counting = false; }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};
}  // namespace

void* operator new(std::size_t n)
{
    if (void* p = counted_malloc(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    counted_free(p);
}
void operator delete[](void* p) noexcept
{
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    counted_free(p);
}

namespace {

struct DialogKind {
    const char* name;
    ModelType model;
    std::function<std::unique_ptr<TableDialog>(AppState&)> make;
};

template <typename Dialog>
DialogKind kind(const char* name, ModelType model)
{
    return {name, model, [](AppState& state) { return std::make_unique<Dialog>(state); }};
}

const std::vector<DialogKind>& kinds()
{
    static const std::vector<DialogKind> all = {
        kind<TFKNXAccess>("KNX", 5),
        kind<TFSetAccess>("Modbus serial", 1),
        kind<TFModbus_TCP_Master_Set_Access>("Modbus TCP", 3),
        kind<TFReceiveCAN>("CAN receive", 5),
        kind<TFTransmitCAN>("CAN transmit", 5),
        kind<TFSet_SDO_Server_Access>("CANopen SDO server", 6),
        kind<TFSet_SDO_Client_Access>("CANopen SDO client", 6),
        kind<TFSet_PDO_Access>("CANopen PDO", 6),
        kind<TFDNet>("DeviceNet network", 7),
        kind<TFReceiveJ1939>("J1939 receive", 9),
        kind<TFTransmitJ1939>("J1939 transmit", 9),
        kind<TFDMXDefVal>("DMX", 11),
    };
    return all;
}

// The text of cell (r, c) of a full table, by column kind.
std::string cell_text(const Table& table, int r, int c)
{
    const Column& column = table.column(c);
    switch (column.kind) {
    case ColumnKind::Check:
        return "Y";
    case ColumnKind::List:
    case ColumnKind::ListOrText:
        return column.words.empty() ? "1" : column.words[static_cast<std::size_t>(r) % column.words.size()];
    case ColumnKind::Position:
        return std::to_string((r - 1) % std::max(table.byte_count(), 1));
    default:
        return std::to_string(r % 60 + 1);
    }
}

// Row `r` given the texts of a full table.
void fill_row(Table& table, int r)
{
    for (int c = 1; c < table.column_count(); ++c)
        table.set_cell(r, c, cell_text(table, r, c));
}

// A text for every cell of every row: every row is in use.
void fill(Table& table)
{
    for (int r = 1; r <= table.row_count(); ++r)
        fill_row(table, r);
}

double median_ms(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

constexpr int kRuns = 9;

}  // namespace

class TableDialogBench final : public QObject {
    Q_OBJECT

public:
    TableDialogBench() : dir_(fs::temp_directory_path() / ("tessera_table_bench_" + std::to_string(std::random_device()()))) {}

private slots:
    void cleanupTestCase() { fs::remove_all(dir_); }

    void open_data() { rows(); }
    void open()
    {
        Open opened = open_full();
        measure([&] { show_once(*opened.dialog); });
    }

    void insertRow_data() { rows(); }
    void insertRow() { row_operation(&TableDialog::Btn_InsRowClick); }

    void deleteRow_data() { rows(); }
    void deleteRow() { row_operation(&TableDialog::Btn_DelRowClick); }

    void copyAndPasteRow_data() { rows(); }
    void copyAndPasteRow()
    {
        Open opened = open_full();
        TableDialog& d = *opened.dialog;
        int row = 2;
        measure([&] {
            d.set_current_cell(1, 1);
            d.Btn_CopyRowClick();
            d.set_current_cell(row++, 1);
            d.Btn_PasteRowClick();
        });
    }

    void undo_data() { rows(); }
    void undo()
    {
        Open opened = open_full();
        TableDialog& d = *opened.dialog;
        for (int i = 0; i < kRuns; ++i) {
            d.set_current_cell(1, 1);
            d.Btn_DelRowClick();
        }
        measure([&] { d.undo(); });
    }

    // A range of every column and all rows but one, as tab-separated text.
    void pasteRange_data() { rows(); }
    void pasteRange()
    {
        Open opened = open_full();
        TableDialog& d = *opened.dialog;
        const Table& table = d.editor().table(0);
        std::vector<int> columns;
        for (int c = 1; c < table.column_count(); ++c)
            if (!table.hidden(c))
                columns.push_back(c);
        // Rows 1 to N-1, pasted at row 1 and row 2 in turn: every cell changes.
        const QString text = QString::fromStdString(copy_range(table, 1, table.row_count() - 1, columns));
        QApplication::clipboard()->setText(text);
        int shift = 1;
        measure([&] {
            d.set_current_cell(1 + (shift++ % 2), 1);
            d.paste_cells();
        });
        QCOMPARE(d.undo_stack().count(), kRuns);
    }

    void importCsv_data() { rows(); }
    void importCsv()
    {
        Open opened = open_full();
        TableDialog& d = *opened.dialog;
        // The table's own export, with every row moved down by one.
        Table shifted = d.editor().table(0);
        shifted.insert_row(1);
        fill_row(shifted, 1);
        const fs::path a = dir_ / "a.csv";
        const fs::path b = dir_ / "b.csv";
        std::ofstream(a, std::ios::binary) << export_table_csv(shifted, opened.state->lang);
        std::ofstream(b, std::ios::binary) << export_table_csv(d.editor().table(0), opened.state->lang);
        // Timed from the moment the file is chosen. Closing the file dialog
        // (it stops its folder model's thread) varies from run to run, so the
        // same button with the file dialog cancelled is measured beside it and
        // taken off: the figure is the import itself.
        bool choose = true;
        std::vector<double> imports, cancels;  // the files alternate, so every import changes the table
        QElapsedTimer timer;
        opened.state->run_modal = [&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files)
                return static_cast<int>(QDialog::Rejected);
            files->selectFile(QString::fromStdString((imports.size() % 2 ? b : a).string()));
            timer.start();
            return static_cast<int>(choose ? QDialog::Accepted : QDialog::Rejected);
        };
        for (int i = 0; i < 2 * kRuns; ++i) {
            choose = i % 2 == 0;
            d.Btn_ImportCsvClick();
            QCoreApplication::processEvents();
            (choose ? imports : cancels).push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        const double import = median_ms(imports), cancel = median_ms(cancels);
        qInfo("import %.1f ms from the file chosen, of which %.1f ms closing the file dialog", import, cancel);
        QTest::setBenchmarkResult(std::max(import - cancel, 0.0), QTest::WalltimeMilliseconds);
        QCOMPARE(d.undo_stack().count(), kRuns);
    }

    // The offsets of a full DeviceNet network, beside the KNX dialog.
    void openDeviceNetOffsets()
    {
        const Counting counting;
        const fs::path project = dir_ / "dnet";
        fs::create_directories(project);
        {
            std::ofstream network(project / "DNETM_Net.xml", std::ios::binary);
            network << "<DNET_Net>";
            for (int id = 0; id < 64; ++id)
                network << "<row ID=\"" << id << "\" NB_IN=\"65535\" NB_OUT=\"65535\" Mnemonic=\"S" << id << "\"/>";
            network << "</DNET_Net>";
        }
        fs::remove(project / "DNETM_DefOff.xml");  // QtTest may run this twice
        ScriptedMessageBoxes boxes;
        AppState state(7, ProgramPaths::beside(dir_ / "dnet-program"), boxes);
        state.project = Project::at(project);
        // The document reader's tree is counted too.
        pugi::set_memory_management_functions(counted_malloc, counted_free);
        const double mb = 1024.0 * 1024.0;
        // The memory one open adds: what it holds afterwards and its peak on the way.
        const auto open_once = [&](TFDefOffset& dialog) {
            const std::size_t before = g_held;
            g_peak = before;
            QElapsedTimer timer;
            timer.start();
            dialog.FormShow();
            dialog.show();
            dialog.ACG_ByteIN()->viewport()->repaint();
            QCoreApplication::processEvents();
            dialog.hide();
            return std::array<double, 3>{static_cast<double>(timer.nsecsElapsed()) / 1e6,
                                         static_cast<double>(g_held - before) / mb,
                                         static_cast<double>(g_peak - before) / mb};
        };
        {
            TFDefOffset dialog(state);
            const auto [ms, held, peak] = open_once(dialog);
            qInfo("DeviceNet offsets of 64 x 65535 bytes each way, none saved yet: %.1f MB held, %.1f MB at the "
                  "peak of the open",
                  held, peak);
            measure([&] { open_once(dialog); });
        }
        // Every byte of every slave placed and saved (the largest document a
        // network gives), then opened by a fresh dialog.
        {
            DefOffset offsets(7);
            offsets.show(state.project);
            for (TSlave_DN& slave : offsets.List_Slaves_DN())
                for (std::size_t i = 0; i < slave.SL_ByteOUT.size(); ++i) {
                    slave.SL_ByteIN.set(i, std::to_string(i % 1439));
                    slave.SL_ByteOUT.set(i, std::to_string(i % 1439));
                }
            QVERIFY(offsets.Save_Offset_Slave_DN() == DefOffset::SaveOutcome::Saved);
        }
        const auto saved = fs::file_size(project / "DNETM_DefOff.xml");
        TFDefOffset dialog(state);
        const auto [ms, held, peak] = open_once(dialog);
        QVERIFY(boxes.shown.empty());
        qInfo("The same with every byte placed and saved (a %.0f MB document): opened in %.0f ms, %.1f MB held, "
              "%.1f MB at the peak of the open",
              static_cast<double>(saved) / mb, ms, held, peak);
    }

private:
    struct Open {
        std::unique_ptr<ScriptedMessageBoxes> boxes;
        std::unique_ptr<AppState> state;
        std::unique_ptr<TableDialog> dialog;
    };

    // A row button pressed on row 1 of a full table, one undo step each time.
    void row_operation(void (TableDialog::*button)())
    {
        Open opened = open_full();
        TableDialog& d = *opened.dialog;
        measure([&] {
            d.set_current_cell(1, 1);
            (d.*button)();
        });
        QCOMPARE(d.undo_stack().count(), kRuns);
    }

    void rows()
    {
        QTest::addColumn<int>("kind");
        for (std::size_t k = 0; k < kinds().size(); ++k)
            QTest::newRow(kinds()[k].name) << static_cast<int>(k);
    }

    // The dialog of this row's kind over a project whose tables are full.
    Open open_full()
    {
        QFETCH(int, kind);
        const DialogKind& k = kinds()[static_cast<std::size_t>(kind)];
        Open opened;
        opened.boxes = std::make_unique<ScriptedMessageBoxes>();
        // Every question is answered yes (Insert Row pushing a row out, a paste or an import over rows in use).
        opened.boxes->default_answer = MsgAnswer::Yes;
        const fs::path project = dir_ / ("p" + std::to_string(counter_++));
        fs::create_directories(project);
        opened.state = std::make_unique<AppState>(k.model, ProgramPaths::beside(project / "program"), *opened.boxes);
        opened.state->project = Project::at(project);
        opened.dialog = k.make(*opened.state);
        TableDialog& d = *opened.dialog;
        d.FormShow();  // the per-model settings (byte counts, hidden columns)
        for (int t = 0; t < d.editor().table_count(); ++t)
            fill(d.editor().table(t));
        d.editor().save();
        show_once(d);
        d.show();
        return opened;
    }

    static void show_once(TableDialog& d)
    {
        d.FormShow();
        d.show();
        d.view(0)->viewport()->repaint();
        QCoreApplication::processEvents();
        d.hide();
    }

    // The median of kRuns runs of `work`, in milliseconds, as this benchmark's result.
    static void measure(const std::function<void()>& work)
    {
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer timer;
            timer.start();
            work();
            QCoreApplication::processEvents();
            runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        QTest::setBenchmarkResult(median_ms(runs), QTest::WalltimeMilliseconds);
    }

    fs::path dir_;
    int counter_ = 0;
};

QTEST_MAIN(TableDialogBench)
#include "table_dialog_bench.moc"
