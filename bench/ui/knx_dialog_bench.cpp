// Showing the KNX dialog with 512 full rows, against showing it with no
// document (the reference, measured in the same run).
#include <QApplication>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <random>

#include "editors/KNXAccess.h"
#include "ui/common/AppState.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/common/MessageBox.h"

using namespace tessera;
using namespace tessera::ui;
namespace fs = std::filesystem;

// QtTest runs initTestCase first, then the benchmarks in the order declared, then cleanupTestCase.
// Both benchmarks use the one dialog and document prepared at the start.
class KnxDialogBench final : public QObject {
    Q_OBJECT

public:
    KnxDialogBench()
        : dir_(fs::temp_directory_path() / ("tessera_knx_bench_" + std::to_string(std::random_device()()))),
          state_(5, ProgramPaths::beside(dir_), boxes_)
    {
    }

private slots:
    void initTestCase()
    {
        fs::create_directories(dir_ / "P");
        state_.project = Project::at(dir_ / "P");
        // The document of 512 full rows, written through the core.
        KNXAccess knx(5, state_.RowClipboard);
        knx.set_file(state_.project.file(SectionFile::KnxSetAccess));
        for (int r = 1; r <= 512; ++r) {
            const std::string n = std::to_string(r);
            // One entry per column: cells[0] is column 1. A nullptr marks the four cells that
            // differ from row to row and are set below.
            const char* cells[] = {"Y", nullptr, nullptr, "Write", "Normal", "None", "N", "N", "N", "Y", "N", "",
                                   nullptr, "No", "1", nullptr};
            for (int c = 1; c <= 16; ++c)
                if (cells[c - 1])
                    knx.table().set_cell(r, c, cells[c - 1]);
            knx.table().set_cell(r, knx_col::SourceAdd, "1.1." + std::to_string(r % 256));
            // Row 300 gets group 1/1/46: 300 % 255 is 45, plus 1. The last part thus stays within
            // 1 to 255.
            knx.table().set_cell(r, knx_col::DestGroup, "1/1/" + std::to_string(r % 255 + 1));
            knx.table().set_cell(r, knx_col::Position, std::to_string(r - 1));
            knx.table().set_cell(r, knx_col::Mnemonic, "Row " + n);
        }
        QVERIFY(!knx.Controllo_dati());
        QVERIFY(knx.save() == TableEditor::SaveOutcome::Saved);
        dialog_ = std::make_unique<TFKNXAccess>(state_);
    }

    void cleanupTestCase()
    {
        dialog_.reset();
        fs::remove_all(dir_);
    }

    // FormShow (reload 512 rows from the document), show and paint.
    void show512Rows()
    {
        QBENCHMARK {
            show_once();
        }
        // Checked after the timing: had the reload failed, the figures would not be those of a
        // full table.
        QCOMPARE(dialog_->core().table().rows_in_use(), 512);
    }

    // Reference: the same with no document (512 empty rows).
    void showEmptyTable()
    {
        const fs::path file = state_.project.file(SectionFile::KnxSetAccess);
        // With the document moved away, the reload in FormShow finds no file; it is moved back
        // after the measurement.
        fs::rename(file, file.string() + ".away");
        QBENCHMARK {
            show_once();
        }
        fs::rename(file.string() + ".away", file);
    }

private:
    void show_once()
    {
        dialog_->FormShow();
        dialog_->show();
        // repaint paints at once, where update would only queue it; processEvents then handles
        // what show left pending, so both costs fall inside the measurement.
        dialog_->ACG_KNX_in_Write()->viewport()->repaint();
        QCoreApplication::processEvents();
        dialog_->hide();
    }

    // Order matters: state_ is constructed from dir_ and boxes_, and dialog_, which is built on
    // state_, is destroyed before it.
    fs::path dir_;
    ScriptedMessageBoxes boxes_;
    AppState state_;
    std::unique_ptr<TFKNXAccess> dialog_;
};

QTEST_MAIN(KnxDialogBench)
#include "knx_dialog_bench.moc"
