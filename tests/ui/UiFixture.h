#pragma once

// Shared pieces of the window tests: a program folder of its own per test,
// scripted message boxes and the program state over them.

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "shell/ProjectStore.h"
#include "shell/Settings.h"
#include "ui/common/AppState.h"
#include "ui/common/MessageBox.h"

namespace tessera::ui::testing {

inline void write_text_file(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The whole file as text (empty when it cannot be read).
inline std::string read_text_file(const std::filesystem::path& file)
{
    return tessera::test::read_file(file);
}

// Lets queued signals arrive until `done` holds; false after `ms` without.
template <class F> bool wait_until(F done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The child of `parent` named `name`, of type T; a failure when there is none.
template <class T> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Makes a Dialog over the program state: one entry of a table of dialogs,
// held as a function giving a pointer to their common base.
template <class Dialog> auto maker()
{
    return [](AppState& state) { return std::make_unique<Dialog>(state); };
}

// Program state over a temporary program folder. Any modal dialog that a
// test did not expect fails the test instead of blocking.
class UiTest : public ::testing::Test {
protected:
    std::unique_ptr<AppState> make_state(ModelType model)
    {
        auto state = std::make_unique<AppState>(model, ProgramPaths::beside(program_dir.path()), boxes);
        state->run_modal = [this](QDialog& dialog) {
            if (!on_modal) {
                ADD_FAILURE() << "unexpected modal dialog " << dialog.objectName().toStdString();
                return static_cast<int>(QDialog::Rejected);
            }
            return on_modal(dialog);
        };
        return state;
    }
    // The same, with the folder `dir` (and its `subfolder`, if named) created
    // as the state's project.
    std::unique_ptr<AppState> make_state_in(ModelType model, const std::filesystem::path& dir,
                                            const char* subfolder = "")
    {
        std::filesystem::create_directories(dir / subfolder);
        auto state = make_state(model);
        state->project = Project::at(dir);
        return state;
    }

    // Makes the folder PROJECTS/<name> (and its `subfolder`, if named) the
    // project the program's settings name, as the main window opens it on
    // start; returns the folder.
    std::filesystem::path make_current_project(const char* name, const char* subfolder = "")
    {
        const std::filesystem::path dir = program_dir.path() / "PROJECTS" / name;
        std::filesystem::create_directories(dir / subfolder);
        Settings settings;
        settings.ProjectName = name;
        Save_Setting(settings, settings_file(program_dir.path()));
        return dir;
    }

    // Every modal dialog from now on is closed at once (rejected), its object
    // name added to `opened`.
    void record_modals(QStringList& opened)
    {
        on_modal = [&opened](QDialog& dialog) {
            opened << dialog.objectName();
            return static_cast<int>(QDialog::Rejected);
        };
    }

    tessera::test::ScratchDir program_dir{"tessera_ui"};
    ScriptedMessageBoxes boxes;
    std::function<int(QDialog&)> on_modal;
};

// One dialog of type Dialog over the project folder PROJECTS/<folder>.
template <class Dialog>
class DialogTest : public UiTest {
protected:
    void open_dialog(ModelType model, const char* folder, const char* subfolder = "")
    {
        project_dir = program_dir.path() / "PROJECTS" / folder;
        state = make_state_in(model, project_dir, subfolder);
        dialog = std::make_unique<Dialog>(*state);
    }
    // The project's document `name` as text (empty when there is none).
    std::string read(const char* name) const { return read_text_file(project_dir / name); }
    QPushButton* button(const char* name) const
    {
        return dialog->template findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void click(const char* name) { button(name)->click(); }

    std::unique_ptr<AppState> state;
    std::filesystem::path project_dir;
    std::unique_ptr<Dialog> dialog;
};

}  // namespace tessera::ui::testing
