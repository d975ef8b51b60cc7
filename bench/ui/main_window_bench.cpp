// Program start-up: constructing the main window (folders, settings, language,
// remembered project, every dialog created once) against loading the language
// alone (the reference, measured in the same run).
#include <QApplication>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <random>

#include "lang/LanguageFile.h"
#include "shell/Settings.h"
#include "ui/common/AppState.h"
#include "ui/shell/MainWindow.h"
#include "ui/common/MessageBox.h"

using namespace tessera;
using namespace tessera::ui;
namespace fs = std::filesystem;

class MainWindowBench final : public QObject {
    Q_OBJECT

public:
    MainWindowBench()
        : dir_(fs::temp_directory_path() / ("tessera_main_bench_" + std::to_string(std::random_device()())))
    {
    }

private slots:
    void initTestCase()
    {
        // A full language file and a remembered project, as on a user's machine.
        fs::create_directories(dir_ / "LANGUAGE");
        fs::create_directories(dir_ / "PROJECTS" / "Plant");
        std::ofstream language(dir_ / "LANGUAGE" / "Deutsch.lng", std::ios::binary);
        for (int i = 0; i < LangStrings::kCount; ++i)
            language << "STR" << i << " = Text " << i << " /#/ comment\n";
        language.close();
        Settings settings;
        settings.ProjectName = "Plant";
        settings.LanguageName = "Deutsch";
        Save_Setting(settings, settings_file(dir_));
    }

    void cleanupTestCase() { fs::remove_all(dir_); }

    void startUp()
    {
        ScriptedMessageBoxes boxes;
        QBENCHMARK {
            AppState state(5, ProgramPaths::beside(dir_), boxes);
            TFTesseraFirmWare window(state);
        }
    }

    void loadLanguageReference()
    {
        LangStrings strings;
        QBENCHMARK {
            std::string name = "Deutsch";
            load_language(strings, dir_ / "LANGUAGE", name);
        }
    }

private:
    fs::path dir_;
};

QTEST_MAIN(MainWindowBench)
#include "main_window_bench.moc"
