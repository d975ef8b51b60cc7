#include "ui/tables/TableDialog.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include "shell/Errors.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/tables/TableCommands.h"
#include "ui/tables/TableKeys.h"
#include "ui/tables/TableModel.h"
#include "ui/tables/TableTexts.h"
#include "ui/tables/TableView.h"

namespace tessera::ui {

namespace {

// Entries whose English text a button keeps when its dialog gives none.
enum : int {
    kBuiltInOk = 170,
    kBuiltInCancel,
    kBuiltInDelete,
    kBuiltInInsert,
    kBuiltInCopy = 877,
    kBuiltInPaste,
};

// The questions of the table dialogs.
enum : int {
    kLeftOutFirst = 1405, // "The table ends at the first row whose " key " cell is empty (row "
    kLeftOutRow,          // n "). These rows hold values and will not be saved: " rows
    kLeftOutRows,         // ". Save anyway?"
    kLeftOutAsk,
    kInsertFullRow, // "Row " N " holds values, which Insert Row would push out..."
    kInsertFullAsk,
};

using namespace table_texts;

// Keys of the row operations (the plain copy and paste keys are kept for cell ranges).
const QKeySequence kOkKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
const QKeySequence kInsertKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
const QKeySequence kDeleteKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
const QKeySequence kCopyKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)};
const QKeySequence kPasteKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)};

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

    undo_ = new QUndoStack(this);
    connect(undo_, &QUndoStack::cleanChanged, this, &TableDialog::update_title);

    delegate_ = new TableDelegate(this);
    const int tables = editor_->table_count();
    if (tables > 1) {
        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("PC_Tables"));
        layout->addWidget(pages_, 1);
    }
    for (int t = 0; t < tables; ++t) {
        Table& table = editor_->table(t);
        auto* view = new TableView(this);
        view->setObjectName(qtext(table.spec().name));
        auto* model = new TableModel(table, state_.lang, view);
        model->set_undo_stack(undo_);
        view->setModel(model);
        view->setItemDelegate(delegate_);
        // The row numbers stand in the vertical header, which never scrolls
        // sideways; column 0 stays in the model for the row operations.
        view->setColumnHidden(0, true);
        view->verticalHeader()->setVisible(true);
        // Fixed row heights: the view never measures 512 rows.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
        view->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        view->setWordWrap(false);
        // A click on a row number selects the whole row.
        connect(view->verticalHeader(), &QHeaderView::sectionClicked, view,
                [view](int section) { view->select_row(section + 1); });
        connect(model, &TableModel::changed_at, this, [this, t](int row, int col) { show_change(t, row, col); });
        // Cell ranges: the standard keys while the grid has the focus (an open
        // cell editor keeps them for its text), and the grid's menu.
        auto* copy = new QAction(view);
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(copy, &QAction::triggered, this, &TableDialog::copy_cells);
        auto* paste = new QAction(view);
        paste->setShortcut(QKeySequence::Paste);
        paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(paste, &QAction::triggered, this, &TableDialog::paste_cells);
        view->addAction(copy);
        view->addAction(paste);
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        copy_actions_.push_back(copy);
        paste_actions_.push_back(paste);
        views_.push_back(view);
        models_.push_back(model);
        if (pages_)
            pages_->addTab(view, QString());
        else
            layout->addWidget(view, 1);
    }

    // Spreadsheet interchange has a row of its own above the row operations,
    // so that the dialog stays as narrow as before.
    interchange_ = new QHBoxLayout;
    interchange_->setObjectName(QStringLiteral("Interchange"));
    Btn_ImportCsv_ = new QPushButton(this);
    Btn_ImportCsv_->setObjectName(QStringLiteral("Btn_ImportCsv"));
    Btn_ImportCsv_->setAutoDefault(false);
    connect(Btn_ImportCsv_, &QPushButton::clicked, this, &TableDialog::Btn_ImportCsvClick);
    Btn_ExportCsv_ = new QPushButton(this);
    Btn_ExportCsv_->setObjectName(QStringLiteral("Btn_ExportCsv"));
    Btn_ExportCsv_->setAutoDefault(false);
    connect(Btn_ExportCsv_, &QPushButton::clicked, this, &TableDialog::Btn_ExportCsvClick);
    interchange_->addWidget(Btn_ImportCsv_);
    interchange_->addWidget(Btn_ExportCsv_);
    interchange_->addStretch(1);
    layout->addLayout(interchange_);

    buttons_ = new QHBoxLayout;
    const EditorSpec& spec = editor_->spec();
    if (spec.row_operations) {
        Btn_DelRow_ = add_button("Btn_DelRow", &TableDialog::Btn_DelRowClick);
        Btn_InsRow_ = add_button("Btn_InsRow", &TableDialog::Btn_InsRowClick);
        for (const QKeySequence& keys : kDeleteKeys)
            table_keys::add_shortcut(this, keys, &TableDialog::Btn_DelRowClick);
        for (const QKeySequence& keys : kInsertKeys)
            table_keys::add_shortcut(this, keys, &TableDialog::Btn_InsRowClick);
    }
    if (spec.copy_paste) {
        Btn_CopyRow_ = add_button("Btn_CopyRow", &TableDialog::Btn_CopyRowClick);
        Btn_PasteRow_ = add_button("Btn_PasteRow", &TableDialog::Btn_PasteRowClick);
        for (const QKeySequence& keys : kCopyKeys)
            table_keys::add_shortcut(this, keys, &TableDialog::Btn_CopyRowClick);
        for (const QKeySequence& keys : kPasteKeys)
            table_keys::add_shortcut(this, keys, &TableDialog::Btn_PasteRowClick);
    }
    buttons_->addStretch(1);
    Btn_OK_ = add_button("Btn_OK", &TableDialog::Btn_OKClick);
    Btn_Cancel_ = add_button("Btn_Cancel", &TableDialog::Btn_CancelClick);
    Btn_OK_->setDefault(false);
    Btn_OK_->setAutoDefault(false);
    for (const QKeySequence& keys : kOkKeys)
        table_keys::add_shortcut(this, keys, &TableDialog::Btn_OKClick);
    layout->addLayout(buttons_);

    // Undo and redo of cell edits and row operations; an open cell editor
    // keeps these keys for its own text.
    table_keys::add_shortcuts(this, table_keys::undo(), &TableDialog::undo);
    table_keys::add_shortcuts(this, table_keys::redo(), &TableDialog::redo);

    // The pages switch from inside the grid as in a spreadsheet; the grid
    // of the page shown takes the focus.
    if (pages_) {
        table_keys::add_shortcuts(this, table_keys::next_page(), &TableDialog::next_page);
        table_keys::add_shortcuts(this, table_keys::previous_page(), &TableDialog::previous_page);
    }

    resize(1000, 600);
    Set_Lang();
}

void TableDialog::next_page()
{
    switch_page(1);
}

void TableDialog::previous_page()
{
    switch_page(-1);
}

void TableDialog::switch_page(int step)
{
    if (!pages_ || pages_->count() < 2)
        return;
    commit_open_editor();
    const int count = pages_->count();
    const int t = (active_table() + step + count) % count;
    set_active_table(t);
    view(t)->setFocus();
}

TableDialog::~TableDialog()
{
    // The stack is deleted with the children, after this class is gone: its
    // last signals must not reach the title.
    undo_->disconnect(this);
    // Hiding lets the headers ask the models for their texts one last time,
    // which must happen while the editor's tables still exist.
    hide();
}

QTableView* TableDialog::view(int t) const
{
    return views_.at(static_cast<std::size_t>(t));
}

QPushButton* TableDialog::add_button(const char* name, void (TableDialog::*handler)())
{
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    buttons_->addWidget(button);
    return button;
}

QPushButton* TableDialog::add_section_button(const char* name, int text, int hint, std::function<void()> handler)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, std::move(handler));
    interchange_->insertWidget(interchange_->count() - 1, button);
    section_buttons_.push_back({button, text, hint});
    button->setText(qtext(state_.lang[text]));
    button->setToolTip(qtext(state_.lang[hint]));
    return button;
}

void TableDialog::Set_Lang()
{
    const EditorTexts& texts = editor_->spec().texts;
    const LangStrings& lang = state_.lang;
    auto text_of = [&](int entry, int built_in) {
        return qtext(entry != 0 ? lang[entry] : std::string(english_default(built_in)));
    };
    update_title();
    header_->L_SW_Desc()->setText(qtext(lang[texts.title]));

    struct ButtonText {
        QPushButton* button;
        int entry;
        int built_in;
        QKeySequence keys;
    };
    const std::array<ButtonText, 6> buttons = {{
        {Btn_OK_, texts.ok, kBuiltInOk, kOkKeys[0]},
        {Btn_Cancel_, texts.cancel, kBuiltInCancel, QKeySequence(Qt::Key_Escape)},
        {Btn_DelRow_, texts.delete_row, kBuiltInDelete, kDeleteKeys[0]},
        {Btn_InsRow_, texts.insert_row, kBuiltInInsert, kInsertKeys[0]},
        {Btn_CopyRow_, texts.copy_row, kBuiltInCopy, kCopyKeys[0]},
        {Btn_PasteRow_, texts.paste_row, kBuiltInPaste, kPasteKeys[0]},
    }};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i].button;
        if (!button)
            continue;
        button->setText(text_of(buttons[i].entry, buttons[i].built_in));
        const int hint = texts.button_hints[i];
        // The keys are named where the dialog gives no hint of its own.
        const QString keys = buttons[i].keys.toString(QKeySequence::NativeText);
        button->setToolTip(hint != 0 ? qtext(lang[hint]) : keys);
    }

    for (const auto& [button, text, hint] :
         std::vector<SectionButtonText>{{Btn_ImportCsv_, kImportCsv, kImportCsvHint},
                                        {Btn_ExportCsv_, kExportCsv, kExportCsvHint}}) {
        button->setText(qtext(lang[text]));
        button->setToolTip(qtext(lang[hint]));
    }
    for (const SectionButtonText& extra : section_buttons_) {
        extra.button->setText(qtext(lang[extra.text]));
        extra.button->setToolTip(qtext(lang[extra.hint]));
    }
    for (QAction* action : copy_actions_)
        action->setText(qtext(lang[kCopyCells]));
    for (QAction* action : paste_actions_)
        action->setText(qtext(lang[kPasteCells]));

    for (int t = 0; t < editor_->table_count(); ++t) {
        models_[static_cast<std::size_t>(t)]->texts_changed();
        if (pages_)
            pages_->setTabText(t, qtext(lang[editor_->table(t).spec().page_caption]));
        size_columns(t);
    }
}

// Widths from the header texts, the columns' sample texts and their kinds:
// nothing scans the rows.
void TableDialog::size_columns(int t)
{
    QTableView* v = view(t);
    const Table& table = editor_->table(t);
    const QFontMetrics metrics = v->fontMetrics();
    // A description (the Mnemonic columns) gets room for about this many
    // characters; a number without a sample of its own for about six digits.
    constexpr int kFreeTextChars = 30;
    for (int c = 0; c < table.column_count(); ++c) {
        const Column& column = table.column(c);
        const int header = metrics.horizontalAdvance(qtext(state_.lang[column.header])) + 24;
        int content = 0;
        switch (column.kind) {
        case ColumnKind::RowNumber: content = metrics.horizontalAdvance(QStringLiteral("0000")); break;
        case ColumnKind::Check: content = 24; break;
        case ColumnKind::Position:
            // A spin box: the widest number or "None", and its arrows.
            content = std::max(metrics.horizontalAdvance(QStringLiteral("00000")),
                               metrics.horizontalAdvance(QStringLiteral("None"))) +
                      40;
            break;
        case ColumnKind::List:
        case ColumnKind::ListOrText:
            for (const std::string& word : column.words)
                content = std::max(content, metrics.horizontalAdvance(qtext(word)) + 32);
            break;
        case ColumnKind::Text:
            if (column.sample.empty())
                content = column.attribute == "Mnemonic" ? metrics.averageCharWidth() * kFreeTextChars
                                                         : metrics.horizontalAdvance(QStringLiteral("000000"));
            break;
        }
        if (!column.sample.empty())
            content = std::max(content, metrics.horizontalAdvance(qtext(column.sample)) + 8);
        v->setColumnWidth(c, std::max(header, content + 12));
    }
}

// The caption, marked with "*" while the tables hold unsaved changes. The
// mark's place holder is only there while it is needed, so the title reads
// exactly as the caption otherwise.
void TableDialog::update_title()
{
    const bool changed = has_changes();
    QString title = qtext(state_.lang[editor_->spec().texts.caption]);
    if (changed)
        title += QStringLiteral("[*]");
    setWindowTitle(title);
    setWindowModified(changed);
}

bool TableDialog::restore_window_state()
{
    const std::filesystem::path file = window_state_file(state_.paths.ProgramDir);
    if (state_.paths.ProgramDir.empty())
        return false;
    const WindowState saved = read_window_state(file, objectName());
    if (!saved.geometry.isEmpty())
        restoreGeometry(saved.geometry);
    for (std::size_t t = 0; t < saved.widths.size() && t < views_.size(); ++t) {
        const std::vector<int>& widths = saved.widths[t];
        if (static_cast<int>(widths.size()) != editor_->table(static_cast<int>(t)).column_count())
            continue;  // another layout of the table: keep the computed widths
        for (std::size_t c = 1; c < widths.size(); ++c)
            if (widths[c] > 0)
                views_[t]->setColumnWidth(static_cast<int>(c), widths[c]);
    }
    return !saved.geometry.isEmpty();
}

// As wide as the widest grid's columns (the row numbers, the frame and the
// scroll bar included) need; fit_to_screen then keeps it within the screen.
void TableDialog::fit_to_columns()
{
    int needed = 0;
    for (std::size_t t = 0; t < views_.size(); ++t) {
        TableView* v = views_[t];
        int width = v->verticalHeader()->sizeHint().width() + 2 * v->frameWidth() +
                    v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
        const Table& table = editor_->table(static_cast<int>(t));
        for (int c = 1; c < table.column_count(); ++c)
            if (!v->isColumnHidden(c))
                width += v->columnWidth(c);
        needed = std::max(needed, width);
    }
    const QMargins margins = layout()->contentsMargins();
    // A tab page adds its own frame around the grid.
    const int pages = pages_ ? 2 * pages_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages_) + 4 : 0;
    const int width = std::max(needed + margins.left() + margins.right() + pages, minimumSizeHint().width());
    resize(width, height());
}

void TableDialog::save_window_state()
{
    if (state_.paths.ProgramDir.empty())
        return;
    WindowState now;
    now.geometry = saveGeometry();
    for (std::size_t t = 0; t < views_.size(); ++t) {
        std::vector<int> widths;
        const int columns = editor_->table(static_cast<int>(t)).column_count();
        for (int c = 0; c < columns; ++c)
            widths.push_back(views_[t]->isColumnHidden(c) ? 0 : views_[t]->columnWidth(c));
        now.widths.push_back(std::move(widths));
    }
    write_window_state(window_state_file(state_.paths.ProgramDir), objectName(), now);
}

void TableDialog::FormShow()
{
    std::string load_error;
    try {
        editor_->show(state_.project);
    } catch (const ParseError& e) {
        load_error = e.what();
    }
    for (int t = 0; t < editor_->table_count(); ++t) {
        models_[static_cast<std::size_t>(t)]->reload();
        const Table& table = editor_->table(t);
        for (int c = 1; c < table.column_count(); ++c)
            view(t)->setColumnHidden(c, table.hidden(c));
    }
    undo_->clear();
    update_title();
    if (!state_restored_) {
        if (!restore_window_state())
            fit_to_columns();
        state_restored_ = true;
    }
    fit_to_screen(*this);
    if (pages_)
        pages_->setCurrentIndex(0);
    for (TableView* v : views_) {
        v->scrollToTop();
        v->horizontalScrollBar()->setValue(0);
    }
    set_current_cell(1, 1);
    view(0)->setFocus();
    if (!load_error.empty())
        state_.boxes.error(this, load_error);
}

int TableDialog::active_table() const
{
    return pages_ ? std::max(pages_->currentIndex(), 0) : 0;
}

void TableDialog::set_active_table(int t)
{
    if (pages_)
        pages_->setCurrentIndex(t);
}

int TableDialog::current_row() const
{
    const QModelIndex index = view(active_table())->currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

void TableDialog::set_current_cell(int row, int col)
{
    const int t = active_table();
    if (row < 1 || row > editor_->table(t).row_count())
        return;
    views_[static_cast<std::size_t>(t)]->go_to(row, col);
}

void TableDialog::focus_cell(int t, int row, int col)
{
    if (t < 0 || t >= editor_->table_count())
        return;
    set_active_table(t);
    views_[static_cast<std::size_t>(t)]->go_to(row, col);
    view(t)->setFocus();
}

void TableDialog::undo()
{
    commit_open_editor();
    replaying_ = true;
    undo_->undo();
    replaying_ = false;
    view(active_table())->setFocus();
}

void TableDialog::redo()
{
    commit_open_editor();
    replaying_ = true;
    undo_->redo();
    replaying_ = false;
    view(active_table())->setFocus();
}

void TableDialog::show_change(int t, int row, int col)
{
    // Only undo and redo move the view: an edit already happens where the user is.
    if (!replaying_)
        return;
    set_active_table(t);
    TableView* v = views_[static_cast<std::size_t>(t)];
    if (col < 0) {
        const QModelIndex current = v->currentIndex();
        col = current.isValid() ? current.column() : 1;
    }
    v->go_to(row, col);
}

void TableDialog::set_cells(int t, std::vector<CellChange> changes)
{
    model(t)->edit_cells(std::move(changes));
}

bool TableDialog::has_changes() const
{
    return !undo_->isClean();
}

void TableDialog::commit_open_editor()
{
    for (QTableView* v : views_) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && v->isAncestorOf(focus) && focus != v)
            v->setFocus();
    }
}

void TableDialog::Btn_OKClick()
{
    commit_open_editor();
    if (const CheckResult failure = editor_->Controllo_dati()) {
        state_.boxes.error(this, failure->text(state_.lang));
        if (const auto& place = failure->place()) {
            for (int t = 0; t < editor_->table_count(); ++t)
                if (editor_->table(t).spec().name == place->table)
                    focus_cell(t, place->row, place->column);
        }
        return;
    }
    // Rows after the first empty key are not saved: say which, before they are lost.
    for (int t = 0; t < editor_->table_count(); ++t) {
        const Table& table = editor_->table(t);
        const std::vector<int> left_out = table.rows_left_out();
        if (left_out.empty())
            continue;
        const int key = table.spec().key_column;
        const int end = table.rows_in_use() + 1;
        Message question(kLeftOutFirst);
        question.value(state_.lang[table.column(key).header])
            .entry(kLeftOutRow)
            .value(static_cast<long long>(end))
            .entry(kLeftOutRows)
            .value(row_ranges(left_out))
            .entry(kLeftOutAsk);
        if (!state_.boxes.ask(this, MsgIcon::Warning, question.text(state_.lang))) {
            focus_cell(t, end, key);
            return;
        }
    }
    bool replace = false;
    if (editor_->damaged()) {
        // The table holds only the rows read before the load error.
        if (!state_.boxes.ask(this, MsgIcon::Warning, editor_->replace_damaged_question().text(state_.lang)))
            return;
        replace = true;
    }
    if (!state_.boxes.written(this, [&] { editor_->save(replace); }))
        return;
    undo_->setClean();
    accept();
}

void TableDialog::Btn_CancelClick()
{
    reject();
}

void TableDialog::reject()
{
    commit_open_editor();
    if (has_changes() && !state_.boxes.ask(this, MsgIcon::Warning, state_.lang[kDiscardChanges]))
        return;
    QDialog::reject();
}

void TableDialog::done(int result)
{
    if (isVisible())
        save_window_state();
    QDialog::done(result);
}

void TableDialog::Btn_DelRowClick()
{
    commit_open_editor();
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    if (state_.boxes.ask(this, MsgIcon::Confirmation, editor_->delete_question(row).text(state_.lang)))
        undo_->push(new RowCommand(*model(t), RowCommand::Kind::Delete, row));
    view(t)->setFocus();
}

void TableDialog::Btn_InsRowClick()
{
    commit_open_editor();
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    const Table& table = editor_->table(t);
    const int last = table.row_count();
    bool insert = true;
    if (table.row_holds_text(last)) {
        // The last row would be pushed out of the table.
        const Message question =
            Message(kInsertFullRow).value(static_cast<long long>(last)).entry(kInsertFullAsk);
        insert = state_.boxes.ask(this, MsgIcon::Warning, question.text(state_.lang));
    }
    if (insert)
        undo_->push(new RowCommand(*model(t), RowCommand::Kind::Insert, row));
    view(t)->setFocus();
}

void TableDialog::Btn_CopyRowClick()
{
    commit_open_editor();
    const int row = current_row();
    if (row != 0)
        editor_->copy_row(active_table(), row);
    view(active_table())->setFocus();
}

void TableDialog::Btn_PasteRowClick()
{
    commit_open_editor();
    const int t = active_table();
    const int row = current_row();
    if (row == 0)
        return;
    const auto values = editor_->table(t).row_values(row);
    std::vector<std::string> before(values.begin(), values.end());
    PasteOutcome outcome = editor_->paste_row(t, row);
    if (outcome == PasteOutcome::RowInUse) {
        if (!state_.boxes.ask(this, MsgIcon::Confirmation, state_.lang[paste_message_entry(outcome)])) {
            view(t)->setFocus();
            return;
        }
        outcome = editor_->paste_row(t, row, true);
    }
    if (outcome == PasteOutcome::Pasted) {
        const auto pasted = editor_->table(t).row_values(row);
        undo_->push(new RowCommand(*model(t), RowCommand::Kind::Values, row, std::move(before),
                                   std::vector<std::string>(pasted.begin(), pasted.end())));
    } else {
        state_.boxes.error(this, state_.lang[paste_message_entry(outcome)]);
    }
    view(t)->setFocus();
}

}  // namespace tessera::ui
