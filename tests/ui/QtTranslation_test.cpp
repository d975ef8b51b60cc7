#include "ui/QtTranslation.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessera {
namespace {

QString cancel_text(const QDialogButtonBox& box)
{
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

TEST(QtTranslation, StandardButtonsFollowTheChosenLanguage)
{
    // A box open before the change is relabelled; one made after it is born translated.
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    ASSERT_EQ(cancel_text(before), QStringLiteral("Cancel"));

    follow_language_in_qt("Deutsch");
    EXPECT_EQ(cancel_text(before), QStringLiteral("Abbrechen"));
    follow_language_in_qt("Italiano");
    EXPECT_EQ(cancel_text(QDialogButtonBox(QDialogButtonBox::Cancel)), QStringLiteral("Annulla"));
    EXPECT_EQ(cancel_text(before), QStringLiteral("Annulla"));

    // English, and a language Qt has no translation for, give Qt's English texts.
    for (const char* name : {"English", "Klingon"}) {
        follow_language_in_qt("Deutsch");
        follow_language_in_qt(name);
        EXPECT_EQ(cancel_text(before), QStringLiteral("Cancel")) << name;
    }
}

}  // namespace
}  // namespace tessera
