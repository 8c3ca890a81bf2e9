// The parameter page: its left menu and what each tab shows, the recipe
// buttons with the current recipe, the caption mark, the transfer button,
// restart and factory settings.

#include "ParamTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "parameters/ControllerCommands.h"
#include "parameters/Install.h"
#include "parameters/ParameterPage.h"
#include "parameters/RecipeTransfer.h"

using namespace paramtest;

namespace {

class PageTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Two controllers, at addresses 1 and 2, with three zones each. Together they give zones
        // 1–6, and each controller is its own master.
        Controllers(1, {3, 3});
        // Parameter 5 has range 0–999 and is supported by all six zones. The fixture then has
        // every zone read 10 for it, so a recipe stored from the controllers holds P05=10.
        p05 = AddZoneParameter(5, 0, 999, 6);
        // Both masters support ?HIW, and both read 300 for it. This matches the R1 recipe written
        // by the side-by-side grid test.
        hiw = AddGlobal("?HIW", {1, 2});
        for (int z = 1; z <= 6; ++z) Param(z, 5, 10);
        hiw->SetAktVal(1, 300);
        hiw->SetAktVal(2, 300);
        // With both flags set, switching tabs finds the parameters already read and sends nothing
        // on the bus. The zone-table test clears one flag to force a read.
        KvzModel::Get().GlobParamsReceived = true;
        KvzModel::Get().ZoneParamsReceived = true;
        overview.ChooseAll(6);
        // Creates the recipe directory so that tests can write recipe files into it and the
        // chooser's names resolve there.
        QDir().mkpath(ParameterDir);
        page = std::make_unique<ParameterPage>();
        page->InitParameterTables();
    }
    void TearDown() override {
        // The page goes before the base fixture uninstalls the fakes and resets the model that the
        // page still refers to.
        page.reset();
        ParamFixture::TearDown();
    }
    // Looks at the widget's own hidden flag rather than on-screen visibility, because the test
    // never shows the page.
    static bool Shown(QWidget* w) { return !w->isHidden(); }

    std::shared_ptr<clsKVZ_ZoneParameter> p05;
    std::shared_ptr<clsKVZ_GlobParameter> hiw;
    std::unique_ptr<ParameterPage> page;
};

// Checks which buttons each left tab shows. Tabs 1 and 2 offer store, reload and print. Tab 3
// offers none of the six buttons. Recipe tab 0 offers everything except store, which is the second
// load/save button.
TEST_F(PageTest, EachTabShowsItsFrameAndButtons) {
    struct Case {
        int tab;
        bool send, loadView, store, reload, print, newRecipe;
    } cases[] = {
        {1, false, false, true, true, true, false},
        {2, false, false, true, true, true, false},
        {3, false, false, false, false, false, false},
        {0, true, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        page->SetLeftTab(int16_t(c.tab));
        EXPECT_EQ(page->LeftTab(), c.tab);
        EXPECT_EQ(Shown(page->cmdSend()), c.send);
        EXPECT_EQ(Shown(page->cmdLoadSaveRecipe(0)), c.loadView);
        EXPECT_EQ(Shown(page->cmdLoadSaveRecipe(1)), c.store);
        EXPECT_EQ(Shown(page->cmdReload()), c.reload);
        EXPECT_EQ(Shown(page->cmdPrint()), c.print);
        EXPECT_EQ(Shown(page->cmdNewRecipe()), c.newRecipe);
        // Exactly one content frame is visible: the one whose index equals the tab.
        for (int f = 0; f < 4; ++f) EXPECT_EQ(Shown(page->frameContent(f)), f == c.tab) << f;
    }
    EXPECT_EQ(page->LeftTabTag(), "3");
    // The faceplate is refreshed once over the four switches, which contain a single visit to tab
    // 3.
    EXPECT_EQ(overview.faceplateRefreshes, 1);
}

// The zone page's outputs button: its look follows the outputs, a press
// switches them the other way at level 1 and does nothing below it.
TEST_F(PageTest, TheOutputsButtonShowsAndSwitchesTheOutputs) {
    page->SetLeftTab(3);
    QPushButton* on = page->cmdON();
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isVisibleTo(page->frameContent(3)));
    page->ShowOutputsState(true);
    const QString lookOn = on->styleSheet();
    page->ShowOutputsState(false);
    EXPECT_NE(on->styleSheet(), lookOn);
    EXPECT_FALSE(on->icon().isNull());

    // With the outputs off, a press asks the alarms to switch them on.
    OutputsOn = false;
    on->click();
    EXPECT_EQ(alarms.setOU, std::vector<bool>{true});
    OutputsOn = true;
    // Level 0 fails the level-1 check, so the press records no switch.
    allowedLevel = 0;
    on->click();
    EXPECT_EQ(alarms.setOU, std::vector<bool>{true}) << "no level 1, nothing switched";
    // Level 4 passes. The outputs are on, so this press asks to switch them off.
    allowedLevel = 4;
    on->click();
    EXPECT_EQ(alarms.setOU, (std::vector<bool>{true, false}));
}

// Offline, a request for tab 2 falls back to tab 0. It shows message 1123 once, and the label
// takes the recipe tab's text.
TEST_F(PageTest, OfflineOnlyTheRecipeTabCanBeChosen) {
    IsOnline = 0;
    page->SetLeftTab(2);
    EXPECT_EQ(page->LeftTab(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1123));
    EXPECT_EQ(page->lblTabText()->text(), LNG_Main::GetText(1532));
}

// Worked cases for the title. An empty name gives the tab's own text, and a name of up to 12
// characters gets the "Rezept: " prefix. A name of 13 to 15 characters stands alone, while 16 or
// more keeps the first 15 characters and adds "..".
TEST_F(PageTest, TitleOfTheRecipeTabByTheLengthOfTheName) {
    const QString tab = LNG_Main::GetText(1532);
    EXPECT_EQ(ParameterPage::RecipeTitle("", tab), tab);
    EXPECT_EQ(ParameterPage::RecipeTitle("ABCDEFGHIJKL", tab), "Rezept: ABCDEFGHIJKL");
    EXPECT_EQ(ParameterPage::RecipeTitle("ABCDEFGHIJKLM", tab), "ABCDEFGHIJKLM");
    EXPECT_EQ(ParameterPage::RecipeTitle("ABCDEFGHIJKLMNO", tab), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(ParameterPage::RecipeTitle("ABCDEFGHIJKLMNOP", tab), "ABCDEFGHIJKLMNO..");
}

TEST_F(PageTest, ZoneTableReadsTheControllersOnlyOnItsFirstVisit) {
    // Clearing the flag makes the first visit to tab 2 read the zone parameters from the
    // controllers.
    KvzModel::Get().ZoneParamsReceived = false;
    // Requests containing KAL get one framed answer with three values. Every other request gets
    // "=0000".
    bus.answer = [](const QByteArray& r) -> QByteArray {
        return r.contains("KAL") ? Frame(r.left(3) + "=001100120013") : Frame(r.left(3) + "=0000");
    };
    page->SetLeftTab(2);
    // The request count after the first visit is the baseline. A second visit must add nothing,
    // because the flag is now set.
    const qsizetype first = bus.requests.size();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(KvzModel::Get().ZoneParamsReceived);
    EXPECT_EQ(page->gridRecipe(1).TextMatrix(1, 2), "11");
    page->SetLeftTab(0);
    page->SetLeftTab(2);
    EXPECT_EQ(bus.requests.size(), first);
    // The zone table fills its frame with black text.
    EXPECT_EQ(page->gridRecipe(1).table()->parentWidget(), page->frameContent(2));
    EXPECT_EQ(page->gridRecipe(1).table()->geometry(),
              QRect(0, 0, ParameterPage::kFrameWidth, ParameterPage::kFrameHeight));
    EXPECT_EQ(page->gridRecipe(1).ForeColor(), 0u);
}

TEST_F(PageTest, StoreAsRecipeAsksBeforeOverwritingAndKeepsTheFilesSpelling) {
    ASSERT_TRUE(kvztest::WriteAll(ParameterDir + "Test.rzp", "[ZONE_1]\r\nVersion=2\r\n"));
    // "Nein" opens the chooser again, "Zurück" ends without a change.
    chosen = {"TEST", "TEST"};
    answer = 0;
    std::vector<int16_t> answers{2, 3};
    // Each message is recorded and answered with the next scripted button number, taken from the
    // front of answers.
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& m) {
        messages.push_back(m);
        const int16_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    page->cmdLoadSaveRecipe_Click(1);
    EXPECT_EQ(chooserCalls, (std::vector<bool>{true, true}));
    ASSERT_EQ(messages.size(), 2u);
    // The overwrite question offers yes, no and the button text 1232.
    EXPECT_EQ(messages[0].buttons, (QStringList{TextYes, TextNo, LNG_Main::GetText(1232)}));
    // After "Zurück" the existing file is untouched and no recipe is current.
    EXPECT_EQ(kvztest::ReadAll(ParameterDir + "Test.rzp"), "[ZONE_1]\r\nVersion=2\r\n");
    EXPECT_TRUE(page->LatestRecipeName().isEmpty());

    // "Ja": stored into the existing file, loaded, and the current recipe.
    chosen = {"TEST"};
    answers = {1};
    page->cmdLoadSaveRecipe_Click(1);
    // Only "Test.rzp" exists afterwards. The store reused the existing file's spelling instead of
    // creating "TEST.rzp".
    EXPECT_EQ(QDir(ParameterDir).entryList(QDir::Files), QStringList{"Test.rzp"});
    EXPECT_TRUE(kvztest::ReadAll(ParameterDir + "Test.rzp").contains("P05=10"));
    EXPECT_EQ(page->LatestRecipeName(), "TEST");
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", ToolSettingsIni), "TEST");
    // The caption joins the tool name and the recipe name with four spaces between them.
    EXPECT_EQ(host.caption, "Werkzeug: FORM1    Rezept: TEST");
    // The stored value 10 is loaded back into the parameter's recipe values.
    EXPECT_EQ(p05->RzpVal(4), 10);
    // The recipe grids show beside each other once a recipe is named.
    EXPECT_TRUE(Shown(page->chkShowRecipeTable(0)));
    EXPECT_FALSE(Shown(page->lblNoRecipe(0)));
}

// The first view of R1 writes it as the setting. After the setting is changed to OTHER, viewing R1
// again leaves OTHER, because R1 is already the latest recipe.
TEST_F(PageTest, ViewingTheCurrentRecipeDoesNotWriteTheSettingAgain) {
    ASSERT_TRUE(kvztest::WriteAll(ParameterDir + "R1.RZP", "[ZONE_1]\r\nVersion=2\r\nP05=12\r\n"));
    chosen = {"R1"};
    page->cmdLoadSaveRecipe_Click(0);
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", ToolSettingsIni), "R1");
    EXPECT_EQ(p05->RzpVal(1), 12);
    IniFile::SetIni("STANDARD", "REZEPT", "OTHER", ToolSettingsIni);
    chosen = {"R1"};
    page->cmdLoadSaveRecipe_Click(0);
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", ToolSettingsIni), "OTHER");
    // Aborted in the chooser: nothing changes.
    page->cmdLoadSaveRecipe_Click(0);
    EXPECT_EQ(page->LatestRecipeName(), "R1");
}

TEST_F(PageTest, ZoneGridStandsBesideTheGlobalGrid) {
    ASSERT_TRUE(kvztest::WriteAll(ParameterDir + "R1.RZP", "[GLOBAL]\r\n?HIW=300\r\n"));
    // Ticked before loading, so that both grids show once a recipe is named.
    page->chkShowRecipeTable(0)->setChecked(true);
    chosen = {"R1"};
    page->cmdLoadSaveRecipe_Click(0);
    QTableWidget* global = page->gridRecipe(0).table();
    QTableWidget* zones = page->gridRecipe(1).table();
    ASSERT_FALSE(global->isHidden());
    ASSERT_FALSE(zones->isHidden());
    // The zone grid starts right of the global grid and ends at the frame's right edge.
    EXPECT_GE(zones->x(), global->x() + global->width());
    EXPECT_EQ(zones->x() + zones->width(), ParameterPage::kFrameWidth);

    page->chkShowRecipeTable(0)->setChecked(false);
    // The click handler is called directly after the state change. The zone grid then takes the
    // whole frame.
    page->chkShowRecipeTable_Click(0);
    EXPECT_TRUE(global->isHidden());
    EXPECT_EQ(zones->geometry(), QRect(0, 0, ParameterPage::kFrameWidth, ParameterPage::kFrameHeight));
}

TEST_F(PageTest, CaptionMarkFollowsTheComparison) {
    const QString mark = LNG_Main::GetText(1208);
    page->SetLatestRecipeName("R");
    const QString caption = host.caption;
    // Giving p05 a recipe file and the recipe value 11 makes it differ from the controllers' 10.
    p05->SetRecipeFile("R.RZP");
    p05->SetRzpVal(2, 11);
    EXPECT_TRUE(page->CompareRecipes());
    // A second comparison must not add the mark a second time.
    EXPECT_TRUE(page->CompareRecipes());
    EXPECT_EQ(host.caption, caption + mark);
    EXPECT_TRUE(page->cmdSend()->isEnabled());
    // Back to 10, nothing differs. The mark is removed and the send button is disabled.
    p05->SetRzpVal(2, 10);
    EXPECT_FALSE(page->CompareRecipes());
    EXPECT_EQ(host.caption, caption);
    EXPECT_FALSE(page->cmdSend()->isEnabled());
}

TEST_F(PageTest, TransferButtonStaysOffWhileATransferRuns) {
    page->SetLatestRecipeName("R");
    p05->SetRzpVal(0, 11);
    std::vector<bool> enabled;
    // Each time the transfer lets input through, this runs the comparison as the main timer would.
    // It records whether send is enabled at that moment.
    display.onLetThrough = [&] {
        page->CompareRecipes();  // the main timer's comparison
        enabled.push_back(page->cmdSend()->isEnabled());
    };
    page->CompareRecipes();
    ASSERT_TRUE(page->cmdSend()->isEnabled());
    page->cmdSend_Click();
    // There are six let-throughs during the transfer, and send is disabled at every one of them.
    EXPECT_EQ(enabled, std::vector<bool>(6, false));
    // One write goes to each of the six zones.
    EXPECT_EQ(ZoneWrites().size(), 6u);
    EXPECT_FALSE(page->cmdSend()->isEnabled());  // nothing differs any more
}

TEST_F(PageTest, ARefusedRecipeNameMeansNoRecipe) {
    // A name that climbs out of the directory is refused. The page then shows no recipe, and the
    // name is logged in Oddness.log under the work root.
    page->SetLatestRecipeName("../../etc");
    EXPECT_TRUE(page->LatestRecipeName().isEmpty());
    EXPECT_TRUE(Shown(page->lblNoRecipe(1)));
    EXPECT_TRUE(kvztest::ReadAll(root + "Oddness.log").contains("../../etc"));
}

TEST_F(PageTest, ParameterCellIgnoresTouchesWhileItWrites) {
    page->SetLeftTab(2);
    page->gridRecipe(1).table()->setCurrentCell(0, 0);
    // Two keypad answers are queued. Only the first may be consumed, because the touch that comes
    // in while writing is ignored.
    keypad = {{1, 50}, {1, 60}};
    // This simulates a second touch on the grid at the moment the write yields to input.
    display.onLetThrough = [&] { page->Grid_Recipe_Click(1); };
    page->Grid_Recipe_Click(1);
    EXPECT_EQ(keypadCalls.size(), 1u);
    // The entered value goes out as one write to each of the six chosen zones.
    EXPECT_EQ(ZoneWrites().size(), 6u);
    // On the recipe tab a touch on the zone grid does nothing.
    display.onLetThrough = nullptr;
    // On recipe tab 0, a touch on the zone grid must not open the keypad.
    page->SetLeftTab(0);
    page->Grid_Recipe_Click(1);
    EXPECT_EQ(keypadCalls.size(), 1u);
}

TEST_F(PageTest, FaceplateOfAnOverviewInstalledLaterIsHostedOnTheZonePage) {
    page.reset();
    // The page is built while no overview is installed. The faceplate is picked up later, when tab
    // 3 is visited.
    SetOverview(nullptr);
    page = std::make_unique<ParameterPage>();
    SetOverview(&overview);
    page->SetLeftTab(3);
    EXPECT_EQ(overview.FaceplatePage()->parentWidget(), page->frameContent(3));
    page.reset();  // the faceplate stays the overview's
    // Destroying the page detaches the faceplate, which the overview's fake still owns.
    EXPECT_EQ(overview.FaceplatePage()->parentWidget(), nullptr);
}

TEST_F(PageTest, InstalledPageAnswersTheModelsCalls) {
    std::vector<bool> earlier;
    ModelHooks::MainWindow hooks;
    // This hook is installed before the page. The page's hook must forward to it, which the
    // recorded tuning flag proves.
    hooks.ZonePageControls = [&](bool, bool tuning, bool) { earlier.push_back(tuning); };
    ModelHooks::SetMainWindow(hooks);
    InstallParametersPage();
    ASSERT_NE(Parameters().Page(), nullptr);
    const ModelHooks::MainWindow& installed = ModelHooks::mainWindow();
    ASSERT_TRUE(installed.InitParameterTables && installed.LoadGlobalParameter && installed.ZonePageControls);
    installed.ZonePageControls(false, true, true);
    EXPECT_EQ(earlier, std::vector<bool>{true});
    auto* installedPage = static_cast<ParameterPage*>(Parameters().Page());
    // The installed hook also acts on the page: after the call, the reset button shows within the
    // zone frame.
    EXPECT_TRUE(installedPage->cmdRESET()->isVisibleTo(installedPage->frameContent(3)));
    // Clears the installed parameters object so that later tests start without it.
    SetParameters(nullptr);
}

class ControllerCommandsTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Controllers at addresses 3, 4 and 5. Addresses 3 and 4 share master 3, while 5 is its
        // own master, and each has two zones.
        Controllers(3, {2, 2, 2}, {3, 3, 5});
        // Type 101 is marked as supporting XRES and XSTD below. Type 40 supports neither.
        Devices(3).AZ = 101;
        Devices(5).AZ = 40;
        for (const char* cmd : {"XRES", "XSTD"}) {
            auto f = std::make_shared<clsKVZ_Function>();
            f->Cmd = cmd;
            f->SetIsSupported(101, true);
            DeviceFunctions().Add(f, cmd);
        }
        // Every text request is acknowledged with its first three characters followed by ACK.
        bus.answer = [](const QByteArray& r) -> QByteArray { return r.left(3) + "\x06"; };
    }
};

TEST_F(ControllerCommandsTest, RestartGoesToEachCabinetInTurnAndNamesTheOnesThatDidNotRestart) {
    // Master 5's type has no restart: it gets the release but no command,
    // and is not named as one that did not restart.
    answer = 1;
    EXPECT_TRUE(ControllerCommands::cmdReset_Click().isEmpty());
    // Only masters get the release, and only the master whose type supports XRES gets the restart
    // command.
    EXPECT_EQ(bus.Requests(), (QStringList{"G03?ENA=0001", "G03XRES=", "G05?ENA=0001"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].ex);
    EXPECT_EQ(messages[0].buttons, (QStringList{TextYes + "1", TextNo}));

    // A master that was sent the restart and did not acknowledge is named.
    messages.clear();
    // XRES now gets NAK, so master 3 is returned as not restarted.
    bus.answer = [](const QByteArray& r) -> QByteArray { return r.left(3) + (r.contains("XRES") ? "\x15" : "\x06"); };
    EXPECT_EQ(ControllerCommands::cmdReset_Click(), QList<int>{3});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].kind, 3);
    // The report names master 3 as the first cabinet ("Schrank 1"), and master 5 is left out.
    EXPECT_TRUE(messages[1].text.endsWith("Schrank 1\r\n")) << messages[1].text.toStdString();
    EXPECT_FALSE(messages[1].text.contains("Schrank 2")) << messages[1].text.toStdString();

    bus.requests.clear();
    // Answer 2 declines the question, so nothing is sent.
    answer = 2;
    ControllerCommands::cmdReset_Click();
    EXPECT_TRUE(bus.requests.isEmpty());
}

TEST_F(ControllerCommandsTest, FactorySettingsAreReadAgainAfterwards) {
    // With master 5 now of type 101, both masters receive XSTD.
    Devices(5).AZ = 101;
    KvzModel::Get().GlobParamsReceived = true;
    KvzModel::Get().ZoneParamsReceived = true;
    answer = 1;
    EXPECT_TRUE(ControllerCommands::cmdFactorySettings_Click().isEmpty());
    EXPECT_EQ(bus.Requests(), (QStringList{"G03XSTD=", "G05XSTD="}));
    // Both flags are cleared so the parameters are read again afterwards.
    EXPECT_FALSE(KvzModel::Get().GlobParamsReceived || KvzModel::Get().ZoneParamsReceived);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].buttons, (QStringList{TextYes + "2", TextNo}));
    EXPECT_EQ(messages[1].text, LNG_Main::GetText(1346));

    // A master that does not acknowledge is named, not reported as done.
    messages.clear();
    // Master 5 gets NAK and is returned. The second message has kind 3 instead of the done text.
    bus.answer = [](const QByteArray& r) -> QByteArray { return r.startsWith("G05") ? r.left(3) + "\x15" : r.left(3) + "\x06"; };
    EXPECT_EQ(ControllerCommands::cmdFactorySettings_Click(), QList<int>{5});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].kind, 3);

    // With no device functions, no master supports factory settings. Only message 1325, of kind 4,
    // appears.
    DeviceFunctions().Clear();
    messages.clear();
    ControllerCommands::cmdFactorySettings_Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 4);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1325));
}

}  // namespace
