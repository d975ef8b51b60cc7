#pragma once

#include <string>

namespace tessera {

// Makes Qt's own texts (standard buttons of message boxes and button boxes,
// file dialogs) follow `languageName` where Qt ships a translation for it
// (qtbase_<code>.qm in Qt's translations folder); otherwise they are English.
// Open windows are told through Qt's LanguageChange event.
void follow_language_in_qt(const std::string& languageName);

}  // namespace tessera
