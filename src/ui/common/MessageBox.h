#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/Errors.h"

class QWidget;

namespace tessera::ui {

// The one way windows show a message box: an icon, OK or Yes/No, and a text
// already fetched from LangStrings. Windows receive the implementation by
// reference, so tests answer the boxes without a user.
enum class MsgIcon { Error, Warning, Confirmation, Information };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class MessageBoxes {
public:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    virtual ~MessageBoxes() = default;

    virtual MsgAnswer show(QWidget* parent, MsgIcon icon, MsgButtons buttons, const std::string& text) = 0;

    // Error icon, OK button.
    void error(QWidget* parent, const std::string& text) { show(parent, MsgIcon::Error, MsgButtons::Ok, text); }
    // Warning icon, OK button.
    void warning(QWidget* parent, const std::string& text) { show(parent, MsgIcon::Warning, MsgButtons::Ok, text); }
    // Yes/No with the given icon (Confirmation or Warning); true on Yes.
    bool ask(QWidget* parent, MsgIcon icon, const std::string& text)
    {
        return show(parent, icon, MsgButtons::YesNo, text) == MsgAnswer::Yes;
    }
    // Runs `write`; a file it cannot write is named in an error box, and the
    // answer is false: the window stays open with everything as typed.
    template <class Write>
    bool written(QWidget* parent, Write&& write)
    {
        try {
            write();
            return true;
        } catch (const IoError& failure) {
            error(parent, failure.what());
            return false;
        }
    }
};

// Modal QMessageBox.
class QtMessageBoxes final : public MessageBoxes {
public:
    MsgAnswer show(QWidget* parent, MsgIcon icon, MsgButtons buttons, const std::string& text) override;
};

// For tests: records every box and answers Yes/No boxes from a script
// (then `default_answer` once the script is used up). OK boxes answer Ok.
class ScriptedMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        MsgIcon icon;
        MsgButtons buttons;
        std::string text;
    };

    MsgAnswer show(QWidget* parent, MsgIcon icon, MsgButtons buttons, const std::string& text) override;

    void script(MsgAnswer answer) { answers_.push_back(answer); }
    void clear() { shown.clear(); }
    // Text of the last box, or empty when none was shown.
    std::string last_text() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Shown> shown;
    MsgAnswer default_answer = MsgAnswer::No;

private:
    std::deque<MsgAnswer> answers_;
};

}  // namespace tessera::ui
