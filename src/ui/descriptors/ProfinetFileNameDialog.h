#pragma once

#include <QDialog>
#include <string>

#include "descriptors/ProfinetFileName.h"
#include "platform/Clock.h"
#include "ui/common/AppState.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessera::ui {

class HeaderBand;

// "PROFINET XML File Name": the GSDML file's name from a fixed first part,
// the user's part (E_XML_User) and a fixed last part holding the date the
// dialog was created. OK puts the name into Name_File_XML.
class TFProfinetFileName final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFProfinetFileName)

public:
    // `clock` gives the date of the last part (null: the local time).
    explicit TFProfinetFileName(AppState& state, QWidget* parent = nullptr, const WallClock* clock = nullptr);

    void FormShow();
    void Set_Lang();
    // OK: a user part that cannot go into a file name is refused (the dialog
    // stays open); otherwise Name_File_XML is built and the dialog accepts.
    void Btn_OK_Click();

    const GsdmlNameParts& parts() const { return parts_; }
    const std::string& Name_File_XML() const { return Name_File_XML_; }
    QLineEdit* E_XML_User() const { return E_XML_User_; }

private:
    AppState& state_;
    GsdmlNameParts parts_;
    std::string Name_File_XML_;
    HeaderBand* header_;
    QLabel* L_Select_;
    QLabel* L_Fixed1_;
    QLabel* L_User_;
    QLabel* L_Fixed2_;
    QLabel* L_First_Part_;
    QLineEdit* E_XML_User_;
    QLabel* L_Last_Part_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
};

// "PROFINET XML": the file-name dialog, then a save dialog in the project
// folder to choose the folder, the overwrite question, and the GSDML file.
// Failures (unreadable settings, a file that cannot be written) are shown in
// an error box; nothing is written then.
void PROFINET_XML(AppState& state, QWidget* parent, TFProfinetFileName& dialog);

} // namespace tessera::ui
