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
#include "ui/common/Header.h"
#include "ui/mbus/NewIDNodeDialog.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

namespace {

constexpr int kCaption = 743;
constexpr int kTitle = 744;
constexpr int kOk = 745;
constexpr int kCancel = 746;
constexpr int kImportNetwork = 747;
constexpr int kNodesPage = 748;
constexpr int kVariablesPage = 749;
constexpr int kEnableNode = 750;
constexpr int kNodeDescription = 751;
constexpr int kPrimaryId = 752;
constexpr int kSecondaryId = 753;
constexpr int kNodeState = 754;
constexpr int kIdentNum = 755;
constexpr int kSwap = 756;
constexpr int kBcdIn = 757;
constexpr int kSendSndNke = 758;
constexpr int kResetApp = 759;
constexpr int kVarList = 760;
constexpr int kCutAfter = 761;
constexpr int kFrames = 762;
constexpr int kAddNode = 763;
constexpr int kModifyNode = 764;
constexpr int kEnableVariable = 765;
constexpr int kVarDescription = 766;
constexpr int kTypeOfData = 767;
constexpr int kVifAscii = 768;
constexpr int kFunctionField = 769;
constexpr int kDimension = 770;
constexpr int kLength = 771;
constexpr int kUnit = 772;
constexpr int kStorageNumber = 774;
constexpr int kTariff = 775;
constexpr int kVife = 776;
constexpr int kBcd = 777;
constexpr int kPosition = 780;
constexpr int kAddVariable = 781;
constexpr int kModifyVariable = 782;
constexpr int kDeleteAll = 790;
constexpr int kDeleteNode = 791;
constexpr int kDeleteVariable = 792;
constexpr int kSelectVariable = 793;
constexpr int kSelectVariableOfNode = 794;
constexpr int kSelectNode = 795;
constexpr int kCopyVariableFirst = 796;
constexpr int kSelectNodeForVariable = 797;
constexpr int kLeaveQuestion = 798;
constexpr int kBytesUsed = 800;
constexpr int kMBusType = 802;
constexpr int kManufacturerId = 803;
constexpr int kAddress = 804;
constexpr int kVersion = 805;
constexpr int kDeviceType = 806;
constexpr int kKeyEnable = 807;
constexpr int kKey1 = 808;
constexpr int kNodeStateW = 824;
constexpr int kIdentNumW = 825;
constexpr int kBcdInW = 826;
constexpr int kSwapW = 827;
constexpr int kVarListW = 828;
constexpr int kPostOperation = 920;
constexpr int kForceInt32 = 971;
constexpr int kImportRefused = 1181;
constexpr int kNotNetworkFirst = 1170; // "...its root element is <" root
constexpr int kNotNetworkLast = 1171;  // ">, ... Nothing was changed."
constexpr int kImportReplaces = 1172;  // N " nodes shown are replaced by the " M
constexpr int kImportReplacesLast = 1173;
constexpr int kPendingNode = 1174;
constexpr int kPendingVariable = 1175;
constexpr int kDeleteSelected = 1176; // N " selected items ..."

// Texts the window keeps whatever the language.
constexpr std::string_view kRootText = "M-Bus Network";
constexpr std::string_view kConvFloatText = "Convert in Float";
constexpr std::array<std::string_view, 5> kMenuTexts = {"Copy Variable", "Paste Variable", "Copy Node",
                                                        "Paste Node", "Delete Items"};
constexpr std::string_view kImportFilter = "XML File (*.xml)";

template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <std::size_t N> void fill(QComboBox* combo, const std::string_view (&items)[N])
{
    for (std::string_view item : items)
        combo->addItem(qtext(item));
}

int index_of(const QComboBox* combo)
{
    return std::max(combo->currentIndex(), 0);
}

void set_index(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

std::string text_of(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

void restore_window_state(QWidget& window, const AppState& state)
{
    if (state.paths.ProgramDir.empty())
        return;
    const WindowState saved =
        read_window_state(window_state_file(state.paths.ProgramDir), window.objectName());
    if (!saved.geometry.isEmpty())
        window.restoreGeometry(saved.geometry);
}

void save_window_state(const QWidget& window, const AppState& state)
{
    if (state.paths.ProgramDir.empty())
        return;
    WindowState now;
    now.geometry = window.saveGeometry();
    write_window_state(window_state_file(state.paths.ProgramDir), window.objectName(), now);
}

} // namespace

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

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 4, 12, 12);
    buttons->addWidget(Btn_ImportNet_);
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK_);
    buttons->addWidget(Btn_Cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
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

void TFMeter_Bus::build_node_page(QWidget* page)
{
    CB_Enable_Node_ = named<QCheckBox>(page, "CB_Enable_Node");
    L_Description_ = new QLabel(page);
    E_Description_ = named<QLineEdit>(page, "E_Description");
    L_MBus_Type_ = new QLabel(page);
    CB_MBus_Type_ = named<QComboBox>(page, "CB_MBus_Type");
    fill(CB_MBus_Type_, mbus::kMBusTypeList);
    connect(CB_MBus_Type_, &QComboBox::currentIndexChanged, this, &TFMeter_Bus::apply_mbus_type_layout);
    const int digit = E_Description_->fontMetrics().horizontalAdvance(QLatin1Char('0'));

    auto* top = new QFormLayout;
    top->addRow(CB_Enable_Node_);
    top->addRow(L_Description_, E_Description_);
    top->addRow(L_MBus_Type_, CB_MBus_Type_);

    // Wired meters
    GB_Wired_ = named<QGroupBox>(page, "GB_Wired");
    RB_Primary_ = named<QRadioButton>(GB_Wired_, "RB_Primary");
    RB_Secondary_ = named<QRadioButton>(GB_Wired_, "RB_Secondary");
    E_ID_Primary_ = named<QLineEdit>(GB_Wired_, "E_ID_Primary");
    E_ID_Secondary_ = named<QLineEdit>(GB_Wired_, "E_ID_Secondary");
    E_ID_Primary_->setFixedWidth(digit * 12);
    E_ID_Secondary_->setFixedWidth(digit * 12);
    CB_Node_State_ = named<QCheckBox>(GB_Wired_, "CB_Node_State");
    CB_Ident_Num_ = named<QCheckBox>(GB_Wired_, "CB_Ident_Num");
    L_Swap_ = new QLabel(GB_Wired_);
    CB_Swap_ = named<QComboBox>(GB_Wired_, "CB_Swap");
    fill(CB_Swap_, mbus::kSwapList);
    CB_BCDtoINT_IN_ = named<QCheckBox>(GB_Wired_, "CB_BCDtoINT_IN");
    CB_Send_SNK_ = named<QCheckBox>(GB_Wired_, "CB_Send_SNK");
    CB_Reset_App_ = named<QCheckBox>(GB_Wired_, "CB_Reset_App");
    L_Var_List_ = new QLabel(GB_Wired_);
    CB_Var_List_ = named<QComboBox>(GB_Wired_, "CB_Var_List");
    fill(CB_Var_List_, mbus::kVariablesListTypeList);
    L_Cut_After_ = new QLabel(GB_Wired_);
    CB_Cut_After_ = named<QComboBox>(GB_Wired_, "CB_Cut_After");
    for (int i = 1; i <= mbus::kCutAfterListSize; ++i)
        CB_Cut_After_->addItem(QString::number(i));
    L_Frames_ = new QLabel(GB_Wired_);

    auto* wired = new QGridLayout(GB_Wired_);
    wired->addWidget(RB_Primary_, 0, 0);
    wired->addWidget(E_ID_Primary_, 0, 1);
    wired->addWidget(RB_Secondary_, 1, 0);
    wired->addWidget(E_ID_Secondary_, 1, 1);
    wired->addWidget(CB_Node_State_, 2, 0, 1, 3);
    wired->addWidget(CB_Ident_Num_, 3, 0, 1, 3);
    wired->addWidget(L_Swap_, 4, 0);
    wired->addWidget(CB_Swap_, 4, 1);
    wired->addWidget(CB_BCDtoINT_IN_, 5, 0, 1, 3);
    wired->addWidget(CB_Send_SNK_, 6, 0, 1, 3);
    wired->addWidget(CB_Reset_App_, 7, 0, 1, 3);
    wired->addWidget(L_Var_List_, 8, 0);
    wired->addWidget(CB_Var_List_, 8, 1);
    wired->addWidget(L_Cut_After_, 9, 0);
    auto* cut = new QHBoxLayout;
    cut->addWidget(CB_Cut_After_);
    cut->addWidget(L_Frames_);
    cut->addStretch(1);
    wired->addLayout(cut, 9, 1, 1, 2);
    wired->setColumnStretch(2, 1);

    // Wireless meters
    GB_Wireless_ = named<QGroupBox>(page, "GB_Wireless");
    L_ManID_ = new QLabel(GB_Wireless_);
    E_ManID_ = named<QLineEdit>(GB_Wireless_, "E_ManID");
    L_Address_ = new QLabel(GB_Wireless_);
    E_Address_ = named<QLineEdit>(GB_Wireless_, "E_Address");
    L_Version_ = new QLabel(GB_Wireless_);
    E_Version_ = named<QLineEdit>(GB_Wireless_, "E_Version");
    L_DevType_ = new QLabel(GB_Wireless_);
    E_DevType_ = named<QLineEdit>(GB_Wireless_, "E_DevType");
    for (QLineEdit* edit : {E_ManID_, E_Address_, E_Version_, E_DevType_})
        edit->setFixedWidth(digit * 12);
    CB_Key_Enable_ = named<QCheckBox>(GB_Wireless_, "CB_Key_Enable");
    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(6);
    for (int k = 0; k < kMBusKeyBytes; ++k) {
        const auto i = static_cast<std::size_t>(k);
        L_Key_[i] = new QLabel(GB_Wireless_);
        E_Key_[i] = new QLineEdit(GB_Wireless_);
        E_Key_[i]->setObjectName(QStringLiteral("E_Key_%1").arg(k + 1));
        E_Key_[i]->setFixedWidth(digit * 6);
        keys->addWidget(L_Key_[i], (k / 4), (k % 4) * 2);
        keys->addWidget(E_Key_[i], (k / 4), (k % 4) * 2 + 1);
    }
    keys->setColumnStretch(8, 1);
    CB_Node_State_W_ = named<QCheckBox>(GB_Wireless_, "CB_Node_State_W");
    CB_Ident_Num_W_ = named<QCheckBox>(GB_Wireless_, "CB_Ident_Num_W");
    CB_BCDtoINT_IN_W_ = named<QCheckBox>(GB_Wireless_, "CB_BCDtoINT_IN_W");
    L_Swap_W_ = new QLabel(GB_Wireless_);
    CB_Swap_W_ = named<QComboBox>(GB_Wireless_, "CB_Swap_W");
    fill(CB_Swap_W_, mbus::kSwapList);
    L_Var_List_W_ = new QLabel(GB_Wireless_);
    CB_Var_List_W_ = named<QComboBox>(GB_Wireless_, "CB_Var_List_W");
    fill(CB_Var_List_W_, mbus::kVariablesListTypeList);

    auto* ids = new QFormLayout;
    ids->addRow(L_ManID_, E_ManID_);
    ids->addRow(L_Address_, E_Address_);
    ids->addRow(L_Version_, E_Version_);
    ids->addRow(L_DevType_, E_DevType_);
    auto* options = new QFormLayout;
    options->addRow(CB_Node_State_W_);
    options->addRow(CB_Ident_Num_W_);
    options->addRow(CB_BCDtoINT_IN_W_);
    options->addRow(L_Swap_W_, CB_Swap_W_);
    options->addRow(L_Var_List_W_, CB_Var_List_W_);
    auto* wireless_top = new QHBoxLayout;
    wireless_top->addLayout(ids);
    wireless_top->addSpacing(digit * 3);
    wireless_top->addLayout(options);
    wireless_top->addStretch(1);
    auto* wireless = new QVBoxLayout(GB_Wireless_);
    wireless->addLayout(wireless_top);
    wireless->addWidget(CB_Key_Enable_);
    wireless->addLayout(keys);

    btn_Add_Node_ = named<QPushButton>(page, "btn_Add_Node");
    btn_Add_Node_->setAutoDefault(false);
    connect(btn_Add_Node_, &QPushButton::clicked, this, &TFMeter_Bus::btn_Add_NodeClick);
    auto* add = new QHBoxLayout;
    add->addStretch(1);
    add->addWidget(btn_Add_Node_);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(GB_Wired_);
    layout->addWidget(GB_Wireless_);
    layout->addStretch(1);
    layout->addLayout(add);
}

void TFMeter_Bus::build_variable_page(QWidget* page)
{
    const auto label = [this, page](int entry) {
        auto* l = new QLabel(page);
        var_labels_.emplace_back(l, entry);
        return l;
    };
    CB_Enable_Var_ = named<QCheckBox>(page, "CB_Enable_Var");
    E_Var_Description_ = named<QLineEdit>(page, "E_Var_Description");
    CB_Type_Of_Data_ = named<QComboBox>(page, "CB_Type_Of_Data");
    fill(CB_Type_Of_Data_, mbus::kTypeOfDataList);
    E_VIF_ASCII_ = named<QLineEdit>(page, "E_VIF_ASCII");
    CB_Function_Field_ = named<QComboBox>(page, "CB_Function_Field");
    fill(CB_Function_Field_, mbus::kFunctionFieldList);
    CB_Dimension_ = named<QComboBox>(page, "CB_Dimension");
    fill(CB_Dimension_, mbus::kDimensionList);
    E_Length_ = named<QLineEdit>(page, "E_Length");
    CB_Unit_ = named<QComboBox>(page, "CB_Unit");
    fill(CB_Unit_, mbus::kSubunitList);
    E_Storage_Number_ = named<QLineEdit>(page, "E_Storage_Number");
    E_Tariff_ = named<QLineEdit>(page, "E_Tariff");
    CB_VIFE_ = named<QComboBox>(page, "CB_VIFE");
    fill(CB_VIFE_, mbus::kVifeList);
    CB_BCDtoINT_ = named<QCheckBox>(page, "CB_BCDtoINT");
    CB_Conv_Float_ = named<QCheckBox>(page, "CB_Conv_Float");
    CB_Force_Int32_ = named<QCheckBox>(page, "CB_Force_Int32");
    E_Position_ = named<QLineEdit>(page, "E_Position");
    CB_Post_Operation_ = named<QComboBox>(page, "CB_Post_Operation");
    fill(CB_Post_Operation_, mbus::kPostOperationList);
    const int digit = E_Length_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (QLineEdit* edit : {E_Length_, E_Storage_Number_, E_Tariff_, E_Position_})
        edit->setFixedWidth(digit * 14);
    // The VIFE texts are long: the list opens wide enough, the box stays narrow.
    CB_VIFE_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CB_VIFE_->setMinimumContentsLength(28);
    connect(CB_Type_Of_Data_, &QComboBox::currentIndexChanged, this, &TFMeter_Bus::apply_type_of_data_rule);
    connect(CB_Dimension_, &QComboBox::currentIndexChanged, this, &TFMeter_Bus::apply_dimension_rule);

    var_form_ = new QFormLayout;
    var_form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    var_form_->addRow(CB_Enable_Var_);
    var_form_->addRow(label(kVarDescription), E_Var_Description_);
    E_Var_Description_->setMinimumWidth(digit * 30);
    var_form_->addRow(label(kTypeOfData), CB_Type_Of_Data_);
    var_form_->addRow(label(kVifAscii), E_VIF_ASCII_);
    var_form_->addRow(label(kFunctionField), CB_Function_Field_);
    var_form_->addRow(label(kDimension), CB_Dimension_);
    var_form_->addRow(label(kLength), E_Length_);
    var_form_->addRow(label(kUnit), CB_Unit_);
    var_form_->addRow(label(kStorageNumber), E_Storage_Number_);
    var_form_->addRow(label(kTariff), E_Tariff_);
    var_form_->addRow(label(kVife), CB_VIFE_);
    var_form_->addRow(CB_BCDtoINT_);
    var_form_->addRow(CB_Conv_Float_);
    var_form_->addRow(CB_Force_Int32_);
    var_form_->addRow(label(kPostOperation), CB_Post_Operation_);
    var_form_->addRow(label(kPosition), E_Position_);

    btn_Add_Var_ = named<QPushButton>(page, "btn_Add_Var");
    btn_Add_Var_->setAutoDefault(false);
    connect(btn_Add_Var_, &QPushButton::clicked, this, &TFMeter_Bus::btn_Add_VarClick);
    auto* add = new QHBoxLayout;
    add->addStretch(1);
    add->addWidget(btn_Add_Var_);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(var_form_);
    layout->addStretch(1);
    layout->addLayout(add);
}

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

void TFMeter_Bus::reload(const MBusNetwork& network)
{
    {
        const QSignalBlocker quiet(CB_Cut_After_);
        CB_Cut_After_->setCurrentIndex(0);
    }
    nodes_ = network;
    rebuild_tree();
    sel_node_ = -1;
    sel_var_ = -1;
    apply_variable_layout(kVarListByType);
    update_paste_actions();
    apply_mbus_type_layout();
    refresh_fields();
    take_baseline();
    is_change_ = false;
    update_title();
    update_bytes_label();
}

QStandardItem* TFMeter_Bus::root_item() const
{
    return model_->item(0);
}

QStandardItem* TFMeter_Bus::node_item(int node) const
{
    return root_item()->child(node);
}

void TFMeter_Bus::append_node_item(const TNodo& node)
{
    auto* item = new QStandardItem(qtext(node_label(node)));
    for (const TVariabile& variable : node.Var_List)
        item->appendRow(new QStandardItem(qtext(variable_label(variable))));
    root_item()->appendRow(item);
}

void TFMeter_Bus::rebuild_tree()
{
    const QSignalBlocker quiet(tree_->selectionModel());
    model_->clear();
    model_->appendRow(new QStandardItem(qtext(kRootText)));
    for (const TNodo& node : nodes_)
        append_node_item(node);
    tree_->expand(root_item()->index());
    tree_->selectionModel()->clearSelection();
    tree_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TFMeter_Bus::select(int node, int variable)
{
    QModelIndex index = root_item()->index();
    if (node >= 0 && node < static_cast<int>(nodes_.size())) {
        index = node_item(node)->index();
        if (variable >= 0 &&
            variable < static_cast<int>(nodes_[static_cast<std::size_t>(node)].Var_List.size()))
            index = node_item(node)->child(variable)->index();
    }
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void TFMeter_Bus::tree_selection_changed(const QModelIndex& current, const QModelIndex& previous)
{
    if (selecting_)
        return;
    if (!settle_pending_fields()) {
        // The selection goes back to the item whose fields are still typed.
        selecting_ = true;
        tree_->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        selecting_ = false;
        return;
    }
    sel_node_ = -1;
    sel_var_ = -1;
    if (current.isValid() && current.parent().isValid()) {
        if (current.parent().parent().isValid()) {
            sel_node_ = current.parent().row();
            sel_var_ = current.row();
        } else {
            sel_node_ = current.row();
        }
    }
    refresh_fields();
    take_baseline();
    if (sel_var_ >= 0)
        pages_->setCurrentIndex(1);
    else if (sel_node_ >= 0)
        pages_->setCurrentIndex(0);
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

void TFMeter_Bus::show_node_fields(const NodeFields& f)
{
    CB_Enable_Node_->setChecked(f.Enable);
    E_Description_->setText(qtext(f.Description));
    E_ID_Primary_->setText(qtext(f.ID_Primary));
    E_ID_Secondary_->setText(qtext(f.ID_Secondary));
    (f.Node_ID_Type == kBySecondaryId ? RB_Secondary_ : RB_Primary_)->setChecked(true);
    CB_Send_SNK_->setChecked(f.Send_SNK);
    CB_Reset_App_->setChecked(f.Reset_App);
    // The wired controls and the wireless panel's own show the same fields.
    for (QCheckBox* box : {CB_Node_State_, CB_Node_State_W_})
        box->setChecked(f.Node_State);
    for (QCheckBox* box : {CB_Ident_Num_, CB_Ident_Num_W_})
        box->setChecked(f.Ident_Num);
    for (QCheckBox* box : {CB_BCDtoINT_IN_, CB_BCDtoINT_IN_W_})
        box->setChecked(f.BCDtoINT_IN);
    for (QComboBox* combo : {CB_Swap_, CB_Swap_W_})
        set_index(combo, f.Swap_Ident);
    for (QComboBox* combo : {CB_Var_List_, CB_Var_List_W_})
        set_index(combo, f.Var_List_Type);
    set_index(CB_Cut_After_, f.Cut_After);
    set_index(CB_MBus_Type_, f.MBus_Type);
    E_ManID_->setText(qtext(f.wMBus_ManID));
    E_Address_->setText(qtext(f.wMBus_Add));
    E_Version_->setText(qtext(f.wMBus_Ver));
    E_DevType_->setText(qtext(f.wMBus_DevType));
    CB_Key_Enable_->setChecked(f.wMBus_En_Key);
    for (std::size_t k = 0; k < E_Key_.size(); ++k)
        E_Key_[k]->setText(qtext(f.wMBus_Key[k]));
    apply_mbus_type_layout();
}

NodeFields TFMeter_Bus::node_fields_shown() const
{
    NodeFields f;
    f.Enable = CB_Enable_Node_->isChecked();
    f.Description = text_of(E_Description_);
    f.ID_Primary = text_of(E_ID_Primary_);
    f.ID_Secondary = text_of(E_ID_Secondary_);
    f.Node_ID_Type = RB_Primary_->isChecked() ? kByPrimaryId : kBySecondaryId;
    f.Send_SNK = CB_Send_SNK_->isChecked();
    f.Reset_App = CB_Reset_App_->isChecked();
    f.Cut_After = static_cast<std::uint8_t>(index_of(CB_Cut_After_));
    f.MBus_Type = static_cast<std::uint8_t>(index_of(CB_MBus_Type_));
    f.wMBus_ManID = text_of(E_ManID_);
    f.wMBus_Add = text_of(E_Address_);
    f.wMBus_Ver = text_of(E_Version_);
    f.wMBus_DevType = text_of(E_DevType_);
    f.wMBus_En_Key = CB_Key_Enable_->isChecked();
    for (std::size_t k = 0; k < E_Key_.size(); ++k)
        f.wMBus_Key[k] = text_of(E_Key_[k]);
    // A wireless node takes these from the wireless panel's own controls.
    const bool wired = f.MBus_Type != kWirelessMBus;
    f.Node_State = (wired ? CB_Node_State_ : CB_Node_State_W_)->isChecked();
    f.Ident_Num = (wired ? CB_Ident_Num_ : CB_Ident_Num_W_)->isChecked();
    f.BCDtoINT_IN = (wired ? CB_BCDtoINT_IN_ : CB_BCDtoINT_IN_W_)->isChecked();
    f.Swap_Ident = index_of(wired ? CB_Swap_ : CB_Swap_W_);
    f.Var_List_Type = static_cast<std::uint8_t>(index_of(wired ? CB_Var_List_ : CB_Var_List_W_));
    return f;
}

void TFMeter_Bus::show_variable_fields(const VariableFields& f)
{
    CB_Enable_Var_->setChecked(f.Enable);
    E_Var_Description_->setText(qtext(f.Description));
    set_index(CB_Type_Of_Data_, f.Type_Of_Data);
    set_index(CB_Function_Field_, f.Function_Field);
    set_index(CB_Dimension_, f.Dimension);
    set_index(CB_Unit_, f.Unita);
    E_Storage_Number_->setText(qtext(f.Storage_Number));
    E_Tariff_->setText(qtext(f.Tariff));
    set_index(CB_VIFE_, f.VIFE);
    CB_BCDtoINT_->setChecked(f.BCDtoINT);
    E_Length_->setText(qtext(f.Length));
    E_VIF_ASCII_->setText(qtext(f.VIF_ASCII));
    CB_Conv_Float_->setChecked(f.Conv_Float);
    CB_Force_Int32_->setChecked(f.Force_Int32);
    E_Position_->setText(qtext(f.Position));
    set_index(CB_Post_Operation_, f.Post_Operation);
    apply_type_of_data_rule();
    apply_dimension_rule();
}

VariableFields TFMeter_Bus::variable_fields_shown() const
{
    VariableFields f;
    f.Enable = CB_Enable_Var_->isChecked();
    f.Description = text_of(E_Var_Description_);
    f.Type_Of_Data = index_of(CB_Type_Of_Data_);
    f.Function_Field = index_of(CB_Function_Field_);
    f.Dimension = index_of(CB_Dimension_);
    f.Unita = index_of(CB_Unit_);
    f.Storage_Number = text_of(E_Storage_Number_);
    f.Tariff = text_of(E_Tariff_);
    f.VIFE = static_cast<std::uint8_t>(index_of(CB_VIFE_));
    f.BCDtoINT = CB_BCDtoINT_->isChecked();
    f.Length = text_of(E_Length_);
    f.VIF_ASCII = text_of(E_VIF_ASCII_);
    f.Conv_Float = CB_Conv_Float_->isChecked();
    f.Force_Int32 = CB_Force_Int32_->isChecked();
    f.Position = text_of(E_Position_);
    f.Post_Operation = static_cast<std::uint8_t>(index_of(CB_Post_Operation_));
    return f;
}

void TFMeter_Bus::reset_variable_fields()
{
    show_variable_fields(VariableFields{});
}

// --- Layout rules -------------------------------------------------------------------------------

void TFMeter_Bus::apply_mbus_type_layout()
{
    const bool wired = CB_MBus_Type_->currentIndex() == kWiredMBus;
    GB_Wired_->setVisible(wired);
    GB_Wireless_->setVisible(!wired);
}

void TFMeter_Bus::apply_type_of_data_rule()
{
    E_VIF_ASCII_->setEnabled(CB_Type_Of_Data_->currentIndex() == kTypeVifAscii);
}

void TFMeter_Bus::apply_dimension_rule()
{
    E_Length_->setEnabled(CB_Dimension_->currentIndex() == kDimVariableLength);
}

void TFMeter_Bus::apply_variable_layout(std::uint8_t var_list_type)
{
    const bool by_position = var_list_type == kVarListByPosition;
    for (QWidget* field : std::initializer_list<QWidget*>{CB_Type_Of_Data_, E_VIF_ASCII_, CB_Function_Field_,
                                                          CB_Unit_, E_Storage_Number_, E_Tariff_, CB_VIFE_})
        var_form_->setRowVisible(field, !by_position);
    var_form_->setRowVisible(E_Position_, by_position);
}

bool TFMeter_Bus::variable_row_shown(QWidget* field) const
{
    int row = -1;
    QFormLayout::ItemRole role;
    var_form_->getWidgetPosition(field, &row, &role);
    if (row < 0)
        return false;
    QLayoutItem* item = var_form_->itemAt(row, QFormLayout::FieldRole);
    if (!item)
        item = var_form_->itemAt(row, QFormLayout::SpanningRole);
    return item && item->widget() && !item->widget()->isHidden();
}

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

void TFMeter_Bus::Delete_ItemsClick()
{
    // The selected items: nodes, and variables of nodes not themselves selected.
    bool all = false;
    std::vector<int> nodes;
    std::vector<std::pair<int, int>> variables;
    QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        selected.append(tree_->selectionModel()->currentIndex());
    for (const QModelIndex& index : selected) {
        if (!index.isValid() || !index.parent().isValid())
            all = true;
        else if (!index.parent().parent().isValid())
            nodes.push_back(index.row());
        else
            variables.emplace_back(index.parent().row(), index.row());
    }
    std::ranges::sort(nodes);
    std::erase_if(variables, [&nodes](const auto& v) { return std::ranges::binary_search(nodes, v.first); });
    const std::size_t count = nodes.size() + variables.size();
    std::string question;
    if (all)
        question = state_.text(kDeleteAll);
    else if (count > 1)
        question = std::to_string(count) + state_.text(kDeleteSelected);
    else
        question = state_.text(nodes.empty() ? kDeleteVariable : kDeleteNode);
    if (!state_.boxes.ask(this, MsgIcon::Confirmation, question))
        return;
    if (all) {
        nodes_.clear();
    } else {
        // From the last item back, so that the positions still to remove hold.
        std::ranges::sort(variables, std::greater<>());
        for (const auto& [node, variable] : variables) {
            auto& list = nodes_[static_cast<std::size_t>(node)].Var_List;
            list.erase(list.begin() + variable);
        }
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            nodes_.erase(nodes_.begin() + *it);
    }
    // The removed items were the selection: nothing is selected afterwards.
    rebuild_tree();
    sel_node_ = -1;
    sel_var_ = -1;
    refresh_fields();
    take_baseline();
    set_changed();
}

void TFMeter_Bus::Copy_VariableClick()
{
    if (sel_node_ < 0) {
        state_.boxes.error(this, state_.text(kSelectVariableOfNode));
        return;
    }
    if (sel_var_ < 0) {
        state_.boxes.error(this, state_.text(kSelectVariable));
        return;
    }
    Copy_Var = nodes_[static_cast<std::size_t>(sel_node_)].Var_List[static_cast<std::size_t>(sel_var_)];
    update_paste_actions();
}

void TFMeter_Bus::Paste_VariableClick()
{
    if (!Copy_Var) {
        state_.boxes.error(this, state_.text(kCopyVariableFirst));
        return;
    }
    if (sel_node_ < 0) {
        state_.boxes.error(this, state_.text(kSelectNodeForVariable));
        return;
    }
    nodes_[static_cast<std::size_t>(sel_node_)].Var_List.push_back(*Copy_Var);
    node_item(sel_node_)->appendRow(new QStandardItem(qtext(variable_label(*Copy_Var))));
    tree_->expand(node_item(sel_node_)->index());
    set_changed();
}

void TFMeter_Bus::Copy_NodeClick()
{
    if (sel_node_ < 0) {
        state_.boxes.error(this, state_.text(kSelectNode));
        return;
    }
    Copy_Node = nodes_[static_cast<std::size_t>(sel_node_)];
    update_paste_actions();
}

void TFMeter_Bus::Paste_NodeClick()
{
    if (!Copy_Node)
        return;
    new_id_->preset(*Copy_Node, &nodes_);
    if (run_dialog(state_, *new_id_) != QDialog::Accepted)
        return;
    nodes_.push_back(
        pasted_node(*Copy_Node, new_id_->node_id_type(), new_id_->id_primary(), new_id_->id_secondary()));
    append_node_item(nodes_.back());
    set_changed();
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
    try {
        write_mbus_network(nodes_, state_.project.file(SectionFile::MBus));
    } catch (const IoError& error) {
        state_.boxes.error(this, error.what());
        return;
    }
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

void TFMeter_Bus::Btn_ImportNetClick()
{
    QString chosen;
    if (choose_import_file) {
        chosen = choose_import_file();
    } else {
        QFileDialog dialog(this, qtext(state_.text(kImportNetwork)),
                           qtext(state_.project.ProjectDir.string()));
        dialog.setObjectName(QStringLiteral("OpenDialog_Network"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(qtext(kImportFilter));
        if (run_dialog(state_, dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
    }
    if (chosen.isEmpty())
        return;
    const std::filesystem::path source = chosen.toStdString();
    // The file replaces the tree only when it reads as a network.
    MBusNetwork imported;
    try {
        const LoadedDocument loaded = load_document(source);
        if (loaded.status == LoadedDocument::Status::Missing)
            throw ParseError(source, "no such file");
        if (loaded.status == LoadedDocument::Status::Malformed)
            throw ParseError(source, loaded.error);
        const std::string root = loaded.root().name();
        if (root != kMBusRoot) {
            state_.boxes.error(this, source.filename().string() + ": " + state_.text(kNotNetworkFirst) +
                                         root + state_.text(kNotNetworkLast));
            return;
        }
        imported = read_mbus_network(source);
    } catch (const ParseError& error) {
        state_.boxes.error(this, std::string(error.what()) + "\n\n" + state_.text(kImportRefused));
        return;
    }
    if (!nodes_.empty() &&
        !state_.boxes.ask(this, MsgIcon::Confirmation,
                          std::to_string(nodes_.size()) + state_.text(kImportReplaces) +
                              std::to_string(imported.size()) + state_.text(kImportReplacesLast)))
        return;
    // Written on OK like every other change; Cancel leaves the document as it was.
    reload(imported);
    set_changed();
}

} // namespace tessera::ui
