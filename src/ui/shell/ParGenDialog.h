#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "editors/ParGen.h"
#include "ui/common/AppState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tessera::ui {

class HeaderBand;

// Communication settings: the model's groups of "ParGen.xml" fields, top to
// bottom, each collapsible. OK checks and writes the document; Cancel never writes.
class TFParGen final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFParGen)

public:
    explicit TFParGen(AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();
    void Btn_OKClick();
    void Btn_CancelClick();

    bool Is_Change() const { return is_change_; }
    // The fields' current values, in the document's form.
    ParGenValues values() const;

    // One group box: title bar (caption, collapse, expand) and its rows.
    struct Group {
        CommGroup id;
        QWidget* box = nullptr;   // GB_...
        QLabel* caption = nullptr;
        QToolButton* collapse = nullptr;
        QToolButton* expand = nullptr;
        QWidget* body = nullptr;
        bool expanded = true;
    };
    const Group* group(CommGroup id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A label or check box and the entries of its text (entry2: second line).
    struct TextSlot {
        QWidget* widget = nullptr;
        int entry = 0;
        int entry2 = 0;
    };

    struct Control {
        const ParGenField* field = nullptr;
        QWidget* widget = nullptr;  // QComboBox, QCheckBox or QLineEdit
    };

    void build_group(CommGroup id, QVBoxLayout* layout);
    QWidget* make_control(const ParGenField& field, QWidget* parent);
    void fill_choices(QComboBox* combo, const ParGenField& field);
    void set_expanded(Group& group, bool expanded);
    void arrange_groups();
    void relayout();
    void changed();
    void mbus_option_changed(const ParGenField& field);
    void station_name_edited(QLineEdit* edit);
    bool move_to_next_octet(QLineEdit* edit);

    AppState& state_;
    HeaderBand* header_;
    std::vector<Group> groups_;
    std::vector<Control> controls_;             // document order
    std::vector<TextSlot> texts_;
    std::map<QObject*, QLineEdit*> next_octet_;  // the field "." moves to
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;
    bool is_change_ = false;
    bool loading_ = false;
    // Why the document shown could not be read; empty when it was read. OK
    // replaces such a document only once the user agrees.
    std::string unreadable_;
};

}  // namespace tessera::ui
