// The main tab navigation as a table of leaving and entering steps, the
// switch guard after an error, the pages shown, and the status bar: its
// outputs item and its clicks.

#include "RecordingPages.h"
#include "support/TestSupport.h"

#include "devices/kvzAlarms.h"
#include "frame/CaptionLine.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/ProgramState.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusBar.h"
#include "mainwindow/VerticalTabStrip.h"
#include "touch/FitText.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace kvztest;

namespace {

// The fixture builds and shows a MainWindow over recording pages, online by default, with a plain
// QWidget as the settings dialog so the tests can check where that dialog is placed and when it is
// visible.
class TabsTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        // Resetting the main state before the window is built keeps values such as PreviousMainTab
        // from an earlier test out of this one.
        MainState::Reset();
        IsOnline = 255;
        form = std::make_unique<MainWindow>();
        dialog = std::make_unique<QWidget>();
        // The dialog must be handed over before InitForms, which embeds it in the window; the
        // embedding test expects the form as its parent.
        pages.settings.dialog = dialog.get();
        form->InitForms();
        form->show();
    }
    void TearDown() override {
        // The dialog goes first: it is a child of the form, so deleting the form first would
        // delete it through Qt's parent and then again through this pointer.
        dialog.reset();
        form.reset();
        // Offline again, so that the global online state does not carry into the next test.
        IsOnline = 0;
        WorkDirFixture::TearDown();
    }
    // Goes to the tab quietly, then records the change to the next one.
    QStringList Change(int16_t from, int16_t to) {
        // The first change is only setup: its steps are cleared from the log, and the hint-list
        // timer is stopped so that an active timer afterwards proves the recorded change restarted
        // it.
        form->SetMainTab(from);
        pages.log.Clear();
        form->TimerCheckHintList()->stop();
        form->SetMainTab(to);
        return pages.log.calls;
    }

    RecordingPages pages;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<QWidget> dialog;
};

// One row of the navigation table; leftTag and leftTab set the parameters page's state, diagTab
// the alarms page's tab, and calls is the expected log of the second change only.
struct TabCase {
    const char* name;
    int16_t from, to;
    bool online;
    QString leftTag;
    int16_t leftTab;
    int16_t diagTab;
    QStringList calls;
};

class TabNavigation : public TabsTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabNavigation, LeavingAndEnteringSteps) {
    const TabCase& c = GetParam();
    IsOnline = c.online ? 255 : 0;
    pages.parameters.tag = c.leftTag;
    pages.parameters.leftTab = c.leftTab;
    pages.alarms.diagTab = c.diagTab;
    // Leaving the parameters tab with the faceplate timer running shows that the change turns it
    // off, since the check below expects it on only when the target is the parameters tab while
    // online.
    if (c.from == TabParameters)
        form->Enable_tmrZoneFaceplateRefresh(true);
    EXPECT_EQ(Change(c.from, c.to), c.calls);
    EXPECT_EQ(PreviousMainTab, c.from);
    EXPECT_EQ(form->MainTab(), c.to);
    EXPECT_TRUE(form->TimerCheckHintList()->isActive());
    EXPECT_EQ(form->FaceplateTimerEnabled(), c.to == TabParameters && c.online);
    // The embedded settings dialog is visible on the settings tab only.
    EXPECT_EQ(dialog->isVisible(), c.to == TabSettings);
}

// The parameters rows show the left-tab choice: an empty tag gives SetLeftTab(3), a page already
// on left tab 3 gets a click on it, a set tag skips the step, and offline gives SetLeftTab(0) with
// no timers. The diagnosis rows differ only by diagTab: 1 builds the preview, 2 runs nothing.
// Settings is entered on config tab 8 from the trend and on tab 2 from the zone config.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, TabNavigation,
    ::testing::Values(
        TabCase{"OverviewToTrend", 0, 2, true, "", 0, 2, {"Trend.Enable_TimerTrend(1)"}},
        TabCase{"TrendToAlarms", 2, 3, true, "", 0, 2, {"Trend.Enable_TimerTrend(0)", "Alarms.RefreshData(0)"}},
        TabCase{"ViewsToAlarms", 1, 3, true, "", 0, 2, {"Views.SetConfig(0,0)", "Alarms.RefreshData(0)"}},
        TabCase{"ZoneConfigToOverview", 5, 0, true, "", 0, 2, {"Overview.Synchronize(0)", "Overview.RefreshValues"}},
        TabCase{"OverviewToZoneConfig", 0, 5, true, "", 0, 2, {"Overview.Synchronize(1)", "Overview.drawsspZones"}},
        TabCase{"ParametersFirstTime", 0, 4, true, "", 0, 2,
                {"Parameters.SetLeftTab(3)", "Parameters.ArmTimerRefresh(1)", "Overview.tmrZoneFaceplateRefresh_Timer"}},
        TabCase{"ParametersFirstTimeOnTheFaceplate", 0, 4, true, "", 3, 2,
                {"Parameters.tabLeftMenuParameter_Click(3)", "Parameters.ArmTimerRefresh(1)",
                 "Overview.tmrZoneFaceplateRefresh_Timer"}},
        TabCase{"ParametersAgain", 0, 4, true, "1", 2, 2,
                {"Parameters.ArmTimerRefresh(1)", "Overview.tmrZoneFaceplateRefresh_Timer"}},
        TabCase{"ParametersOffline", 0, 4, false, "1", 2, 2, {"Parameters.SetLeftTab(0)"}},
        TabCase{"ParametersToViews", 4, 1, true, "1", 3, 2, {"Overview.RefreshValues"}},
        TabCase{"DiagnosisWithItsPreview", 0, 6, true, "", 0, 1, {"Alarms.CreateDiagnoseProtokollPreview"}},
        TabCase{"DiagnosisOnItsRunTab", 0, 6, true, "", 0, 2, {}},
        TabCase{"TrendToSettings", 2, 7, true, "", 0, 2, {"Trend.Enable_TimerTrend(0)", "Settings.SetConfigTab(8)"}},
        TabCase{"ZoneConfigToSettings", 5, 7, true, "", 0, 2,
                {"Overview.Synchronize(0)", "Settings.SetConfigTab(2)"}},
        TabCase{"SettingsToAlarms", 7, 3, true, "", 0, 2, {"Alarms.RefreshData(0)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// While SetConfig runs, on leaving the views tab, the views page is the current one; afterwards
// the trend, which has no page, shows an empty page, and the views page sits hidden in a container
// that covers the page area.
TEST_F(TabsTest, TheViewsQuestionShowsItsOwnPageAndEmptyTabsAnEmptyPage) {
    QWidget viewsPage;
    pages.views.page = &viewsPage;
    RecordingViews& views = pages.views;
    QWidget* shownDuringQuestion = nullptr;
    views.onSetConfig = [&] { shownDuringQuestion = form->CurrentPage(); };
    Change(1, 2);
    EXPECT_EQ(shownDuringQuestion, &viewsPage);
    EXPECT_NE(form->CurrentPage(), &viewsPage);  // the trend has no page: an empty one
    EXPECT_FALSE(viewsPage.isVisible());
    EXPECT_EQ(viewsPage.parentWidget()->geometry(), form->PageArea());
    // The page is taken back from the recording pages and the window, because it lives only in
    // this test's scope.
    pages.views.page = nullptr;
    viewsPage.setParent(nullptr);
}

TEST_F(TabsTest, TheSwitchGuardIsReleasedAfterAnError) {
    // An error raised while the views tab is being left, answered by the test support, stands for
    // the operator leaving the procedure.
    pages.views.onSetConfig = [] { ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, "view editor"); };
    Change(1, 3);  // the operator leaves the procedure
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "tabMain_Click");
    // With the hook cleared, the next changes must run both their leaving and entering steps.
    pages.views.onSetConfig = {};
    // The next change runs its steps: the pages do not freeze on one tab.
    EXPECT_EQ(Change(1, 2), (QStringList{"Views.SetConfig(0,0)", "Trend.Enable_TimerTrend(1)"}));
    EXPECT_EQ(Change(2, 3), (QStringList{"Trend.Enable_TimerTrend(0)", "Alarms.RefreshData(0)"}));
}

// Back after going from the trend to the parameters returns to the trend and makes the parameters
// tab the previous one; the new-recipe button on the parameters tab then moves the parameters page
// to left tab 2.
TEST_F(TabsTest, BackReturnsToTheTabLeft) {
    Change(2, 4);
    pages.log.Clear();
    form->cmdBack_Click();
    EXPECT_EQ(form->MainTab(), TabTrend);
    EXPECT_EQ(PreviousMainTab, TabParameters);
    form->SetMainTab(TabParameters);
    form->cmdNewRecipe_Click();
    EXPECT_EQ(pages.parameters.leftTab, 2);
}

// Each row sets the online flag, the outputs flag and the watchdog icon, then checks the item's
// text and colour and what the parameters page was told.
TEST_F(TabsTest, TheOutputsItemFollowsTheOnlineStateOutputsAndWatchdog) {
    struct Case {
        bool online, outputs, watchdog;
        int textId;
        int32_t colour;
        QStringList calls;
    };
    const Case cases[] = {
        {true, true, false, 1422, 0x0060C08F, {"Parameters.ShowOutputsState(1)"}},
        {true, false, false, 1424, 0x0090A0FF, {"Parameters.ShowOutputsState(0)"}},
        // The watchdog: the item says off, the button still shows on.
        {true, true, true, 1424, 0x0090A0FF, {"Parameters.ShowOutputsState(1)"}},
        // Offline: the item says so, the button keeps its look.
        {false, true, false, 1426, 0x0000FF00, {}},
        {false, false, true, 1426, 0x0000FF00, {}},
    };
    for (const Case& c : cases) {
        IsOnline = c.online ? 255 : 0;
        OutputsOn = c.outputs;
        form->statusBar()->ShowWatchdogIcon(c.watchdog);
        pages.log.Clear();
        form->SetSB_OUTPUTS_State();
        EXPECT_EQ(form->StatusText(ItemOutputs), LNG_Main::GetText(c.textId));
        EXPECT_EQ(form->statusBar()->ItemColour(ItemOutputs), c.colour);
        EXPECT_EQ(pages.log.calls, c.calls);
    }
}

TEST_F(TabsTest, StatusBarClicks) {
    // Clicks the centre of a status-bar label and returns only the page calls that click caused.
    auto click = [&](int item) {
        pages.log.Clear();
        QLabel* label = form->statusBar()->Item(item);
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        return pages.log.calls;
    };
    // During a diagnosis nothing happens.
    DiagnoseRunning = true;
    EXPECT_TRUE(click(ItemAlarm).isEmpty());
    EXPECT_TRUE(click(ItemUser).isEmpty());
    DiagnoseRunning = false;

    EXPECT_EQ(click(ItemAlarm), QStringList{"Alarms.ShowAlarmPopUp"});
    form->statusBar()->cmdSnapper()->hide();  // the screenshot window is open
    EXPECT_TRUE(click(ItemAlarm).isEmpty());
    form->statusBar()->cmdSnapper()->show();

    IsOnline = 0;
    EXPECT_TRUE(click(ItemOutputs).isEmpty());
    IsOnline = 255;
    // Only the first call is checked; the click must also end on the parameters tab.
    EXPECT_EQ(click(ItemOutputs).mid(0, 1), QStringList{"Parameters.SetLeftTab(3)"});
    EXPECT_EQ(form->MainTab(), TabParameters);

    // The level and user items act the same way: each opens the settings tab, and the settings
    // page gets two config-tab calls, 5 and then 0.
    for (int item : {int(ItemLevel), int(ItemUser)}) {
        form->SetMainTab(TabOverview);
        EXPECT_EQ(click(item), (QStringList{"Settings.SetConfigTab(5)", "Settings.SetConfigTab(0)"}));
        EXPECT_EQ(form->MainTab(), TabSettings);
    }
    EXPECT_TRUE(click(ItemBoost).isEmpty());
}

TEST_F(TabsTest, TheSettingsDialogIsEmbeddedBesideTheTabStrip) {
    EXPECT_EQ(dialog->parentWidget(), form.get());
    // The dialog starts at (2, 1), is 716 pixels high, and spans the 1024-pixel width minus the
    // tab strip's TabHeight and 5 more pixels; the strip's tab height is what counts across.
    EXPECT_EQ(dialog->geometry(), QRect(2, 1, 1024 - (form->tabMain()->TabHeight() + 5), 719 - 3));
    EXPECT_EQ(dialog->geometry(), form->PageArea());
    // Again after a tool change: the same place, the tabs without captions.
    form->tabMain()->SetCaption(3, "x");
    // A second InitForms must keep the dialog in the same place, clear the caption set just
    // before, and leave the dialog hidden.
    form->InitForms();
    EXPECT_EQ(dialog->geometry(), form->PageArea());
    EXPECT_EQ(form->tabMain()->Caption(3), "");
    EXPECT_FALSE(dialog->isVisible());
}

// Every alarm text of both languages fits the alarm item of 194 pixels
// ("Negative Temp.-Abweichung" lost its end), drawn a little smaller where
// it must be.
TEST_F(TabsTest, EveryAlarmTextFitsTheStatusBar) {
    // The alarm item is found by its object name, the prefix followed by the item index, and must
    // be a FitLabel for its fitted text to be read.
    auto* item = dynamic_cast<touch::FitLabel*>(form->findChild<QLabel*>(QStringLiteral("lblStatusbar%1").arg(ItemAlarm)));
    ASSERT_NE(item, nullptr);
    for (int language : {1, 2}) {
        LNG_Main::SetLngId(int16_t(language));
        // The alarm table is rebuilt after each language switch, so its texts are those of the
        // language just set.
        kvzAlarms::InitAlarmLUT();
        for (const AlarmLutEntry& e : AlarmLUT) {
            form->SetStatusText(ItemAlarm, e.Text);
            const touch::FittedText shown = item->shown();
            EXPECT_EQ(shown.text, e.Text);
            // Centred in the item, and clear of the items laid over its end
            // (the boost and standby marks).
            const QRect room = item->contentsRect();
            // The width of the text in the font actually used, rounded up, must fit the label's
            // contents rectangle.
            const int w = int(std::ceil(QFontMetricsF(shown.font).horizontalAdvance(shown.text)));
            EXPECT_LE(w, room.width()) << e.Text.toStdString();
            // The centred text is mapped into the parent's coordinates so it can be compared with
            // the other labels' geometry.
            const QRect text(item->mapToParent(QPoint(room.left() + (room.width() - w) / 2, room.top())),
                             QSize(w, room.height()));
            // Nine status-bar labels are checked; the alarm item itself, the action item and
            // labels with another parent are skipped.
            for (int other = 0; other < 9; ++other) {
                QLabel* o = form->findChild<QLabel*>(QStringLiteral("lblStatusbar%1").arg(other));
                if (other != ItemAlarm && other != ItemAction && o->parentWidget() == item->parentWidget())
                    EXPECT_FALSE(text.intersects(o->geometry())) << e.Text.toStdString() << " under item " << other;
            }
            EXPECT_EQ(form->StatusText(ItemAlarm), e.Text);  // the caption itself stays whole
        }
    }
}

// The title with the tool, the recipe and the mark that the recipe differs
// is shown inside the window, in the strip below the status bar.
TEST_F(TabsTest, TheTitleIsShownInsideTheWindow) {
    // The title ends with the language text 1208 appended to the tool and recipe part.
    const QString title = QStringLiteral("Werkzeug: STANDARD    Rezept: ABS") + LNG_Main::GetText(1208);
    form->SetCaption(title);
    QWidget* line = CaptionLine::Of(form.get());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(CaptionLine::ShownText(form.get()), title);
    // The caption strip starts below the status bar's bottom edge, inside a window of 1024 by 768.
    EXPECT_GE(line->y(), StatusBar::Top + StatusBar::Height);
    EXPECT_TRUE(form->rect().contains(line->geometry()));
    EXPECT_EQ(form->size(), QSize(1024, 768));
}

}  // namespace
