// The whole start on the real bus library and the real simulator process,
// then the orderly end.

#include "support/StationSupport.h"

#include "devices/Model.h"
#include "devices/PortSetup.h"
#include "devices/kvzDatabase.h"
#include "station/ActiveTool.h"
#include "station/mMain.h"
#include "mainwindow/MainForm.h"

#include <QTimer>
#include <QWidget>

#include <signal.h>

using namespace kvztest;

namespace {

// The search for mould devices stays on this machine.
constexpr char kLocalSearch[] = "[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n";

// Only *.CDB files directly in the folder are listed; a missing folder gives an empty list.
QStringList DayFiles(const QString& folder) {
    return QDir(folder).entryList(QStringList{QStringLiteral("*.CDB")}, QDir::Files);
}

TEST(StartSequence, StartsOnTheSimulatorIdentifiesAndEndsInOrder) {
    App();
    StationDirs dirs;
    // Program state is reset before anything runs, so globals left by earlier tests cannot change
    // the start.
    ResetProgramState();
    Answers answers;
    ASSERT_TRUE(QFileInfo(dirs.program + "/libKVZ485.so").exists()) << "bus library not built";
    ASSERT_TRUE(QFileInfo(dirs.program + "/VORirezov.uve").exists()) << "simulator not built";
    ASSERT_TRUE(WriteAll(dirs.program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + dirs.work + "\r\n").toUtf8()));
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", QByteArray("[SERIAL]\r\nCOMTYPE=3\r\n") + kLocalSearch));

    std::vector<QString> trace;
    // The trace hook collects step names, and the exit hook keeps the exit code instead of ending
    // the test process; both are removed at the end.
    mMain::SetTrace([&](const QString& step) { trace.push_back(step); });
    int exitCode = -1;
    mMain::SetProcessExit([&](int code) { exitCode = code; });
    mMain::SetProgramFolder(dirs.program);
    // Threads are counted first, so later checks compare only the threads that the start and end
    // add or remove.
    const int threadsBefore = UnnamedThreads();

    ASSERT_TRUE(mMain::Main()) << answers.ReportsText();

    // The steps in their order.
    const QStringList expected{"ConvertIniKey_cDIRMODE", "InitOftenUsedStrings", "Splash", "Splash 1739",
                               "CheckforNewUpdater", "Fonts_Disposabilitycheck", "DLL_Versioncheck", "InitAlarmLUT",
                               "InitUserAccounts", "SetScrollBarWidth", "ResetSimulationWnd", "main_form"};
    // Only the listed steps are kept, in the order they ran, so other trace entries do not matter
    // but these must come in exactly this order.
    QStringList seen;
    for (const QString& s : trace)
        if (expected.contains(s))
            seen << s;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Functions::WorkDir(), dirs.work);

    // Settings written with their defaults.
    const QString kvz = dirs.work + "/kvz.ini";
    EXPECT_EQ(Ini(kvz, "SERIAL", "COMTYPE"), "3");
    EXPECT_EQ(Ini(kvz, "SERIAL", "TIMEOUT"), "200");
    EXPECT_EQ(Ini(kvz, "SERIAL", "RETRY"), "2");
    EXPECT_EQ(Ini(kvz, "SERIAL", "ONLINE"), "1");
    EXPECT_EQ(Ini(kvz, "SERIAL", "MAXGER"), "28");
    EXPECT_EQ(Ini(kvz, "SERIAL", "COMPORT"), "<none>");  // not read for the simulator
    EXPECT_EQ(Ini(kvz, "TOOL", "TOOLNAME"), "STANDARD");
    EXPECT_EQ(Ini(kvz, "TOOL", "TOOLPATH"), dirs.work + "/TOOLS/");

    // The tool's folders.
    const QString tool = dirs.work + "/TOOLS/STANDARD/";
    for (const char* folder : {"LOGFILES", "parameter", "PICS"})
        EXPECT_TRUE(QFileInfo(tool + folder).isDir()) << folder;
    EXPECT_EQ(ActiveToolDir, tool);
    EXPECT_TRUE(QFile::exists(dirs.work + "/AlarmLUT.de"));

    // The simulated controllers: three cabinets of six.
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_EQ(DevicesTable().LBound(), 1);
    EXPECT_EQ(DevicesTable().UBound(), 18);
    // Devices 1 to 6 have master 1 and device 7 has master 7: masters come in blocks of six. 270
    // zones over 18 controllers gives 15 each, so zone 270 is zone 15 of controller 18.
    EXPECT_EQ(Devices(1).Master, 1);
    EXPECT_EQ(Devices(6).Master, 1);
    EXPECT_EQ(Devices(7).Master, 7);
    EXPECT_EQ(Devices(13).AZ, 101);
    EXPECT_EQ(Devices(14).AZ, 101);
    EXPECT_EQ(Zones(270).GerAdr, 18);
    EXPECT_EQ(Zones(270).GerZon, 15);
    EXPECT_TRUE(answers.Asked(1144));
    // The start asks exactly one message, text 1144.
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "ZONE_270", "485ADR"), "18");
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "ZONE_091", "485ZON"), "1");
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "GROUP_001", "NAME"), "Gruppe 1");

    // The main window runs its cycle; the event database and the day log
    // are in the tool's LOGFILES folder.
    ASSERT_NE(main_form(), nullptr);
    EXPECT_TRUE(main_form()->Form()->isVisible());
    EXPECT_TRUE(main_form()->mainTimer()->isActive());
    EXPECT_EQ(main_form()->Form()->windowTitle(), "Werkzeug: STANDARD");
    EXPECT_EQ(main_form()->Form()->size(), QSize(1024, 768));
    EXPECT_EQ(kvzDatabase::DB_Path(), tool + "LOGFILES/STOER.MDB");
    EXPECT_TRUE(QFile::exists(tool + "LOGFILES/STOER.MDB"));
    // WaitFor keeps polling until the day log has written its first .CDB file.
    EXPECT_TRUE(WaitFor([&] { return !DayFiles(tool + "LOGFILES").isEmpty(); })) << "no day file";
    EXPECT_GE(UnnamedThreads(), threadsBefore + 2);  // scan and day log
    EXPECT_TRUE(Comport::OwnsSimulator());
    // The simulator handle is its process id. After the end, kill with signal 0 fails with -1 once
    // that process is gone.
    const qint64 simulator = Comport::SimulationWnd();
    EXPECT_GT(simulator, 0);

    mMain::ProgrammEnde();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(main_form(), nullptr);
    // Up to five seconds are allowed for the library threads to end before the count must match
    // the one taken before the start.
    EXPECT_TRUE(WaitFor([&] { return UnnamedThreads() == threadsBefore; }, 5000))
        << UnnamedThreads() << " library threads left";
    EXPECT_FALSE(Comport::OwnsSimulator());
    EXPECT_EQ(::kill(pid_t(simulator), 0), -1);
    EXPECT_EQ(kvzDatabase::DB_Path(), QString());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    mMain::SetProcessExit({});
    mMain::SetTrace({});
}

}  // namespace
