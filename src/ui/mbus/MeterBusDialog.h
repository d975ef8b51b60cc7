#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "editors/MeterBus.h"
#include "ui/common/AppState.h"
#include "ui/common/PageFields.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class QWidget;

namespace tessera::ui {

class HeaderBand;
class TFNewIDNode;

// The M-Bus network editor: a tree of the nodes and their variables on the
// left, the node and variable pages on the right. Every change stays in the
// window until OK writes "M_Bus.xml", Import Network included (it replaces
// the tree only). The title carries the modified mark while there are
// changes; every way out (Cancel, Escape, the close box) asks before they are
// dropped, and fields typed but not confirmed with ADD/MODIFY are never
// dropped silently when another item of the tree is selected.
class TFMeter_Bus final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMeter_Bus)

public:
    explicit TFMeter_Bus(AppState& state, QWidget* parent = nullptr);
    ~TFMeter_Bus() override;

    // Reloads the document. False (after the error box) when it cannot be
    // read: the window is then not to be shown.
    bool FormShow();
    void Set_Lang();

    void btn_Add_NodeClick();
    void btn_Add_VarClick();
    void Copy_VariableClick();
    void Paste_VariableClick();
    void Copy_NodeClick();
    void Paste_NodeClick();
    void Delete_ItemsClick();
    void Btn_OKClick();
    void Btn_CancelClick();
    void Btn_ImportNetClick();

    // Asks before discarding changes; Cancel, Escape and the close box all come here.
    void reject() override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True while the window holds changes OK has not saved, fields typed and
    // not confirmed included.
    bool has_changes() const { return is_change_ || fields_pending(); }
    // Fields of the page shown that differ from the selected item (or, with
    // nothing selected, from what was shown): typed and not confirmed.
    bool fields_pending() const;

    // Selects a node (variable -1) or a variable in the tree; node -1 selects
    // the root, that is nothing.
    void select(int node, int variable = -1);
    int selected_node() const { return sel_node_; }
    int selected_variable() const { return sel_var_; }

    const MBusNetwork& Nodi_List() const { return nodes_; }
    bool Is_Change() const { return is_change_; }
    std::int64_t bytes_used_now() const { return bytes_used(nodes_); }

    // Where Import Network gets its file; empty: the open-file dialog, opened
    // in the project folder.
    std::function<QString()> choose_import_file;

    QTreeView* TV_Network() const { return tree_; }
    QStandardItemModel* tree_model() const { return model_; }
    QTabWidget* PC_MBus() const { return pages_; }
    QLabel* L_Bytes_Used() const { return L_Bytes_Used_; }
    QPushButton* btn_Add_Node() const { return btn_Add_Node_; }
    QPushButton* btn_Add_Var() const { return btn_Add_Var_; }
    QGroupBox* GB_Wired() const { return GB_Wired_; }
    QGroupBox* GB_Wireless() const { return GB_Wireless_; }
    TFNewIDNode& new_id_dialog() const { return *new_id_; }
    QAction* action(int index) const { return menu_actions_[static_cast<std::size_t>(index)]; }
    enum MenuAction { CopyVariable, PasteVariable, CopyNode, PasteNode, DeleteItems };
    // Whether a field of the variable page is shown (By Type / By Position).
    bool variable_row_shown(QWidget* field) const;

    // The fields as they are shown and typed.
    NodeFields node_fields_shown() const;
    VariableFields variable_fields_shown() const;
    void show_node_fields(const NodeFields& fields);
    void show_variable_fields(const VariableFields& fields);

private:
    void build_node_page(QWidget* page);
    void build_variable_page(QWidget* page);
    // Each page's widgets with the fields they hold, listed once for showing and reading.
    void list_node_fields();
    void list_variable_fields();
    void tree_selection_changed(const QModelIndex& current, const QModelIndex& previous);
    // The pending fields confirmed (Yes), dropped (No) or kept with the
    // selection left where it was (Cancel, or a confirmation the check refused).
    bool settle_pending_fields();
    bool apply_node_fields();
    bool apply_variable_fields();
    void take_baseline();
    void update_title();
    void refresh_fields();
    void reset_variable_fields();
    void apply_mbus_type_layout();
    void apply_variable_layout(std::uint8_t var_list_type);
    void apply_type_of_data_rule();
    void apply_dimension_rule();
    void update_bytes_label();
    void update_paste_actions();
    void set_changed();
    void rebuild_tree();
    QStandardItem* root_item() const;
    QStandardItem* node_item(int node) const;
    void append_node_item(const TNodo& node);
    void reload(const MBusNetwork& network);

    AppState& state_;
    MBusNetwork nodes_;
    int sel_node_ = -1;
    int sel_var_ = -1;
    std::optional<TVariabile> Copy_Var;
    std::optional<TNodo> Copy_Node;
    bool is_change_ = false;
    bool selecting_ = false;
    bool state_restored_ = false;
    // The fields as last shown from the document (or confirmed): what
    // fields_pending() compares with.
    NodeFields baseline_node_;
    VariableFields baseline_var_;

    HeaderBand* header_;
    QLabel* L_Bytes_Used_;
    QTreeView* tree_;
    QStandardItemModel* model_;
    std::array<QAction*, 5> menu_actions_{};
    QTabWidget* pages_;
    QWidget* node_page_;
    QWidget* variable_page_;
    TFNewIDNode* new_id_;

    // Node page
    QCheckBox* CB_Enable_Node_;
    QLabel* L_Description_;
    QLineEdit* E_Description_;
    QLabel* L_MBus_Type_;
    QComboBox* CB_MBus_Type_;
    QGroupBox* GB_Wired_;
    QRadioButton* RB_Primary_;
    QRadioButton* RB_Secondary_;
    QLineEdit* E_ID_Primary_;
    QLineEdit* E_ID_Secondary_;
    QCheckBox* CB_Node_State_;
    QCheckBox* CB_Ident_Num_;
    QLabel* L_Swap_;
    QComboBox* CB_Swap_;
    QCheckBox* CB_BCDtoINT_IN_;
    QCheckBox* CB_Send_SNK_;
    QCheckBox* CB_Reset_App_;
    QLabel* L_Var_List_;
    QComboBox* CB_Var_List_;
    QLabel* L_Cut_After_;
    QComboBox* CB_Cut_After_;
    QLabel* L_Frames_;
    QGroupBox* GB_Wireless_;
    QLabel* L_ManID_;
    QLineEdit* E_ManID_;
    QLabel* L_Address_;
    QLineEdit* E_Address_;
    QLabel* L_Version_;
    QLineEdit* E_Version_;
    QLabel* L_DevType_;
    QLineEdit* E_DevType_;
    QCheckBox* CB_Key_Enable_;
    std::array<QLabel*, kMBusKeyBytes> L_Key_{};
    std::array<QLineEdit*, kMBusKeyBytes> E_Key_{};
    QCheckBox* CB_Node_State_W_;
    QCheckBox* CB_Ident_Num_W_;
    QCheckBox* CB_BCDtoINT_IN_W_;
    QLabel* L_Swap_W_;
    QComboBox* CB_Swap_W_;
    QLabel* L_Var_List_W_;
    QComboBox* CB_Var_List_W_;
    QPushButton* btn_Add_Node_;

    // Variable page
    QFormLayout* var_form_;
    QCheckBox* CB_Enable_Var_;
    QLineEdit* E_Var_Description_;
    QComboBox* CB_Type_Of_Data_;
    QLineEdit* E_VIF_ASCII_;
    QComboBox* CB_Function_Field_;
    QComboBox* CB_Dimension_;
    QLineEdit* E_Length_;
    QComboBox* CB_Unit_;
    QLineEdit* E_Storage_Number_;
    QLineEdit* E_Tariff_;
    QComboBox* CB_VIFE_;
    QCheckBox* CB_BCDtoINT_;
    QCheckBox* CB_Conv_Float_;
    QCheckBox* CB_Force_Int32_;
    QLineEdit* E_Position_;
    QComboBox* CB_Post_Operation_;
    std::vector<std::pair<QLabel*, int>> var_labels_; // label and its entry
    QPushButton* btn_Add_Var_;

    QPushButton* Btn_ImportNet_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
    PageFields<NodeFields> node_fields_;
    PageFields<VariableFields> variable_fields_;
};

} // namespace tessera::ui
