// The network editor's tree: building it, selecting in it, deleting, copying
// and pasting nodes and variables, and importing a network into it.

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
#include "ui/mbus/MeterBusShared.h"
#include "ui/mbus/NewIDNodeDialog.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui {

using namespace network_editor;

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
