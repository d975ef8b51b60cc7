#include "ui/shell/ParGenDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/Errors.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/common/Text.h"

namespace tessera::ui {

namespace {

enum : int {
    kCaption = 90,
    kHeading,
    kOk,
    kCancel,
    kCollapseHint = 121,
    kExpandHint,
    kLeaveQuestion = 167,
    kUnreadableDefaultsEntry = 1487,
    kReplaceUnreadableEntry = 1430,
};

QString group_name(CommGroup id)
{
    using G = CommGroup;
    switch (id) {
    case G::Knx:
    case G::KnxTunnel: return QStringLiteral("GB_KNX");
    case G::ModbusMaster: return QStringLiteral("GB_Modbus_Master");
    case G::ModbusSlave: return QStringLiteral("GB_Modbus_Slave");
    case G::ModbusTcpMaster: return QStringLiteral("GB_Modbus_TCP_Master");
    case G::ModbusTcpSlave: return QStringLiteral("GB_Modbus_TCP_Slave");
    case G::Ethernet: return QStringLiteral("GB_Ethernet");
    case G::Can: return QStringLiteral("GB_CAN");
    case G::CanOpen: return QStringLiteral("GB_CANopen");
    case G::DeviceNetMaster: return QStringLiteral("GB_DNET_Master");
    case G::DeviceNetSlave: return QStringLiteral("GB_DNET_Slave");
    case G::J1939: return QStringLiteral("GB_J1939");
    case G::MBusOptions: return QStringLiteral("GB_MBus_Options");
    case G::MBus: return QStringLiteral("GB_MBus");
    case G::WMBus: return QStringLiteral("GB_wMBus");
    case G::Dmx: return QStringLiteral("GB_DMX");
    case G::Profinet: return QStringLiteral("GB_PROFINET");
    case G::EtherNetIp: return QStringLiteral("GB_EtherNetIP");
    case G::Snmp: return QStringLiteral("GB_SNMP");
    }
    return QStringLiteral("GB_Group");
}

bool is_mbus_option(const ParGenField& field)
{
    return field.element == "MBus_Options_Wire_Present" || field.element == "MBus_Options_Wireless_Present";
}

}  // namespace

TFParGen::TFParGen(AppState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      header_(new HeaderBand(this)),
      Btn_OK_(new QPushButton(this)),
      Btn_Cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFParGen"));
    Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    Btn_OK_->setAutoDefault(false);
    Btn_Cancel_->setAutoDefault(false);
    connect(Btn_OK_, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);

    auto* groups = new QVBoxLayout;
    groups->setContentsMargins(12, 10, 12, 4);
    groups->setSpacing(8);
    for (CommGroup id : pargen_groups(state.model))
        build_group(id, groups);

    QVBoxLayout* layout = under_header(this, header_);
    layout->addLayout(groups);
    layout->addStretch(1);
    layout->addLayout(buttons_at_right(QMargins(12, 4, 12, 12), {Btn_OK_, Btn_Cancel_}));
    // The window follows its contents: collapsing a group moves the ones below it up.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Set_Lang();
}

void TFParGen::build_group(CommGroup id, QVBoxLayout* layout)
{
    const ParGenGroup& table = pargen_group(id);
    Group group;
    group.id = id;

    auto* box = new QFrame(this);
    box->setObjectName(group_name(id));
    box->setFrameShape(QFrame::StyledPanel);
    group.box = box;

    group.caption = new QLabel(box);
    QFont bold = group.caption->font();
    bold.setBold(true);
    group.caption->setFont(bold);
    group.collapse = new QToolButton(box);
    group.collapse->setObjectName(QStringLiteral("Btn_Collapse_") + group_name(id).mid(3));
    group.collapse->setArrowType(Qt::UpArrow);
    group.expand = new QToolButton(box);
    group.expand->setObjectName(QStringLiteral("Btn_Expand_") + group_name(id).mid(3));
    group.expand->setArrowType(Qt::DownArrow);
    texts_.push_back({group.caption, table.caption_entry, 0});

    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(group.caption);
    title->addStretch(1);
    title->addWidget(group.collapse);
    title->addWidget(group.expand);

    group.body = new QWidget(box);
    auto* form = new QFormLayout(group.body);
    form->setContentsMargins(0, 4, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    // Rows: fields with the same row number share a line; a check box in the
    // row stands in the label column.
    std::vector<QLineEdit*> octets;
    for (std::size_t i = 0; i < table.fields.size();) {
        const int row = table.fields[i].row;
        std::vector<const ParGenField*> fields;
        for (; i < table.fields.size() && table.fields[i].row == row; ++i)
            fields.push_back(&table.fields[i]);

        QWidget* label = nullptr;
        std::vector<QWidget*> editors;
        for (const ParGenField* field : fields) {
            QWidget* control = make_control(*field, group.body);
            controls_.push_back({field, control});
            if (field->kind == ParGenKind::Check) {
                label = control;
                texts_.push_back({control, field->label_entry, 0});
            } else {
                editors.push_back(control);
            }
            if (field->kind == ParGenKind::Octet)
                octets.push_back(static_cast<QLineEdit*>(control));
        }
        if (!label) {
            const auto first = std::find_if(fields.begin(), fields.end(),
                                            [](const ParGenField* f) { return f->label_entry != 0; });
            auto* text = new QLabel(group.body);
            if (first != fields.end())
                texts_.push_back({text, (*first)->label_entry, (*first)->label_entry2});
            label = text;
        }
        if (editors.empty()) {
            form->addRow(label);
        } else if (editors.size() == 1) {
            form->addRow(label, editors.front());
        } else {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 0, 0, 0);
            for (QWidget* editor : editors)
                line->addWidget(editor);
            line->addStretch(1);
            form->addRow(label, line);
        }
    }
    // "." in an octet moves on to the next octet of the same group.
    for (std::size_t k = 0; k < octets.size(); ++k)
        next_octet_[octets[k]] = k + 1 < octets.size() ? octets[k + 1] : nullptr;

    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(8, 6, 8, 8);
    inner->addLayout(title);
    inner->addWidget(group.body);
    layout->addWidget(box);

    groups_.push_back(group);
    const std::size_t index = groups_.size() - 1;
    connect(group.collapse, &QToolButton::clicked, this, [this, index] { set_expanded(groups_[index], false); });
    connect(group.expand, &QToolButton::clicked, this, [this, index] { set_expanded(groups_[index], true); });
}

QWidget* TFParGen::make_control(const ParGenField& field, QWidget* parent)
{
    const QString name = qtext(field.control);
    switch (field.kind) {
    case ParGenKind::Choice: {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(name);
        combo->setEnabled(!field.always_disabled);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        fill_choices(combo, field);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, &field] {
            changed();
            if (!loading_ && is_mbus_option(field))
                mbus_option_changed(field);
        });
        return combo;
    }
    case ParGenKind::Check: {
        auto* box = new QCheckBox(parent);
        box->setObjectName(name);
        connect(box, &QCheckBox::clicked, this, &TFParGen::changed);
        return box;
    }
    default: break;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    const int digit = edit->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    switch (field.kind) {
    case ParGenKind::Octet:
        edit->setFixedWidth(digit * 5);
        edit->installEventFilter(this);
        break;
    case ParGenKind::Name:
        edit->setMaxLength(kStationNameMaxLength);
        edit->setMinimumWidth(digit * 18);
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { station_name_edited(edit); });
        break;
    case ParGenKind::Fixed:
        edit->setReadOnly(true);
        edit->setFixedWidth(digit * 9);
        break;
    default: edit->setFixedWidth(digit * 12); break;
    }
    connect(edit, &QLineEdit::textChanged, this, &TFParGen::changed);
    return edit;
}

void TFParGen::fill_choices(QComboBox* combo, const ParGenField& field)
{
    const QSignalBlocker quiet(combo);
    const int index = combo->currentIndex();
    combo->clear();
    for (const ParGenChoice& item : field.choices)
        combo->addItem(qtext(item.entry ? std::string_view(state_.text(item.entry)) : item.text));
    combo->setCurrentIndex(index);
}

const TFParGen::Group* TFParGen::group(CommGroup id) const
{
    for (const Group& g : groups_)
        if (g.id == id)
            return &g;
    return nullptr;
}

void TFParGen::set_expanded(Group& group, bool expanded)
{
    group.expanded = expanded;
    group.body->setVisible(expanded);
    group.box->layout()->activate();  // the box first, so the window sees its new size
    relayout();
}

void TFParGen::arrange_groups()
{
    const std::vector<CommGroup> shown = pargen_visible_groups(values());
    for (Group& g : groups_)
        g.box->setVisible(std::find(shown.begin(), shown.end(), g.id) != shown.end());
    relayout();
}

void TFParGen::relayout()
{
    // Resize at once, so the groups below move up or down with the change.
    if (layout())
        layout()->activate();
}

void TFParGen::changed()
{
    if (!loading_)
        is_change_ = true;
}

void TFParGen::mbus_option_changed(const ParGenField& field)
{
    ParGenValues current = values();
    if (const CheckResult failure = apply_mbus_option_rule(current, field.element)) {
        state_.boxes.error(this, failure->text(state_.lang));
        for (const Control& control : controls_)
            if (control.field == &field) {
                const QSignalBlocker quiet(control.widget);
                static_cast<QComboBox*>(control.widget)->setCurrentIndex(current.choice(field.element));
            }
    }
    arrange_groups();
}

void TFParGen::station_name_edited(QLineEdit* edit)
{
    const QString lower = edit->text().toLower();
    if (lower == edit->text())
        return;
    const int cursor = edit->cursorPosition();
    edit->setText(lower.left(kStationNameMaxLength));
    edit->setCursorPosition(cursor);
}

bool TFParGen::move_to_next_octet(QLineEdit* edit)
{
    const auto it = next_octet_.find(edit);
    if (it == next_octet_.end())
        return false;
    QLineEdit* next = it->second;
    if (next && next->isEnabled() && next->isVisible() && next->focusPolicy() != Qt::NoFocus)
        next->setFocus(Qt::TabFocusReason);  // selects the octet, ready to be typed over
    return true;
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QStringLiteral(".") && next_octet_.contains(watched))
            return move_to_next_octet(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

bool TFParGen::event(QEvent* event)
{
    // Keep the title bar reachable: a window activated above the screen comes down to its top.
    if (event->type() == QEvent::WindowActivate && screen()) {
        const int top = screen()->availableGeometry().top();
        if (frameGeometry().top() < top)
            move(x(), top);
    }
    return QDialog::event(event);
}

ParGenValues TFParGen::values() const
{
    ParGenValues out(state_.model);
    for (const Control& control : controls_) {
        const ParGenField& field = *control.field;
        switch (field.kind) {
        case ParGenKind::Choice:
            out.set_choice(field.element, static_cast<QComboBox*>(control.widget)->currentIndex());
            break;
        case ParGenKind::Check:
            out.set_checked(field.element, static_cast<QCheckBox*>(control.widget)->isChecked());
            break;
        case ParGenKind::Fixed: break;  // always its default
        default: out.set_text(field.element, static_cast<QLineEdit*>(control.widget)->text().toStdString()); break;
        }
    }
    return out;
}

void TFParGen::FormShow()
{
    const std::filesystem::path& path = state_.project.file(SectionFile::ParGen);
    const ParGenRead read = read_pargen(path, state_.model);

    loading_ = true;
    for (const Control& control : controls_) {
        const ParGenField& field = *control.field;
        switch (field.kind) {
        case ParGenKind::Choice:
            static_cast<QComboBox*>(control.widget)->setCurrentIndex(read.values.choice(field.element));
            break;
        case ParGenKind::Check:
            static_cast<QCheckBox*>(control.widget)->setChecked(read.values.checked(field.element));
            break;
        default: static_cast<QLineEdit*>(control.widget)->setText(qtext(read.values.text(field.element))); break;
        }
    }
    loading_ = false;
    arrange_groups();
    is_change_ = false;

    // The defaults shown replace a document that could not be read; say so
    // once, before OK overwrites it.
    unreadable_.clear();
    if (read.unreadable()) {
        unreadable_ = ParseError(path, read.error).what();
        state_.boxes.warning(this, unreadable_ + "\n\n" + state_.text(kUnreadableDefaultsEntry));
    }
}

void TFParGen::Set_Lang()
{
    setWindowTitle(qtext(state_.text(kCaption)));
    header_->L_SW_Desc()->setText(qtext(state_.text(kHeading)));
    Btn_OK_->setText(qtext(state_.text(kOk)));
    Btn_Cancel_->setText(qtext(state_.text(kCancel)));
    for (const Group& g : groups_) {
        g.collapse->setToolTip(qtext(state_.text(kCollapseHint)));
        g.expand->setToolTip(qtext(state_.text(kExpandHint)));
    }
    for (const TextSlot& slot : texts_) {
        QString text = qtext(state_.text(slot.entry));
        if (slot.entry2)
            text += QLatin1Char('\n') + qtext(state_.text(slot.entry2));
        if (auto* label = qobject_cast<QLabel*>(slot.widget))
            label->setText(text);
        else if (auto* box = qobject_cast<QCheckBox*>(slot.widget))
            box->setText(text);
    }
    // Choice items that are texts of the table follow the language.
    const bool was_loading = loading_;
    loading_ = true;
    for (const Control& control : controls_)
        if (control.field->kind == ParGenKind::Choice &&
            std::any_of(control.field->choices.begin(), control.field->choices.end(),
                        [](const ParGenChoice& c) { return c.entry != 0; }))
            fill_choices(static_cast<QComboBox*>(control.widget), *control.field);
    loading_ = was_loading;
}

void TFParGen::Btn_OKClick()
{
    const ParGenValues current = values();
    if (const CheckResult failure = Controllo_Dati(current)) {
        state_.boxes.error(this, failure->text(state_.lang));
        return;
    }
    if (!unreadable_.empty() &&
        !state_.boxes.ask(this, MsgIcon::Warning, unreadable_ + "\n\n" + state_.text(kReplaceUnreadableEntry)))
        return;
    if (!state_.boxes.written(this, [&] { write_pargen(current, state_.project.file(SectionFile::ParGen)); }))
        return;
    unreadable_.clear();
    accept();
}

void TFParGen::Btn_CancelClick()
{
    if (is_change_ && !state_.boxes.ask(this, MsgIcon::Confirmation, state_.text(kLeaveQuestion)))
        return;
    reject();
}

}  // namespace tessera::ui
