#include "ui/shell/QtTranslation.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessera {
namespace {

QString cancel_text(const QDialogButtonBox& box)
{
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

// The language change as the program makes it, followed by the event loop's
// delivery of Qt's LanguageChange event to the open windows.
void change_to(const char* language)
{
    follow_language_in_qt(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

TEST(QtTranslation, StandardButtonsFollowTheChosenLanguage)
{
    // A box open before the change is relabelled; one made after it is born translated.
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    ASSERT_EQ(cancel_text(before), QStringLiteral("Cancel"));

    change_to("Deutsch");
    EXPECT_EQ(cancel_text(before), QStringLiteral("Abbrechen"));
    change_to("Italiano");
    EXPECT_EQ(cancel_text(QDialogButtonBox(QDialogButtonBox::Cancel)), QStringLiteral("Annulla"));
    EXPECT_EQ(cancel_text(before), QStringLiteral("Annulla"));

    // English, and a language Qt has no translation for, give Qt's English texts.
    for (const char* name : {"English", "Klingon"}) {
        change_to("Deutsch");
        change_to(name);
        EXPECT_EQ(cancel_text(before), QStringLiteral("Cancel")) << name;
    }
}

}  // namespace
}  // namespace tessera
