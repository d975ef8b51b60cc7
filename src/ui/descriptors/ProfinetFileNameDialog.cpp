#include "ui/descriptors/ProfinetFileNameDialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "descriptors/Gsdml.h"
#include "shell/Errors.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

enum : int {
    kCaption = 911,
    kTitle,
    kSelect,
    kFixedPart1,
    kUserPart,
    kFixedPart2,
    kOk,
    kCancel,
    kOverwrite,
    kNotWritten = 1169,
};

GsdmlNameParts parts_now(ModelType model, const WallClock* clock)
{
    if (clock)
        return gsdml_name_parts(model, clock->now_local());
    return gsdml_name_parts(model, LocalWallClock().now_local());
}

QLabel* fixed_part_label(const std::string& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(qtext(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFProfinetFileName::TFProfinetFileName(AppState& state, QWidget* parent, const WallClock* clock)
    : QDialog(parent), state_(state), parts_(parts_now(state.model, clock)), header_(new HeaderBand(this)),
      L_Select_(new QLabel(this)), L_Fixed1_(new QLabel(this)), L_User_(new QLabel(this)),
      L_Fixed2_(new QLabel(this)), L_First_Part_(fixed_part_label(parts_.first, "L_First_Part", this)),
      E_XML_User_(new QLineEdit(this)), L_Last_Part_(fixed_part_label(parts_.last, "L_Last_Part", this)),
      Btn_OK_(new QPushButton(this)), Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFProfinetFileName"));
    L_Select_->setObjectName(QStringLiteral("L_Select"));
    E_XML_User_->setObjectName(QStringLiteral("E_XML_User"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    L_User_->setBuddy(E_XML_User_);
    E_XML_User_->setMinimumWidth(E_XML_User_->fontMetrics().averageCharWidth() * 24);

    connect(Btn_OK_, &QPushButton::clicked, this, &TFProfinetFileName::Btn_OK_Click);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The name reads left to right: fixed part, user part, fixed part.
    auto* name = new QGridLayout;
    name->setHorizontalSpacing(4);
    name->addWidget(L_Fixed1_, 0, 0);
    name->addWidget(L_User_, 0, 1);
    name->addWidget(L_Fixed2_, 0, 2);
    name->addWidget(L_First_Part_, 1, 0);
    name->addWidget(E_XML_User_, 1, 1);
    name->addWidget(L_Last_Part_, 1, 2);
    name->setColumnStretch(1, 1);

    auto* body = new QVBoxLayout;
    body->addWidget(L_Select_);
    body->addSpacing(4);
    body->addLayout(name);
    body->addSpacing(8);
    body->addLayout(ok_cancel_row(Btn_OK_, Btn_Cancel_));
    header_over_body(this, header_, body)->setSizeConstraint(QLayout::SetFixedSize);

    Set_Lang();
}

void TFProfinetFileName::FormShow()
{
    E_XML_User_->setFocus();
    E_XML_User_->selectAll();
}

void TFProfinetFileName::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kCaption)));
    header_->L_SW_Desc()->setText(qtext(state_.text(kTitle)));
    L_Select_->setText(qtext(state_.text(kSelect)));
    L_Fixed1_->setText(qtext(state_.text(kFixedPart1)));
    L_User_->setText(qtext(state_.text(kUserPart)));
    L_Fixed2_->setText(qtext(state_.text(kFixedPart2)));
    Btn_OK_->setText(qcaption(state_.text(kOk)));
    Btn_Cancel_->setText(qcaption(state_.text(kCancel)));
}

void TFProfinetFileName::Btn_OK_Click()
{
    const std::string user = E_XML_User_->text().toStdString();
    if (const CheckResult refused = check_gsdml_user_part(parts_, user)) {
        state_.boxes.error(this, refused->text(state_.lang));
        E_XML_User_->setFocus();
        return;
    }
    Name_File_XML_ = gsdml_file_name(parts_, user);
    accept();
}

void PROFINET_XML(AppState& state, QWidget* parent, TFProfinetFileName& dialog)
{
    namespace fs = std::filesystem;
    if (show_modal(state, dialog) != QDialog::Accepted)
        return;
    const std::string& name = dialog.Name_File_XML();

    // The save dialog only chooses the folder: the file keeps the name built above.
    QFileDialog save(parent, qtext(state.text(kCaption)), qtext(state.project.ProjectDir.string()),
                     QStringLiteral("PROFINET XML (*.xml)"));
    save.setObjectName(QStringLiteral("SaveDialog_PROFINET_XML"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    save.setOption(QFileDialog::DontConfirmOverwrite); // the question below is asked instead
    save.selectFile(qtext(name));
    if (run_dialog(state, save) != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;
    const fs::path picked(save.selectedFiles().constFirst().toStdString());
    const fs::path target = picked.parent_path() / name;

    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)) &&
        !state.boxes.ask(parent, MsgIcon::Confirmation, state.text(kOverwrite)))
        return;
    try {
        write_gsdml_file(state.model, state.project, target);
    } catch (const ParseError& error) {
        state.boxes.error(parent, state.text(kNotWritten) + error.what());
    } catch (const IoError& error) {
        state.boxes.error(parent, state.text(kNotWritten) + error.what());
    }
}

} // namespace tessera::ui
