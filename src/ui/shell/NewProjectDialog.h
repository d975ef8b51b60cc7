#pragma once

#include <QDialog>

#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessera::ui {

class HeaderBand;

// Creates a new, empty configuration and makes it the active project.
class TFNew_Project final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFNew_Project)

public:
    explicit TFNew_Project(AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();
    // OK: creates the project (errors 30/31/32 keep the dialog open) and accepts.
    void Btn_OKClick();

private:
    AppState& state_;
    HeaderBand* header_;
    QLabel* L_Name_;
    QLineEdit* E_New_Proj_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
};

}  // namespace tessera::ui
