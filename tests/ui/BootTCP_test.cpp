/*
 * Checks the dialog that pings a converter on its first page and starts an update program from its
 * second. The fixture joins the pieces: the dialog gets its echo client from a factory and its
 * time from a fake clock, both tied to one FakeConverter whose flags a test sets before the ping.
 * Message boxes are scripted and recorded, while the update program is a stub that really runs as
 * a child process, steered by environment variables. The usual path is FormShow, show, ping, Next,
 * Update, with signal spies telling when background work is over.
 */
#include "ui/update/BootTCPDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ScratchDir.h"
#include "StubUpdate.h"
#include "UiFixture.h"
#include "ui/common/Text.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using testing::child;

// Time for the ping: moves on only when the fake converter says so.
class FakeClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now.load(); }
    // Atomic, because echo() moves it on while the dialog may be reading it from another thread.
    std::atomic<std::uint64_t> now{1000};
};

// A converter that never leaves this process: it answers (or not) from a flag
// and records where requests went.
struct FakeConverter {
    // Has no effect while holds is set: a held request ends in NoReply whatever this flag says.
    std::atomic<bool> answers{true};
    // Holds every request (in real time) until the ping is cancelled or 5 s
    // have passed, like a wait that only the cancel flag can cut short.
    std::atomic<bool> holds{false};
    // Set once a request has begun to hold, so a test can wait for that moment before it acts.
    std::atomic<bool> held{false};
    std::atomic<int> requests{0};
    // Guards addresses; the other fields that echo() changes are atomic and need no lock.
    std::mutex mutex;
    std::vector<std::string> addresses;
    FakeClock clock;
};

class FakeEcho final : public EchoClient {
public:
    // Refers to the converter without owning it, so the clients made by the factory share one set
    // of flags and counters.
    explicit FakeEcho(FakeConverter& converter) : c_(converter) {}
    // Counts the request before its outcome is chosen, so held and unanswered ones count too. An
    // answer costs 3 ms of fake time and silence the full timeout: with 400 ms, one lost request
    // moves the clock from 1000 to 1400.
    EchoResult echo(const std::string& address, std::chrono::milliseconds timeout,
                    const std::atomic<bool>* cancel) override
    {
        ++c_.requests;
        {
            const std::lock_guard lock(c_.mutex);
            c_.addresses.push_back(address);
        }
        if (c_.holds) {
            c_.held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Measured on the steady clock, since the fake one stands still here. The flag is
            // looked at about every 2 ms; with a null cancel the wait lasts the full 5 s.
            while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return {EchoResult::Status::NoReply, 0, {}};
        }
        if (c_.answers) {
            c_.clock.now += 3;
            return {EchoResult::Status::Reply, 1016, {}};
        }
        // Without this step a silent converter would never use up the time limit of the ping.
        c_.clock.now += static_cast<std::uint64_t>(timeout.count());
        return {EchoResult::Status::NoReply, 0, {}};
    }

private:
    FakeConverter& c_;
};

// Every test gets a fresh folder, converter and set of message boxes. States and dialogs are
// locals of the test bodies, so they are gone before the members they refer to.
class BootTCPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = scratch.path();
        fs::create_directories(root / "PROJECTS" / "Plant A" / "bin");
        // The stub writes its arguments here and learns the path from the environment it inherits.
        // The file appears only when a stub runs, which is how tests can tell that a program was
        // started.
        args_file = root / "args.txt";
        ::setenv("TESSERA_STUB_ARGS_FILE", args_file.c_str(), 1);
    }
    // The variables belong to the whole test process, so one left set would change how the stub
    // behaves in later tests.
    void TearDown() override
    {
        ::unsetenv("TESSERA_STUB_ARGS_FILE");
        ::unsetenv("TESSERA_STUB_SLEEP_MS");
        ::unsetenv("TESSERA_STUB_IGNORE_TERM");
        ::unsetenv("TESSERA_STUB_EXIT_CODE");
    }

    std::unique_ptr<AppState> make_state(ModelType model)
    {
        // Messages raised through this state end up in boxes, where the test reads them.
        auto state = std::make_unique<AppState>(model, ProgramPaths::beside(root), boxes);
        state->project = Project::at(root / "PROJECTS" / "Plant A");
        return state;
    }
    // The clock handed over is the one that the clients from the factory move on. The dialog keeps
    // using the state, so a test must declare the state first and let the dialog be destroyed
    // before it.
    std::unique_ptr<TFBootTCP> make_dialog(AppState& state)
    {
        return std::make_unique<TFBootTCP>(
            state, nullptr, [this] { return std::make_unique<FakeEcho>(converter); }, &converter.clock);
    }

    static void set_fields(TFBootTCP& d, const char* a, const char* b, const char* c, const char* e)
    {
        child<QLineEdit>(d, "E_IP1")->setText(QString::fromLatin1(a));
        child<QLineEdit>(d, "E_IP2")->setText(QString::fromLatin1(b));
        child<QLineEdit>(d, "E_IP3")->setText(QString::fromLatin1(c));
        child<QLineEdit>(d, "E_IP4")->setText(QString::fromLatin1(e));
    }
    // Returns true when the ping has ended, whether or not the converter was found; Esegui_Ping()
    // tells that. The spy must exist before the click. Its count is looked at first because wait()
    // notices only signals that arrive after it is called.
    static bool ping(TFBootTCP& d)
    {
        QSignalSpy spy(&d, &TFBootTCP::pingFinished);
        child<QPushButton>(d, "Btn_Ping")->click();
        return spy.count() > 0 || spy.wait(5000);
    }
    std::vector<std::string> recorded() const { return test::recorded_arguments(args_file); }
    static void install_stub(const fs::path& program) { test::install_stub_update(program); }

    // Shows the dialog, pings a converter that answers and goes to page 2.
    void reach_page_two(TFBootTCP& d)
    {
        d.FormShow();
        d.show();
        set_fields(d, "127", "0", "0", "1");
        // A failed ASSERT leaves this helper only, and the calling test carries on. The address
        // set above is the one that later shows up in the program's arguments and in the parameter
        // document.
        ASSERT_TRUE(ping(d));
        ASSERT_TRUE(d.Esegui_Ping());
        child<QPushButton>(d, "Btn_Next")->click();
        ASSERT_TRUE(child<QPushButton>(d, "Btn_Update")->isVisible());
    }

    test::ScratchDir scratch{"tessera-boot-ui"};
    fs::path root;
    fs::path args_file;
    ScriptedMessageBoxes boxes;
    FakeConverter converter;
};

TEST_F(BootTCPTest, ShowingStartsOnPageOneWithTheStoredAddressAndDeviceCode)
{
    // Both models go through the same checks and differ only in the device code after entry 58.
    for (ModelType model : {5, 1003}) {
        auto state = make_state(model);
        state->settings.LastIPAddress = "192.168.2.205";
        auto d = make_dialog(*state);
        d->FormShow();
        d->show();
        EXPECT_EQ(child<QLabel>(*d, "L_IP")->text(),
                  qtext(state->text(58) + (model == 5 ? " HD24105" : " HV-R03-TCP")));
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP1")->text(), QStringLiteral("192"));
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP2")->text(), QStringLiteral("168"));
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP3")->text(), QStringLiteral("2"));
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP4")->text(), QStringLiteral("205"));
        // isVisible() is true only when the parent window is shown too, so these checks depend on
        // the show() above.
        for (const char* name : {"Btn_Ping", "Btn_Cancel", "Btn_Next", "E_IP4"})
            EXPECT_TRUE(child<QWidget>(*d, name)->isVisible()) << name;
        for (const char* name : {"L_Options", "CB_Firmware", "CB_Read_Conf", "Btn_Update"})
            EXPECT_FALSE(child<QWidget>(*d, name)->isVisible()) << name;
        EXPECT_TRUE(child<QLabel>(*d, "LPing")->text().isEmpty());
        EXPECT_TRUE(child<QCheckBox>(*d, "CB_Firmware")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(*d, "CB_Read_Conf")->isChecked());
        // The stored address fills the fields but does not count as a successful ping.
        EXPECT_FALSE(d->Esegui_Ping());
    }
}

TEST_F(BootTCPTest, InvalidStoredAddressLeavesTheFieldsAsTheyWere)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    // The first address has three parts, the second a part above 255.
    for (const char* stored : {"10.1.2", "10.1.2.300"}) {
        state->settings.LastIPAddress = stored;
        set_fields(*d, "1", "2", "3", "4");
        d->FormShow();
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP3")->text(), QStringLiteral("3")) << stored;
        EXPECT_EQ(child<QLineEdit>(*d, "E_IP4")->text(), QStringLiteral("4")) << stored;
    }
}

TEST_F(BootTCPTest, DotKeyMovesToTheNextFieldAndInsertsNothing)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    // A widget has keyboard focus only in an active window, so hasFocus() below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    auto* e1 = child<QLineEdit>(*d, "E_IP1");
    auto* e2 = child<QLineEdit>(*d, "E_IP2");
    auto* e4 = child<QLineEdit>(*d, "E_IP4");
    // Emptied first, so that the text compared below consists of the typed keys alone.
    e1->setText(QString());
    e1->setFocus();
    QTest::keyClicks(e1, QStringLiteral("10."));
    EXPECT_EQ(e1->text(), QStringLiteral("10"));
    EXPECT_TRUE(e2->hasFocus());
    // The last field takes the dot like any other character.
    e4->setText(QString());
    e4->setFocus();
    QTest::keyClicks(e4, QStringLiteral("1."));
    EXPECT_EQ(e4->text(), QStringLiteral("1."));
}

TEST_F(BootTCPTest, NextWithoutASuccessfulPingShowsEntry72)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    // No ping has been run, so Next must leave page 1 in place and explain itself with a message.
    child<QPushButton>(*d, "Btn_Next")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), state->text(72));
    EXPECT_TRUE(child<QWidget>(*d, "Btn_Ping")->isVisible());
    EXPECT_FALSE(child<QWidget>(*d, "Btn_Update")->isVisible());
}

TEST_F(BootTCPTest, AnsweringConverterIsFoundInGreenAndNextStoresTheAddress)
{
    auto state = make_state(5);
    state->settings.LastIPAddress = "";
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    set_fields(*d, "127", " 0", "0", "1");
    ASSERT_TRUE(ping(*d));
    auto* result = child<QLabel>(*d, "LPing");
    EXPECT_EQ(result->text(), qtext(state->text(69)));
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
    // A successful ping takes exactly two requests, which is 6 ms of fake time.
    EXPECT_EQ(converter.requests.load(), 2);
    EXPECT_TRUE(d->Esegui_Ping());

    child<QPushButton>(*d, "Btn_Next")->click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(child<QWidget>(*d, "Btn_Ping")->isVisible());
    EXPECT_FALSE(child<QWidget>(*d, "Btn_Next")->isVisible());
    for (const char* name : {"L_Options", "CB_Firmware", "CB_Read_Firm", "CB_Conf", "CB_Read_Conf", "Btn_Update"})
        EXPECT_TRUE(child<QWidget>(*d, name)->isVisible()) << name;
    // Next stores the address in the settings once the ping has succeeded.
    EXPECT_EQ(state->settings.LastIPAddress, "127.0.0.1");
}

TEST_F(BootTCPTest, SilentConverterIsNotFoundInRed)
{
    // Must be set before the ping starts, as echo() reads the flag at each request.
    converter.answers = false;
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    set_fields(*d, "127", "0", "0", "2");
    ASSERT_TRUE(ping(*d));
    EXPECT_EQ(child<QLabel>(*d, "LPing")->text(), qtext(state->text(70)));
    EXPECT_EQ(child<QLabel>(*d, "LPing")->palette().color(QPalette::WindowText), QColor(0xC0, 0x00, 0x00));
    // After 25 requests the clock has moved exactly 10000 ms, which is not yet more than 10 s; the
    // 26th brings it to 10400 and ends the ping.
    EXPECT_EQ(converter.requests.load(), 26);  // 400 ms each, until more than 10 s have passed
    EXPECT_FALSE(d->Esegui_Ping());
}

TEST_F(BootTCPTest, InvalidAddressShowsEntry71WithoutAnyRequest)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    // 256 is one above the largest value an address part can have.
    set_fields(*d, "127", "0", "0", "256");
    // pingFinished comes even when nothing is sent, so waiting code need not treat a bad address
    // as a special case.
    ASSERT_TRUE(ping(*d));
    EXPECT_EQ(child<QLabel>(*d, "LPing")->text(), qtext(state->text(71)));
    EXPECT_EQ(converter.requests.load(), 0);
}

TEST_F(BootTCPTest, WindowStaysResponsiveWhileTheUpdateProgramRuns)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    reach_page_two(*d);
    install_stub(root / "TCP_24105_Update.exe");
    // Shows up as the "NO" among the four option arguments below; the other three boxes stay
    // ticked.
    child<QCheckBox>(*d, "CB_Read_Firm")->setChecked(false);
    ::setenv("TESSERA_STUB_SLEEP_MS", "300", 1);

    QSignalSpy finished(d.get(), &TFBootTCP::updateFinished);
    child<QPushButton>(*d, "Btn_Update")->click();
    // The click has returned while the stub still sleeps for its 300 ms, so these checks see the
    // dialog in the middle of a run.
    EXPECT_TRUE(d->update_running());
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Update")->isEnabled());
    EXPECT_EQ(child<QLabel>(*d, "L_Update_Status")->text(),
              qtext(program_waiting_message().text(state->lang)));
    ASSERT_TRUE(finished.wait(10000));  // the event loop ran while it waited

    EXPECT_EQ(d->last_update()->outcome, ProgramResult::Outcome::Ended);
    EXPECT_TRUE(child<QPushButton>(*d, "Btn_Update")->isEnabled());
    EXPECT_TRUE(child<QLabel>(*d, "L_Update_Status")->text().endsWith(QStringLiteral("exit code 0")));
    // The first entry is the program's own path. The address is the one pinged in reach_page_two,
    // and the last two are the firmware and project files under the scratch root.
    EXPECT_EQ(recorded(), (std::vector<std::string>{
                              (root / "TCP_24105_Update.exe").string(), "127.0.0.1", "2007", "FW", "NO", "PW", "PR",
                              (root / "MASTER" / "sim24105.sim").string(),
                              (root / "PROJECTS" / "Plant A" / "bin" / "bank.bin").string()}));
}

TEST_F(BootTCPTest, EthernetModelWritesItsParameterDocumentAndRunsTheGenericProgram)
{
    auto state = make_state(6);
    auto d = make_dialog(*state);
    reach_page_two(*d);
    install_stub(root / "Ethernet_Update.exe");
    // The first of the four options, so it is the false in the list compared with the document
    // below.
    child<QCheckBox>(*d, "CB_Firmware")->setChecked(false);

    QSignalSpy finished(d.get(), &TFBootTCP::updateFinished);
    child<QPushButton>(*d, "Btn_Update")->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    // Only the program path is recorded: this program gets its options from the document and not
    // from arguments.
    EXPECT_EQ(recorded(), (std::vector<std::string>{(root / "Ethernet_Update.exe").string()}));
    const std::string text = tessera::test::read_file(root / "Ethernet_Update.xml");
    EXPECT_EQ(text, ethernet_update_text(6, state->paths, state->project.ProjectDir, "127.0.0.1",
                                         {false, true, true, true}, ProtectionCodes{}));
    // The comparison above uses the same function that builds the document, so this fixed text is
    // the check that does not depend on it.
    EXPECT_NE(text.find("<Ope_Start_Address>0x55000</Ope_Start_Address>"), std::string::npos);
}

TEST_F(BootTCPTest, MissingProgramAndTimeLimitAreReported)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    reach_page_two(*d);

    // No update program installed.
    child<QPushButton>(*d, "Btn_Update")->click();
    // No waiting is needed here: a program that cannot be started is reported before the click
    // returns.
    EXPECT_EQ(d->last_update()->outcome, ProgramResult::Outcome::NotStarted);
    EXPECT_TRUE(child<QLabel>(*d, "L_Update_Status")
                    ->text()
                    .startsWith(QStringLiteral("The update program could not be started")));

    // A program that outlives the wait.
    install_stub(root / "TCP_24105_Update.exe");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    // Far below the 20 s the stub sleeps, so the wait is sure to end first.
    d->set_program_limit(std::chrono::milliseconds(100));
    QSignalSpy finished(d.get(), &TFBootTCP::updateFinished);
    child<QPushButton>(*d, "Btn_Update")->click();
    ASSERT_TRUE(finished.wait(10000));
    // Reaching the limit ends the wait but not the program, so the test kills the stub itself
    // instead of leaving it asleep for the rest of its 20 s.
    EXPECT_EQ(d->last_update()->outcome, ProgramResult::Outcome::StillRunning);
    EXPECT_TRUE(child<QLabel>(*d, "L_Update_Status")->text().contains(QStringLiteral("still running")));
    ::kill(d->last_update()->pid, SIGKILL);
}

TEST_F(BootTCPTest, ClosingDuringAPingDiscardsItsResult)
{
    converter.answers = false;
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    set_fields(*d, "127", "0", "0", "3");
    child<QPushButton>(*d, "Btn_Ping")->click();
    // The fake needs no real time for its silence, so the ping may already have ended here with
    // its result still waiting to be delivered.
    d->reject();
    d->FormShow();
    // Lets the event loop run, so that a late result gets its chance to arrive. Without it the
    // checks below would prove nothing.
    QTest::qWait(50);
    EXPECT_TRUE(child<QLabel>(*d, "LPing")->text().isEmpty());
    EXPECT_FALSE(d->Esegui_Ping());
}

// Linux keeps the /proc entry of an ended child until its parent has collected the exit status, so
// false means ended and reaped.
bool in_process_table(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

QString status_text(TFBootTCP& d) { return d.findChild<QLabel*>(QStringLiteral("L_Update_Status"))->text(); }

TEST_F(BootTCPTest, SecondUpdateIsRefusedWhileTheProgramOutlivesTheWait)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    reach_page_two(*d);
    install_stub(root / "TCP_24105_Update.exe");
    ::setenv("TESSERA_STUB_SLEEP_MS", "1500", 1);
    ::setenv("TESSERA_STUB_EXIT_CODE", "6", 1);
    // Puts the two signals well apart: updateFinished after about 100 ms, programEnded when the
    // stub ends after its 1500 ms.
    d->set_program_limit(std::chrono::milliseconds(100));

    QSignalSpy waited(d.get(), &TFBootTCP::updateFinished);
    QSignalSpy ended(d.get(), &TFBootTCP::programEnded);
    child<QPushButton>(*d, "Btn_Update")->click();
    ASSERT_TRUE(waited.wait(10000));
    ASSERT_EQ(d->last_update()->outcome, ProgramResult::Outcome::StillRunning);
    const pid_t pid = d->last_update()->pid;

    // The wait is over, the program is not: it still counts as running.
    EXPECT_TRUE(d->update_running());
    EXPECT_TRUE(status_text(*d).contains(QStringLiteral("still running")));
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Update")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*d, "Btn_Stop")->isVisible());
    // Removes the trace of the first run, so that the file can exist again only if another stub
    // was started.
    fs::remove(args_file);
    // Calls the handler directly, because click() does nothing on a disabled button. The refusal
    // must not rest on the button state alone.
    d->LbButton4Click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), state->text(1440));
    EXPECT_FALSE(fs::exists(args_file)) << "a second update program was started";

    // Still watched: its end is seen, shown, and the process reaped.
    ASSERT_TRUE(ended.wait(10000));
    // The end of the program is announced by programEnded alone; updateFinished is not sent a
    // second time.
    EXPECT_EQ(waited.count(), 1);
    EXPECT_FALSE(d->update_running());
    EXPECT_TRUE(status_text(*d).endsWith(QStringLiteral("exit code 6")));
    EXPECT_TRUE(child<QPushButton>(*d, "Btn_Update")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Stop")->isVisible());
    EXPECT_FALSE(in_process_table(pid));
}

TEST_F(BootTCPTest, ClosingDuringARunKeepsWatchingAndShowingReturnsToIt)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    reach_page_two(*d);
    install_stub(root / "TCP_24105_Update.exe");
    ::setenv("TESSERA_STUB_SLEEP_MS", "800", 1);

    QSignalSpy ended(d.get(), &TFBootTCP::programEnded);
    child<QPushButton>(*d, "Btn_Update")->click();
    ASSERT_TRUE(d->update_running());
    // Closing the window hides the run but does not stop it: the stub goes on sleeping and its end
    // must still be seen.
    d->reject();

    // Shown again while the program runs: its run, not a new start.
    d->FormShow();
    d->show();
    EXPECT_TRUE(child<QPushButton>(*d, "Btn_Stop")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Ping")->isVisible());
    EXPECT_EQ(status_text(*d), qtext(program_waiting_message().text(state->lang)));
    d->reject();

    // The program may end at any point after the click, so a signal already counted is accepted as
    // well.
    ASSERT_TRUE(ended.count() > 0 || ended.wait(10000));
    EXPECT_EQ(d->last_update()->outcome, ProgramResult::Outcome::Ended);
    EXPECT_FALSE(in_process_table(d->last_update()->pid));

    // Afterwards the dialog starts from page 1 again and Update works.
    d->FormShow();
    d->show();
    EXPECT_TRUE(child<QPushButton>(*d, "Btn_Ping")->isVisible());
    ::setenv("TESSERA_STUB_SLEEP_MS", "0", 1);
    // The first run left this file behind, and the check after the second run needs it gone.
    fs::remove(args_file);
    reach_page_two(*d);
    child<QPushButton>(*d, "Btn_Update")->click();
    // The spy already holds the first run's signal, so only a new wait can show that the second
    // program ended.
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(fs::exists(args_file));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BootTCPTest, StopAsksFirstThenEndsEvenAProgramThatIgnoresSigterm)
{
    auto state = make_state(5);
    auto d = make_dialog(*state);
    reach_page_two(*d);
    install_stub(root / "TCP_24105_Update.exe");
    ::setenv("TESSERA_STUB_SLEEP_MS", "20000", 1);
    ::setenv("TESSERA_STUB_IGNORE_TERM", "1", 1);
    // Shortens the pause between SIGTERM and SIGKILL, and must stay below the 300 ms wait used
    // after the answer No.
    d->set_stop_grace(std::chrono::milliseconds(200));

    QSignalSpy ended(d.get(), &TFBootTCP::programEnded);
    child<QPushButton>(*d, "Btn_Update")->click();
    // Waits up to 500 times 10 ms, or 5 s, for the stub to record its arguments. A SIGTERM sent
    // earlier could still end it and the SIGKILL step would not be reached.
    for (int i = 0; i < 500 && recorded().empty(); ++i)  // it ignores SIGTERM from here on
        QTest::qWait(10);
    ASSERT_FALSE(recorded().empty());

    // No: nothing happens.
    boxes.script(MsgAnswer::No);
    child<QPushButton>(*d, "Btn_Stop")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(), state->text(1442));
    // Longer than the grace period of 200 ms, so a stop begun in spite of the answer No would have
    // ended the program by now.
    QTest::qWait(300);
    EXPECT_TRUE(d->update_running());

    // Yes: SIGTERM, ignored, then SIGKILL after the grace period.
    boxes.script(MsgAnswer::Yes);
    child<QPushButton>(*d, "Btn_Stop")->click();
    // Stopping is reported at once, and Stop is disabled while the grace period runs.
    EXPECT_EQ(status_text(*d), qtext(state->text(1443)));
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Stop")->isEnabled());
    ASSERT_TRUE(ended.wait(10000));
    // The exit is recorded as death by a signal, with the signal's number in place of an exit
    // code.
    EXPECT_EQ(d->last_update()->exit, (ProcessExit{true, SIGKILL}));
    EXPECT_TRUE(status_text(*d).endsWith(QStringLiteral("signal 9")));
    EXPECT_FALSE(child<QPushButton>(*d, "Btn_Stop")->isVisible());
}

TEST_F(BootTCPTest, DestroyingTheDialogCutsAPingWaitShort)
{
    converter.holds = true;
    auto state = make_state(5);
    auto d = make_dialog(*state);
    d->FormShow();
    d->show();
    set_fields(*d, "127", "0", "0", "4");
    child<QPushButton>(*d, "Btn_Ping")->click();
    // The click only starts the ping. Destroying the dialog before the request is being held would
    // not test the cutting short.
    for (int i = 0; i < 500 && !converter.held; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(converter.held);
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to raise the cancel flag, which the held request looks at about every 2
    // ms.
    d.reset();
    // Far less than the 5 s the request would otherwise hold the window.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(BootTCPTest, FailureInsideThePingIsShownAsAPingError)
{
    auto state = make_state(5);
    // The factory throws in place of returning a client, so the ping fails before any request is
    // made. The error must be caught inside the ping and end in the same entry 71 as an invalid
    // address.
    TFBootTCP d(*state, nullptr, []() -> std::unique_ptr<EchoClient> { throw std::runtime_error("no socket"); },
                &converter.clock);
    d.FormShow();
    d.show();
    set_fields(d, "127", "0", "0", "1");
    ASSERT_TRUE(ping(d));
    EXPECT_EQ(child<QLabel>(d, "LPing")->text(), qtext(state->text(71)));
    EXPECT_FALSE(d.Esegui_Ping());
    // A failed ping must give the button back, or the user could not try again.
    EXPECT_TRUE(child<QPushButton>(d, "Btn_Ping")->isEnabled());
}

}  // namespace
}  // namespace tessera::ui
