#include "ui/shell/SoftOptionsDialog.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "UiFixture.h"
#include "shell/Settings.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/NewProjectDialog.h"

namespace tessera::ui {
namespace {

using testing::child;
using testing::UiTest;
using testing::write_text_file;

class SoftOptionsTest : public UiTest {
protected:
    std::filesystem::path language_dir() const { return program_dir.path() / "LANGUAGE"; }

    // The file name without its extension is the language's name in the list. The default text is
    // a single entry, enough for tests that look only at the list.
    void add_language(const std::string& name, const std::string& text = "STR000 = x\n")
    {
        write_text_file(language_dir() / (name + ".lng"), text);
    }

    // QImage does not create folders when it saves, so the folder is made first. The assertion
    // ends only this helper and not the test that called it, which is why the function returns
    // void.
    void add_bitmap(const std::string& file_name)
    {
        std::filesystem::create_directories(language_dir());
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString((language_dir() / file_name).string()), "BMP"));
    }
};

TEST_F(SoftOptionsTest, LanguageListIsSortedIgnoringCaseAndPagedBySix)
{
    // Thirteen languages: three pages, the last with one slot.
    const std::vector<std::string> names{"polski", "English", "Deutsch", "italiano", "Espanol", "Francais", "Cesky",
                                         "Dansk", "Suomi", "Norsk", "Svenska", "Magyar", "Nederlands"};
    // The names are added unsorted and with mixed case: in a case-sensitive order italiano and
    // polski would come last, after Svenska.
    for (const std::string& name : names)
        add_language(name);
    std::filesystem::create_directories(language_dir() / "Folder.lng");  // a folder is no language
    // Made read-only on the next line and missing from the expected list, so a language file that
    // may be read but not written is left out.
    add_language("Locked");
    std::filesystem::permissions(language_dir() / "Locked.lng", std::filesystem::perms::owner_read);
    // A wrong extension keeps a file out even when its content looks like a language.
    write_text_file(language_dir() / "notes.txt", "STR000 = x\n");

    auto state = make_state(5);
    TFSoftOptions dialog(*state, {});
    dialog.FormShow();
    EXPECT_EQ(dialog.SL_Languages(),
              (std::vector<std::string>{"Cesky", "Dansk", "Deutsch", "English", "Espanol", "Francais", "italiano",
                                        "Magyar", "Nederlands", "Norsk", "polski", "Suomi", "Svenska"}));
    auto* prev = child<QPushButton>(dialog, "Btn_Prev");
    auto* next = child<QPushButton>(dialog, "Btn_Next");
    auto* page = child<QLabel>(dialog, "L_Page_Lang");
    EXPECT_EQ(page->text(), QStringLiteral("Page 1 / 3"));
    // The dialog is never shown here, so isVisible would be false for every widget. isHidden tells
    // whether the dialog itself hid this one.
    EXPECT_TRUE(prev->isHidden());
    EXPECT_FALSE(next->isHidden());
    EXPECT_EQ(child<QLabel>(dialog, "L_L1")->text(), QStringLiteral("Cesky"));
    EXPECT_EQ(child<QLabel>(dialog, "L_L6")->text(), QStringLiteral("Francais"));

    // Two clicks lead from page 1 to page 3. Thirteen names in groups of six leave the thirteenth,
    // Svenska, alone in the first slot there.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(dialog.page(), 3);
    EXPECT_EQ(page->text(), QStringLiteral("Page 3 / 3"));
    EXPECT_TRUE(next->isHidden());
    EXPECT_FALSE(prev->isHidden());
    EXPECT_EQ(child<QLabel>(dialog, "L_L1")->text(), QStringLiteral("Svenska"));
    for (const char* hidden : {"L_L2", "L_L3", "L_L4", "L_L5", "L_L6", "I_L2", "I_L6"})
        EXPECT_TRUE(child<QLabel>(dialog, hidden)->isHidden()) << hidden;
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(page->text(), QStringLiteral("Page 2 / 3"));

    std::filesystem::permissions(language_dir() / "Locked.lng", std::filesystem::perms::owner_all);
}

TEST_F(SoftOptionsTest, NoLanguagesHidesEverySlot)
{
    auto state = make_state(5);
    TFSoftOptions dialog(*state, {});
    dialog.FormShow();
    // Slots are numbered from 1 in the object names. With no languages there is nothing to page
    // through either, so both buttons go.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(child<QLabel>(dialog, ("L_L" + std::to_string(i)).c_str())->isHidden());
        EXPECT_TRUE(child<QLabel>(dialog, ("I_L" + std::to_string(i)).c_str())->isHidden());
    }
    EXPECT_TRUE(child<QPushButton>(dialog, "Btn_Next")->isHidden());
    EXPECT_TRUE(child<QPushButton>(dialog, "Btn_Prev")->isHidden());
}

TEST_F(SoftOptionsTest, FlagFallsBackToDefaultFlagThenToNone)
{
    add_language("Alpha");
    add_language("Beta");
    add_bitmap("Alpha.bmp");
    auto state = make_state(5);
    TFSoftOptions dialog(*state, {});
    dialog.FormShow();
    EXPECT_FALSE(child<QLabel>(dialog, "I_L1")->isHidden());
    // A missing flag hides only the picture; the name stays, so the language can still be chosen.
    EXPECT_TRUE(child<QLabel>(dialog, "I_L2")->isHidden());  // no Beta.bmp, no DefaultFlag.bmp
    EXPECT_FALSE(child<QLabel>(dialog, "L_L2")->isHidden());

    add_bitmap("DefaultFlag.bmp");
    // Calling FormShow again is enough to find the new bitmap, so the folder is not read just once
    // when the dialog is built.
    dialog.FormShow();
    EXPECT_FALSE(child<QLabel>(dialog, "I_L2")->isHidden());
}

TEST_F(SoftOptionsTest, ConnectionPageEnableRules)
{
    auto state = make_state(5);
    TFSoftOptions dialog(*state, {});
    auto* internet = child<QCheckBox>(dialog, "CB_En_Con");
    auto* update = child<QCheckBox>(dialog, "CB_Update");
    auto* check = child<QPushButton>(dialog, "Btn_Check_Update");

    // The first pair is what goes into the settings, the second what has to be enabled as a
    // result. The update box depends on the internet box alone, the button on both.
    struct Case {
        bool internet, update;
        bool update_enabled, check_enabled;
    };
    // In the second case the update box is ticked but disabled: turning the internet off does not
    // lose the user's choice.
    for (const Case c : {Case{false, false, false, false}, Case{false, true, false, false},
                         Case{true, false, true, false}, Case{true, true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.internet) + std::to_string(c.update));
        state->settings.InternetEnabled = c.internet;
        state->settings.UpdateCheckEnabled = c.update;
        dialog.FormShow();
        EXPECT_EQ(internet->isChecked(), c.internet);
        EXPECT_EQ(update->isChecked(), c.update);
        EXPECT_EQ(update->isEnabled(), c.update_enabled);
        EXPECT_EQ(check->isEnabled(), c.check_enabled);
        // The result of an earlier check is not carried over; the label starts hidden each time
        // the dialog is prepared.
        EXPECT_TRUE(child<QLabel>(dialog, "LL_Check_Update")->isHidden());
    }
    // Clicking applies the rules at once.
    QTest::mouseClick(internet, Qt::LeftButton);  // off
    EXPECT_FALSE(update->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    QTest::mouseClick(internet, Qt::LeftButton);  // on again
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);  // off
    EXPECT_FALSE(check->isEnabled());
}

TEST_F(SoftOptionsTest, CheckAvailableUpdateShowsLinkOrNoUpdate)
{
    auto state = make_state(5);
    bool newer = true;
    // Holds newer by reference, so changing the variable later changes the next answer. It is
    // declared before the dialog and changed only after the first check has reported, so no check
    // reads it while it is written.
    state->version_check = [&newer](std::stop_token) { return newer; };
    state->settings.InternetEnabled = state->settings.UpdateCheckEnabled = true;
    TFSoftOptions dialog(*state, {});
    dialog.FormShow();
    // Connected before the check starts, so the result cannot arrive unseen. Each wait below needs
    // a new signal, which keeps the second check from passing on the first one's result.
    QSignalSpy shown(&dialog, &TFSoftOptions::updateCheckShown);
    auto* result = child<QLabel>(dialog, "LL_Check_Update");

    dialog.Btn_Check_UpdateClick();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_FALSE(result->isHidden());
    EXPECT_TRUE(result->text().contains(QStringLiteral("download.asp#HD24105\">New Version Available. "
                                                       "Click Here for more Details</a>")))
        << result->text().toStdString();
    std::vector<std::string> opened;
    // Replaced after the dialog was built and still used, so the handler looks up open_url in the
    // state when the link is clicked. The signal is emitted directly, which avoids having to hit
    // the link with the mouse.
    state->open_url = [&opened](const std::string& url) { opened.push_back(url); };
    emit result->linkActivated(QStringLiteral("http://host/Home/download/download.asp#HD24105"));
    EXPECT_EQ(opened.size(), 1u);

    newer = false;
    dialog.Btn_Check_UpdateClick();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(result->text(), QStringLiteral("No Update Available"));
    EXPECT_FALSE(result->isHidden());
}

TEST_F(SoftOptionsTest, PartnerEditionHasNoConnectionPage)
{
    // The page is absent as a tab, not just disabled, so one tab is left. Model 10 below is the
    // counterexample that keeps it.
    for (const ModelType model : {1001, 1010, 1014}) {
        auto state = make_state(model);
        TFSoftOptions dialog(*state, {});
        EXPECT_FALSE(dialog.has_connection_page());
        EXPECT_EQ(child<QTabWidget>(dialog, "PageControl")->count(), 1);
    }
    auto state = make_state(10);
    TFSoftOptions dialog(*state, {});
    EXPECT_TRUE(dialog.has_connection_page());
}

TEST_F(SoftOptionsTest, LanguageSwitchUpdatesOpenWindowsAtOnceAndCancelKeepsTheSetting)
{
    // The 0xB6 bytes enclose a text whose spaces count: they do not appear in the caption, and the
    // space before the language name survives. A letter from A to F right after the escape would
    // be read as part of it.
    add_language("Italiano", "STR015 = Nuova Configurazione\nSTR025 = Crea Configurazione\n"
                             "STR040 = Lingua\nSTR042 = \xB6Lingua selezionata : \xB6\n");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    window.show();
    int plugged_relabelled = 0;  // a section dialog plugged into the main window
    // Counts the calls, so the test can tell one switch from a repeated one: Cancel must not
    // notify the listeners a second time.
    window.add_language_listener([&plugged_relabelled] { ++plugged_relabelled; });
    QString caption_while_open;
    QString new_dialog_caption;
    QString options_tab;
    QString selected;
    // Runs while the options dialog is open, so the captions are copied out here and compared
    // afterwards. That shows the windows had changed before the dialog was closed.
    on_modal = [&](QDialog& dialog) {
        auto& options = dynamic_cast<TFSoftOptions&>(dialog);
        // Scripted first, because clicking the language name asks the question straight away.
        boxes.script(MsgAnswer::Yes);
        QTest::mouseClick(options.findChild<QLabel*>(QStringLiteral("L_L1")), Qt::LeftButton);
        caption_while_open = window.section_button(SectionButton::NewConfiguration)->text();
        // This dialog is not open and still has to carry the new caption, so that it is right when
        // it next appears.
        new_dialog_caption = window.new_project_dialog().windowTitle();
        options_tab = options.findChild<QTabWidget*>(QStringLiteral("PageControl"))->tabText(0);
        selected = options.findChild<QLabel*>(QStringLiteral("L_Sel_Lang"))->text();
        return static_cast<int>(QDialog::Rejected);  // Cancel
    };
    window.Btn_OpzClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].text, "Do you want to change the Language from English to Italiano?");
    EXPECT_EQ(caption_while_open, QStringLiteral("Nuova Configurazione"));
    EXPECT_EQ(new_dialog_caption, QStringLiteral("Crea Configurazione"));
    EXPECT_EQ(options_tab, QStringLiteral("Lingua"));
    EXPECT_EQ(plugged_relabelled, 1);
    EXPECT_EQ(selected, QStringLiteral("Lingua selezionata : Italiano"));
    // Cancel: the texts stay for this run, the setting keeps the old language.
    EXPECT_EQ(window.section_button(SectionButton::NewConfiguration)->text(), QStringLiteral("Nuova Configurazione"));
    EXPECT_EQ(state->settings.LanguageName, "English");
    // No file at all, which is stronger than an unchanged value: Cancel does not write the
    // settings.
    EXPECT_FALSE(std::filesystem::exists(settings_file(program_dir.path())));
}

TEST_F(SoftOptionsTest, AnsweringNoKeepsTheLanguage)
{
    add_language("Italiano", "STR015 = Nuova Configurazione\n");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    on_modal = [&](QDialog& dialog) {
        auto& options = dynamic_cast<TFSoftOptions&>(dialog);
        boxes.script(MsgAnswer::No);
        // The slot index counts from 0, so this is the same choice as a click on L_L1.
        options.SlotClick(0);
        EXPECT_EQ(options.Language_In_Use(), "English");
        return static_cast<int>(QDialog::Rejected);
    };
    window.Btn_OpzClick();
    EXPECT_EQ(window.section_button(SectionButton::NewConfiguration)->text(), QStringLiteral("New Configuration"));
}

TEST_F(SoftOptionsTest, OkStoresSettingsWritesThemAndStartsTheTimer)
{
    add_language("Italiano", "STR015 = Nuova Configurazione\n");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    EXPECT_FALSE(window.Timer_Update().isActive());
    on_modal = [&](QDialog& dialog) {
        boxes.script(MsgAnswer::Yes);
        dynamic_cast<TFSoftOptions&>(dialog).SlotClick(0);
        // The internet box has to be ticked first: the update box is disabled until then, and Qt
        // does not pass a mouse click on to a disabled widget.
        QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("CB_En_Con")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("CB_Update")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
        // Returns the result the click on OK gave the dialog, so the main window follows its
        // accepted path.
        return dialog.result();
    };
    window.Btn_OpzClick();
    // Read back from disk and not from the state, so the test shows that OK wrote the file.
    const Settings written = read_settings(settings_file(program_dir.path()));
    EXPECT_EQ(written.LanguageName, "Italiano");
    EXPECT_TRUE(written.InternetEnabled);
    EXPECT_TRUE(written.UpdateCheckEnabled);
    EXPECT_TRUE(window.Timer_Update().isActive());
    // In milliseconds, so one minute. The timer needs both the internet and the update flag, which
    // were turned on in this run.
    EXPECT_EQ(window.Timer_Update().interval(), 60000);

    // Turning the internet off stops the timer at once; the update flag is kept as checked.
    on_modal = [&](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("CB_En_Con")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
        return dialog.result();
    };
    window.Btn_OpzClick();
    EXPECT_FALSE(window.Timer_Update().isActive());
    EXPECT_FALSE(state->settings.InternetEnabled);
    // The update flag alone does not keep the timer running, and storing it unchanged means that
    // turning the internet on again restores the earlier choice.
    EXPECT_TRUE(state->settings.UpdateCheckEnabled);
}

TEST_F(SoftOptionsTest, AboutBoxShowsFixedTextsAndIdentity)
{
    {
        auto state = make_state(5);
        TFAbout about(*state);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About..."));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("L_Version"))->text(), QStringLiteral("1.101"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("L_SW_Code"))->text(), QStringLiteral("SW24105"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("L_Doc_Code"))->text(), QStringLiteral("MN24105"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("L_SW_Desc"))->text(), QStringLiteral("CAN / KNX - Converter"));
        std::vector<std::string> opened;
        state->open_url = [&opened](const std::string& url) { opened.push_back(url); };
        about.show();
        QTest::mouseClick(about.findChild<QLabel*>(QStringLiteral("I_Logo")), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        // Only the end of the address is compared: it carries the software code that the box shows
        // as well.
        EXPECT_TRUE(opened[0].ends_with("/HOME/default.asp?frompg=SW24105")) << opened[0];
        EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("LL_Web")), nullptr);
        const QString folder = about.findChild<QLabel*>(QStringLiteral("L_Program_Dir"))->text();
        EXPECT_TRUE(folder.startsWith(QString::fromStdString(state->paths.ProgramDir.string()))) << folder.toStdString();
        EXPECT_TRUE(folder.endsWith(QStringLiteral("(beside the program)"))) << folder.toStdString();
    }
    {
        // An installed copy names the user's data folder.
        auto state = make_state(5);
        // Set before the dialog is built, because nothing reloads the texts afterwards.
        state->installed_copy = true;
        TFAbout about(*state);
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("L_Program_Dir"))
                        ->text()
                        .endsWith(QStringLiteral("(the user's data folder)")));
    }
    {
        auto state = make_state(1012);
        TFAbout about(*state);
        std::vector<std::string> opened;
        state->open_url = [&opened](const std::string& url) { opened.push_back(url); };
        about.show();
        QTest::mouseClick(about.findChild<QLabel*>(QStringLiteral("I_Logo")), Qt::LeftButton);
        EXPECT_TRUE(opened.empty());  // the partner logo does nothing
        // The web link is not created at all for this model, so a lookup has to give null; a
        // hidden label would fail here.
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LL_Web")), nullptr);
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("L_SW_Code"))->text(), QStringLiteral("HV-R12"));
    }
}

}  // namespace
}  // namespace tessera::ui
