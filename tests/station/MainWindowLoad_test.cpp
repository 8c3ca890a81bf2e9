// The main window's load in its order, offline and on the real library and
// simulator, and the orderly end: no library thread left, the simulator
// ended.

#include "../mainwindow/RecordingPages.h"
#include "support/StationSupport.h"

#include "devices/OnlineMode.h"
#include "devices/kvzAlarms.h"
#include "frame/MessageDispatcher.h"
#include "mainwindow/HelpPages.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusBar.h"
#include "platform/Drucker.h"
#include "station/ActiveTool.h"
#include "station/mMain.h"

#include <QTest>
#include <QTextBrowser>

#include <signal.h>

using namespace kvztest;

namespace {

// The load's steps in their order; 14 to 16 are the trend's own, inside 13.
std::vector<int> LoadSteps() {
    std::vector<int> steps;
    for (int s = 1; s <= 30; ++s)
        if (s < 14 || s > 16)
            steps.push_back(s);
    return steps;
}

// The search for mould devices stays on this machine.
QByteArray LocalSearch() { return "[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n"; }

int IndexOf(const QStringList& calls, const QString& call) { return int(calls.indexOf(call)); }

TEST(MainWindowLoad, OfflineInItsOrder) {
    StationDirs dirs;
    ResetProgramState();
    MainState::Reset();
    Answers answers;
    RecordingPages pages;
    RecordingBus bus;
    SetBus(&bus);
    Station::InstallHooks();
    Functions::SetAppPath(dirs.program);
    Functions::SetWorkDir(dirs.work);
    LNG_Main::SetLngId(1);
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nONLINE=0\r\n" + LocalSearch()));
    std::vector<int> steps;
    MainWindow::SetLoadTrace([&](int s) { steps.push_back(s); });
    frmSplash::Get().show();

    auto* form = new MainWindow;
    form->Load();
    MainWindow::SetLoadTrace({});
    EXPECT_EQ(steps, LoadSteps());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(main_form(), form);
    EXPECT_EQ(&Host(), static_cast<MainWindowApi*>(form));

    // Offline with the demonstration set: no port, 270 zones.
    EXPECT_EQ(IsOnline, 0);
    EXPECT_FALSE(PortOpened);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_FALSE(bus.Has("SetMasterPortEx(1,0,9600,200,2)"));
    // Settings written back; no standard recipe written.
    const QString tool = dirs.work + "/TOOLS/STANDARD/SETTINGS.INI";
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "SERIAL", "ONLINE"), "0");
    EXPECT_EQ(Ini(tool, "ALLGROUPS", "USERZONENAMES"), "1");
    EXPECT_EQ(Ini(tool, "STANDARD", "REZEPT"), "<none>");
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "HTML", "PAGE1"), "<none>");  // no service folder
    EXPECT_EQ(PrintLayout.MarginLeft, 20);

    // The pages in the load's order; the zone count arrives during it.
    const QStringList& calls = pages.log.calls;
    const QStringList order{"Alarms.Init", "Overview.Init", "Overview.SetHelpPage", "Views.Init",
                            "Views.SetConfig(0,1)", "Trend.Init", "Alarms.SetDiagLeftTab(2)",
                            "Alarms.OnZoneCount(270)", "Overview.OnZoneCount(270)", "Trend.AssignLines",
                            "Parameters.SetLatestRecipeName()", "Views.LoadBild(000)",
                            "Alarms.SearchToolProtocollFiles", "Overview.Synchronize(1)",
                            "Overview.SelectZoneNameView(1)", "Overview.SetAktMarker(9)", "Overview.OnGroupUse(0)",
                            "Overview.drawsspZones", "Overview.OnGroupNames(0)", "Overview.OnGroupColors(0,8)",
                            "Alarms.TrackUserLogin(3)"};
    int last = -1;
    for (const QString& c : order) {
        const int at = IndexOf(calls, c);
        EXPECT_GT(at, last) << c.toStdString() << "\n" << calls.join('\n').toStdString();
        last = std::max(last, at);
    }

    // The window: its size, title, help pages, timers; the splash is gone.
    EXPECT_EQ(form->size(), QSize(1024, 768));
    EXPECT_EQ(form->windowTitle(), "Werkzeug: STANDARD");
    EXPECT_EQ(HtmlPages(3), dirs.work + "/wisps.htm");
    EXPECT_TRUE(QFile::exists(dirs.work + "/wisps.htm"));
    EXPECT_EQ(form->helpPages()->CurrentAddress(), QUrl());  // page 1 is empty: a blank page, no message
    EXPECT_FALSE(frmSplash::IsLoaded());
    EXPECT_TRUE(form->mainTimer()->isActive());
    EXPECT_TRUE(form->TmrDate()->isActive());
    EXPECT_EQ(form->TmrAnimate()->interval(), 45);

    // The first picture, before any timer has run, shows nothing of the
    // design ("15:03", "Kommunikationsfehler", "Ausgänge AUS"): the clock's
    // time, offline the last alarm entry and "OFFLINE".
    const auto clockText = [](const QTime& t) {
        return QStringList{t.toString("HH:mm"), t.toString("HH mm")};
    };
    EXPECT_TRUE((clockText(QTime::currentTime()) + clockText(QTime::currentTime().addSecs(-60)))
                    .contains(form->StatusText(ItemClock)))
        << form->StatusText(ItemClock).toStdString();
    EXPECT_EQ(form->StatusText(ItemAlarm), AlarmLUT.back().Text);
    EXPECT_EQ(form->StatusText(ItemOutputs), LNG_Main::GetText(1426));

    // The cycle runs on.
    form->show();
    const QString first = form->StatusText(ItemClock);
    EXPECT_TRUE(WaitFor([&] { return form->StatusText(ItemClock) != first; }, 3000));
    EXPECT_EQ(form->StatusText(ItemOutputs), LNG_Main::GetText(1426));
    EXPECT_EQ(form->StatusText(ItemAlarm), AlarmLUT.back().Text);
    // Nothing moves: the animation timer stops by itself.
    EXPECT_TRUE(WaitFor([&] { return !form->TmrAnimate()->isActive(); }, 3000));

    // The end: tool stopped, pages unloaded, messages unhooked.
    pages.log.Clear();
    form->Unload();
    EXPECT_EQ(main_form(), nullptr);
    EXPECT_FALSE(form->mainTimer()->isActive());
    EXPECT_FALSE(form->TmrDate()->isActive());
    EXPECT_TRUE(bus.Has("SetOnlineEx(1,27,0)"));
    EXPECT_EQ(pages.log.Only({"Settings.Unload", "Trend.Enable_TimerTrend", "Views.Unload", "Trend.Unload"}),
              (QStringList{"Settings.Unload", "Trend.Enable_TimerTrend(0)", "Views.Unload", "Trend.Unload"}));
    pages.log.Clear();
    Messages().Send(MsgGroupNames, 0, 0);
    EXPECT_TRUE(pages.log.calls.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StationHooks::Reset();
    SetBus(nullptr);
}

TEST(MainWindowLoad, OnTheSimulatorThenTheOrderlyEnd) {
    App();
    StationDirs dirs;
    ResetProgramState();
    MainState::Reset();
    Answers answers;
    RecordingPages pages;
    ASSERT_TRUE(QFileInfo(dirs.program + "/libKVZ485.so").exists()) << "bus library not built";
    ASSERT_TRUE(WriteAll(dirs.program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + dirs.work + "\r\n").toUtf8()));
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\n" + LocalSearch()));
    int exitCode = -1;
    mMain::SetProcessExit([&](int code) { exitCode = code; });
    mMain::SetProgramFolder(dirs.program);
    std::vector<int> steps;
    MainWindow::SetLoadTrace([&](int s) { steps.push_back(s); });
    const int threadsBefore = UnnamedThreads();

    ASSERT_TRUE(mMain::Main()) << answers.ReportsText();
    MainWindow::SetLoadTrace({});
    EXPECT_EQ(steps, LoadSteps());
    auto* form = dynamic_cast<MainWindow*>(main_form());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(IsOnline, 255);
    EXPECT_TRUE(PortOpened);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_GE(IndexOf(pages.log.calls, "Alarms.OnZoneCount(270)"), 0);
    EXPECT_FALSE(frmSplash::IsLoaded());

    // The cycle reads the simulator's cache: values arrive, the outputs of
    // the first controller are known, the status bar shows them.
    ASSERT_TRUE(WaitFor([&] { return Zones(270).Istwert() != -10024 && Zones(1).Istwert() != -10024; }, 10000));
    ASSERT_TRUE(WaitFor([&] {
        return form->StatusText(ItemOutputs) == LNG_Main::GetText(1422) ||
               form->StatusText(ItemOutputs) == LNG_Main::GetText(1424);
    }, 5000));
    EXPECT_GE(UnnamedThreads(), threadsBefore + 2);  // scan and day log
    const qint64 simulator = Comport::SimulationWnd();
    EXPECT_GT(simulator, 0);

    mMain::ProgrammEnde();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(main_form(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return UnnamedThreads() == threadsBefore; }, 5000))
        << UnnamedThreads() << " library threads left";
    EXPECT_EQ(::kill(pid_t(simulator), 0), -1);
    EXPECT_TRUE(pages.log.calls.contains("Views.Unload"));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    mMain::SetProcessExit({});
    mMain::SetProgramFolder({});
    mMain::ResetForTests();
    StationHooks::Reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
