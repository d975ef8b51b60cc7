#include "ui/tables/KnxGroupImportDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "knx/Secret.h"

#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

namespace {

enum : int {
    kCaption = 1366,
    kAdded,
    kSkipped,
    kLine,
    kDpt,
    kReason,
    kAddRows = 1378,
    kCancel,
    kNothing = 1381,
    kFile = 1276,
    kPassword = 1272,
    kOpen,
    kTypePassword, // "The project is protected by a password: type it and choose Open."
    // Captions of the KNX table's columns.
    kRowHeader = 191,
    kDestHeader = 193,
    kFormatHeader = 196,
    kPositionHeader = 203,
    kBitModeHeader,
    kLengthHeader,
    kMnemonicHeader,
};

QTableWidget* make_list(QWidget* parent, const char* name)
{
    auto* list = new QTableWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->setVisible(false);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    list->horizontalHeader()->setStretchLastSection(true);
    list->setWordWrap(false);
    return list;
}

QTableWidgetItem* item(const std::string& text)
{
    // A name with a line break shows on one line; the row keeps the text as it is.
    QString shown = qtext(text);
    shown.replace(QLatin1Char('\n'), QChar(0x21B5));
    auto* cell = new QTableWidgetItem(shown);
    cell->setToolTip(qtext(text));
    return cell;
}

QTableWidgetItem* number(long long value)
{
    auto* cell = new QTableWidgetItem(value > 0 ? QString::number(value) : QString());
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

}  // namespace

TFKnxGroupImport::TFKnxGroupImport(AppState& state, const KNXAccess& editor, std::filesystem::path file,
                                   GroupSourceRead read, QWidget* parent)
    : QDialog(parent), state_(state), editor_(editor), file_(std::move(file)), archive_(read.archive)
{
    setObjectName(QStringLiteral("TFKnxGroupImport"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    L_File_ = new QLabel(this);
    L_File_->setObjectName(QStringLiteral("L_File"));
    L_File_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(L_File_);

    password_row_ = new QWidget(this);
    auto* row = new QHBoxLayout(password_row_);
    row->setContentsMargins(0, 0, 0, 0);
    L_Password_ = new QLabel(password_row_);
    L_Password_->setObjectName(QStringLiteral("L_Password"));
    E_Password_ = new QLineEdit(password_row_);
    E_Password_->setObjectName(QStringLiteral("E_Password"));
    E_Password_->setEchoMode(QLineEdit::Password);
    L_Password_->setBuddy(E_Password_);
    Btn_Open_ = new QPushButton(password_row_);
    Btn_Open_->setObjectName(QStringLiteral("Btn_Open"));
    row->addWidget(L_Password_);
    row->addWidget(E_Password_, 1);
    row->addWidget(Btn_Open_);
    layout->addWidget(password_row_);
    L_Status_ = new QLabel(this);
    L_Status_->setObjectName(QStringLiteral("L_Status"));
    L_Status_->setWordWrap(true);
    layout->addWidget(L_Status_);

    L_Added_ = new QLabel(this);
    L_Added_->setObjectName(QStringLiteral("L_Added"));
    added_ = make_list(this, "LV_Added");
    L_Nothing_ = new QLabel(this);
    L_Nothing_->setObjectName(QStringLiteral("L_Nothing"));
    L_Skipped_ = new QLabel(this);
    L_Skipped_->setObjectName(QStringLiteral("L_Skipped"));
    skipped_ = make_list(this, "LV_Skipped");
    layout->addWidget(L_Added_);
    layout->addWidget(added_, 3);
    layout->addWidget(L_Nothing_);
    layout->addWidget(L_Skipped_);
    layout->addWidget(skipped_, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_OK_ = new QPushButton(this);
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_ = new QPushButton(this);
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_OK_);
    buttons->addWidget(Btn_Cancel_);
    layout->addLayout(buttons);
    connect(Btn_OK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Open_, &QPushButton::clicked, this, &TFKnxGroupImport::Btn_OpenClick);

    // Only a protected project asks for its password.
    const bool asks = read.needs_password;
    password_row_->setVisible(asks);
    take(std::move(read));
    if (asks) {
        status_ = Message(kTypePassword);
        Set_Lang();
    }
    resize(900, 560);
    fit_to_screen(*this);
    if (password_row_->isVisible())
        E_Password_->setFocus();
}

void TFKnxGroupImport::take(GroupSourceRead read)
{
    status_.reset();
    if (read.file.error) {
        plan_ = GroupImportPlan();
        status_ = std::move(read.file.error);
    } else {
        plan_ = plan_group_import(editor_, std::move(read.file));
        if (!plan_.ok())
            status_ = plan_.error;
        password_row_->setVisible(false);
    }
    // Enter opens the project while it asks for its password, then adds the rows.
    Btn_Open_->setDefault(password_row_->isVisibleTo(this));
    Btn_OK_->setDefault(!password_row_->isVisibleTo(this));
    fill();
    Set_Lang();
}

void TFKnxGroupImport::Btn_OpenClick()
{
    // The typed text leaves the field at once; the one copy made here is wiped.
    QByteArray typed = E_Password_->text().toUtf8();
    E_Password_->clear();
    if (typed.isEmpty())
        return;
    GroupSourceRead read;
    {
        const Secret password(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
        wipe_memory(typed.data(), static_cast<std::size_t>(typed.size()));
        read = read_group_source(file_, &password);
    }
    take(std::move(read));
    if (password_row_->isVisible())
        E_Password_->setFocus();
}

void TFKnxGroupImport::fill()
{
    added_->setRowCount(static_cast<int>(plan_.added.size()));
    added_->setColumnCount(8);
    int r = 0;
    for (const GroupImportRow& row : plan_.added) {
        added_->setItem(r, 0, number(row.row));
        added_->setItem(r, 1, item(row.source.address));
        added_->setItem(r, 2, item(row.source.dpt));
        added_->setItem(r, 3, number(row.position));
        added_->setItem(r, 4, item(row.proposal.bit_mode ? "0" : "No"));
        added_->setItem(r, 5, number(row.proposal.length));
        added_->setItem(r, 6, item(row.proposal.format));
        added_->setItem(r, 7, item(row.source.name));
        ++r;
    }
    skipped_->setRowCount(static_cast<int>(plan_.skipped.size()));
    skipped_->setColumnCount(4);
    r = 0;
    for (const GroupImportSkip& skip : plan_.skipped) {
        skipped_->setItem(r, 0, number(skip.source.line));
        skipped_->setItem(r, 1, item(skip.source.address));
        skipped_->setItem(r, 2, item(skip.source.name));
        skipped_->setItem(r, 3, new QTableWidgetItem());
        ++r;
    }
    // A file that holds no lines of its own has no line numbers to show.
    skipped_->setColumnHidden(0, archive_);
    Btn_OK_->setEnabled(!plan_.added.empty());
    L_Nothing_->setVisible(plan_.added.empty() && !status_);
}

void TFKnxGroupImport::Set_Lang()
{
    const LangStrings& lang = state_.lang;
    setWindowTitle(qtext(lang[kCaption]));
    L_File_->setText(qtext(lang[kFile]) + QStringLiteral(": ") + qtext(file_.string()));
    L_Password_->setText(qtext(lang[kPassword]));
    Btn_Open_->setText(qtext(lang[kOpen]));
    L_Status_->setVisible(status_.has_value());
    if (status_)
        L_Status_->setText(status_->entries() == std::vector<int>{kTypePassword}
                               ? qtext(status_->text(lang))
                               : qtext(file_.filename().string() + ": " + status_->text(lang)));
    L_Added_->setText(qtext(lang[kAdded]) + QStringLiteral(": ") + QString::number(plan_.added.size()));
    L_Skipped_->setText(qtext(lang[kSkipped]) + QStringLiteral(": ") + QString::number(plan_.skipped.size()));
    L_Nothing_->setText(qtext(lang[kNothing]));
    Btn_OK_->setText(qtext(lang[kAddRows]));
    Btn_Cancel_->setText(qtext(lang[kCancel]));
    added_->setHorizontalHeaderLabels({qtext(lang[kRowHeader]), qtext(lang[kDestHeader]), qtext(lang[kDpt]),
                                       qtext(lang[kPositionHeader]), qtext(lang[kBitModeHeader]),
                                       qtext(lang[kLengthHeader]), qtext(lang[kFormatHeader]),
                                       qtext(lang[kMnemonicHeader])});
    skipped_->setHorizontalHeaderLabels(
        {qtext(lang[kLine]), qtext(lang[kDestHeader]), qtext(lang[kMnemonicHeader]), qtext(lang[kReason])});
    int r = 0;
    for (const GroupImportSkip& skip : plan_.skipped)
        skipped_->item(r++, 3)->setText(qtext(lang[skip.reason]));
    for (QTableWidget* list : {added_, skipped_}) {
        list->resizeColumnsToContents();
        // Room for the captions of the longer languages.
        for (int c = 0; c < list->columnCount(); ++c)
            list->setColumnWidth(c, std::max(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) + 12);
    }
}

}  // namespace tessera::ui
