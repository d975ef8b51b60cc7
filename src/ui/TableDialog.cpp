/*
 * Runs a modal window over a TableEditor, whose tables each get a view and a model at the same
 * index, with tabs when there are several. The constructor builds the widgets; FormShow then loads
 * the project's data and must run before the window is used. Row buttons change the editor's table
 * first and then tell the model, so the editor holds the data and the views only reflect it. OK
 * commits, checks and saves, and closes the window only when all of that succeeds. Editor rows
 * count from 1 and Qt rows from 0.
 */
#include "ui/TableDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/Errors.h"
#include "ui/Header.h"
#include "ui/TableModel.h"
#include "ui/Text.h"

namespace tessera::ui {

namespace {

// Entries whose English text a button keeps when its dialog gives none.
constexpr int kBuiltInOk = 170;
constexpr int kBuiltInCancel = 171;
constexpr int kBuiltInDelete = 172;
constexpr int kBuiltInInsert = 173;
constexpr int kBuiltInCopy = 877;
constexpr int kBuiltInPaste = 878;

}  // namespace

TableDialog::TableDialog(AppState& state, std::unique_ptr<TableEditor> editor, const char* name, QWidget* parent)
    : QDialog(parent), state_(state), editor_(std::move(editor))
{
    setObjectName(QString::fromLatin1(name));
    setModal(true);

    header_ = new HeaderBand(this);
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);

    // One delegate serves all views. A view does not take ownership of its delegate, so the dialog
    // is made the parent.
    delegate_ = new TableDelegate(this);
    const int tables = editor_->table_count();
    // A single table goes straight into the layout without tabs; the other methods test pages_ to
    // tell the two cases apart.
    if (tables > 1) {
        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("PC_Tables"));
        layout->addWidget(pages_, 1);
    }
    for (int t = 0; t < tables; ++t) {
        Table& table = editor_->table(t);
        auto* view = new QTableView(this);
        view->setObjectName(qtext(table.spec().name));
        auto* model = new TableModel(table, state_.lang, view);
        view->setModel(model);
        view->setItemDelegate(delegate_);
        view->verticalHeader()->hide();  // column 0 carries the row number
        // Fixed row heights: the view never measures 512 rows.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        view->setWordWrap(false);
        connect(view, &QTableView::clicked, this, &TableDialog::cell_clicked);
        views_.push_back(view);
        models_.push_back(model);
        // The tab starts without a caption; Set_Lang fills it in.
        if (pages_)
            pages_->addTab(view, QString());
        else
            layout->addWidget(view, 1);
    }

    buttons_ = new QHBoxLayout;
    const EditorSpec& spec = editor_->spec();
    // Buttons the editor does not offer are not created, and Set_Lang passes over their null
    // pointers.
    if (spec.row_operations) {
        Btn_DelRow_ = add_button("Btn_DelRow", &TableDialog::Btn_DelRowClick);
        Btn_InsRow_ = add_button("Btn_InsRow", &TableDialog::Btn_InsRowClick);
    }
    if (spec.copy_paste) {
        Btn_CopyRow_ = add_button("Btn_CopyRow", &TableDialog::Btn_CopyRowClick);
        Btn_PasteRow_ = add_button("Btn_PasteRow", &TableDialog::Btn_PasteRowClick);
    }
    buttons_->addStretch(1);
    Btn_OK_ = add_button("Btn_OK", &TableDialog::Btn_OKClick);
    Btn_Cancel_ = add_button("Btn_Cancel", &TableDialog::Btn_CancelClick);
    Btn_OK_->setDefault(false);
    Btn_OK_->setAutoDefault(false);
    layout->addLayout(buttons_);

    resize(1000, 600);
    // Comes last because it writes to the header, the buttons, the tabs and every model, and sizes
    // the columns.
    Set_Lang();
}

TableDialog::~TableDialog() = default;

// Buttons appear in the order of the calls, and buttons_ must exist before the first one.
QPushButton* TableDialog::add_button(const char* name, void (TableDialog::*handler)())
{
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, Enter can press an auto-default button. Turning this off keeps an Enter meant
    // for a cell from deleting a row or closing the window.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    buttons_->addWidget(button);
    return button;
}

void TableDialog::Set_Lang()
{
    const EditorTexts& texts = editor_->spec().texts;
    const LangStrings& lang = state_.lang;
    // Entry 0 means that the editor names no text of its own. With texts.ok at 0, the OK button
    // shows the English default of entry 170.
    auto text_of = [&](int entry, int built_in) {
        return qtext(entry != 0 ? lang[entry] : std::string(english_default(built_in)));
    };
    setWindowTitle(qtext(lang[texts.caption]));
    header_->L_SW_Desc()->setText(qtext(lang[texts.title]));

    // The order must match texts.button_hints, because the loop below uses one index for both.
    const std::array<std::pair<QPushButton*, std::pair<int, int>>, 6> buttons = {{
        {Btn_OK_, {texts.ok, kBuiltInOk}},
        {Btn_Cancel_, {texts.cancel, kBuiltInCancel}},
        {Btn_DelRow_, {texts.delete_row, kBuiltInDelete}},
        {Btn_InsRow_, {texts.insert_row, kBuiltInInsert}},
        {Btn_CopyRow_, {texts.copy_row, kBuiltInCopy}},
        {Btn_PasteRow_, {texts.paste_row, kBuiltInPaste}},
    }};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i].first;
        if (!button)
            continue;
        button->setText(text_of(buttons[i].second.first, buttons[i].second.second));
        const int hint = texts.button_hints[i];
        button->setToolTip(hint != 0 ? qtext(lang[hint]) : QString());
    }

    for (int t = 0; t < editor_->table_count(); ++t) {
        models_[static_cast<std::size_t>(t)]->texts_changed();
        if (pages_)
            pages_->setTabText(t, qtext(lang[editor_->table(t).spec().page_caption]));
        // Widths depend on the translated headers, so they are worked out again with each change
        // of texts.
        size_columns(t);
    }
}

// Widths from the header texts and the column kinds only: nothing scans the rows.
void TableDialog::size_columns(int t)
{
    QTableView* v = view(t);
    const Table& table = editor_->table(t);
    const QFontMetrics metrics = v->fontMetrics();
    for (int c = 0; c < table.column_count(); ++c) {
        const Column& column = table.column(c);
        int width = metrics.horizontalAdvance(qtext(state_.lang[column.header])) + 24;
        int content = 0;
        switch (column.kind) {
        case ColumnKind::RowNumber: content = metrics.horizontalAdvance(QStringLiteral("0000")); break;
        case ColumnKind::Check: content = 24; break;
        case ColumnKind::Position: content = metrics.horizontalAdvance(QStringLiteral("00000")) + 32; break;
        case ColumnKind::List:
        case ColumnKind::ListOrText:
            for (const std::string& word : column.words)
                content = std::max(content, metrics.horizontalAdvance(qtext(word)) + 32);
            break;
        case ColumnKind::Text: content = metrics.horizontalAdvance(QStringLiteral("00.00.000")); break;
        }
        // The wider of header and content wins. For a Check column whose header text measures 20
        // pixels, the header needs 20 + 24 = 44 and the content 24 + 12 = 36, so the column gets
        // 44.
        v->setColumnWidth(c, std::max(width, content + 12));
    }
}

void TableDialog::FormShow()
{
    std::string load_error;
    // A parse error is held back until the views are refreshed, so that the user sees the rows
    // that were read before the message box opens. Other exceptions pass to the caller.
    try {
        editor_->show(state_.project);
    } catch (const ParseError& e) {
        load_error = e.what();
    }
    for (int t = 0; t < editor_->table_count(); ++t) {
        models_[static_cast<std::size_t>(t)]->reload();
        const Table& table = editor_->table(t);
        // Starts at 1, so the row number column is left visible. Hiding is applied after loading,
        // on every show.
        for (int c = 1; c < table.column_count(); ++c)
            view(t)->setColumnHidden(c, table.hidden(c));
    }
    if (pages_)
        pages_->setCurrentIndex(0);
    // Acts on the active table, so the first tab has to be selected beforehand. With no rows it
    // does nothing.
    set_current_cell(1, 1);
    view(0)->scrollToTop();
    view(0)->setFocus();
    if (!load_error.empty())
        state_.boxes.error(this, load_error);
}

int TableDialog::active_table() const
{
    // A tab widget without a current page reports -1, which is raised to 0 so that the result can
    // be used as an index.
    return pages_ ? std::max(pages_->currentIndex(), 0) : 0;
}

void TableDialog::set_active_table(int t)
{
    if (pages_)
        pages_->setCurrentIndex(t);
}

// Counts from 1, as the editor does; 0 means no current cell, and the row buttons then do nothing.
int TableDialog::current_row() const
{
    const QModelIndex index = view(active_table())->currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

void TableDialog::set_current_cell(int row, int col)
{
    const int t = active_table();
    // A row out of range leaves the current cell as it was. Only the row is shifted for Qt;
    // columns count from 0 on both sides.
    if (row < 1 || row > editor_->table(t).row_count())
        return;
    view(t)->setCurrentIndex(model(t)->index(row - 1, col));
}

void TableDialog::cell_clicked(const QModelIndex& index)
{
    // A click on the row number marks the whole row. SingleSelection limits what the user can
    // pick, not what code selects through the selection model.
    if (index.column() == 0)
        view(active_table())
            ->selectionModel()
            ->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A cell still being typed in belongs to the table before it is checked.
void TableDialog::commit_open_editor()
{
    for (QTableView* v : views_) {
        QWidget* focus = QApplication::focusWidget();
        // Focus on a widget inside the view is taken as an open cell editor. Moving it to the view
        // makes the editor lose focus, the moment at which Qt's item delegates normally commit the
        // text.
        if (focus && v->isAncestorOf(focus) && focus != v)
            v->setFocus();
    }
}

// Each early return leaves the window open with the entries intact, so the user can correct them
// or try again.
void TableDialog::Btn_OKClick()
{
    commit_open_editor();
    // Runs after the commit, so the check covers the cell typed last.
    if (const CheckResult failure = editor_->Controllo_dati()) {
        state_.boxes.error(this, failure->text(state_.lang));
        return;
    }
    // Becomes true only when the user agrees to replace a document that was not read completely.
    bool replace = false;
    if (editor_->damaged()) {
        // The table holds only the rows read before the load error.
        if (!state_.boxes.ask(this, MsgIcon::Warning, editor_->replace_damaged_question().text(state_.lang)))
            return;
        replace = true;
    }
    try {
        editor_->save(replace);
    } catch (const IoError& e) {
        state_.boxes.error(this, e.what());
        return;
    }
    accept();
}

void TableDialog::Btn_CancelClick()
{
    reject();
}

void TableDialog::Btn_DelRowClick()
{
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    // The row is fixed before the question, so the row named in it is the one deleted.
    if (!state_.boxes.ask(this, MsgIcon::Confirmation, editor_->delete_question(row).text(state_.lang)))
        return;
    editor_->delete_row(t, row);
    model(t)->rows_changed(row);
}

void TableDialog::Btn_InsRowClick()
{
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    editor_->insert_row(t, row);
    // Told after the table has changed, so the view reads the shifted rows.
    model(t)->rows_changed(row);
}

void TableDialog::Btn_CopyRowClick()
{
    const int row = current_row();
    if (row != 0)
        editor_->copy_row(active_table(), row);
}

void TableDialog::Btn_PasteRowClick()
{
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    // The first try does not force anything. If the row is in use, the user is asked, and only a
    // yes leads to the second call, which passes true to overwrite.
    PasteOutcome outcome = editor_->paste_row(t, row);
    if (outcome == PasteOutcome::RowInUse) {
        if (!state_.boxes.ask(this, MsgIcon::Confirmation, state_.lang[paste_message_entry(outcome)]))
            return;
        outcome = editor_->paste_row(t, row, true);
    }
    // Judges the last attempt, whether first or forced. Outcomes other than Pasted show their own
    // message, and the model is not notified.
    if (outcome == PasteOutcome::Pasted)
        model(t)->rows_changed(row);
    else
        state_.boxes.error(this, state_.lang[paste_message_entry(outcome)]);
}

}  // namespace tessera::ui
