#include "ui/mbus/MeterBusDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <system_error>

#include "editors/MeterBusLists.h"
#include "shell/Errors.h"
#include "shell/Xml.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Header.h"
#include "ui/mbus/MeterBusShared.h"
#include "ui/mbus/NewIDNodeDialog.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

using namespace network_editor;

TFMeter_Bus::TFMeter_Bus(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), header_(new HeaderBand(this)),
      L_Bytes_Used_(named<QLabel>(this, "L_Bytes_Used")), tree_(named<QTreeView>(this, "TV_Network")),
      model_(new QStandardItemModel(this)), pages_(named<QTabWidget>(this, "PC_MBus")),
      node_page_(named<QWidget>(pages_, "TS_Nodes")), variable_page_(named<QWidget>(pages_, "TS_Variables")),
      new_id_(new TFNewIDNode(state, this)), Btn_ImportNet_(named<QPushButton>(this, "Btn_ImportNet")),
      Btn_OK_(named<QPushButton>(this, "Btn_OK")), Btn_Cancel_(named<QPushButton>(this, "Btn_Cancel"))
{
    setObjectName(QStringLiteral("TFMeter_Bus"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));
    QFont bold = L_Bytes_Used_->font();
    bold.setBold(true);
    L_Bytes_Used_->setFont(bold);
    header_->trailing()->addWidget(L_Bytes_Used_);

    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setMinimumWidth(tree_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36);
    // Long labels scroll rather than being cut short.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFMeter_Bus::tree_selection_changed);
    // Delete deletes the selected items while the tree has the focus.
    tree_->installEventFilter(this);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PM_Tree"));
    const std::array<void (TFMeter_Bus::*)(), 5> handlers = {
        &TFMeter_Bus::Copy_VariableClick, &TFMeter_Bus::Paste_VariableClick, &TFMeter_Bus::Copy_NodeClick,
        &TFMeter_Bus::Paste_NodeClick, &TFMeter_Bus::Delete_ItemsClick};
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        QAction* act = menu->addAction(qtext(kMenuTexts[i]));
        connect(act, &QAction::triggered, this, handlers[i]);
        menu_actions_[i] = act;
        if (i == PasteNode)
            menu->addSeparator();
    }
    action(PasteVariable)->setEnabled(false);
    action(PasteNode)->setEnabled(false);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(tree_->viewport()->mapToGlobal(at)); });

    build_node_page(node_page_);
    build_variable_page(variable_page_);
    // The pages scroll rather than push the window past the screen at large scales.
    for (QWidget* page : {node_page_, variable_page_}) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        pages_->addTab(scroll, QString());
    }

    for (QPushButton* button : {Btn_ImportNet_, Btn_OK_, Btn_Cancel_})
        button->setAutoDefault(false);
    connect(Btn_ImportNet_, &QPushButton::clicked, this, &TFMeter_Bus::Btn_ImportNetClick);
    connect(Btn_OK_, &QPushButton::clicked, this, &TFMeter_Bus::Btn_OKClick);
    connect(Btn_Cancel_, &QPushButton::clicked, this, &TFMeter_Bus::Btn_CancelClick);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 10, 12, 4);
    body->setSpacing(10);
    body->addWidget(tree_, 2);
    body->addWidget(pages_, 3);

    QHBoxLayout* buttons = buttons_at_right(QMargins(12, 4, 12, 12), {Btn_OK_, Btn_Cancel_});
    buttons->insertWidget(0, Btn_ImportNet_);

    QVBoxLayout* layout = under_header(this, header_);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // First opening: both IDs "1", wireless, every list at its first item.
    NodeFields first;
    first.MBus_Type = kWirelessMBus;
    show_node_fields(first);
    reset_variable_fields();
    apply_variable_layout(kVarListByType);
    Set_Lang();
    update_bytes_label();
    take_baseline();
}

TFMeter_Bus::~TFMeter_Bus() = default;

void TFMeter_Bus::Set_Lang()
{
    const auto t = [this](int entry) { return qtext(state_.text(entry)); };
    const auto c = [this](int entry) { return qcaption(state_.text(entry)); };
    update_title();
    header_->L_SW_Desc()->setText(t(kTitle));
    Btn_OK_->setText(c(kOk));
    Btn_Cancel_->setText(c(kCancel));
    Btn_ImportNet_->setText(c(kImportNetwork));
    pages_->setTabText(0, c(kNodesPage));
    pages_->setTabText(1, c(kVariablesPage));
    CB_Enable_Node_->setText(c(kEnableNode));
    L_Description_->setText(t(kNodeDescription));
    L_MBus_Type_->setText(t(kMBusType));
    RB_Primary_->setText(c(kPrimaryId));
    RB_Secondary_->setText(c(kSecondaryId));
    CB_Node_State_->setText(c(kNodeState));
    CB_Ident_Num_->setText(c(kIdentNum));
    L_Swap_->setText(t(kSwap));
    CB_BCDtoINT_IN_->setText(c(kBcdIn));
    CB_Send_SNK_->setText(c(kSendSndNke));
    CB_Reset_App_->setText(c(kResetApp));
    L_Var_List_->setText(t(kVarList));
    L_Cut_After_->setText(t(kCutAfter));
    L_Frames_->setText(t(kFrames));
    L_ManID_->setText(t(kManufacturerId));
    L_Address_->setText(t(kAddress));
    L_Version_->setText(t(kVersion));
    L_DevType_->setText(t(kDeviceType));
    CB_Key_Enable_->setText(c(kKeyEnable));
    for (int k = 0; k < kMBusKeyBytes; ++k)
        L_Key_[static_cast<std::size_t>(k)]->setText(t(kKey1 + k));
    CB_Node_State_W_->setText(c(kNodeStateW));
    CB_Ident_Num_W_->setText(c(kIdentNumW));
    CB_BCDtoINT_IN_W_->setText(c(kBcdInW));
    L_Swap_W_->setText(t(kSwapW));
    L_Var_List_W_->setText(t(kVarListW));
    CB_Enable_Var_->setText(c(kEnableVariable));
    for (const auto& [l, entry] : var_labels_)
        l->setText(t(entry));
    CB_BCDtoINT_->setText(c(kBcd));
    CB_Conv_Float_->setText(qcaption(kConvFloatText));
    CB_Force_Int32_->setText(c(kForceInt32));
    new_id_->Set_Lang();
    btn_Add_Node_->setText(c(sel_node_ >= 0 && sel_var_ < 0 ? kModifyNode : kAddNode));
    btn_Add_Var_->setText(c(sel_var_ >= 0 ? kModifyVariable : kAddVariable));
    update_bytes_label();
}

// --- Loading and the tree -----------------------------------------------------------------------

bool TFMeter_Bus::FormShow()
{
    MBusNetwork network;
    try {
        network = read_mbus_network(state_.project.file(SectionFile::MBus));
    } catch (const ParseError& error) {
        state_.boxes.error(this, error.what());
        return false;
    }
    pages_->setCurrentIndex(0);
    reload(network);
    if (!state_restored_) {
        restore_window_state(*this, state_);
        state_restored_ = true;
    }
    fit_to_screen(*this);
    return true;
}

void TFMeter_Bus::refresh_fields()
{
    if (sel_node_ < 0) {
        for (QCheckBox* box : {CB_Send_SNK_, CB_Reset_App_, CB_Node_State_, CB_Ident_Num_, CB_BCDtoINT_IN_,
                               CB_Node_State_W_, CB_Ident_Num_W_, CB_BCDtoINT_IN_W_})
            box->setChecked(false);
        CB_Enable_Node_->setChecked(true);
    } else {
        const TNodo& node = nodes_[static_cast<std::size_t>(sel_node_)];
        show_node_fields(node_fields(node));
        if (sel_var_ >= 0)
            show_variable_fields(variable_fields(node.Var_List[static_cast<std::size_t>(sel_var_)]));
        else
            reset_variable_fields();
        apply_variable_layout(node.Var_List_Type);
    }
    btn_Add_Node_->setText(qcaption(state_.text(sel_node_ >= 0 && sel_var_ < 0 ? kModifyNode : kAddNode)));
    btn_Add_Var_->setText(qcaption(state_.text(sel_var_ >= 0 ? kModifyVariable : kAddVariable)));
}

// --- Fields -------------------------------------------------------------------------------------

// --- Layout rules -------------------------------------------------------------------------------

void TFMeter_Bus::update_bytes_label()
{
    L_Bytes_Used_->setText(qtext(state_.text(kBytesUsed)) + QString::number(bytes_used(nodes_)));
}

void TFMeter_Bus::update_paste_actions()
{
    action(PasteVariable)->setEnabled(Copy_Var.has_value());
    action(PasteNode)->setEnabled(Copy_Node.has_value());
}

bool TFMeter_Bus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        Delete_ItemsClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFMeter_Bus::set_changed()
{
    is_change_ = true;
    tree_->expand(root_item()->index());
    update_bytes_label();
    update_title();
}

// The caption, marked with "*" while there are unsaved changes; the mark's
// place holder is only there while it is needed.
void TFMeter_Bus::update_title()
{
    QString title = qtext(state_.text(kCaption));
    if (is_change_)
        title += QStringLiteral("[*]");
    setWindowTitle(title);
    setWindowModified(is_change_);
}

void TFMeter_Bus::take_baseline()
{
    baseline_node_ = node_fields_shown();
    baseline_var_ = variable_fields_shown();
}

bool TFMeter_Bus::fields_pending() const
{
    if (node_fields_shown() != baseline_node_)
        return true;
    // Variable fields mean something only with a node to put them in.
    return sel_node_ >= 0 && variable_fields_shown() != baseline_var_;
}

bool TFMeter_Bus::settle_pending_fields()
{
    const bool node = node_fields_shown() != baseline_node_;
    const bool variable = sel_node_ >= 0 && variable_fields_shown() != baseline_var_;
    for (const bool is_node : {true, false}) {
        if (!(is_node ? node : variable))
            continue;
        const MsgAnswer answer = state_.boxes.show(this, MsgIcon::Confirmation, MsgButtons::YesNoCancel,
                                                   state_.text(is_node ? kPendingNode : kPendingVariable));
        if (answer == MsgAnswer::Cancel)
            return false;
        if (answer == MsgAnswer::Yes && !(is_node ? apply_node_fields() : apply_variable_fields()))
            return false; // the check's error was shown: the fields stay for correcting
    }
    return true;
}

// --- Nodes and variables ------------------------------------------------------------------------

void TFMeter_Bus::btn_Add_NodeClick()
{
    apply_node_fields();
}

bool TFMeter_Bus::apply_node_fields()
{
    const NodeFields fields = node_fields_shown();
    const bool modify = sel_node_ >= 0 && sel_var_ < 0;
    if (const CheckResult failure = check_node_fields(fields, nodes_, modify ? sel_node_ : -1)) {
        state_.boxes.error(this, failure->text(state_.lang));
        return false;
    }
    if (modify) {
        TNodo& node = nodes_[static_cast<std::size_t>(sel_node_)];
        modify_node(node, fields);
        node_item(sel_node_)->setText(qtext(node_label(node)));
    } else {
        nodes_.push_back(node_from_fields(fields));
        append_node_item(nodes_.back());
    }
    baseline_node_ = fields;
    set_changed();
    return true;
}

void TFMeter_Bus::btn_Add_VarClick()
{
    apply_variable_fields();
}

bool TFMeter_Bus::apply_variable_fields()
{
    if (sel_node_ < 0)
        return false;
    const VariableFields fields = variable_fields_shown();
    if (const CheckResult failure = check_variable_fields(fields)) {
        state_.boxes.error(this, failure->text(state_.lang));
        return false;
    }
    TNodo& node = nodes_[static_cast<std::size_t>(sel_node_)];
    const TVariabile variable = variable_from_fields(fields);
    if (sel_var_ >= 0) {
        node.Var_List[static_cast<std::size_t>(sel_var_)] = variable;
        node_item(sel_node_)->child(sel_var_)->setText(qtext(variable_label(variable)));
    } else {
        node.Var_List.push_back(variable);
        node_item(sel_node_)->appendRow(new QStandardItem(qtext(variable_label(variable))));
        tree_->expand(node_item(sel_node_)->index());
    }
    baseline_var_ = fields;
    set_changed();
    return true;
}

// --- OK, Cancel, Import -------------------------------------------------------------------------

void TFMeter_Bus::Btn_OKClick()
{
    if (fields_pending() && !settle_pending_fields())
        return;
    if (const CheckResult failure = check_bytes_used(nodes_)) {
        state_.boxes.error(this, failure->text(state_.lang));
        return;
    }
    if (!state_.boxes.written(this, [this] { write_mbus_network(nodes_, state_.project.file(SectionFile::MBus)); }))
        return;
    nodes_.clear();
    rebuild_tree();
    sel_node_ = -1;
    sel_var_ = -1;
    is_change_ = false;
    update_title();
    accept();
}

void TFMeter_Bus::Btn_CancelClick()
{
    reject();
}

void TFMeter_Bus::reject()
{
    if (has_changes() && !state_.boxes.ask(this, MsgIcon::Confirmation, state_.text(kLeaveQuestion)))
        return;
    QDialog::reject();
}

void TFMeter_Bus::done(int result)
{
    if (isVisible())
        save_window_state(*this, state_);
    QDialog::done(result);
}

} // namespace tessera::ui
