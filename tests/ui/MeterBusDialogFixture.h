#pragma once

// The network editor over a fresh project of the M-Bus model, with helpers
// that find, fill and read its widgets by name.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <filesystem>
#include <memory>

#include "UiFixture.h"
#include "ui/mbus/MeterBusDialog.h"

namespace tessera::ui {

class MeterBusDialogTest : public testing::UiTest {
protected:
    void SetUp() override
    {
        state_ = make_state_in(10, program_dir.path() / "P", "bin");
        dialog_ = std::make_unique<TFMeter_Bus>(*state_);
    }
    void TearDown() override { dialog_.reset(); }

    std::filesystem::path document() const { return program_dir.path() / "P" / "M_Bus.xml"; }

    template <typename W> W* child(const char* name) const { return testing::child<W>(*dialog_, name); }
    void type(const char* name, const char* text) const
    {
        child<QLineEdit>(name)->setText(QString::fromUtf8(text));
    }
    void choose(const char* name, int index) const { child<QComboBox>(name)->setCurrentIndex(index); }
    void tick(const char* name, bool on) const { child<QCheckBox>(name)->setChecked(on); }
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(dialog_.get()); }

    QString tree_text(int node, int variable = -1) const
    {
        QStandardItem* item = dialog_->tree_model()->item(0)->child(node);
        if (item && variable >= 0)
            item = item->child(variable);
        return item ? item->text() : QString();
    }
    int tree_nodes() const { return dialog_->tree_model()->item(0)->rowCount(); }

    // Fills the node page for a wired node by primary address.
    void wired_node(const char* id, const char* description) const
    {
        choose("CB_MBus_Type", kWiredMBus);
        child<QRadioButton>("RB_Primary")->setChecked(true);
        type("E_ID_Primary", id);
        type("E_Description", description);
    }

    std::unique_ptr<AppState> state_;
    std::unique_ptr<TFMeter_Bus> dialog_;
};

}  // namespace tessera::ui
