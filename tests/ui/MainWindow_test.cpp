#include "ui/shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <map>
#include <set>
#include <vector>

#include "StubUpdate.h"
#include "UiFixture.h"
#include "ui/update/BootTCPDialog.h"
#include "lang/LanguageFile.h"
#include "shell/Settings.h"
#include "ui/shell/NewProjectDialog.h"
#include "ui/shell/OpenConfDialog.h"

namespace tessera::ui {
namespace {

using testing::q;
using testing::UiTest;
using testing::write_text_file;
using B = SectionButton;
using Steps = std::vector<std::vector<B>>;

// The work steps of each model type, top to bottom, as the catalogue table gives them.
Steps expected_steps(ModelType model)
{
    const std::vector<B> step1{B::NewConfiguration, B::OpenConfiguration};
    const std::vector<B> step2{B::SetCommunication};
    const std::vector<B> knx{B::KnxAccess};
    const std::vector<B> update{B::UpdateDevice};
    switch (model) {
    case 1: case 1001: return {step1, step2, knx, {B::SetAccessModbus}, update};
    case 3: case 1003: return {step1, step2, knx, {B::SetAccessModbusTcp}, update};
    case 2: case 4: case 8: case 13: case 15: return {step1, step2, knx, update};
    case 5: return {step1, step2, knx, {B::ReceiveFramesCan}, {B::SendFramesCan}, update};
    case 6:
        return {step1, step2, knx, {B::SetSdoServer}, {B::SetSdoClient}, {B::SetPdoAccess}, {B::EdsFile}, update};
    case 7: return {step1, step2, knx, {B::DeviceNetNetwork, B::DeviceNetOffset}, update};
    case 9: return {step1, step2, knx, {B::ReceiveFramesJ1939}, {B::SendFramesJ1939}, update};
    case 10: case 1010: return {step1, step2, knx, {B::MBus}, update};
    case 11: case 1011: return {step1, step2, knx, {B::DmxDefaultValue}, update};
    case 12: case 1012: return {step1, step2, knx, {B::ProfinetXml}, update};
    case 14: case 1014: return {step1, step2, update};
    default: return {};
    }
}

const std::vector<B> kAllButtons{
    B::NewConfiguration, B::OpenConfiguration, B::SetCommunication, B::KnxAccess, B::SetAccessModbus,
    B::SetAccessModbusTcp, B::ReceiveFramesCan, B::SendFramesCan, B::SetSdoServer, B::SetSdoClient,
    B::SetPdoAccess, B::EdsFile, B::DeviceNetNetwork, B::DeviceNetOffset, B::ReceiveFramesJ1939,
    B::SendFramesJ1939, B::MBus, B::DmxDefaultValue, B::ProfinetXml, B::UpdateDevice,
};

const std::vector<ModelType> kModels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                     1001, 1003, 1010, 1011, 1012, 1014};

class MainWindowTest : public UiTest {};

TEST_F(MainWindowTest, EveryModelShowsExactlyItsStepsAndButtonsInTheirRows)
{
    for (const ModelType model : kModels) {
        SCOPED_TRACE("model " + std::to_string(model));
        auto state = make_state(model);
        TFTesseraFirmWare window(*state);
        const Steps steps = expected_steps(model);
        ASSERT_FALSE(steps.empty());

        std::map<B, int> row_of;
        for (std::size_t row = 0; row < steps.size(); ++row)
            for (const B button : steps[row])
                row_of[button] = static_cast<int>(row) + 1;
        for (const B button : kAllButtons) {
            const auto it = row_of.find(button);
            EXPECT_EQ(window.step_of(button), it == row_of.end() ? 0 : it->second)
                << "button " << window.section_button(button)->objectName().toStdString();
            EXPECT_EQ(window.section_button(button)->isHidden(), it == row_of.end());
        }
        for (int step = 1; step <= TFTesseraFirmWare::kStepCount; ++step) {
            EXPECT_EQ(window.step_label(step)->isHidden(), step > static_cast<int>(steps.size())) << "step " << step;
            EXPECT_EQ(window.step_label(step)->text(), QStringLiteral("Step ") + QString::number(step));
        }
        EXPECT_EQ(window.Btn_ScanDecode()->isHidden(), model != 10 && model != 1010);
        // "&" would mark a shortcut: the caption doubles it to show "Scan & Decode".
        EXPECT_EQ(window.Btn_ScanDecode()->text(), QStringLiteral("Scan && Decode"));
        // The maker's web address for the maker's models, the partner logo otherwise.
        const bool partner = model > 1000;
        QWidget* home = window.centralWidget();  // not the About box, which has its own
        EXPECT_EQ(home->findChild<QLabel*>(QStringLiteral("LL_Web")) != nullptr, !partner);
        EXPECT_EQ(home->findChild<QLabel*>(QStringLiteral("I_Logo")) != nullptr, partner);
        // Never shown.
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("Btn_CAN_Rec_Info"))->isHidden());
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("Btn_CAN_Send_Info"))->isHidden());
        EXPECT_TRUE(window.LL_Update()->isHidden());
    }
}

// At 200 % a 1600x1000 screen leaves 800x480 logical pixels above its panel,
// less the title bar: every model's window, the bank-file link included, fits.
TEST_F(MainWindowTest, EveryModelFitsA1600By1000ScreenAt200Percent)
{
    for (const ModelType model : kModels) {
        SCOPED_TRACE("model " + std::to_string(model));
        auto state = make_state(model);
        TFTesseraFirmWare window(*state);
        window.show();
        const QSize needed = window.minimumSizeHint();
        EXPECT_LE(needed.height(), 480 - 30) << needed.height();
        EXPECT_LE(needed.width(), 800 - 8) << needed.width();
        EXPECT_FALSE(window.LL_Inspect()->isHidden());
        window.hide();
    }
}

TEST_F(MainWindowTest, HeaderAndCaptionsComeFromCatalogueAndTexts)
{
    auto state = make_state(1003);
    TFTesseraFirmWare window(*state);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Halvyra - Configurator HV-R03-TCP - Modbus Master / KNX "));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_SW_Code"))->text(), QStringLiteral("HV-R03-TCP"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_SW_Desc"))->text(),
              QStringLiteral("Gateway Modbus TCP/IP master - KNX TP"));
    EXPECT_EQ(window.section_button(B::SetAccessModbusTcp)->text(), QStringLiteral("Set Access"));
    EXPECT_EQ(window.section_button(B::UpdateDevice)->text(), QStringLiteral("Update Device"));
    EXPECT_EQ(window.findChild<QToolButton*>(QStringLiteral("Btn_Opz"))->toolTip(), QStringLiteral("Options"));
    EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral("Use Step1 to open or create new configuration"));
}

TEST_F(MainWindowTest, SectionButtonsWithoutProjectAnswerEntry18AndOpenNothing)
{
    for (const ModelType model : {5, 6, 7, 10, 1014}) {
        SCOPED_TRACE("model " + std::to_string(model));
        auto state = make_state(model);
        TFTesseraFirmWare window(*state);
        int opened = 0;
        for (const B button : kAllButtons)
            window.set_section_action(button, [&opened] { ++opened; });
        window.set_scan_decode_action([&opened] { ++opened; });
        boxes.clear();
        int clicked = 0;
        for (const B button : kAllButtons) {
            if (button == B::NewConfiguration || button == B::OpenConfiguration || window.step_of(button) == 0)
                continue;
            QTest::mouseClick(window.section_button(button), Qt::LeftButton);
            ++clicked;
        }
        if (!window.Btn_ScanDecode()->isHidden()) {
            QTest::mouseClick(window.Btn_ScanDecode(), Qt::LeftButton);
            ++clicked;
        }
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(static_cast<int>(boxes.shown.size()), clicked);
        for (const auto& box : boxes.shown) {
            EXPECT_EQ(box.text, "Error! Project not Valid");
            EXPECT_EQ(box.icon, MsgIcon::Error);
            EXPECT_EQ(box.buttons, MsgButtons::Ok);
        }
    }
}

TEST_F(MainWindowTest, SectionButtonRunsItsPluggedActionOnceAProjectIsOpen)
{
    make_current_project("Plant");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    std::vector<B> ran;
    for (const B button : {B::SetCommunication, B::ReceiveFramesCan, B::UpdateDevice})
        window.set_section_action(button, [&ran, button] { ran.push_back(button); });
    QStringList opened;
    record_modals(opened);
    QTest::mouseClick(window.section_button(B::ReceiveFramesCan), Qt::LeftButton);
    QTest::mouseClick(window.section_button(B::KnxAccess), Qt::LeftButton);  // the built-in KNX table
    QTest::mouseClick(window.section_button(B::UpdateDevice), Qt::LeftButton);
    QTest::mouseClick(window.section_button(B::SendFramesCan), Qt::LeftButton);  // the built-in CAN table
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFKNXAccess"), QStringLiteral("TFTransmitCAN")}));
    EXPECT_EQ(ran, (std::vector<B>{B::ReceiveFramesCan, B::UpdateDevice}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("Opened Configuration of the Converter : "));
    EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral("Plant"));
    EXPECT_EQ(state->project.file(SectionFile::ParGen), program_dir.path() / "PROJECTS" / "Plant" / "ParGen.xml");
}

TEST_F(MainWindowTest, UpdateDeviceCompilesThenShowsUpdateDialogUnlessADocumentIsUnreadable)
{
    make_current_project("Plant");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    QStringList opened;
    record_modals(opened);
    // A new project has no documents: defaults are compiled.
    QTest::mouseClick(window.section_button(B::UpdateDevice), Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFBootTCP")});
    EXPECT_TRUE(std::filesystem::exists(state->project.bin_dir() / "bank.bin"));

    std::filesystem::remove(state->project.bin_dir() / "bank.bin");
    write_text_file(state->project.file(SectionFile::ParGen), "<ParGen><unclosed");
    opened.clear();
    QTest::mouseClick(window.section_button(B::UpdateDevice), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_NE(boxes.shown[0].text.find("ParGen.xml"), std::string::npos) << boxes.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(state->project.bin_dir() / "bank.bin"));
}

TEST_F(MainWindowTest, UpdateDeviceLeavesTheBankFileAloneWhileAnUpdateProgramRuns)
{
    make_current_project("Plant");
    test::install_stub_update(program_dir.path() / "TCP_24105_Update.exe");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    TFBootTCP* boot = window.findChild<TFBootTCP*>();
    ASSERT_NE(boot, nullptr);

    bool found = false;
    on_modal = [&found](QDialog& dialog) {
        // Ping this machine, go on and start the update program, then close.
        auto& d = dynamic_cast<TFBootTCP&>(dialog);
        d.show();
        const char* parts[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i)
            d.findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(i + 1))->setText(QString::fromLatin1(parts[i]));
        QSignalSpy pinged(&d, &TFBootTCP::pingFinished);
        d.findChild<QPushButton*>(QStringLiteral("Btn_Ping"))->click();
        found = pinged.wait(15000) && d.Esegui_Ping();
        if (found) {
            d.findChild<QPushButton*>(QStringLiteral("Btn_Next"))->click();
            d.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
        }
        d.reject();
        return static_cast<int>(QDialog::Rejected);
    };
    QTest::mouseClick(window.section_button(B::UpdateDevice), Qt::LeftButton);
    ::unsetenv("TESSERA_STUB_SLEEP_MS");
    if (!found)
        GTEST_SKIP() << "this machine permits no ICMP echo to 127.0.0.1";
    ASSERT_TRUE(boot->update_running());

    // Again while it runs: no compile (the bank file stays as the program
    // reads it), and the dialog opens on the run with Stop.
    std::filesystem::remove(state->project.bin_dir() / "bank.bin");
    bool on_the_run = false;
    on_modal = [&on_the_run](QDialog& dialog) {
        auto& d = dynamic_cast<TFBootTCP&>(dialog);
        d.show();
        on_the_run = d.findChild<QPushButton*>(QStringLiteral("Btn_Stop"))->isVisible();
        d.reject();
        return static_cast<int>(QDialog::Rejected);
    };
    QTest::mouseClick(window.section_button(B::UpdateDevice), Qt::LeftButton);
    EXPECT_TRUE(on_the_run);
    EXPECT_FALSE(std::filesystem::exists(state->project.bin_dir() / "bank.bin"));
    EXPECT_TRUE(boxes.shown.empty());
    ::kill(boot->last_update()->pid, SIGKILL);
}

TEST_F(MainWindowTest, RememberedProjectWhoseFolderIsGoneIsNotOpenedButWrittenBack)
{
    Settings settings;
    settings.ProjectName = "Gone";
    settings.LastIPAddress = "10.1.2.3";
    Save_Setting(settings, settings_file(program_dir.path()));
    {
        auto state = make_state(5);
        TFTesseraFirmWare window(*state);
        EXPECT_FALSE(state->project.is_open());
        EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("None Configuration Opened "));
        EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral("Use Step1 to open or create new configuration"));
        QTest::mouseClick(window.section_button(B::KnxAccess), Qt::LeftButton);
        EXPECT_EQ(boxes.last_text(), "Error! Project not Valid");
        // Program folders are made at start-up.
        EXPECT_TRUE(std::filesystem::is_directory(program_dir.path() / "MASTER"));
        EXPECT_TRUE(std::filesystem::is_directory(program_dir.path() / "LANGUAGE"));
        std::filesystem::remove(settings_file(program_dir.path()));
        window.close();
    }
    const Settings written = read_settings(settings_file(program_dir.path()));
    EXPECT_EQ(written.ProjectName, "Gone");
    EXPECT_EQ(written.LastIPAddress, "10.1.2.3");
}

TEST_F(MainWindowTest, RememberedNameOutsideTheProjectsFolderOpensNothing)
{
    std::filesystem::create_directories(program_dir.path() / "PROJECTS");
    std::filesystem::create_directories(program_dir.path() / "elsewhere");
    for (const std::string& name : {std::string("../elsewhere"), (program_dir.path() / "elsewhere").string()}) {
        SCOPED_TRACE(name);
        Settings settings;
        settings.ProjectName = name;
        Save_Setting(settings, settings_file(program_dir.path()));
        auto state = make_state(5);
        TFTesseraFirmWare window(*state);
        EXPECT_FALSE(state->project.is_open());
        EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("None Configuration Opened "));
        EXPECT_EQ(state->settings.ProjectName, "");
    }
}

TEST_F(MainWindowTest, ScanAndDecodeAsksBeforeReplacingAnExistingMBusNetwork)
{
    make_current_project("Meters");
    auto state = make_state(1010);
    TFTesseraFirmWare window(*state);
    int scans = 0;
    window.set_scan_decode_action([&scans] { ++scans; });

    window.Btn_ScanDecodeClick();  // no M_Bus.xml yet: no question
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(boxes.shown.empty());

    write_text_file(state->project.file(SectionFile::MBus), "<M_Bus/>");
    boxes.script(MsgAnswer::No);
    window.Btn_ScanDecodeClick();
    EXPECT_EQ(scans, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].text,
              "M_Bus network configuration already exists for this configuration. Do you want to continue?");
    boxes.script(MsgAnswer::Yes);
    window.Btn_ScanDecodeClick();
    EXPECT_EQ(scans, 2);
}

// Types `name` into the new-configuration dialog and confirms with Enter.
std::function<int(QDialog&)> type_new_project(const QString& name)
{
    return [name](QDialog& dialog) {
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"));
        EXPECT_TRUE(edit->text().isEmpty());  // emptied when shown
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        const int result = dialog.isVisible() ? static_cast<int>(QDialog::Rejected) : dialog.result();
        dialog.hide();
        return result;
    };
}

TEST_F(MainWindowTest, NewConfigurationErrorsKeepTheDialogOpenAndChangeNothing)
{
    std::filesystem::create_directories(program_dir.path() / "PROJECTS" / "Existing");
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    struct Case {
        QString name;
        std::string message;
    };
    const std::vector<Case> cases{
        {QString(), "Error! Name Project is not valid"},
        {QStringLiteral("Existing"), "Error! Name project is not valid because directory already exists"},
        {QStringLiteral("../Outside"), "Error! Name project is not valid"},
        {QStringLiteral(".."), "Error! Name project is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        on_modal = type_new_project(c.name);
        window.Btn_Click(B::NewConfiguration);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
        EXPECT_FALSE(state->project.is_open());
        EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("None Configuration Opened "));
    }
    EXPECT_FALSE(std::filesystem::exists(program_dir.path() / "Outside"));
}

TEST_F(MainWindowTest, NewConfigurationWithEnterCreatesFolderAndOpensIt)
{
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    on_modal = type_new_project(QStringLiteral(" Boiler room "));  // blanks are kept
    window.Btn_Click(B::NewConfiguration);
    EXPECT_TRUE(boxes.shown.empty());
    const auto dir = program_dir.path() / "PROJECTS" / " Boiler room ";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "bin"));
    EXPECT_EQ(state->project.ProjectDir, dir);
    EXPECT_EQ(state->project.ProjectName, " Boiler room ");
    EXPECT_EQ(state->settings.ProjectName, " Boiler room ");
    EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("Opened Configuration of the Converter : "));
    EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral(" Boiler room "));

    // The same name again: entry 31, the open project stays.
    on_modal = type_new_project(QStringLiteral(" Boiler room "));
    window.Btn_Click(B::NewConfiguration);
    EXPECT_EQ(boxes.last_text(), "Error! Name project is not valid because directory already exists");
    EXPECT_EQ(state->project.ProjectDir, dir);
}

TEST_F(MainWindowTest, OpenPreselectsCurrentProjectIgnoringCaseAndEmptyListLeavesNoneOpen)
{
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        std::filesystem::create_directories(program_dir.path() / "PROJECTS" / name);
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    state->project = Project::at(program_dir.path() / "PROJECTS" / "BETA");

    QStringList listed;
    QString selected;
    on_modal = [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
        listed.clear();
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        selected = list->currentItem() != nullptr ? list->currentItem()->text() : QString();
        return static_cast<int>(QDialog::Accepted);
    };
    window.Btn_Click(B::OpenConfiguration);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(selected, QStringLiteral("Beta"));
    EXPECT_EQ(state->project.ProjectDir, program_dir.path() / "PROJECTS" / "Beta");
    EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral("Beta"));

    // Clicking another entry chooses it.
    on_modal = [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
        const auto found = list->findItems(QStringLiteral("Gamma"), Qt::MatchExactly);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.at(0)).center());
        return static_cast<int>(QDialog::Accepted);
    };
    window.Btn_Click(B::OpenConfiguration);
    EXPECT_EQ(state->project.ProjectName, "Gamma");

    // Cancel changes nothing.
    on_modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    window.Btn_Click(B::OpenConfiguration);
    EXPECT_EQ(state->project.ProjectName, "Gamma");

    // No projects at all: OK leaves no project open.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        std::filesystem::remove_all(program_dir.path() / "PROJECTS" / name);
    on_modal = [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"))->count(), 0);
        return static_cast<int>(QDialog::Accepted);
    };
    window.Btn_Click(B::OpenConfiguration);
    EXPECT_FALSE(state->project.is_open());
    EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(window.L_Name_Conf_L2()->text(), QStringLiteral("Use Step1 to open or create new configuration"));
}

TEST_F(MainWindowTest, StartsInTheRememberedLanguage)
{
    write_text_file(program_dir.path() / "LANGUAGE" / "Deutsch.lng",
                    "\xEF\xBB\xBFSTR015 = Neue Konfiguration\nSTR009 = \xC2\xB6Keine Konfiguration \xC2\xB6\n");
    Settings settings;
    settings.LanguageName = "Deutsch";
    Save_Setting(settings, settings_file(program_dir.path()));
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    EXPECT_EQ(window.section_button(B::NewConfiguration)->text(), QStringLiteral("Neue Konfiguration"));
    EXPECT_EQ(window.L_Name_Conf()->text(), QStringLiteral("Keine Konfiguration "));
    EXPECT_EQ(window.section_button(B::OpenConfiguration)->text(), QStringLiteral("Open Configuration"));
}

TEST_F(MainWindowTest, UpdateTimerRunsOnlyWithBothInternetSettings)
{
    struct Case {
        bool internet, update, active;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        Settings settings;
        settings.InternetEnabled = c.internet;
        settings.UpdateCheckEnabled = c.update;
        Save_Setting(settings, settings_file(program_dir.path()));
        auto state = make_state(5);
        TFTesseraFirmWare window(*state);
        EXPECT_EQ(window.Timer_Update().isActive(), c.active);
        EXPECT_EQ(window.Timer_Update().interval(), 60000);
    }
}

TEST_F(MainWindowTest, VersionCheckShowsLinkToDownloadPageThenRepeatsEveryTwoHours)
{
    Settings settings;
    settings.InternetEnabled = settings.UpdateCheckEnabled = true;
    Save_Setting(settings, settings_file(program_dir.path()));
    auto state = make_state(5);
    bool newer = true;
    state->version_check = [&newer](std::stop_token) { return newer; };
    TFTesseraFirmWare window(*state);
    QSignalSpy applied(&window, &TFTesseraFirmWare::versionCheckApplied);

    window.Timer_UpdateTimer();
    EXPECT_FALSE(window.Timer_Update().isActive());  // stopped while the check runs
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_FALSE(window.LL_Update()->isHidden());
    const QString link = window.LL_Update()->text();
    EXPECT_TRUE(link.contains(QStringLiteral("/Home/download/download.asp#HD24105\">"))) << link.toStdString();
    EXPECT_TRUE(link.contains(QStringLiteral(">New Version Available. Click Here for more Details</a>")));
    EXPECT_TRUE(window.Timer_Update().isActive());
    EXPECT_EQ(window.Timer_Update().interval(), 7200000);
    // The link opens the download page in the browser; the maker's address its home page.
    std::vector<std::string> opened;
    state->open_url = [&opened](const std::string& url) { opened.push_back(url); };
    const QString href = link.section(QLatin1Char('"'), 1, 1);
    emit window.LL_Update()->linkActivated(href);
    auto* web = window.centralWidget()->findChild<QLabel*>(QStringLiteral("LL_Web"));
    emit web->linkActivated(web->text().section(QLatin1Char('"'), 1, 1));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].ends_with("/Home/download/download.asp#HD24105")) << opened[0];
    EXPECT_TRUE(opened[1].ends_with("/HOME/default.asp?frompg=SW24105")) << opened[1];

    // A failed or negative check hides the link and keeps the cycle.
    newer = false;
    window.Timer_UpdateTimer();
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_TRUE(window.LL_Update()->isHidden());
    EXPECT_TRUE(window.Timer_Update().isActive());
    EXPECT_EQ(window.Timer_Update().interval(), 7200000);
}

TEST_F(MainWindowTest, UnreachableServiceChangesNothingOnScreen)
{
    auto state = make_state(5);
    state->version_check = [](std::stop_token) -> bool { throw std::runtime_error("no network"); };
    TFTesseraFirmWare window(*state);
    QSignalSpy applied(&window, &TFTesseraFirmWare::versionCheckApplied);
    window.Timer_UpdateTimer();
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_TRUE(window.LL_Update()->isHidden());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, ClosingWritesTheSettings)
{
    auto state = make_state(5);
    TFTesseraFirmWare window(*state);
    state->settings.LastIPAddress = "192.168.7.7";
    window.show();
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("Btn_Close")), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(read_settings(settings_file(program_dir.path())).LastIPAddress, "192.168.7.7");
}

}  // namespace
}  // namespace tessera::ui
