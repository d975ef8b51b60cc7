#include "ui/tables/DefOffsetDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "editors/TableInterchange.h"
#include "shell/AtomicFile.h"
#include "shell/Errors.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/tables/TableDialog.h"
#include "ui/tables/TableKeys.h"
#include "ui/tables/TableTexts.h"

namespace tessera::ui {

namespace {

enum : int {
    kCaption = 641,
    kTitle,
    kOk,
    kCancel,
    kPageIn,
    kPageOut,
    kSelectSlave,
    kPosition,
    kNoneText,
};

enum : int {
    kImportReplaces = 1254, // "The file replaces the offsets or descriptions of " n
    kImportReplacesAsk,     // " bytes of this page that are set. Import it?"
};

// Shared with the table dialogs: the CSV buttons, their file choosers and messages, the leave question.
using namespace table_texts;

void setup_view(QTableView* view)
{
    view->verticalHeader()->hide();
    // Fixed row heights: a slave may have tens of thousands of bytes.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
}

// An edit of the slaves' bytes that reverses itself: `apply(true)` makes it,
// `apply(false)` takes it back.
class ByteCommand final : public QUndoCommand {
public:
    explicit ByteCommand(std::function<void(bool)> apply) : apply_(std::move(apply)) {}
    void redo() override { apply_(true); }
    void undo() override { apply_(false); }

private:
    std::function<void(bool)> apply_;
};

CellTexts& byte_texts(TSlave_DN& slave, bool output, int column)
{
    if (column == ByteTableModel::Offset)
        return output ? slave.SL_ByteOUT : slave.SL_ByteIN;
    return output ? slave.SL_ByteOUT_M : slave.SL_ByteIN_M;
}

}  // namespace

// ---- the dialog ----

TFDefOffset::TFDefOffset(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), offsets_(state.model)
{
    setObjectName(QStringLiteral("TFDefOffset"));
    setModal(true);

    header_ = new HeaderBand(this);
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    L_Select_Slave_ = new QLabel(this);
    L_Select_Slave_->setObjectName(QStringLiteral("L_Select_Slave"));
    left->addWidget(L_Select_Slave_);
    ACG_DN_Slaves_ = new QTableView(this);
    ACG_DN_Slaves_->setObjectName(QStringLiteral("ACG_DN_Slaves"));
    slave_model_ = new SlaveListModel(offsets_, state_.lang, ACG_DN_Slaves_);
    ACG_DN_Slaves_->setModel(slave_model_);
    setup_view(ACG_DN_Slaves_);
    ACG_DN_Slaves_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_DN_Slaves_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(ACG_DN_Slaves_, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    L_Position_ = new QLabel(this);
    L_Position_->setObjectName(QStringLiteral("L_Position"));
    L_Position_->setWordWrap(true);
    right->addWidget(L_Position_);
    L_None_ = new QLabel(this);
    L_None_->setObjectName(QStringLiteral("L_None"));
    L_None_->setWordWrap(true);
    right->addWidget(L_None_);
    PC_Bytes_ = new QTabWidget(this);
    PC_Bytes_->setObjectName(QStringLiteral("PC_Bytes"));
    in_model_ = new ByteTableModel(false, state_.lang, this);
    out_model_ = new ByteTableModel(true, state_.lang, this);
    in_delegate_ = new OffsetDelegate(this);
    out_delegate_ = new OffsetDelegate(this);
    ACG_ByteIN_ = make_byte_table("ACG_ByteIN", in_model_);
    ACG_ByteIN_->setItemDelegate(in_delegate_);
    ACG_ByteOUT_ = make_byte_table("ACG_ByteOUT", out_model_);
    ACG_ByteOUT_->setItemDelegate(out_delegate_);
    PC_Bytes_->addTab(ACG_ByteIN_, QString());
    PC_Bytes_->addTab(ACG_ByteOUT_, QString());
    right->addWidget(PC_Bytes_, 1);
    body->addLayout(right, 1);

    undo_ = new QUndoStack(this);
    connect(undo_, &QUndoStack::cleanChanged, this, &TFDefOffset::update_title);
    for (ByteTableModel* model : {in_model_, out_model_}) {
        const bool output = model == out_model_;
        model->set_editor([this, output](int byte, int column, std::string text) {
            if (offsets_.Slave_Before_Select >= 0)
                set_byte(static_cast<std::size_t>(offsets_.Slave_Before_Select), output, byte, column, std::move(text));
        });
    }

    // The CSV buttons act on the page shown: they stand under it.
    auto* page_buttons = new QHBoxLayout;
    Btn_ImportCsv_ = add_button(page_buttons, "Btn_ImportCsv", &TFDefOffset::Btn_ImportCsvClick);
    Btn_ExportCsv_ = add_button(page_buttons, "Btn_ExportCsv", &TFDefOffset::Btn_ExportCsvClick);
    page_buttons->addStretch(1);
    right->addLayout(page_buttons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_OK_ = add_button(buttons, "Btn_OK", &TFDefOffset::bitbtn1Click);
    Btn_Cancel_ = add_button(buttons, "Btn_Cancel", &TFDefOffset::Btn_CancelClick);
    layout->addLayout(buttons);

    connect(ACG_DN_Slaves_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ACG_DN_SlavesClick(index.row()); });
    connect(ACG_DN_Slaves_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ACG_DN_SlavesClick(current.row());
            });

    table_keys::add_shortcuts(this, table_keys::undo(), &TFDefOffset::undo);
    table_keys::add_shortcuts(this, table_keys::redo(), &TFDefOffset::redo);
    // Two pages: the next one and the previous one are the other one.
    table_keys::add_shortcuts(this, table_keys::next_page() + table_keys::previous_page(), &TFDefOffset::switch_page);

    resize(900, 560);
    Set_Lang();
}

TFDefOffset::~TFDefOffset()
{
    // The stack goes with the children, after this class: its last signals must not reach the title.
    undo_->disconnect(this);
}

QPushButton* TFDefOffset::add_button(QHBoxLayout* row, const char* name, void (TFDefOffset::*handler)())
{
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    row->addWidget(button);
    return button;
}

QTableView* TFDefOffset::shown_page() const
{
    return shown_output() ? ACG_ByteOUT_ : ACG_ByteIN_;
}

bool TFDefOffset::shown_output() const
{
    return PC_Bytes_->currentIndex() == 1;
}

void TFDefOffset::switch_page()
{
    commit_open_editor();
    PC_Bytes_->setCurrentIndex(shown_output() ? 0 : 1);
    shown_page()->setFocus();
}

bool TFDefOffset::has_changes() const
{
    return !undo_->isClean();
}

void TFDefOffset::update_title()
{
    QString title = qtext(state_.lang[kCaption]);
    if (has_changes())
        title += QStringLiteral("[*]");
    setWindowTitle(title);
    setWindowModified(has_changes());
}

void TFDefOffset::set_byte(std::size_t slave, bool output, int byte, int column, std::string text)
{
    CellTexts& cells = byte_texts(offsets_.List_Slaves_DN().at(slave), output, column);
    const std::string before = cells.at(static_cast<std::size_t>(byte));
    if (before == text)
        return;
    undo_->push(new ByteCommand([this, slave, output, byte, column, before, text](bool after) {
        byte_texts(offsets_.List_Slaves_DN().at(slave), output, column)
            .set(static_cast<std::size_t>(byte), after ? text : before);
        show_byte(slave, output, byte, column);
    }));
}

void TFDefOffset::show_byte(std::size_t slave, bool output, int byte, int column)
{
    ByteTableModel* model = output ? out_model_ : in_model_;
    // Only undo and redo move the view: an edit already happens where the user is.
    if (replaying_) {
        ACG_DN_SlavesClick(static_cast<int>(slave));
        PC_Bytes_->setCurrentIndex(output ? 1 : 0);
        QTableView* view = output ? ACG_ByteOUT_ : ACG_ByteIN_;
        const QModelIndex index = model->index(std::max(byte, 0), column);
        view->setCurrentIndex(index);
        view->scrollTo(index);
    }
    // One cell: a whole-page signal would also reset an editor open on another cell.
    if (model->slave() == &offsets_.List_Slaves_DN().at(slave))
        model->bytes_changed(byte, column);
}

void TFDefOffset::undo()
{
    replay(&QUndoStack::undo);
}

void TFDefOffset::redo()
{
    replay(&QUndoStack::redo);
}

void TFDefOffset::replay(void (QUndoStack::*step)())
{
    commit_open_editor();
    replaying_ = true;
    (undo_->*step)();
    replaying_ = false;
    shown_page()->setFocus();
}

void TFDefOffset::reject()
{
    commit_open_editor();
    if (has_changes() && !state_.boxes.ask(this, MsgIcon::Warning, state_.lang[kDiscardChanges]))
        return;
    QDialog::reject();
}

void TFDefOffset::Btn_ExportCsvClick()
{
    commit_open_editor();
    if (offsets_.Slave_Before_Select < 0)
        return;
    const bool output = shown_output();
    const TSlave_DN& slave = offsets_.List_Slaves_DN().at(static_cast<std::size_t>(offsets_.Slave_Before_Select));
    const std::string page = "ID " + std::to_string(slave.ID) + " " + state_.lang[output ? kPageOut : kPageIn];
    const std::filesystem::path file = choose_csv_file(state_, this, true, "SaveDialog_CSV", kExportCsv, kCsvFilter,
                                                       csv_file_name(state_.project, SectionFile::DnetmDefOff, page));
    if (file.empty())
        return;
    try {
        write_file_atomic(file, export_table_csv(byte_page(slave, output), state_.lang));
    } catch (const IoError& e) {
        state_.boxes.error(this, state_.lang[kCsvNotWritten] + e.what());
    }
    shown_page()->setFocus();
}

void TFDefOffset::Btn_ImportCsvClick()
{
    commit_open_editor();
    if (offsets_.Slave_Before_Select < 0)
        return;
    const auto k = static_cast<std::size_t>(offsets_.Slave_Before_Select);
    const bool output = shown_output();
    const std::optional<ChosenCsv> chosen = open_csv_file(state_, this, "OpenDialog_CSV", kImportCsv);
    if (!chosen)
        return;
    TSlave_DN& slave = offsets_.List_Slaves_DN().at(k);
    Table page = byte_page(slave, output);
    const TableImport import = import_table_csv(page, chosen->text, state_.lang);
    if (!import.ok()) {
        state_.boxes.error(this, chosen->file.filename().string() + ": " + import.error->text(state_.lang));
        return;
    }
    // The bytes already placed or described whose texts the file changes.
    long long replaced = 0;
    for (int r = 1; r <= page.row_count(); ++r) {
        const std::vector<std::string>& values = import.rows[static_cast<std::size_t>(r - 1)];
        const bool set = page.cell(r, 1) != kNoOffset || !page.cell(r, 2).empty();
        const bool changes = page.cell(r, 1) != values[0] || page.cell(r, 2) != values[1];
        replaced += set && changes;
    }
    if (replaced > 0 &&
        !state_.boxes.ask(this, MsgIcon::Warning,
                          Message(kImportReplaces).value(replaced).entry(kImportReplacesAsk).text(state_.lang)))
        return;
    apply_import(page, import);
    // The undo step keeps this page's two lists before and after the file, nothing of the other page.
    static constexpr std::array<int, 2> kColumns = {ByteTableModel::Offset, ByteTableModel::Mnemonic};
    using PageTexts = std::array<CellTexts, 2>;
    const auto page_texts = [&] {
        return PageTexts{byte_texts(slave, output, kColumns[0]), byte_texts(slave, output, kColumns[1])};
    };
    const PageTexts before = page_texts();
    take_byte_page(slave, output, page);
    const PageTexts after = page_texts();
    undo_->push(new ByteCommand([this, k, output, before, after](bool forward) {
        const PageTexts& from = forward ? after : before;
        TSlave_DN& to = offsets_.List_Slaves_DN().at(k);
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            byte_texts(to, output, kColumns[c]) = from[c];
        show_byte(k, output, -1, ByteTableModel::Offset);
    }));
    shown_page()->setFocus();
}

QTableView* TFDefOffset::make_byte_table(const char* name, ByteTableModel* model)
{
    auto* view = new QTableView(this);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    setup_view(view);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    return view;
}

void TFDefOffset::Set_Lang()
{
    const LangStrings& lang = state_.lang;
    header_->L_SW_Desc()->setText(qtext(lang[kTitle]));
    L_Select_Slave_->setText(qtext(lang[kSelectSlave]));
    L_Position_->setText(qtext(lang[kPosition]));
    L_None_->setText(qtext(lang[kNoneText]));
    PC_Bytes_->setTabText(0, qcaption(lang[kPageIn]));
    PC_Bytes_->setTabText(1, qcaption(lang[kPageOut]));
    Btn_OK_->setText(qcaption(lang[kOk]));
    Btn_Cancel_->setText(qcaption(lang[kCancel]));
    Btn_ImportCsv_->setText(qtext(lang[kImportCsv]));
    Btn_ImportCsv_->setToolTip(qtext(lang[kImportCsvHint]));
    Btn_ExportCsv_->setText(qtext(lang[kExportCsv]));
    Btn_ExportCsv_->setToolTip(qtext(lang[kExportCsvHint]));
    update_title();
    slave_model_->texts_changed();
    in_model_->texts_changed();
    out_model_->texts_changed();
    size_columns();
}

// Widths from the header texts and the longest expected cell only.
void TFDefOffset::size_columns()
{
    const auto fit = [](QTableView* view, int col, const QString& sample) {
        const QFontMetrics metrics = view->fontMetrics();
        const QString header = view->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        view->setColumnWidth(col, std::max(metrics.horizontalAdvance(header), metrics.horizontalAdvance(sample)) + 28);
    };
    for (int c = 0; c < 3; ++c)
        fit(ACG_DN_Slaves_, c, QStringLiteral("000000"));
    for (QTableView* view : {ACG_ByteIN_, ACG_ByteOUT_}) {
        fit(view, ByteTableModel::Byte, QStringLiteral("00000"));
        fit(view, ByteTableModel::Offset, QStringLiteral("None   ") + QStringLiteral("0000"));
    }
}

void TFDefOffset::FormShow()
{
    // The byte tables point into the slaves about to be rebuilt.
    in_model_->set_slave(nullptr);
    out_model_->set_slave(nullptr);
    offsets_.show(state_.project);
    slave_model_->reload();

    QStringList in_items;
    for (const std::string& item : offsets_.offset_items(false))
        in_items.append(qtext(item));
    in_delegate_->set_items(in_items);
    QStringList out_items;
    for (const std::string& item : offsets_.offset_items(true))
        out_items.append(qtext(item));
    out_delegate_->set_items(out_items);

    fit_to_screen(*this);
    PC_Bytes_->setCurrentIndex(0);
    Select_First();
    undo_->clear();
    update_title();
    if (const auto& error = offsets_.network_error())
        state_.boxes.error(this, error->what());
    else if (const auto& error2 = offsets_.offsets_error())
        state_.boxes.error(this, error2->what());
}

void TFDefOffset::Select_First()
{
    if (offsets_.List_Slaves_DN().empty())
        return;  // both byte tables stay header only
    ACG_DN_SlavesClick(0);
}

void TFDefOffset::ACG_DN_SlavesClick(int row)
{
    auto& slaves = offsets_.List_Slaves_DN();
    if (row < 0 || row >= static_cast<int>(slaves.size()))
        return;
    commit_open_editor();
    if (row != offsets_.Slave_Before_Select) {
        offsets_.Slave_Before_Select = row;
        TSlave_DN& slave = slaves[static_cast<std::size_t>(row)];
        in_model_->set_slave(&slave);
        out_model_->set_slave(&slave);
    }
    const QModelIndex index = slave_model_->index(row, 0);
    if (ACG_DN_Slaves_->currentIndex().row() != row)
        ACG_DN_Slaves_->setCurrentIndex(index);
    ACG_DN_Slaves_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A cell still being edited belongs to its slave before the tables switch
// or the check runs, whether or not the focus has left it.
void TFDefOffset::commit_open_editor()
{
    for (QTableView* view : {ACG_ByteIN_, ACG_ByteOUT_}) {
        // The byte tables hold no index widgets but the open editor.
        if (QWidget* editor = view->indexWidget(view->currentIndex())) {
            QAbstractItemDelegate* delegate = view->itemDelegate();
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor);
        }
    }
}

void TFDefOffset::bitbtn1Click()
{
    commit_open_editor();
    if (offsets_.network_error()) {
        state_.boxes.error(this, offsets_.network_error_message().text(state_.lang));
        return;
    }
    if (const CheckResult failure = offsets_.Check_Data()) {
        state_.boxes.error(this, failure->text(state_.lang));
        show_output_clash();
        return;
    }
    bool replace = false;
    if (offsets_.offsets_error()) {
        if (!state_.boxes.ask(this, MsgIcon::Warning, offsets_.replace_damaged_question().text(state_.lang)))
            return;
        replace = true;
    }
    try {
        offsets_.Save_Offset_Slave_DN(replace);
    } catch (const IoError& e) {
        state_.boxes.error(this, e.what());
        return;
    }
    undo_->setClean();
    accept();
}

// After the duplicate-output error: the second of the two bytes, selected on its page.
void TFDefOffset::show_output_clash()
{
    const auto clash = offsets_.output_clash();
    if (!clash)
        return;
    ACG_DN_SlavesClick(static_cast<int>(clash->second_slave));
    PC_Bytes_->setCurrentWidget(ACG_ByteOUT_);
    const QModelIndex index = out_model_->index(static_cast<int>(clash->second_byte), ByteTableModel::Offset);
    ACG_ByteOUT_->setCurrentIndex(index);
    ACG_ByteOUT_->scrollTo(index);
    ACG_ByteOUT_->setFocus();
}

void TFDefOffset::Btn_CancelClick()
{
    reject();
}

}  // namespace tessera::ui
