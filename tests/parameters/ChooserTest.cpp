// The recipe chooser: which files it lists and marks on a temporary folder,
// and the dialog answered as an operator would.

#include "ParamTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "parameters/RecipeChooser.h"

using namespace paramtest;

namespace {

// Fixture with three controllers, where controller 2 is a slave of master 1. The recipe versions
// of masters 1 and 3 are set to 2 and 5, and each recipe file is checked against them.
class ChooserTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Master 1 (zones 1-4, slave 2 with zones 5-6), master 3 (zones 7-8);
        // the recipe versions are those of the controllers holding the zones.
        Controllers(1, {4, 2, 2}, {1, 1, 3});
        Devices(1).Rezeptversion = 2;
        Devices(3).Rezeptversion = 5;
    }
    // Writes a recipe file into ParameterDir. A failed write stops only this helper through
    // ASSERT_TRUE, so the calling test carries on and fails at its own checks.
    void Recipe(const QString& name, const QByteArray& text) {
        ASSERT_TRUE(kvztest::WriteAll(ParameterDir + name, text));
    }
};

TEST_F(ChooserTest, ListsEveryRecipeInCapitalsAndMarksTheOnesThatDoNotFit) {
    // One entry per master: addresses 1 and 3, not the slave at address 2.
    EXPECT_EQ(RecipeChooser::MasterFirstZones().size(), 2);
    Recipe("Test.rzp", "[ZONE_1]\r\nVersion=2\r\n[ZONE_7]\r\nVersion=5\r\n");
    Recipe("OTHER.RZP", "[ZONE_1]\r\nVersion=2\r\n[ZONE_7]\r\nVersion=3\r\n");
    Recipe("blank.Rzp", "[ZONE_1]\r\nP01=4\r\n");
    Recipe("half.rzp", "[ZONE_1]\r\nVersion=2.4\r\n[ZONE_7]\r\nVersion=5\r\n");
    Recipe("notes.txt", "");
    QMap<QString, bool> listed;
    // Only files ending in .rzp are listed, in any letter case, and each name is upper-cased
    // without its extension. TEST fits because its versions 2 and 5 match masters 1 and 3. OTHER
    // gives 3 for zone 7, BLANK has no Version key, and HALF gives 2.4 where 2 is needed.
    for (const auto& e : RecipeChooser::List(ParameterDir, RecipeChooser::MasterFirstZones())) listed[e.name] = e.fits;
    const QMap<QString, bool> expected{{"TEST", true}, {"OTHER", false}, {"BLANK", false}, {"HALF", false}};
    EXPECT_EQ(listed, expected);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(RecipeChooser::List(root + "nothing/", {}).isEmpty());
}

TEST_F(ChooserTest, DialogReturnsTheChosenName) {
    Recipe("Test.rzp", "[ZONE_1]\r\nVersion=2\r\n");
    frmParameterFile& dialog = frmParameterFile::Get();
    // The handler is armed before LoadRezept because LoadRezept blocks in the modal dialog. The
    // lambda plays the operator while the dialog is open.
    kvztest::OnNextModal<frmParameterFile>([](frmParameterFile* d) {
        EXPECT_FALSE(d->cmdNew()->isVisible());
        EXPECT_EQ(d->windowTitle(), LNG_Main::GetText(1010));
        ASSERT_EQ(d->list()->count(), 1);
        d->list()->setCurrentRow(0);
        // The signal is emitted by hand so the dialog's click handling runs, as it would for a
        // touch on the row.
        emit d->list()->itemClicked(d->list()->item(0));
        EXPECT_TRUE(d->cmdOK()->isEnabled());
        d->cmdOK()->click();
    });
    EXPECT_EQ(dialog.LoadRezept(), "TEST");

    // Opened again: a fresh list with nothing chosen; OK still enabled
    // gives the empty name, like an abort.
    kvztest::OnNextModal<frmParameterFile>([](frmParameterFile* d) {
        EXPECT_TRUE(d->list()->selectedItems().isEmpty());
        EXPECT_TRUE(d->cmdOK()->isEnabled());
        d->cmdOK()->click();
    });
    EXPECT_EQ(dialog.LoadRezept(), "");
    // Aborting the save dialog also yields the empty name.
    kvztest::OnNextModal<frmParameterFile>([](frmParameterFile* d) { d->cmdAbort()->click(); });
    EXPECT_EQ(dialog.SaveRezept(), "");
}

TEST_F(ChooserTest, NewNamesMustBePlainFileNames) {
    std::deque<std::pair<bool, QString>> typed{{true, "a/b"}, {true, "  "}, {true, "neu 1"}};
    QStringList prompts;
    // Each keyboard call takes the next typed entry, and its flag becomes the keyboard's result. A
    // false flag stands for leaving the keyboard with ESC.
    ParamPorts::ports().keyboard = [&](const QString& prompt, QString& text) {
        prompts << prompt;
        const auto [ok, t] = typed.front();
        typed.pop_front();
        text = t;
        return ok;
    };
    kvztest::OnNextModal<frmParameterFile>([](frmParameterFile* d) {
        EXPECT_TRUE(d->cmdNew()->isVisible());
        EXPECT_EQ(d->windowTitle(), LNG_Main::GetText(1011));
        d->cmdNew()->click();  // a/b: refused, the dialog stays
        EXPECT_TRUE(d->isVisible());
        d->cmdNew()->click();  // blanks only: refused
        EXPECT_TRUE(d->isVisible());
        d->cmdNew()->click();
    });
    EXPECT_EQ(frmParameterFile::Get().SaveRezept(), "NEU 1");
    EXPECT_EQ(prompts.first(), LNG_Main::GetText(1009));
    // One message for each refused name, in typing order: the hint for "a/b", then text 1012 for
    // the blanks. The hint has only a middle OK button.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, Functions::GetHintText(3));
    EXPECT_EQ(messages[1].text, LNG_Main::GetText(1012));
    EXPECT_EQ(messages[0].buttons, (QStringList{QString(), "OK", QString()}));

    // Leaving the keyboard with ESC is an abort.
    typed = {{false, QString()}};
    kvztest::OnNextModal<frmParameterFile>([](frmParameterFile* d) { d->cmdNew()->click(); });
    EXPECT_EQ(frmParameterFile::Get().SaveRezept(), "");
}

}  // namespace
