#pragma once

// "Define Offset": the slaves of the DeviceNet network on the left; for the
// selected slave, the array position of each of its input and output bytes
// on the pages "Byte IN" and "Byte OUT". The byte tables edit the slave's
// lists in place, so switching slaves keeps every slave's edits until OK
// writes them (or Cancel drops them with the next Show).

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

#include "editors/DefOffset.h"
#include "ui/common/AppState.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QUndoStack;

namespace tessera::ui {

class HeaderBand;

// The read-only slave list: ID, input and output byte counts, mnemonic.
class SlaveListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlaveListModel)

public:
    SlaveListModel(const DefOffset& offsets, const LangStrings& lang, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void reload();
    void texts_changed();

private:
    const DefOffset* offsets_;
    const LangStrings* lang_;
};

// One direction of one slave: byte number (from 0), offset, mnemonic.
// Typed edits go to the dialog (set_editor), which makes them undoable.
class ByteTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ByteTableModel)

public:
    enum Column : int { Byte = 0, Offset, Mnemonic };

    ByteTableModel(bool output, const LangStrings& lang, QObject* parent = nullptr);

    // The slave whose bytes the table shows and edits; nullptr: none (header only).
    void set_slave(TSlave_DN* slave);
    const TSlave_DN* slave() const { return slave_; }
    // Where typed texts go: (byte, column, text). Without it they apply at once.
    void set_editor(std::function<void(int, int, std::string)> editor) { editor_ = std::move(editor); }
    // A byte's cell of the shown slave changed (undo, import); byte -1: the whole page.
    void bytes_changed(int byte, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void texts_changed();

private:
    CellTexts* offsets() const;
    CellTexts* mnemonics() const;

    bool output_;
    const LangStrings* lang_;
    TSlave_DN* slave_ = nullptr;
    std::function<void(int, int, std::string)> editor_;
};

// The Offset cell's drop-down: "None", then every array position.
class OffsetDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OffsetDelegate)

public:
    explicit OffsetDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void set_items(QStringList items) { items_ = std::move(items); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList items_;
};

class TFDefOffset final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDefOffset)

public:
    explicit TFDefOffset(AppState& state, QWidget* parent = nullptr);
    ~TFDefOffset() override;

    // Rebuilds the slaves from the network and offsets documents and selects
    // the first slave; a document that cannot be read is reported.
    void FormShow();
    void Set_Lang();
    // Shows the bytes of slave `row` (0-based) in the two byte tables.
    void ACG_DN_SlavesClick(int row);
    // OK: check, then write the document and close.
    void bitbtn1Click();
    void Btn_CancelClick();
    // Asks before discarding changes; Cancel, Escape and the close box all come here.
    void reject() override;
    // The page shown as CSV (a row per byte: offset, mnemonic), and a CSV file
    // into it after a question naming the bytes it replaces; one undo step.
    void Btn_ImportCsvClick();
    void Btn_ExportCsvClick();
    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp between the two pages.
    void switch_page();

    // Edits of the byte tables, undoable like the other tables' (Ctrl+Z, Ctrl+Y):
    // undo shows the slave, the page and the byte it changes.
    void undo();
    void redo();
    QUndoStack& undo_stack() { return *undo_; }
    bool has_changes() const;
    // One byte's offset (column 1) or mnemonic (column 2) set as one undo step.
    void set_byte(std::size_t slave, bool output, int byte, int column, std::string text);
    // The slave, page and byte an undo or redo changed comes into view (byte -1: the page's top).
    void show_byte(std::size_t slave, bool output, int byte, int column);

    DefOffset& core() { return offsets_; }
    QTableView* ACG_DN_Slaves() const { return ACG_DN_Slaves_; }
    QTableView* ACG_ByteIN() const { return ACG_ByteIN_; }
    QTableView* ACG_ByteOUT() const { return ACG_ByteOUT_; }
    QTabWidget* PC_Bytes() const { return PC_Bytes_; }

private:
    QTableView* make_byte_table(const char* name, ByteTableModel* model);
    void Select_First();
    void commit_open_editor();
    void show_output_clash();
    void size_columns();
    void update_title();
    void replay(void (QUndoStack::*step)());
    QTableView* shown_page() const;
    bool shown_output() const;
    QPushButton* add_button(QHBoxLayout* row, const char* name, void (TFDefOffset::*handler)());

    AppState& state_;
    DefOffset offsets_;
    HeaderBand* header_ = nullptr;
    QLabel* L_Select_Slave_ = nullptr;
    QLabel* L_Position_ = nullptr;
    QLabel* L_None_ = nullptr;
    QTableView* ACG_DN_Slaves_ = nullptr;
    QTabWidget* PC_Bytes_ = nullptr;
    QTableView* ACG_ByteIN_ = nullptr;
    QTableView* ACG_ByteOUT_ = nullptr;
    SlaveListModel* slave_model_ = nullptr;
    ByteTableModel* in_model_ = nullptr;
    ByteTableModel* out_model_ = nullptr;
    OffsetDelegate* in_delegate_ = nullptr;
    OffsetDelegate* out_delegate_ = nullptr;
    QPushButton* Btn_OK_ = nullptr;
    QPushButton* Btn_Cancel_ = nullptr;
    QPushButton* Btn_ImportCsv_ = nullptr;
    QPushButton* Btn_ExportCsv_ = nullptr;
    QUndoStack* undo_ = nullptr;
    bool replaying_ = false;  // inside undo() or redo()
};

}  // namespace tessera::ui
