#include "ui/shell/ParGenDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "ScratchDir.h"
#include "ui/common/Text.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;

class ParGenDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process share the path, so leftovers are removed first.
        dir_ = fs::temp_directory_path() / ("tessera_pargen_ui_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "P" / "bin");
    }
    void TearDown() override
    {
        // The dialog was built from *state_, so it is destroyed before the state, and both are
        // gone before their folder is deleted.
        dialog_.reset();
        state_.reset();
        fs::remove_all(dir_);
    }

    // Can be called repeatedly in one test to change the model. Each call destroys the previous
    // dialog, so references and child pointers taken from it must not be used afterwards; the
    // project folder and any document in it stay.
    TFParGen& make(ModelType model)
    {
        // Needed before the next line, because assigning state_ destroys the AppState the old
        // dialog was built from.
        dialog_.reset();
        state_ = std::make_unique<AppState>(model, ProgramPaths::beside(dir_), boxes_);
        state_->project = Project::at(dir_ / "P");
        dialog_ = std::make_unique<TFParGen>(*state_);
        return *dialog_;
    }

    fs::path document() const { return dir_ / "P" / "ParGen.xml"; }
    void write_document(const std::string& text) const { std::ofstream(document(), std::ios::binary) << text; }
    std::string read_document() const { return tessera::test::read_file(document()); }

    template <typename W>
    W* child(const char* name) const
    {
        // Searches the whole widget tree below the dialog. The result is null unless both the
        // object name and the type W match, and many callers dereference it at once, so names here
        // must follow the dialog's.
        return dialog_->findChild<W*>(QString::fromLatin1(name));
    }
    // Shown on screen as the model lays it out (the dialog itself shown).
    bool shown(const char* name) const
    {
        auto* widget = child<QWidget>(name);
        // isVisibleTo tells whether the widget would be visible if the dialog were, so this works
        // without calling show(). A hidden parent hides the widget too. A name that is not found
        // also counts as not shown, so a false result does not prove that the widget exists.
        return widget && widget->isVisibleTo(dialog_.get());
    }

    fs::path dir_;
    ScriptedMessageBoxes boxes_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<TFParGen> dialog_;
};

TEST_F(ParGenDialogTest, Model5WithoutDocumentShowsDefaultsAndOkWritesTheExample)
{
    TFParGen& dialog = make(5);
    dialog.FormShow();
    EXPECT_EQ(child<QLineEdit>("E_ID_DEV_KNX")->text(), QStringLiteral("1.1.200"));
    EXPECT_EQ(child<QComboBox>("CAN_Baud")->currentText(), QStringLiteral("1000K"));
    EXPECT_EQ(child<QLineEdit>("E_IP1_Modbus_TCP_Slave")->text(), QStringLiteral("192"));
    EXPECT_EQ(child<QLineEdit>("E_SM3_Modbus_TCP_Slave")->text(), QStringLiteral("255"));
    EXPECT_EQ(child<QLineEdit>("E_GAT4_Modbus_TCP_Slave")->text(), QStringLiteral("1"));
    EXPECT_FALSE(child<QCheckBox>("CB_En_GAT_Modbus_TCP_Slave")->isChecked());
    EXPECT_FALSE(child<QComboBox>("CB_KNX_Type")->isEnabled());
    EXPECT_FALSE(dialog.Is_Change());
    EXPECT_FALSE(shown("E_Port_Modbus_TCP_Slave"));

    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(read_document(),
              tessera::test::read_file(fs::path(TESSERA_TEST_DATA_DIR) / "pargen" / "model5_defaults.xml"));
}

TEST_F(ParGenDialogTest, OkShowsTheFirstFailureAndWritesNothing)
{
    TFParGen& dialog = make(1);
    dialog.FormShow();
    // Two errors are entered together: even parity with two stop bits, and 256 in an octet that
    // ends at 255. One box must appear, for the Modbus Master error, which shows that this group
    // is checked before Ethernet and that checking stops at the first failure.
    child<QComboBox>("CB_Par_Modbus_Master")->setCurrentIndex(2);      // EVEN
    child<QComboBox>("CB_StopBits_Modbus_Master")->setCurrentIndex(1);  // 2 Stop Bits
    child<QLineEdit>("E_IP1_Modbus_TCP_Slave")->setText(QStringLiteral("256"));
    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes_.shown[0].text, "Error Modbus Master!! Two Stop Bits can be selected only with None Parity");
    EXPECT_FALSE(fs::exists(document()));

    // With the stop bits corrected, the same click gets as far as the 256 left in the address.
    child<QComboBox>("CB_StopBits_Modbus_Master")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    EXPECT_EQ(boxes_.last_text(), "Error Ethernet!! IP Address 1 must be between 0 and 255");
    EXPECT_FALSE(fs::exists(document()));
}

TEST_F(ParGenDialogTest, LeaveQuestionOnlyAfterAChangeAndCancelNeverWrites)
{
    TFParGen& dialog = make(5);
    dialog.FormShow();
    dialog.show();
    // Nothing has been edited since FormShow, so Cancel closes at once without a question.
    QTest::mouseClick(child<QPushButton>("Btn_Cancel"), Qt::LeftButton);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    dialog.FormShow();
    dialog.show();
    // Real key events are sent to the field, so the change is noticed the way it is for a user.
    QTest::keyClicks(child<QLineEdit>("E_ID_DEV_KNX"), QStringLiteral("9"));
    EXPECT_TRUE(dialog.Is_Change());
    // The answer is queued before the click because the question is put and answered while the
    // click is being handled.
    boxes_.script(MsgAnswer::No);
    QTest::mouseClick(child<QPushButton>("Btn_Cancel"), Qt::LeftButton);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(boxes_.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes_.shown[0].text, "Do you want to exit without saving changes?");
    EXPECT_TRUE(dialog.isVisible());  // No: stays open

    boxes_.script(MsgAnswer::Yes);
    QTest::mouseClick(child<QPushButton>("Btn_Cancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(document()));

    // The next showing reloads every field: the cancelled edit is gone.
    dialog.FormShow();
    EXPECT_EQ(child<QLineEdit>("E_ID_DEV_KNX")->text(), QStringLiteral("1.1.200"));
    EXPECT_FALSE(dialog.Is_Change());
}

// A click on a check box sets the same change mark as typing does, and FormShow clears it again.
TEST_F(ParGenDialogTest, CheckBoxClickCountsAsAChange)
{
    TFParGen& dialog = make(5);
    dialog.FormShow();
    dialog.show();
    QTest::mouseClick(child<QCheckBox>("CB_En_GAT_Modbus_TCP_Slave"), Qt::LeftButton);
    EXPECT_TRUE(dialog.Is_Change());
    dialog.FormShow();
    EXPECT_FALSE(dialog.Is_Change());
}

// Walks through the rule that at least one of the two M-Bus ports stays present, for both models
// that are listed. Index 0 is Not Present and index 1 is Present in both combo boxes.
TEST_F(ParGenDialogTest, MBusOptionRule)
{
    for (ModelType model : {10, 1010}) {
        // boxes_ outlives the dialog of the previous turn, and the counts below start from zero.
        boxes_.clear();
        TFParGen& dialog = make(model);
        dialog.FormShow();
        dialog.show();
        auto* wire = child<QComboBox>("CB_MBus_Options_Wire_Present");
        auto* wireless = child<QComboBox>("CB_MBus_Options_Wireless_Present");
        EXPECT_EQ(wire->currentText(), QStringLiteral("Present"));
        EXPECT_TRUE(shown("GB_MBus"));
        EXPECT_TRUE(shown("GB_wMBus"));

        wireless->setCurrentIndex(0);  // wireless Not Present: its group goes
        EXPECT_TRUE(boxes_.shown.empty());
        EXPECT_TRUE(shown("GB_MBus"));
        EXPECT_FALSE(shown("GB_wMBus"));

        wire->setCurrentIndex(0);  // both Not Present: refused, wire set back
        ASSERT_EQ(boxes_.shown.size(), 1u) << model;
        EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(boxes_.shown[0].text,
                  "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or Wireless)");
        // The refused choice is undone: the combo box returns from 0 to 1 and the wired group
        // stays visible.
        EXPECT_EQ(wire->currentIndex(), 1);
        EXPECT_TRUE(shown("GB_MBus"));

        // Wire off while wireless is on: the M-Bus group is hidden and not checked.
        wireless->setCurrentIndex(1);
        wire->setCurrentIndex(0);
        // The one box is still that of the refused choice, so switching wire off was accepted
        // silently this time.
        EXPECT_EQ(boxes_.shown.size(), 1u);
        EXPECT_FALSE(shown("GB_MBus"));
        EXPECT_TRUE(shown("GB_wMBus"));
        child<QLineEdit>("E_CD_Mbus")->setText(QStringLiteral("70000"));
        QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
        // An unchanged count after OK shows that the 70000 in the hidden group raised no error.
        EXPECT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::string text = read_document();
        EXPECT_NE(text.find("<MBus_Options_Wire_Present>0</MBus_Options_Wire_Present>"), std::string::npos);
        EXPECT_NE(text.find("<Meter_Req_Delay>70000</Meter_Req_Delay>"), std::string::npos);  // still written

        // Shown again from that document: the wired group stays hidden.
        dialog.FormShow();
        EXPECT_FALSE(shown("GB_MBus"));
        EXPECT_EQ(boxes_.shown.size(), 1u);  // loading never triggers the rule
        // The next model uses the same folder. If the file stayed, its FormShow would load wire as
        // 0 and the check for Present at the top of the loop would fail.
        fs::remove(document());
    }
}

TEST_F(ParGenDialogTest, DotKeyMovesToTheNextOctet)
{
    TFParGen& dialog = make(3);
    dialog.FormShow();
    dialog.show();
    // hasFocus is true only in the active window, so the focus checks below mean something only
    // once activation has really happened.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Four octets each of address, mask and gateway, in the order the dot key walks them. The walk
    // also crosses from one group to the next, from E_IP4 to E_SM1 and from E_SM4 to E_GAT1.
    const char* order[] = {"E_IP1_Modbus_TCP_Master", "E_IP2_Modbus_TCP_Master", "E_IP3_Modbus_TCP_Master",
                           "E_IP4_Modbus_TCP_Master", "E_SM1_Modbus_TCP_Master", "E_SM2_Modbus_TCP_Master",
                           "E_SM3_Modbus_TCP_Master", "E_SM4_Modbus_TCP_Master", "E_GAT1_Modbus_TCP_Master",
                           "E_GAT2_Modbus_TCP_Master", "E_GAT3_Modbus_TCP_Master", "E_GAT4_Modbus_TCP_Master"};
    child<QLineEdit>(order[0])->setFocus();
    // Stops one before the end because the body reads order[i + 1]; twelve fields give eleven
    // moves. Each turn starts from the focus the previous one left behind, so a failed move ends
    // the test at the next ASSERT.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        auto* edit = child<QLineEdit>(order[i]);
        ASSERT_TRUE(edit->hasFocus()) << order[i];
        const QString before = edit->text();
        QTest::keyClick(edit, Qt::Key_Period, Qt::NoModifier);
        EXPECT_EQ(edit->text(), before) << "the dot is never inserted";
        EXPECT_TRUE(child<QLineEdit>(order[i + 1])->hasFocus()) << "after " << order[i];
    }
    // The last octet keeps the focus; other keys are typed as usual.
    auto* last = child<QLineEdit>(order[std::size(order) - 1]);
    QTest::keyClick(last, Qt::Key_Period);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_EQ(last->text(), QStringLiteral("1"));
    // The selection makes the typed text replace the 1. The letter is taken as well, so typing
    // into an octet is not limited to digits.
    last->selectAll();
    QTest::keyClicks(last, QStringLiteral("7a"));
    EXPECT_EQ(last->text(), QStringLiteral("7a"));
    // Not an octet: the dot is typed.
    auto* timeout = child<QLineEdit>("E_TO_Modbus_TCP_Master");
    timeout->clear();
    QTest::keyClicks(timeout, QStringLiteral("1.5"));
    EXPECT_EQ(timeout->text(), QStringLiteral("1.5"));
}

TEST_F(ParGenDialogTest, CollapseAndExpand)
{
    TFParGen& dialog = make(5);
    dialog.FormShow();
    dialog.show();
    auto* collapse = child<QToolButton>("Btn_Collapse_KNX");
    auto* expand = child<QToolButton>("Btn_Expand_KNX");
    // Both pointers are dereferenced right below, so the test has to stop here if either is null.
    ASSERT_TRUE(collapse && expand);
    EXPECT_EQ(collapse->toolTip(), QStringLiteral("Collapse"));
    EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand"));

    auto* below = child<QWidget>("GB_Ethernet");
    // Qt applies layout changes through posted events. Without handling them first, the position
    // read next could be out of date.
    QApplication::processEvents();
    // Measured in dialog coordinates, so the value does not depend on how deeply the group is
    // nested.
    const int y_before = below->mapTo(&dialog, QPoint(0, 0)).y();
    QTest::mouseClick(collapse, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(shown("E_ID_DEV_KNX"));
    // Collapsing hides the content but keeps the group itself, and the group below moves up into
    // the freed space.
    EXPECT_TRUE(shown("GB_KNX"));
    EXPECT_LT(below->mapTo(&dialog, QPoint(0, 0)).y(), y_before);

    // The state outlives a showing.
    dialog.FormShow();
    EXPECT_FALSE(shown("E_ID_DEV_KNX"));
    QTest::mouseClick(expand, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(shown("E_ID_DEV_KNX"));
    // Expanding must bring the lower group back to exactly the height measured before collapsing.
    EXPECT_EQ(below->mapTo(&dialog, QPoint(0, 0)).y(), y_before);
}

TEST_F(ParGenDialogTest, StationNameLowerCasedAndLimited)
{
    for (ModelType model : {12, 15}) {
        make(model);
        dialog_->FormShow();
        dialog_->show();
        auto* name = child<QLineEdit>("E_Profinet_Name_Station");
        // Text already in the field would otherwise use up part of the length limit.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("My-Device-NAME-Long"));
        // The typed name has 19 characters; the first 15 are kept in lower case and the last four,
        // Long, are dropped.
        EXPECT_EQ(name->text(), QStringLiteral("my-device-name-")) << model;
    }
}

// Checks which rows and groups each model offers. FormShow is enough for this, as shown does not
// need the dialog on screen.
TEST_F(ParGenDialogTest, RowsPerModel)
{
    make(4);
    dialog_->FormShow();
    EXPECT_TRUE(shown("E_Port_Modbus_TCP_Slave"));
    EXPECT_EQ(child<QLineEdit>("E_Port_Modbus_TCP_Slave")->text(), QStringLiteral("502"));
    EXPECT_TRUE(shown("GB_Modbus_TCP_Slave"));
    EXPECT_FALSE(shown("E_ID_Tun_KNX"));

    for (ModelType model : {14, 1014}) {
        make(model);
        dialog_->FormShow();
        for (const char* name : {"E_ID_Tun_KNX", "E_ID_Mana_KNX", "E_CTRL_Port_KNX", "E_TUN_Port_KNX",
                                 "E_MANA_Port_KNX", "GB_Ethernet"})
            EXPECT_TRUE(shown(name)) << name << " model " << model;
    }

    make(15);
    dialog_->FormShow();
    EXPECT_TRUE(shown("GB_SNMP"));
    // The station name is visible for model 15 although GB_PROFINET is not, so here the field must
    // not sit inside that group.
    EXPECT_TRUE(shown("E_Profinet_Name_Station"));
    for (const char* name : {"E_PORT", "E_NB_IN_PROFINET", "E_NB_OUT_PROFINET", "GB_PROFINET"})
        EXPECT_FALSE(shown(name)) << name;

    make(12);
    dialog_->FormShow();
    EXPECT_TRUE(shown("E_PORT"));
    // Model 12 shows the port but does not let the user edit it.
    EXPECT_TRUE(child<QLineEdit>("E_PORT")->isReadOnly());
}

TEST_F(ParGenDialogTest, FixedPortIgnoresTheDocument)
{
    // The document asks for port 1 and 12 input bytes. The port still shows 44818, while the 12
    // arrives in its field, which proves that the document was read and the port alone was passed
    // over.
    write_document("<Par_Gen><EtherNetIP_Port>1</EtherNetIP_Port><EtherNetIP_NB_IN>12</EtherNetIP_NB_IN></Par_Gen>");
    make(13);
    dialog_->FormShow();
    EXPECT_EQ(child<QLineEdit>("E_Port_EtherNetIP")->text(), QStringLiteral("44818"));
    EXPECT_EQ(child<QLineEdit>("E_B_IN_EtherNetIP")->text(), QStringLiteral("12"));
}

TEST_F(ParGenDialogTest, UnreadableDocumentIsReportedAndReplacedOnlyWhenTheUserAgrees)
{
    const std::string damaged = "<Par_Gen>\n<KNX_ID_DEV>1.1.9</Par_Gen>";
    write_document(damaged);
    make(5);
    dialog_->FormShow();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Warning);
    EXPECT_NE(boxes_.shown[0].text.find("ParGen.xml"), std::string::npos);
    EXPECT_NE(boxes_.shown[0].text.find("line 2"), std::string::npos) << boxes_.shown[0].text;
    // Nothing is taken from the damaged document, not even the readable 1.1.9; the field shows its
    // default.
    EXPECT_EQ(child<QLineEdit>("E_ID_DEV_KNX")->text(), QStringLiteral("1.1.200"));

    // No: the damaged document stays as it is and the dialog stays open.
    boxes_.script(MsgAnswer::No);
    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].buttons, MsgButtons::YesNo);
    EXPECT_NE(boxes_.shown[1].text.find("ParGen.xml"), std::string::npos);
    // Taken from the state's own texts, so the check follows the wording of text 1430 instead of
    // repeating it.
    EXPECT_NE(boxes_.shown[1].text.find(state_->text(1430)), std::string::npos);
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(read_document(), damaged);

    boxes_.script(MsgAnswer::Yes);
    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    // The third box is the same question put again by the second click on OK.
    EXPECT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    // rfind with start position 0 can match only at the very beginning, so this tests that the new
    // document starts with these elements, holding the default values.
    EXPECT_EQ(read_document().rfind("<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.200</KNX_ID_DEV>", 0), 0u);
}

// Blanks around a value neither fail the check on OK nor get trimmed; they reach the document as
// typed.
TEST_F(ParGenDialogTest, ValuesAsTypedWithBlanks)
{
    make(5);
    dialog_->FormShow();
    child<QLineEdit>("E_ID_DEV_KNX")->setText(QStringLiteral(" 1.1.5 "));
    QTest::mouseClick(child<QPushButton>("Btn_OK"), Qt::LeftButton);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.last_text();
    EXPECT_NE(read_document().find("<KNX_ID_DEV> 1.1.5 </KNX_ID_DEV>"), std::string::npos);
}

}  // namespace
}  // namespace tessera::ui

namespace tessera::ui {
namespace {

TEST_F(ParGenDialogTest, SetLangAppliesTextsAndRebuildsTheOptionItems)
{
    make(10);
    dialog_->FormShow();
    auto* wire = child<QComboBox>("CB_MBus_Options_Wire_Present");
    // Leaves wireless as the only port present, which the M-Bus rule allows, so no box appears
    // here.
    wire->setCurrentIndex(0);
    // New texts have no effect on the open dialog until Set_Lang is called. Among those set here,
    // 90 is the window title, 722 the Not Present item, 727 the group caption with its blanks
    // kept, and 121 the collapse tool tip.
    state_->lang.set(90, "Kommunikation");
    state_->lang.set(722, "Fehlt");
    state_->lang.set(727, " M-Bus Kabel ");
    state_->lang.set(731, "Zeile 1");
    state_->lang.set(732, "Zeile 2");
    state_->lang.set(121, "Zu");
    dialog_->Set_Lang();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Kommunikation"));
    EXPECT_EQ(wire->itemText(0), QStringLiteral("Fehlt"));
    EXPECT_EQ(wire->currentIndex(), 0);  // the choice survives the new items
    EXPECT_EQ(dialog_->group(CommGroup::MBus)->caption->text(), QStringLiteral(" M-Bus Kabel "));
    EXPECT_EQ(dialog_->group(CommGroup::MBus)->collapse->toolTip(), QStringLiteral("Zu"));
    // This label is found by how its text begins. Texts 731 and 732 must end up in one label,
    // joined by a line break.
    const QLabel* two_lines = nullptr;
    for (const QLabel* label : dialog_->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Zeile 1")))
            two_lines = label;
    ASSERT_NE(two_lines, nullptr);
    EXPECT_EQ(two_lines->text(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_TRUE(boxes_.shown.empty());  // rebuilding the items is no change of the user's
}

}  // namespace
}  // namespace tessera::ui

namespace tessera::ui {
namespace {

// Closing the window directly differs from Btn_Cancel: an edited dialog goes away without the
// question, still as Rejected.
TEST_F(ParGenDialogTest, CloseBoxLeavesWithoutAskingOrWriting)
{
    make(5);
    dialog_->FormShow();
    dialog_->show();
    // The edit matters: without it, the absence of a question would prove nothing.
    QTest::keyClicks(child<QLineEdit>("E_ID_DEV_KNX"), QStringLiteral("1"));
    dialog_->close();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(document()));
}

TEST_F(ParGenDialogTest, WindowActivatedAboveTheScreenComesDown)
{
    make(5);
    dialog_->FormShow();
    dialog_->show();
    dialog_->move(40, -200);
    // Some window systems may correct the position by themselves. The test is meaningful only if
    // the window really is above the usable area at this point.
    ASSERT_LT(dialog_->frameGeometry().top(), dialog_->screen()->availableGeometry().top());
    QApplication::setActiveWindow(dialog_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    // The window may have been active since show(), and then no new activation would follow the
    // move. Sending the event directly makes sure the dialog handles one in its present position.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(dialog_.get(), &activate);
    EXPECT_GE(dialog_->frameGeometry().top(), dialog_->screen()->availableGeometry().top());
    // Only the height is corrected; the horizontal position stays at the 40 given to move.
    EXPECT_EQ(dialog_->x(), 40);
}

}  // namespace
}  // namespace tessera::ui
