#include "ui/shell/AboutDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ProgramDir.h"
#include "shell/VersionCheck.h"
#include "ui/shell/ClickableLabel.h"
#include "ui/shell/Logo.h"
#include "ui/common/Text.h"

namespace tessera::ui {

TFAbout::TFAbout(AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("TFAbout"));
    // Fixed texts of the About box (the same in every language).
    setWindowTitle(QStringLiteral("About..."));
    const ModelType model = state.model;

    auto* logo = new ClickableLabel(this);
    logo->setObjectName(QStringLiteral("I_Logo"));
    logo->setPixmap(brand_logo(model, 48, devicePixelRatioF()));
    if (is_partner_edition(model)) {
        logo->setCursor(Qt::ArrowCursor);  // the partner logo does nothing
    } else {
        connect(logo, &ClickableLabel::clicked, this,
                [this] { open_web_address(state_, home_page_url(state_.model)); });
    }

    auto* desc = new QLabel(qtext(model_description(model)), this);
    desc->setObjectName(QStringLiteral("L_SW_Desc"));
    QFont bold = desc->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    desc->setFont(bold);

    auto* facts = new QFormLayout;
    const auto add_fact = [&](const QString& caption, std::string_view value, const char* name) {
        auto* label = new QLabel(qtext(value), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(caption, label);
    };
    add_fact(QStringLiteral("Version :"), model_version(model), "L_Version");
    add_fact(QStringLiteral("Software Code : "), model_code(model), "L_SW_Code");
    add_fact(QStringLiteral("Document Code :"), model_manual_code(model), "L_Doc_Code");
    // Which program folder is in use: beside the program, or the user's data folder.
    add_fact(QStringLiteral("Program Folder :"),
             describe_location({state.paths.ProgramDir, {}, state.installed_copy}), "L_Program_Dir");

    auto* texts = new QVBoxLayout;
    texts->addWidget(desc);
    texts->addLayout(facts);
    if (!is_partner_edition(model))
        texts->addWidget(new WebAddressLabel(state, 32, this));
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Btn_OK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tessera::ui
