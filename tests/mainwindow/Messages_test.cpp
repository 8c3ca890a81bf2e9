// The private messages as the main window handles them: it runs first, the
// pages' hooks in their order, the zone count (also 0), the title rule.

#include "RecordingPages.h"
#include "support/TestSupport.h"

#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "frame/MessageDispatcher.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusBar.h"
#include "users/UserAccount.h"

#include <QTest>

using namespace kvztest;

namespace {

// Each test starts from a reset model and main state with 270 zones. The window is built only
// after the page stubs, which are fields and so exist before SetUp runs, have been installed.
class MessagesTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        KvzModel::Reset();
        MainState::Reset();
        // Set before the window is built, so its construction already runs with 270 zones.
        ZoneCount = 270;
        form = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the page stubs are still installed and before the work
        // directory is torn down.
        form.reset();
        ZoneCount = 0;
        // The title test sets the active tool name, which is global, so it is cleared for the next
        // test.
        ActiveToolName.clear();
        WorkDirFixture::TearDown();
    }
    // Clears the log first, so the list returned holds only the calls made for this one message,
    // in the order they were made.
    QStringList Handle(int32_t msg, intptr_t w, intptr_t l) {
        pages.log.Clear();
        Messages().Send(msg, w, l);
        return pages.log.calls;
    }

    RecordingPages pages;
    std::unique_ptr<MainWindow> form;
};

// The subscriber is added before HookMessages, yet the expected lists put the window's page calls
// ahead of its entry.
TEST_F(MessagesTest, TheMainWindowHandlesFirstAlsoBeforeEarlierSubscribers) {
    QObject settings;
    // Logs only the message number, so "1027" and "1029" in the expected lists stand for
    // MsgGroupNames and MsgSearchPrinter as this subscriber received them.
    Messages().Subscribe(&settings, [this](int32_t msg, intptr_t, intptr_t) { pages.log.Add(QString::number(msg)); });
    form->HookMessages();
    EXPECT_EQ(Handle(MsgGroupNames, 0, 0), (QStringList{"Overview.OnGroupNames(0)", "Trend.LupeRefresh", "1027"}));
    pages.log.Clear();
    // Posted messages are delivered only at processEvents, in the order they were posted, and for
    // each one the window's calls come before the subscriber's.
    Messages().Post(MsgGroupNames, 4, 0);
    Messages().Post(MsgSearchPrinter, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(pages.log.calls, (QStringList{"Overview.OnGroupNames(4)", "Trend.LupeRefresh", "1027", "1029"}));
    // Unhooked, only the others hear it.
    form->UnhookMessages();
    EXPECT_EQ(Handle(MsgGroupNames, 0, 0), QStringList{"1027"});
}

TEST_F(MessagesTest, EachMessageCallsThePagesInItsOrder) {
    form->HookMessages();
    for (int g = 0; g <= 8; ++g)
        GroupInfos(g).UseGroup = g != 3;
    pages.overview.marker = 3;
    struct Case {
        int32_t msg;
        intptr_t w, l;
        QStringList calls;
    };
    // The last four messages are expected to call no page method at all.
    const Case cases[] = {
        {MsgZoneColors, 0, 0,
         {"Views.OnZoneColors", "Overview.OnZoneColors", "Overview.SetZonesPosition(0)", "Trend.UpdateLines",
          "Alarms.ApplyFilter", "Overview.CheckDiagZonesSelection"}},
        {MsgGroupColors, 0, 8,
         {"Overview.OnGroupColors(0,8)", "Views.OnGroupColors(0,8)", "Alarms.OnGroupColors(0,8)",
          "Trend.OnGroupColors(0,8)"}},
        {MsgGroupNames, 2, 0, {"Overview.OnGroupNames(2)", "Trend.LupeRefresh"}},
        // Group 3 goes out of use while the configuration panel paints it.
        {MsgGroupUse, 0, 0,
         {"Overview.SetAktMarker(0)", "Overview.OnGroupUse(0)", "Alarms.ApplyFilter", "Overview.SetZonesPosition(0)",
          "Trend.UpdateLines", "Overview.CheckDiagZonesSelection", "Overview.CheckSelectedZones(3)"}},
        {MsgZoneNames, 0, 0,
         {"Overview.drawsspZones", "Views.OnZoneNames", "Overview.OnZoneNames", "Parameters.OnZoneNames"}},
        {MsgTempUnit, 2, 0, {"Overview.OnTemperatureUnit(2)"}},
        {MsgUserLogin, 3, 0, {"Alarms.TrackUserLogin(3)", "Parameters.OnUserLogin"}},
        {MsgLanguage, 0, 0, {}},
        {MsgSearchPrinter, 0, 0, {}},
        {1030, 0, 0, {}},
        {MsgOnlineMode, -1, 0, {}},
    };
    // Each message runs through Handle on its own, so a case's list must match that message's
    // calls exactly and in order.
    for (const Case& c : cases)
        EXPECT_EQ(Handle(c.msg, c.w, c.l), c.calls) << c.msg;
    EXPECT_EQ(pages.overview.marker, 0);
    EXPECT_EQ(TemperatureUnitText, "°F");
    // After MsgUserLogin the status bar's user item shows a fixed language text, and its level
    // item shows the name of the current user level.
    EXPECT_EQ(form->StatusText(ItemUser), LNG_Main::GetText(1311));
    EXPECT_EQ(form->StatusText(ItemLevel), UserAccount::UserLevelNames()[UserAccount::GetUserLevel()]);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MessagesTest, ZoneCountRebuildsThePagesAndReturnsToTheOverview) {
    form->HookMessages();
    form->show();
    form->SetMainTab(TabTrend);
    // Afterwards ZoneCount is 45, the window is hidden, the Trend tab it was on is kept as the
    // previous tab, and with l set to 3 the selected zones are checked for 0 through 3.
    const QStringList calls = Handle(MsgZoneCount, 45, 3);
    EXPECT_EQ(ZoneCount, 45);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->MainTab(), TabOverview);
    EXPECT_EQ(PreviousMainTab, TabTrend);
    EXPECT_EQ(calls, (QStringList{"Alarms.OnZoneCount(45)", "Overview.CheckSelectedZones(0)",
                                  "Overview.CheckSelectedZones(1)", "Overview.CheckSelectedZones(2)",
                                  "Overview.CheckSelectedZones(3)", "Overview.OnZoneCount(45)", "Trend.AssignLines",
                                  "Trend.Enable_TimerTrend(0)", "Overview.RefreshValues"}));
}

// Starting on the overview, the handler passes through the Views tab. The hook records the tab
// while SetConfig runs, and the window still ends up back on the overview.
TEST_F(MessagesTest, ZoneCountOnTheOverviewRunsTheViewsTabsLeavingSteps) {
    form->HookMessages();
    int tabDuringQuestion = -1;
    pages.views.onSetConfig = [&] { tabDuringQuestion = form->MainTab(); };
    const QStringList calls = Handle(MsgZoneCount, 270, 18);
    EXPECT_EQ(tabDuringQuestion, TabViews);
    EXPECT_EQ(form->MainTab(), TabOverview);
    EXPECT_EQ(PreviousMainTab, TabViews);
    EXPECT_EQ(pages.log.Only({"Views.", "Overview.RefreshValues"}),
              (QStringList{"Views.SetConfig(0,0)", "Overview.RefreshValues"}));
    EXPECT_TRUE(form->TimerCheckHintList()->isActive());
}

TEST_F(MessagesTest, ZoneCountZeroGivesEmptyTablesWithoutAFailure) {
    form->HookMessages();
    // A negative count is expected to end at 0, just like 0 does.
    for (const intptr_t zones : {intptr_t(0), intptr_t(-5)}) {
        const QStringList calls = Handle(MsgZoneCount, zones, 0);
        EXPECT_EQ(ZoneCount, 0);
        EXPECT_TRUE(calls.contains("Alarms.OnZoneCount(0)"));
        EXPECT_TRUE(calls.contains("Overview.OnZoneCount(0)"));
    }
    // The cycle over no zones.
    form->mainTimer()->start(1);
    QTest::qWait(30);
    form->mainTimer()->stop();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MessagesTest, TheTitleIsKeptOnlyWhenItSaysTheSame) {
    form->HookMessages();
    // A language text appended to the title; a title carrying it is kept as it is when the tool
    // and recipe still match.
    const QString mark = LNG_Main::GetText(1208);
    struct Case {
        QString before, tool, recipe, after;
    };
    // The title is rebuilt unless it names exactly this tool and recipe; a prefix is not enough,
    // as with "AB" against "A" and "R2" against "R".
    const Case cases[] = {
        {".", "STANDARD", "", "Werkzeug: STANDARD"},
        {"Werkzeug: A", "A", "", "Werkzeug: A"},
        {"Werkzeug: A    Rezept: R", "A", "R", "Werkzeug: A    Rezept: R"},
        {"Werkzeug: A    Rezept: R" + mark, "A", "R", "Werkzeug: A    Rezept: R" + mark},
        // The recipe removed: the tool alone.
        {"Werkzeug: A    Rezept: R", "A", "", "Werkzeug: A"},
        // Tool "AB" becomes "A".
        {"Werkzeug: AB", "A", "", "Werkzeug: A"},
        {"Werkzeug: A    Rezept: R2", "A", "R", "Werkzeug: A    Rezept: R"},
        {"Updating...", "A", "", "Werkzeug: A"},
    };
    // Each case sets the title, the tool and the recipe, then sends MsgToolChanged, whose handler
    // must produce the expected caption.
    for (const Case& c : cases) {
        form->setWindowTitle(c.before);
        ActiveToolName = c.tool;
        pages.parameters.recipe = c.recipe;
        Messages().Send(MsgToolChanged, 0, 0);
        EXPECT_EQ(form->Caption(), c.after) << c.before.toStdString();
    }
}

}  // namespace
