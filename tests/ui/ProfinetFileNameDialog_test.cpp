/*
 * Checks how the name of the exported PROFINET XML file is put together and when the file is
 * written. The fixture holds a project state and a name dialog whose clock stands still, so the
 * date in the expected names is fixed. Tests press OK on that dialog directly, or call
 * PROFINET_XML, which shows the name dialog and then a save dialog; the handler installed by
 * answer() replies to both in place of a user. Message boxes are recorded in boxes and take their
 * replies from a script, so a reply is scripted before the call that asks.
 */
#include "ui/descriptors/ProfinetFileNameDialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "descriptors/Gsdml.h"
#include "shell/Settings.h"
#include "ui/shell/MainWindow.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::UiTest;

// The dialog is created on 31 December 2026, one second before midnight.
class NewYearsEve final : public WallClock {
public:
    local_seconds now_local() const override
    {
        // The names are expected to end in 20261231. A reading only one second later would give
        // 20270101, so any forward shift of the time shows up in the name.
        return local_days{year{2026} / December / 31} + hours{23} + minutes{59} + seconds{59};
    }
};

// The dialog is given the state by reference and the clock by pointer, so it is declared after
// both and destroyed before them.
class ProfinetTest : public UiTest {
protected:
    void open(ModelType model = 12)
    {
        project_dir = program_dir.path() / "PROJECTS" / "P";
        state = make_state_in(model, project_dir, "bin");
        dialog = std::make_unique<TFProfinetFileName>(*state, nullptr, &clock);
    }
    static std::string read(const fs::path& file)
    {
        return testing::read_text_file(file);
    }
    // Answers the file-name dialog with `user` and the save dialog with a file
    // named `picked` in `folder` (empty: the save dialog is cancelled).
    void answer(const QString& user, const fs::path& folder,
                const QString& picked = QStringLiteral("chosen.xml"))
    {
        // The handler runs long after answer() has returned, so the replies are captured by value.
        // It stays installed for later exports until another answer() replaces it.
        on_modal = [this, user, folder, picked](QDialog& shown) {
            opened << shown.objectName();
            if (auto* name = qobject_cast<TFProfinetFileName*>(&shown)) {
                name->E_XML_User()->setText(user);
                name->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
                // Passes on what the OK button made of the user part: a refused name leaves the
                // result at Rejected.
                return name->result();
            }
            auto* save = qobject_cast<QFileDialog*>(&shown);
            if (!save || folder.empty())
                return static_cast<int>(QDialog::Rejected);
            // The preset name and the folder are read first, because selectFile() below replaces
            // the selection.
            preset = save->selectedFiles().value(0);
            save_folder = save->directory().absolutePath();
            save->selectFile(testing::q((folder / picked.toStdString()).string()));
            return static_cast<int>(QDialog::Accepted);
        };
    }

    NewYearsEve clock;
    std::unique_ptr<AppState> state;
    fs::path project_dir;
    std::unique_ptr<TFProfinetFileName> dialog;
    QStringList opened;
    QString preset;
    QString save_folder;
};

TEST_F(ProfinetTest, NameFromFixedPartsUserPartAndCreationDate)
{
    open();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("L_First_Part"))->text(),
              QStringLiteral("GSDML-V2.31-Velmora-HD24112"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("L_Last_Part"))->text(),
              QStringLiteral("-20261231.xml"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PROFINET XML File Name"));

    dialog->E_XML_User()->setText(QStringLiteral("plant"));
    dialog->Btn_OK_Click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The user part "plant" is joined with an underscore. A part that brings its own, such as
    // "_hall" in the next test, gets no second one, and an empty part adds nothing at all.
    EXPECT_EQ(dialog->Name_File_XML(), "GSDML-V2.31-Velmora-HD24112_plant-20261231.xml");
    EXPECT_TRUE(boxes.shown.empty());

    // The accepted OK above left the result at Accepted; without this reset the refusal below
    // could not be told from it.
    dialog->setResult(QDialog::Rejected);
    dialog->E_XML_User()->setText(QStringLiteral("../plant"));
    dialog->Btn_OK_Click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected); // stays open
    EXPECT_EQ(boxes.last_text(),
              "Error! The User Part must not contain / \\ : * ? \" < > | or control characters");
    // A refused user part leaves the name from the last accepted OK in place.
    EXPECT_EQ(dialog->Name_File_XML(), "GSDML-V2.31-Velmora-HD24112_plant-20261231.xml");
}

TEST_F(ProfinetTest, WritesTheFileInThePickedFolderUnderTheBuiltName)
{
    // The model decides the fixed part of the name: 12 gives Velmora, 1012 gives Halvyra.
    open(1012);
    testing::write_text_file(
        project_dir / "ParGen.xml",
        "<Par_Gen><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Par_Gen>");
    const fs::path out = program_dir.path() / "export";
    fs::create_directories(out);
    answer(QStringLiteral("_hall"), out);
    PROFINET_XML(*state, nullptr, *dialog);
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("TFProfinetFileName"), QStringLiteral("SaveDialog_PROFINET_XML")}));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    // Opened in the project folder with the name preset; the picked name itself is not used.
    EXPECT_EQ(save_folder, testing::q(project_dir.string()));
    EXPECT_TRUE(preset.endsWith(QStringLiteral("GSDML-V2.31-Halvyra-HD24112_hall-20261231.xml")))
        << preset.toStdString();
    const fs::path file = out / "GSDML-V2.31-Halvyra-HD24112_hall-20261231.xml";
    EXPECT_FALSE(fs::exists(out / "chosen.xml"));
    // The lengths are passed in the opposite order to the settings file: 20 from PROFINET_NB_OUT
    // first, then 100 from PROFINET_NB_IN.
    EXPECT_EQ(read(file), gsdml_document(1012, GsdmlLengths{20, 100}));
}

TEST_F(ProfinetTest, OverwriteQuestionCancelAndUnreadableSettings)
{
    open();
    const fs::path out = program_dir.path() / "export";
    const fs::path file = out / "GSDML-V2.31-Velmora-HD24112-20261231.xml";
    testing::write_text_file(file, "old");

    answer(QString(), out);
    boxes.script(MsgAnswer::No);
    PROFINET_XML(*state, nullptr, *dialog);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.last_text(), "File already exists! Do you want to overwrite the file?");
    EXPECT_EQ(read(file), "old");

    // The settings cannot be parsed: reported, and the old file stays.
    testing::write_text_file(project_dir / "ParGen.xml", "<Par_Gen><PROFINET_NB_IN>100</Par_Gen>");
    boxes.clear();
    boxes.script(MsgAnswer::Yes);
    PROFINET_XML(*state, nullptr, *dialog);
    // The overwrite question comes first and is answered Yes; the error is the second box.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.shown[1].text.rfind("The PROFINET XML file was not written: ", 0), 0u)
        << boxes.shown[1].text;
    EXPECT_NE(boxes.shown[1].text.find("ParGen.xml"), std::string::npos);
    EXPECT_EQ(read(file), "old");

    fs::remove(project_dir / "ParGen.xml");
    boxes.clear();
    boxes.script(MsgAnswer::Yes);
    PROFINET_XML(*state, nullptr, *dialog);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Without a settings file the export still succeeds, using default lengths, and the overwrite
    // question is the only box.
    EXPECT_EQ(read(file), gsdml_document(12, GsdmlLengths{}));

    // Cancel in the save dialog writes nothing.
    fs::remove(file);
    boxes.clear();
    answer(QString(), fs::path());
    PROFINET_XML(*state, nullptr, *dialog);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfinetTest, StepButtonOpensTheFileNameDialog)
{
    make_current_project("Line");
    state = make_state(12);
    TFTesseraFirmWare window(*state);
    record_modals(opened);
    // The window is never shown, so isVisible() would be false for every button; isHidden() tells
    // whether this one was hidden itself.
    ASSERT_FALSE(window.section_button(SectionButton::ProfinetXml)->isHidden());
    QTest::mouseClick(window.section_button(SectionButton::ProfinetXml), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFProfinetFileName")});
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
}

} // namespace
} // namespace tessera::ui
