// The group-address import from a protected project file: the preview asks
// for the password, says when it is wrong, and never keeps or shows it.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "KnxProjectArchive.h"
#include "UiFixture.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/KnxGroupImportDialog.h"

namespace tessera::ui {
namespace {

namespace fs = std::filesystem;
namespace col = knx_col;
using testing::q;

class KnxProjectImportTest : public testing::DialogTest<TFKNXAccess> {
protected:
    void SetUp() override
    {
        open_dialog(5, "S");
        dialog->FormShow();
    }
    // The file dialog chooses `file`, then `preview` handles the preview.
    void choose(const fs::path& file, std::function<int(TFKnxGroupImport&)> preview)
    {
        on_modal = [this, file, preview](QDialog& d) {
            if (auto* files = qobject_cast<QFileDialog*>(&d)) {
                filters = files->nameFilters();
                files->selectFile(q(file.string()));
                return static_cast<int>(QDialog::Accepted);
            }
            ++previews;
            return preview(static_cast<TFKnxGroupImport&>(d));
        };
    }
    Table& table() { return dialog->core().table(); }

    QStringList filters;
    int previews = 0;
};

TEST_F(KnxProjectImportTest, ProtectedProjectAsksForItsPassword)
{
    // ETS 5 scheme: the zip password is the password as typed.
    test::ProjectFile file;
    file.zip_password = "s3cret words";
    const fs::path archive = program_dir.path() / "plant.knxproj";
    test::write_bytes(archive, file.bytes());

    std::vector<QString> shown; // every text the preview showed
    choose(archive, [&](TFKnxGroupImport& preview) {
        QLineEdit* field = preview.E_Password();
        EXPECT_TRUE(field->isVisibleTo(&preview));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(preview.Btn_OK()->isEnabled());
        EXPECT_EQ(preview.Added()->rowCount(), 0);
        EXPECT_EQ(preview.L_Status()->text(),
                  QStringLiteral("The project is protected by a password: type it and choose Open."));

        field->setText(QStringLiteral("s3cret Words"));
        preview.Btn_Open()->click();
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(field->isVisibleTo(&preview));
        EXPECT_EQ(preview.L_Status()->text(),
                  QStringLiteral("plant.knxproj: The password is wrong for this project."));
        EXPECT_FALSE(preview.Btn_OK()->isEnabled());
        shown.push_back(preview.L_Status()->text());

        field->setText(QStringLiteral("s3cret words"));
        preview.Btn_Open()->click();
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(field->isVisibleTo(&preview));
        EXPECT_FALSE(preview.L_Status()->isVisibleTo(&preview));
        EXPECT_EQ(preview.Added()->rowCount(), 3);
        EXPECT_EQ(preview.Added()->item(2, 1)->text(), QStringLiteral("2/1/1"));
        EXPECT_EQ(preview.Skipped()->rowCount(), 4);
        EXPECT_EQ(preview.Skipped()->item(0, 3)->text(), QStringLiteral("a group range"));
        EXPECT_TRUE(preview.Skipped()->isColumnHidden(0)); // no line numbers in a project file
        EXPECT_TRUE(preview.Btn_OK()->isEnabled());
        for (const QLabel* label : preview.findChildren<QLabel*>())
            shown.push_back(label->text());
        return static_cast<int>(QDialog::Accepted);
    });
    dialog->Btn_ImportGroupsClick();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(filters.join(QStringLiteral(";;")).contains(QStringLiteral("*.knxproj")));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.last_text();
    EXPECT_EQ(table().rows_in_use(), 3);
    EXPECT_EQ(table().cell(1, col::Mnemonic), "Light hall");
    EXPECT_EQ(table().cell(3, col::DestGroup), "2/1/1");
    EXPECT_FALSE(dialog->core().Controllo_dati());
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
}

TEST_F(KnxProjectImportTest, DamagedProjectGivesAnErrorBoxAndNoPreview)
{
    std::string bytes = test::ProjectFile().bytes();
    bytes.resize(bytes.size() / 2);
    const fs::path archive = program_dir.path() / "cut.knxproj";
    test::write_bytes(archive, bytes);
    choose(archive, [](TFKnxGroupImport&) { return static_cast<int>(QDialog::Accepted); });
    dialog->Btn_ImportGroupsClick();
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.last_text().starts_with(
        "cut.knxproj: The file is not a KNX project archive, or it is damaged: "))
        << boxes.last_text();
    EXPECT_EQ(table().rows_in_use(), 0);
}

} // namespace
} // namespace tessera::ui
