#include "ui/descriptors/InspectBankDialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "compiler/ImageBuilder.h"
#include "shell/ModelCatalogue.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {
enum : int {
    kTitle = 1444,
    kBankFile,
    kOpen,
    kContents,
    kDifferences,
    kCompareWith,
    kChoose,
    kField,
    kFilter = 1252,
    kFilterHint,
    kValue = 1452,
    kOffset,
    kOldValue,
    kNewValue,
    kClose,
    kModel,
    kFromImage,
    kBytes,
    kRecordsInUse,
    kEmpty,
    kNoProblems,
    kCannotRead,
    kNoDifference,
    kFieldsDiffer,
    kBankFiles,
    kAllFiles,
    kWrongLength,
    kBadChecksum,
    kNonZero,
    kInconsistent,
    kUnknownModel,
    kNote,
    kBank,
    kOpenHint,
    kCompareHint,
    kFieldDiffers,
};

int problem_entry(inspect::Problem::Kind kind)
{
    using K = inspect::Problem::Kind;
    switch (kind) {
    case K::WrongLength: return kWrongLength;
    case K::BadChecksum: return kBadChecksum;
    case K::NonZero: return kNonZero;
    case K::Inconsistent: return kInconsistent;
    case K::UnknownModel: return kUnknownModel;
    case K::ModelGuessed: return kNote;
    }
    return kNote;
}

QTreeWidget* make_tree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setColumnCount(3);
    tree->setUniformRowHeights(true);
    tree->setAlternatingRowColors(true);
    tree->header()->setStretchLastSection(true);
    tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    return tree;
}

// The Field column wide enough for every name, those inside closed
// structures too (the tree's own fit sees only the open ones).
void fit_field_column(QTreeWidget* tree)
{
    int widest = 0;
    const int indent = tree->indentation();
    const std::function<void(QTreeWidgetItem*, int)> visit = [&](QTreeWidgetItem* item, int depth) {
        const QFontMetrics metrics(item->font(0));
        widest = std::max(widest, metrics.horizontalAdvance(item->text(0)) + indent * depth);
        for (int i = 0; i < item->childCount(); ++i)
            visit(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 1);
    tree->resizeColumnToContents(0);
    // The margins of the item and of the decoration beside the text.
    const int margins = 3 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 16;
    tree->setColumnWidth(0, std::max(tree->columnWidth(0), widest + margins));
}

QLineEdit* make_path_field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 48);
    return edit;
}

}  // namespace

TFInspectBank::TFInspectBank(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      header_(new HeaderBand(this)),
      L_Bank_(new QLabel(this)),
      E_Bank_(make_path_field(this, "E_Bank")),
      Btn_Open_(new QPushButton(this)),
      L_Model_(new QLabel(this)),
      Tabs_(new QTabWidget(this)),
      E_Filter_(new QLineEdit(this)),
      T_Contents_(make_tree(this, "T_Contents")),
      L_Compare_(new QLabel(this)),
      E_Compare_(make_path_field(this, "E_Compare")),
      Btn_Compare_(new QPushButton(this)),
      T_Diff_(make_tree(this, "T_Diff")),
      L_DiffCount_(new QLabel(this)),
      LB_Problems_(new QListWidget(this)),
      Btn_Close_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFInspectBank"));
    Btn_Open_->setObjectName(QStringLiteral("Btn_Open"));
    Btn_Compare_->setObjectName(QStringLiteral("Btn_Compare"));
    Btn_Close_->setObjectName(QStringLiteral("Btn_Close"));
    L_Model_->setObjectName(QStringLiteral("L_Model"));
    L_Model_->setWordWrap(true);
    L_Model_->setTextFormat(Qt::PlainText);
    L_DiffCount_->setObjectName(QStringLiteral("L_DiffCount"));
    L_DiffCount_->setWordWrap(true);
    LB_Problems_->setObjectName(QStringLiteral("LB_Problems"));
    LB_Problems_->setWordWrap(true);
    // A few lines: most files have no problem or one.
    LB_Problems_->setFixedHeight(LB_Problems_->fontMetrics().height() * 4);
    Tabs_->setObjectName(QStringLiteral("Tabs"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    for (QPushButton* b : {Btn_Open_, Btn_Compare_, Btn_Close_})
        b->setAutoDefault(false);
    connect(Btn_Open_, &QPushButton::clicked, this, &TFInspectBank::Btn_OpenClick);
    connect(Btn_Compare_, &QPushButton::clicked, this, &TFInspectBank::Btn_CompareClick);
    connect(Btn_Close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* file_row = new QHBoxLayout;
    file_row->addWidget(L_Bank_);
    file_row->addWidget(E_Bank_, 1);
    file_row->addWidget(Btn_Open_);

    auto* contents = new QWidget(Tabs_);
    auto* contents_layout = new QVBoxLayout(contents);
    E_Filter_->setObjectName(QStringLiteral("E_Filter"));
    E_Filter_->setClearButtonEnabled(true);
    connect(E_Filter_, &QLineEdit::textChanged, this, &TFInspectBank::apply_filter);
    contents_layout->addWidget(E_Filter_);
    contents_layout->addWidget(T_Contents_);
    auto* differences = new QWidget(Tabs_);
    auto* compare_row = new QHBoxLayout;
    compare_row->addWidget(L_Compare_);
    compare_row->addWidget(E_Compare_, 1);
    compare_row->addWidget(Btn_Compare_);
    auto* differences_layout = new QVBoxLayout(differences);
    differences_layout->addLayout(compare_row);
    differences_layout->addWidget(L_DiffCount_);
    differences_layout->addWidget(T_Diff_, 1);
    Tabs_->addTab(contents, QString());
    Tabs_->addTab(differences, QString());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_Close_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(8);
    body->addLayout(file_row);
    body->addWidget(L_Model_);
    body->addWidget(Tabs_, 1);
    body->addWidget(LB_Problems_);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);

    Set_Lang();
}

void TFInspectBank::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kTitle)));
    header_->L_SW_Desc()->setText(qtext(state_.text(kTitle)));
    L_Bank_->setText(qtext(state_.text(kBankFile)));
    Btn_Open_->setText(qcaption(state_.text(kOpen)));
    L_Compare_->setText(qtext(state_.text(kCompareWith)));
    Btn_Compare_->setText(qcaption(state_.text(kChoose)));
    Btn_Close_->setText(qcaption(state_.text(kClose)));
    E_Filter_->setPlaceholderText(qtext(state_.text(kFilter)));
    E_Filter_->setToolTip(qtext(state_.text(kFilterHint)));
    Tabs_->setTabText(0, qcaption(state_.text(kContents)));
    Tabs_->setTabText(1, qcaption(state_.text(kDifferences)));
    T_Contents_->setHeaderLabels(
        {qtext(state_.text(kField)), qtext(state_.text(kValue)), qtext(state_.text(kOffset))});
    T_Diff_->setHeaderLabels(
        {qtext(state_.text(kField)), qtext(state_.text(kOldValue)), qtext(state_.text(kNewValue))});
    // The composed lines follow the language too.
    show_inspection();
    show_diff();
}

void TFInspectBank::FormShow()
{
    // Roomy for the tree, but within the screen at any scaling.
    const int line = fontMetrics().height();
    QSize size(line * 56, line * 44);
    if (const QScreen* shown_on = screen())
        size = size.boundedTo(shown_on->availableGeometry().size() * 9 / 10);
    resize(size);
    if (bank_ || !bank_error_.empty() || !state_.project.is_open())
        return;
    const std::filesystem::path bin = state_.project.bin_dir();
    const char* name = compiler::image_kind(state_.model) == compiler::ImageKind::TwoBanks ? "bank1.bin" : "bank.bin";
    std::error_code ec;
    if (std::filesystem::is_regular_file(bin / name, ec))
        open_bank(bin / name);
}

void TFInspectBank::open_bank(const std::filesystem::path& path)
{
    bank_path_ = path;
    bank_.reset();
    const inspect::BankFile file = inspect::read_bank_file(path);
    bank_error_ = file.error;
    if (file.error.empty())
        bank_ = inspect::inspect_image(file.bytes, state_.model);
    show_inspection();
    show_diff();
}

void TFInspectBank::compare_with(const std::filesystem::path& path)
{
    other_path_ = path;
    other_.reset();
    const inspect::BankFile file = inspect::read_bank_file(path);
    other_error_ = file.error;
    if (file.error.empty())
        other_ = inspect::inspect_image(file.bytes, state_.model);
    show_diff();
    show_inspection();  // its problems join the list
    Tabs_->setCurrentIndex(1);
}

std::optional<std::filesystem::path> TFInspectBank::choose_file(int title)
{
    const std::filesystem::path start = state_.project.is_open() ? state_.project.bin_dir() : state_.paths.ProjectsRoot;
    QFileDialog dialog(this, qtext(state_.text(title)), qtext(start.string()));
    dialog.setObjectName(QStringLiteral("OpenDialog_Bank"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(qtext(state_.text(kBankFiles)) + QStringLiteral(" (*.bin);;") +
                         qtext(state_.text(kAllFiles)) + QStringLiteral(" (*)"));
    if (run_dialog(state_, dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void TFInspectBank::Btn_OpenClick()
{
    if (const auto path = choose_file(kBankFile))
        open_bank(*path);
}

void TFInspectBank::Btn_CompareClick()
{
    if (const auto path = choose_file(kCompareWith))
        compare_with(*path);
}

void TFInspectBank::add_problems(const inspect::Inspection& in, const QString& file)
{
    for (const inspect::Problem& p : in.problems) {
        auto* item = new QListWidgetItem(file + QStringLiteral(": ") + qtext(state_.text(problem_entry(p.kind))) +
                                             QStringLiteral(": ") + qtext(p.text),
                                         LB_Problems_);
        item->setData(Qt::UserRole, static_cast<int>(p.kind));
    }
}

void TFInspectBank::show_inspection()
{
    T_Contents_->clear();
    LB_Problems_->clear();
    E_Bank_->setText(qtext(bank_path_.string()));
    E_Compare_->setText(qtext(other_path_.string()));
    const QString name = qtext(bank_path_.filename().string());
    if (!bank_error_.empty())
        LB_Problems_->addItem(qtext(state_.text(kCannotRead)) + qtext(bank_error_));
    if (!other_error_.empty())
        LB_Problems_->addItem(qtext(state_.text(kCannotRead)) + qtext(other_error_));
    if (!bank_) {
        L_Model_->setText(bank_error_.empty() ? qtext(state_.text(kOpenHint)) : QString());
        return;
    }
    const inspect::Inspection& in = *bank_;
    QString model = qtext(state_.text(kModel)) + QString::number(in.model);
    if (is_known_model(in.model))
        model += QStringLiteral(" ") + qtext(model_code(in.model)) + QStringLiteral(" - ") +
                 qtext(model_description(in.model));
    if (in.bank)
        model += qtext(state_.text(kBank)) + QString::number(in.bank);
    if (in.model_from_image)
        model += qtext(state_.text(kFromImage));
    model += QStringLiteral(", ") + QString::number(in.length) + qtext(state_.text(kBytes));
    L_Model_->setText(model);

    T_Contents_->setUpdatesEnabled(false);
    for (const inspect::Structure& s : in.structures) {
        auto* top = new QTreeWidgetItem(T_Contents_);
        top->setText(0, qtext(s.name));
        if (!s.records.empty())
            top->setText(1, QString::number(s.records_in_use()) + qtext(state_.text(kRecordsInUse)) +
                                QString::number(s.records_empty()) + qtext(state_.text(kEmpty)));
        top->setText(2, QString::number(s.offset));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (const inspect::Field& f : s.fields)
            new QTreeWidgetItem(top, {qtext(f.name), qtext(f.value), QString::number(f.offset)});
        for (const inspect::Record& r : s.records) {
            if (r.empty)
                continue;
            if (r.fields.size() == 1) {
                new QTreeWidgetItem(top, {qtext(r.name), qtext(r.fields.front().value), QString::number(r.offset)});
                continue;
            }
            // The record's line names it by its key, so a frame is found by reading the list.
            auto* record =
                new QTreeWidgetItem(top, {qtext(r.name), qtext(inspect::record_key(r)), QString::number(r.offset)});
            for (const inspect::Field& f : r.fields)
                new QTreeWidgetItem(record, {qtext(f.name), qtext(f.value), QString::number(f.offset)});
        }
    }
    // The first structure open, so the window does not start as a bare list.
    if (T_Contents_->topLevelItemCount() > 0)
        T_Contents_->topLevelItem(0)->setExpanded(true);
    apply_filter();
    T_Contents_->setUpdatesEnabled(true);
    fit_field_column(T_Contents_);
    T_Contents_->resizeColumnToContents(1);

    add_problems(in, name);
    if (other_)
        add_problems(*other_, qtext(other_path_.filename().string()));
    if (LB_Problems_->count() == 0)
        LB_Problems_->addItem(qtext(state_.text(kNoProblems)));
}

void TFInspectBank::set_filter(const QString& text)
{
    E_Filter_->setText(text);
    apply_filter();
}

void TFInspectBank::apply_filter()
{
    const QString text = E_Filter_->text().trimmed();
    const auto holds = [&](const QTreeWidgetItem* item) {
        return item->text(0).contains(text, Qt::CaseInsensitive) || item->text(1).contains(text, Qt::CaseInsensitive);
    };
    for (int i = 0; i < T_Contents_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = T_Contents_->topLevelItem(i);
        // A structure found by its name shows all of it.
        const bool whole = text.isEmpty() || holds(top);
        bool any = false;
        for (int r = 0; r < top->childCount(); ++r) {
            QTreeWidgetItem* line = top->child(r);
            bool shown = whole || holds(line);
            for (int f = 0; f < line->childCount() && !shown; ++f)
                shown = holds(line->child(f));
            // A record found by any of its fields shows all of them, so it can be read whole.
            for (int f = 0; f < line->childCount(); ++f)
                line->child(f)->setHidden(false);
            line->setHidden(!shown);
            any |= shown;
        }
        top->setHidden(!whole && !any);
        if (!text.isEmpty() && any && !whole)
            top->setExpanded(true);
    }
}

void TFInspectBank::show_diff()
{
    T_Diff_->clear();
    if (!bank_ || !other_) {
        L_DiffCount_->setText(qtext(state_.text(kCompareHint)));
        return;
    }
    const std::vector<inspect::Change> changes = inspect::diff_inspections(*bank_, *other_);
    L_DiffCount_->setText(changes.empty() ? qtext(state_.text(kNoDifference))
                                          : QString::number(changes.size()) +
                                                qtext(state_.text(changes.size() == 1 ? kFieldDiffers : kFieldsDiffer)));
    QTreeWidgetItem* top = nullptr;
    QTreeWidgetItem* record = nullptr;
    for (const inspect::Change& c : changes) {
        if (!top || top->text(0) != qtext(c.structure)) {
            top = new QTreeWidgetItem(T_Diff_, {qtext(c.structure)});
            top->setExpanded(true);
            record = nullptr;
        }
        QTreeWidgetItem* parent = top;
        if (!c.record.empty()) {
            if (!record || record->text(0) != qtext(c.record)) {
                record = new QTreeWidgetItem(top, {qtext(c.record)});
                record->setExpanded(true);
            }
            parent = record;
        }
        new QTreeWidgetItem(parent, {qtext(c.field), qtext(c.old_value), qtext(c.new_value)});
    }
    fit_field_column(T_Diff_);
    T_Diff_->resizeColumnToContents(1);
}

}  // namespace tessera::ui
