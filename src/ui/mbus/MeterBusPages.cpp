// The network editor's two pages: the node and variable fields, how they are
// laid out for the node's kind and the variable's type, and reading them back.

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
#include <type_traits>

#include "editors/MeterBusLists.h"
#include "shell/Errors.h"
#include "shell/Xml.h"
#include "ui/common/Header.h"
#include "ui/mbus/MeterBusShared.h"
#include "ui/mbus/NewIDNodeDialog.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

using namespace network_editor;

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
    list_node_fields();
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
    list_variable_fields();
}

void TFMeter_Bus::list_node_fields()
{
    PageFields<NodeFields>& p = node_fields_;
    p.tick(CB_Enable_Node_, &NodeFields::Enable);
    p.text(E_Description_, &NodeFields::Description);
    p.text(E_ID_Primary_, &NodeFields::ID_Primary);
    p.text(E_ID_Secondary_, &NodeFields::ID_Secondary);
    p.add(
        [this](const NodeFields& f) {
            (f.Node_ID_Type == kBySecondaryId ? RB_Secondary_ : RB_Primary_)->setChecked(true);
        },
        [this](NodeFields& f) { f.Node_ID_Type = RB_Primary_->isChecked() ? kByPrimaryId : kBySecondaryId; });
    p.tick(CB_Send_SNK_, &NodeFields::Send_SNK);
    p.tick(CB_Reset_App_, &NodeFields::Reset_App);
    // The wired controls and the wireless panel's own show the same fields; a
    // wireless node takes them from the wireless panel's.
    const auto wired = [this] { return index_of(CB_MBus_Type_) != kWirelessMBus; };
    const auto both_ticks = [&](QCheckBox* box, QCheckBox* box_w, bool NodeFields::*field) {
        p.add(
            [=](const NodeFields& f) {
                box->setChecked(f.*field);
                box_w->setChecked(f.*field);
            },
            [=](NodeFields& f) { f.*field = (wired() ? box : box_w)->isChecked(); });
    };
    both_ticks(CB_Node_State_, CB_Node_State_W_, &NodeFields::Node_State);
    both_ticks(CB_Ident_Num_, CB_Ident_Num_W_, &NodeFields::Ident_Num);
    both_ticks(CB_BCDtoINT_IN_, CB_BCDtoINT_IN_W_, &NodeFields::BCDtoINT_IN);
    const auto both_lists = [&](QComboBox* combo, QComboBox* combo_w, auto NodeFields::*field) {
        p.add(
            [=](const NodeFields& f) {
                set_index(combo, f.*field);
                set_index(combo_w, f.*field);
            },
            [=](NodeFields& f) {
                f.*field = static_cast<std::remove_reference_t<decltype(f.*field)>>(
                    index_of(wired() ? combo : combo_w));
            });
    };
    both_lists(CB_Swap_, CB_Swap_W_, &NodeFields::Swap_Ident);
    both_lists(CB_Var_List_, CB_Var_List_W_, &NodeFields::Var_List_Type);
    p.index(CB_Cut_After_, &NodeFields::Cut_After);
    p.index(CB_MBus_Type_, &NodeFields::MBus_Type);
    p.text(E_ManID_, &NodeFields::wMBus_ManID);
    p.text(E_Address_, &NodeFields::wMBus_Add);
    p.text(E_Version_, &NodeFields::wMBus_Ver);
    p.text(E_DevType_, &NodeFields::wMBus_DevType);
    p.tick(CB_Key_Enable_, &NodeFields::wMBus_En_Key);
    for (std::size_t k = 0; k < E_Key_.size(); ++k)
        p.add([edit = E_Key_[k], k](const NodeFields& f) { edit->setText(qtext(f.wMBus_Key[k])); },
              [edit = E_Key_[k], k](NodeFields& f) { f.wMBus_Key[k] = text_of(edit); });
}

void TFMeter_Bus::list_variable_fields()
{
    PageFields<VariableFields>& p = variable_fields_;
    p.tick(CB_Enable_Var_, &VariableFields::Enable);
    p.text(E_Var_Description_, &VariableFields::Description);
    p.index(CB_Type_Of_Data_, &VariableFields::Type_Of_Data);
    p.index(CB_Function_Field_, &VariableFields::Function_Field);
    p.index(CB_Dimension_, &VariableFields::Dimension);
    p.index(CB_Unit_, &VariableFields::Unita);
    p.text(E_Storage_Number_, &VariableFields::Storage_Number);
    p.text(E_Tariff_, &VariableFields::Tariff);
    p.index(CB_VIFE_, &VariableFields::VIFE);
    p.tick(CB_BCDtoINT_, &VariableFields::BCDtoINT);
    p.text(E_Length_, &VariableFields::Length);
    p.text(E_VIF_ASCII_, &VariableFields::VIF_ASCII);
    p.tick(CB_Conv_Float_, &VariableFields::Conv_Float);
    p.tick(CB_Force_Int32_, &VariableFields::Force_Int32);
    p.text(E_Position_, &VariableFields::Position);
    p.index(CB_Post_Operation_, &VariableFields::Post_Operation);
}

void TFMeter_Bus::show_node_fields(const NodeFields& f)
{
    node_fields_.show(f);
    apply_mbus_type_layout();
}

NodeFields TFMeter_Bus::node_fields_shown() const
{
    return node_fields_.read();
}

void TFMeter_Bus::show_variable_fields(const VariableFields& f)
{
    variable_fields_.show(f);
    apply_type_of_data_rule();
    apply_dimension_rule();
}

VariableFields TFMeter_Bus::variable_fields_shown() const
{
    return variable_fields_.read();
}

void TFMeter_Bus::reset_variable_fields()
{
    show_variable_fields(VariableFields{});
}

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

} // namespace tessera::ui
