#pragma once

#include <QDialog>

#include "editors/KnxGroupImport.h"
#include "ui/common/AppState.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessera::ui {

// "Import Group Addresses": the preview of a group-address import. It lists
// the rows to be added (with the length, format and position proposed for
// each) and the lines skipped with their reason; "Add Rows" accepts, Cancel
// changes nothing. The rows go into the table only after it accepts.
class TFKnxGroupImport final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFKnxGroupImport)

public:
    TFKnxGroupImport(AppState& state, const GroupImportPlan& plan, QWidget* parent = nullptr);

    void Set_Lang();

    QTableWidget* Added() const { return added_; }
    QTableWidget* Skipped() const { return skipped_; }
    QPushButton* Btn_OK() const { return Btn_OK_; }

private:
    void fill();

    AppState& state_;
    GroupImportPlan plan_;
    QLabel* L_Added_ = nullptr;
    QLabel* L_Skipped_ = nullptr;
    QLabel* L_Nothing_ = nullptr;
    QTableWidget* added_ = nullptr;
    QTableWidget* skipped_ = nullptr;
    QPushButton* Btn_OK_ = nullptr;
    QPushButton* Btn_Cancel_ = nullptr;
};

}  // namespace tessera::ui
