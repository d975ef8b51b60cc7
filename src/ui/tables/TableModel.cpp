#include "ui/tables/TableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>
#include <algorithm>
#include <optional>

#include "shell/CellNumber.h"
#include "ui/tables/TableCommands.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

// The range appended to the hint of a position column: " (0 to " M-1 ")".
constexpr int kRangeOpen = 1428;
constexpr int kRangeClose = 1429;

const TableModel* table_model(const QModelIndex& index)
{
    return qobject_cast<const TableModel*>(index.model());
}

// A drop-down that tells whether its last activation came from its open list
// (a choice to commit at once) rather than from type-ahead in the closed box
// (where the user may still be typing).
class ChoiceCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // activated() follows hidePopup() in the same call when an item is chosen.
        from_popup_ = true;
        QTimer::singleShot(0, this, [this] { from_popup_ = false; });
    }
    bool chosen_from_popup() const { return from_popup_; }

private:
    bool from_popup_ = false;
};

// A byte position typed as a number; "None" is the value below 0 where the
// column offers it. The arrows stay within the positions, but what is typed is
// kept as typed: a number past the last position is not cut to fit (OK's check
// names it, as it names a pasted one), and a cell opened and left unchanged
// keeps its text, whatever it holds.
class PositionBox final : public QSpinBox {
public:
    PositionBox(QWidget* parent, int byte_count, bool none) : QSpinBox(parent), none_(none)
    {
        setMinimum(none ? -1 : 0);
        setMaximum(std::max(minimum(), byte_count - 1));
        if (none)
            setSpecialValueText(QStringLiteral("None"));
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setAccelerated(true);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
        // Enter re-reads the text and reports the value again: only a new value is a change.
        connect(this, &QSpinBox::valueChanged, this, [this](int value) {
            if (value != shown_)
                moved_ = true;
        });
    }
    void set_text(const std::string& text)
    {
        original_ = qtext(text);
        const auto number = cell_integer(text);
        if (number && *number >= minimum() && *number <= maximum())
            setValue(static_cast<int>(*number));
        else
            setValue(none_ ? -1 : 0);
        shown_ = value();
        typed_.reset();
        moved_ = false;
    }
    QString text_value() const
    {
        if (typed_)
            return *typed_;
        if (!moved_)
            return original_;
        if (none_ && value() == minimum())
            return QStringLiteral("None");
        return QString::number(value());
    }

protected:
    // The arrows, the wheel and the page keys step from the value shown.
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        typed_.reset();
        moved_ = true;
    }
    // A number the positions do not reach is still taken while typing (the
    // spin box alone would drop the digit that passes the last position).
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid)
            return state;
        static const QRegularExpression number(
            QStringLiteral("^ *[+-]?(\\$[0-9A-Fa-f]*|0?[xX][0-9A-Fa-f]*|[0-9]+)$"));
        return number.match(input).hasMatch() ? QValidator::Intermediate : state;
    }

private:
    bool none_;
    QString original_;              // the cell's text when the editor opened
    int shown_ = 0;                 // the value it showed then
    std::optional<QString> typed_;  // the text as last typed, until the arrows step
    bool moved_ = false;            // the value was stepped or set since
};

}  // namespace

TableModel::TableModel(Table& table, const LangStrings& lang, QObject* parent)
    : QAbstractTableModel(parent), table_(&table), lang_(&lang)
{
    in_use_ = table_->rows_in_use();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->row_count();
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_->column_count();
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    const ColumnKind kind = table_->column(col).kind;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (kind == ColumnKind::Check)
            return {};
        return qtext(table_->cell(row, col));
    case Qt::CheckStateRole:
        // Only "Y" is ticked; an empty cell shows unticked.
        if (kind == ColumnKind::Check)
            return table_->cell(row, col) == kTicked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (kind == ColumnKind::RowNumber)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        // Rows after the first empty key are not saved: shown greyed.
        if (row > in_use_)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::BackgroundRole:
        if (row > in_use_)
            return QApplication::palette().brush(QPalette::Active, QPalette::Window);
        return {};
    default:
        return {};
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() == 0)
        return false;
    const int row = index.row() + 1;
    const int col = index.column();
    const ColumnKind kind = table_->column(col).kind;
    std::string text;
    if (role == Qt::CheckStateRole && kind == ColumnKind::Check) {
        const bool ticked = value.toInt() == Qt::Checked;
        text = std::string(ticked ? kTicked : kUnticked);
    } else if (role == Qt::EditRole && kind != ColumnKind::Check) {
        text = value.toString().toStdString();
    } else {
        return false;
    }
    edit_cells({CellChange{row, col, {}, std::move(text)}});
    return true;
}

bool TableModel::edit_cells(std::vector<CellChange> changes)
{
    std::vector<CellChange> real;
    for (CellChange& change : changes) {
        if (change.row < 1 || change.row > table_->row_count() || change.col < 1 ||
            change.col >= table_->column_count())
            continue;
        change.before = table_->cell(change.row, change.col);
        if (change.before != change.after)
            real.push_back(std::move(change));
    }
    if (real.empty())
        return false;
    if (undo_)
        undo_->push(new CellEditCommand(*this, std::move(real)));
    else
        apply_cells(real, true);
    return true;
}

bool TableModel::clear_cells(const QModelIndexList& indexes)
{
    std::vector<CellChange> changes;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.model() != this)
            continue;
        const ColumnKind kind = table_->column(index.column()).kind;
        if (kind == ColumnKind::RowNumber || kind == ColumnKind::Check)
            continue;
        changes.push_back(CellChange{index.row() + 1, index.column(), {}, {}});
    }
    return edit_cells(std::move(changes));
}

void TableModel::apply_cells(const std::vector<CellChange>& changes, bool after)
{
    if (changes.empty())
        return;
    int top = table_->row_count(), bottom = 1, left = table_->column_count() - 1, right = 1;
    // Undo goes backwards, so that a cell named twice ends at its first text.
    const auto apply = [&](const CellChange& change) {
        table_->set_cell(change.row, change.col, after ? change.after : change.before);
        top = std::min(top, change.row);
        bottom = std::max(bottom, change.row);
        left = std::min(left, change.col);
        right = std::max(right, change.col);
    };
    if (after)
        std::for_each(changes.begin(), changes.end(), apply);
    else
        std::for_each(changes.rbegin(), changes.rend(), apply);
    emit dataChanged(index(top - 1, left), index(bottom - 1, right));
    update_rows_in_use();
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (table_->column(index.column()).kind) {
    case ColumnKind::RowNumber: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case ColumnKind::Check: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row numbers stay in view however far the grid scrolls sideways.
        if (section < 0 || section >= table_->row_count())
            return {};
        switch (role) {
        case Qt::DisplayRole: return qtext(table_->cell(section + 1, 0));
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (section + 1 > in_use_)
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        default: return {};
        }
    }
    if (section < 0 || section >= table_->column_count())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = table_->column(section);
    if (role == Qt::DisplayRole)
        return qtext((*lang_)[column.header]);
    if (role == Qt::ToolTipRole && column.hint != 0) {
        std::string hint = (*lang_)[column.hint];
        if (column.kind == ColumnKind::Position && table_->byte_count() > 0)
            hint += (*lang_)[kRangeOpen] + std::to_string(table_->byte_count() - 1) + (*lang_)[kRangeClose];
        return qtext(hint);
    }
    return {};
}

void TableModel::reload()
{
    beginResetModel();
    in_use_ = table_->rows_in_use();
    endResetModel();
}

void TableModel::rows_changed(int first_row)
{
    if (table_->row_count() == 0 || first_row > table_->row_count())
        return;
    first_row = std::max(first_row, 1);
    emit dataChanged(index(first_row - 1, 0), index(table_->row_count() - 1, table_->column_count() - 1));
    update_rows_in_use();
}

void TableModel::update_rows_in_use()
{
    const int now = table_->rows_in_use();
    if (now == in_use_)
        return;
    // Rows between the old and the new end change their shade.
    const int first = std::min(now, in_use_) + 1;
    const int last = std::min(std::max(now, in_use_), table_->row_count());
    in_use_ = now;
    if (first > last)
        return;
    emit dataChanged(index(first - 1, 0), index(last - 1, table_->column_count() - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
    emit headerDataChanged(Qt::Vertical, first - 1, last - 1);
}

void TableModel::texts_changed()
{
    emit headerDataChanged(Qt::Horizontal, 0, table_->column_count() - 1);
}

QWidget* TableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const TableModel* model = table_model(index);
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const Table& table = model->table();
    const Column& column = table.column(index.column());
    switch (column.kind) {
    case ColumnKind::List:
    case ColumnKind::ListOrText: {
        auto* combo = new ChoiceCombo(parent);
        combo->setEditable(column.kind == ColumnKind::ListOrText);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QStringList items;
        const auto words = table.items(index.column());
        items.reserve(static_cast<qsizetype>(words.size()));
        for (const std::string& word : words)
            items.append(qtext(word));
        combo->addItems(items);
        // A word chosen from the open list is the edit: commit and close at once.
        auto* self = const_cast<TableDelegate*>(this);
        connect(combo, &QComboBox::activated, self, [self, combo](int) {
            if (!combo->chosen_from_popup())
                return;
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        return combo;
    }
    case ColumnKind::Position:
        return new PositionBox(parent, table.byte_count(), column.none_item);
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void TableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = dynamic_cast<PositionBox*>(editor)) {
        box->set_text(index.data(Qt::EditRole).toString().toStdString());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int found = combo->findText(text, Qt::MatchExactly);
        if (combo->isEditable()) {
            combo->setCurrentIndex(found);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(found);  // a word not in the list shows nothing chosen
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = dynamic_cast<PositionBox*>(editor)) {
        box->interpretText();
        model->setData(index, box->text_value(), Qt::EditRole);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (combo->currentIndex() >= 0)  // a list cell takes only its words
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QString TableDelegate::elided_text_tooltip(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.text.isEmpty())
        return {};
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The style leaves a margin on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (opt.fontMetrics.horizontalAdvance(opt.text) <= text_rect.width() - 2 * margin)
        return {};
    return opt.text;
}

bool TableDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString tip = elided_text_tooltip(option, index);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace tessera::ui
