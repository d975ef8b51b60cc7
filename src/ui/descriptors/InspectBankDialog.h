#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>

#include "inspect/ImageInspector.h"
#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tessera::ui {

class HeaderBand;

// "Inspect bank file": a read-only view of a bank file's structures, fields
// and records in use, the problems found in it, and the fields in which a
// second bank file differs. Opened from the main window's link; nothing in it
// changes a file.
class TFInspectBank final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFInspectBank)

public:
    explicit TFInspectBank(AppState& state, QWidget* parent = nullptr);

    // Opens the open project's bank file (bank1.bin on the M-Bus models) when
    // no file is shown yet and the project has one.
    void FormShow();
    void Set_Lang();

    // Reads `path` and shows it (a file that cannot be read is reported in
    // the problems list). The comparison is made again against it.
    void open_bank(const std::filesystem::path& path);
    // Compares the shown bank file with `path`.
    void compare_with(const std::filesystem::path& path);

    void Btn_OpenClick();
    void Btn_CompareClick();

    // Shows only the records (and block fields) with a name or value that
    // holds `text`, ignoring case; an empty text shows everything.
    void set_filter(const QString& text);

    QTreeWidget* T_Contents() const { return T_Contents_; }
    QLineEdit* E_Filter() const { return E_Filter_; }
    QTreeWidget* T_Diff() const { return T_Diff_; }
    QListWidget* LB_Problems() const { return LB_Problems_; }
    QLabel* L_Model() const { return L_Model_; }
    QLabel* L_DiffCount() const { return L_DiffCount_; }
    QTabWidget* Tabs() const { return Tabs_; }

private:
    void show_inspection();
    void show_diff();
    void apply_filter();
    void add_problems(const inspect::Inspection& in, const QString& file);
    std::optional<std::filesystem::path> choose_file(int title);

    AppState& state_;
    HeaderBand* header_;
    QLabel* L_Bank_;
    QLineEdit* E_Bank_;
    QPushButton* Btn_Open_;
    QLabel* L_Model_;
    QTabWidget* Tabs_;
    QLineEdit* E_Filter_;
    QTreeWidget* T_Contents_;
    QLabel* L_Compare_;
    QLineEdit* E_Compare_;
    QPushButton* Btn_Compare_;
    QTreeWidget* T_Diff_;
    QLabel* L_DiffCount_;
    QListWidget* LB_Problems_;
    QPushButton* Btn_Close_;

    std::filesystem::path bank_path_;
    std::optional<inspect::Inspection> bank_;
    std::string bank_error_;
    std::filesystem::path other_path_;
    std::optional<inspect::Inspection> other_;
    std::string other_error_;
};

}  // namespace tessera::ui
