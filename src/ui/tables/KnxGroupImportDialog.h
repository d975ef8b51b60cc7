#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>

#include "editors/KnxGroupImport.h"
#include "knx/GroupAddressSource.h"
#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tessera::ui {

// "Import Group Addresses": the preview of a group-address import from a
// project file or a CSV export. It lists the rows to be added (with the
// length, format and position proposed for each) and the lines or groups
// skipped with their reason; "Add Rows" accepts, Cancel changes nothing. The
// rows go into the table only after it accepts. A protected project shows
// the password field first: "Open" reads the project with what was typed,
// and the field is emptied at once, whatever the outcome.
class TFKnxGroupImport final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFKnxGroupImport)

public:
    // `read` is the file as read without a password; it needs one, or has
    // its address lines.
    TFKnxGroupImport(AppState& state, const KNXAccess& editor, std::filesystem::path file, GroupSourceRead read,
                     QWidget* parent = nullptr);

    void Set_Lang();
    void Btn_OpenClick();

    const GroupImportPlan& plan() const { return plan_; }
    QTableWidget* Added() const { return added_; }
    QTableWidget* Skipped() const { return skipped_; }
    QPushButton* Btn_OK() const { return Btn_OK_; }
    QLineEdit* E_Password() const { return E_Password_; }
    QPushButton* Btn_Open() const { return Btn_Open_; }
    QLabel* L_Status() const { return L_Status_; }

private:
    void take(GroupSourceRead read);
    void fill();

    AppState& state_;
    const KNXAccess& editor_;
    std::filesystem::path file_;
    GroupImportPlan plan_;
    // Shown above the lists: why there is nothing to add yet (a password to
    // give, a wrong one, a project that cannot be read).
    std::optional<Message> status_;
    bool archive_ = false;
    QLabel* L_File_ = nullptr;
    QLabel* L_Password_ = nullptr;
    QLineEdit* E_Password_ = nullptr;
    QPushButton* Btn_Open_ = nullptr;
    QWidget* password_row_ = nullptr;
    QLabel* L_Status_ = nullptr;
    QLabel* L_Added_ = nullptr;
    QLabel* L_Skipped_ = nullptr;
    QLabel* L_Nothing_ = nullptr;
    QTableWidget* added_ = nullptr;
    QTableWidget* skipped_ = nullptr;
    QPushButton* Btn_OK_ = nullptr;
    QPushButton* Btn_Cancel_ = nullptr;
};

}  // namespace tessera::ui
