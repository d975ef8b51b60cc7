#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "ui/common/AppState.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tessera::ui {

class HeaderBand;

// Lets the user choose one of the existing configurations. The main window
// reads Name_Conf after OK; an empty name (no configuration exists) leaves no
// project open.
class TFOpenConf final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFOpenConf)

public:
    explicit TFOpenConf(AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();

    const std::string& Name_Conf() const { return Name_Conf_; }

private:
    void ListBox1Click(int row);

    AppState& state_;
    HeaderBand* header_;
    QLabel* L_List_;
    QListWidget* ListBox1_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
    std::vector<std::string> names_;  // as listed, kept as bytes
    std::string Name_Conf_;
};

}  // namespace tessera::ui
