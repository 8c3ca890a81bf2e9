// Work directory, the active tool's folders and settings, stopping the tool,
// the updater and the delivery-state reset.

#include "support/StationSupport.h"
#include "../devices/DbTestSupport.h"

#include "devices/GroupInfos.h"
#include "frame/AtomicFile.h"
#include "devices/Model.h"
#include "frame/AccessGate.h"
#include "station/ActiveTool.h"
#include "station/ToolStop.h"
#include "station/WorkDir.h"
#include "mainwindow/MainWindow.h"
#include "frame/MessageDispatcher.h"
#include "platform/KeyStore.h"
#include "platform/OSVersion.h"

#include <QPointer>
#include <QMessageBox>
#include <QTimer>

#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

using namespace kvztest;

namespace {

// Every test starts from a reset program state, with the program and work folders from dirs,
// language 1 and bus calls recorded as text such as "FileLogging(1)". TearDown puts back every
// global the tests change (hooks, bus, database, message hook, updater starter, access gate,
// language), because these outlive the fixture object.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Station::InstallHooks();
        App();
        ResetProgramState();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        SetBus(&bus);
    }
    void TearDown() override {
        StationHooks::Reset();
        SetBus(nullptr);
        kvzDatabase::Reset();
        Functions::SetSystemMessageHook({});
        Functions::SetUpdaterStarter({});
        UserAccount::SetAccessGate(nullptr);
        LNG_Main::SetLngId(1);
    }
    // The station's own settings file sits in the work folder, and the default tool STANDARD has
    // its folder under TOOLS. Each path keeps the trailing slash the program uses, so string
    // comparisons with the program's paths match exactly.
    QString kvz() const { return dirs.work + "/kvz.ini"; }
    QString tool() const { return dirs.work + "/TOOLS/STANDARD/"; }
    QString settings() const { return tool() + "SETTINGS.INI"; }

    // answers records the reports and message boxes the code raises, and gives the canned replies
    // set through errorAnswer and messageAnswer.
    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
};

// ---- work directory -----------------------------------------------------------

TEST_F(ToolTest, ProgramDirectoryOfASourceFolder) {
    // Only a last folder spelled exactly "SourceCode" maps to the sibling "_Install_mirror". The
    // lowercase case shows the match is case-sensitive, and any other folder is its own program
    // directory.
    EXPECT_EQ(Functions::ProgramDirectoryOf("/opt/kvz/SourceCode"), "/opt/kvz/_Install_mirror");
    EXPECT_EQ(Functions::ProgramDirectoryOf("/opt/kvz/sourcecode"), "/opt/kvz/sourcecode");
    EXPECT_EQ(Functions::ProgramDirectoryOf("/opt/kvz/bin"), "/opt/kvz/bin");
}

TEST_F(ToolTest, FirstStartWritesTheWorkDirectory) {
    // No workdir.ini: the program directory, written back.
    EXPECT_EQ(Functions::InitWorkDir(), dirs.program);
    EXPECT_EQ(Ini(dirs.program + "/workdir.ini", "Options", "WorkDirPath"), dirs.program);
    EXPECT_EQ(Functions::WorkDir(), dirs.program);
    // A stored folder is used as stored and created.
    const QString other = dirs.work + "/elsewhere/data";
    ASSERT_TRUE(WriteAll(dirs.program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + other + "\r\n").toUtf8()));
    // IniFile caches file contents, so without clearing the cache InitWorkDir would still see the
    // workdir.ini it wrote a moment ago.
    IniFile::ClearCache();
    EXPECT_EQ(Functions::InitWorkDir(), other);
    EXPECT_TRUE(QFileInfo(other).isDir());
    EXPECT_EQ(Functions::WorkDir(), other);
}

// The key store is pointed at a file in the work folder. Writing the embedded-panel flag and a
// work folder under the station key makes GetOSVersion report 10, and InitWorkDir then takes that
// folder, creates it and stores it in workdir.ini.
TEST_F(ToolTest, EmbeddedPanelTakesTheFolderItsKeyStoreNames) {
    const QString store = dirs.work + "/keystore.reg";
    KeyStore::SetFilePath(store);
    const QString panel = dirs.work + "/Tolvex 2";
    ASSERT_TRUE(KeyStore::CreateKey(OSVersion::StationRoot, OSVersion::StationKey()));
    const uint32_t one = 1;
    // The DWORD data is the four raw bytes of a uint32_t in host byte order.
    ASSERT_TRUE(KeyStore::Write(OSVersion::StationRoot, OSVersion::StationKey(), OSVersion::EmbeddedPanelValue(),
                                {KeyStore::REG_DWORD, QByteArray(reinterpret_cast<const char*>(&one), 4)}));
    ASSERT_TRUE(KeyStore::Write(OSVersion::StationRoot, OSVersion::StationKey(), OSVersion::EmbeddedWorkDirValue(),
                                {KeyStore::REG_SZ, panel.toUtf8() + QByteArray(1, '\0')}));
    // OSVersion caches its answer. Without this reset the earlier value would be reported, and
    // without the reset at the end later tests would inherit the panel.
    OSVersion::ResetCache();
    ASSERT_EQ(OSVersion::GetOSVersion(), 10);
    EXPECT_EQ(Functions::InitWorkDir(), panel);
    EXPECT_TRUE(QFileInfo(panel).isDir());
    EXPECT_EQ(Ini(dirs.program + "/workdir.ini", "Options", "WorkDirPath"), panel);
    KeyStore::SetFilePath(QString());
    OSVersion::ResetCache();
}

// ---- the tool's folders ---------------------------------------------------------

TEST_F(ToolTest, FreshToolGetsItsFoldersDatabaseAndDayLog) {
    QObject listener;
    std::vector<int32_t> posted;
    // The subscriber records each message the dispatcher delivers, which shows both whether a
    // message came and when.
    Messages().Subscribe(&listener, [&](int32_t msg, intptr_t, intptr_t) { posted.push_back(msg); });

    // kvz.ini has no TOOL section yet, so the default tool STANDARD is chosen and written back
    // with its path.
    Functions::SetActiveToolDirectorys();

    EXPECT_EQ(Ini(kvz(), "TOOL", "TOOLNAME"), "STANDARD");
    EXPECT_EQ(Ini(kvz(), "TOOL", "TOOLPATH"), dirs.work + "/TOOLS/");
    EXPECT_EQ(ActiveToolName, "STANDARD");
    EXPECT_EQ(ActiveToolPath, dirs.work + "/TOOLS/");
    EXPECT_EQ(ActiveToolDir, tool());
    EXPECT_EQ(LogFilesDir, tool() + "LOGFILES/");
    EXPECT_EQ(ParameterDir, tool() + "parameter/");
    EXPECT_EQ(PicsDir, tool() + "PICS/");
    EXPECT_EQ(ToolSettingsIni, settings());
    EXPECT_EQ(CmdIniFile, dirs.work + "/cmd.ini");
    for (const QString& f : {LogFilesDir, ParameterDir, PicsDir})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
    EXPECT_FALSE(QFile::exists(settings()));  // not created here
    EXPECT_EQ(kvzDatabase::DB_Path(), LogFilesDir + "STOER.MDB");
    EXPECT_TRUE(QFile::exists(LogFilesDir + "STOER.MDB"));
    // Logging is switched off, pointed at the new LOGFILES folder and switched on again, in that
    // order, so no log file is written into the old folder in between.
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "SetLogFileDir(" + LogFilesDir + ")", "FileLogging(1)"}));
    EXPECT_TRUE(posted.empty());  // posted, not sent
    // The tool-change message is queued rather than sent, so it arrives only when events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, std::vector<int32_t>{MsgToolChanged});
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// Saves and copies killed in an earlier run leave hidden temporary files;
// activating a tool removes those of its folder and of the work directory,
// and nothing else: not a file of the user, not another tool's, not one a
// writer of this process may still be writing.
TEST_F(ToolTest, ActivationRemovesTheLeftoversOfKilledWriters) {
    // Leftovers are hidden names that end in ".kvztmp". They lie anywhere below the tool folder,
    // at any depth such as Wartung/sub, or directly in the work folder.
    const QStringList leftovers = {tool() + "parameter/.R1.RZP.5x2.kvztmp", tool() + "PICS/.BILD000.INI.a.kvztmp",
                                   tool() + "Wartung/sub/.index.htm.q.kvztmp", tool() + ".SETTINGS.INI.0.kvztmp",
                                   dirs.work + "/.kvz.ini.zz9.kvztmp"};
    // Kept: a hidden file without the suffix, a visible file with it, another tool's leftover, and
    // one directly in TOOLS, which is neither the active tool's folder nor the work folder.
    const QStringList kept = {tool() + "parameter/.keep", tool() + "parameter/R1.RZP.kvztmp",
                              dirs.work + "/TOOLS/OTHER/parameter/.R1.RZP.5x2.kvztmp",
                              dirs.work + "/TOOLS/.NEW.x.kvztmp"};
    for (const QString& f : leftovers + kept)
        ASSERT_TRUE(WriteAll(f, "x")) << f.toStdString();
    // The process start time is global, so it is saved here and restored right after it is moved.
    const std::time_t started = AtomicFile::ProcessStart();

    // Written after this process started: a writer of ours may own it.
    Functions::SetActiveToolDirectorys();
    // Every file, leftovers included, survives the first activation, because all of them are newer
    // than the process start.
    for (const QString& f : leftovers + kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    // Moving the process start one second into the future makes every file written so far older
    // than the process, so this second activation removes the leftovers.
    AtomicFile::SetProcessStart(std::time(nullptr) + 1);
    Functions::SetActiveToolDirectorys();
    AtomicFile::SetProcessStart(started);
    for (const QString& f : leftovers)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(ToolTest, ToolNameThatLeavesTheToolsFolderIsRefused) {
    // The names are a parent reference, separators of both kinds, a control character and a lone
    // space. Each one must give exactly one report, number 52, leave ActiveToolDir empty, create
    // nothing outside TOOLS and make no bus call.
    for (const char* name : {"../outside", "..", "a/b", "a\\b", "x\x01y", " "}) {
        ASSERT_TRUE(WriteAll(kvz(), QByteArray("[TOOL]\r\nTOOLNAME=") + name + "\r\n"));
        IniFile::ClearCache();
        // Clears the folder set in the previous round, so the empty ActiveToolDir checked below
        // comes from this name alone.
        Functions::ResetActiveTool();
        answers.reports.clear();
        Functions::SetActiveToolDirectorys();
        ASSERT_EQ(answers.reports.size(), 1u) << name;
        EXPECT_EQ(answers.reports[0].number, 52);
        EXPECT_EQ(answers.reports[0].procedure, "SetActiveToolDirectorys");
        EXPECT_TRUE(ActiveToolDir.isEmpty()) << name;
        EXPECT_FALSE(QFileInfo(dirs.work + "/outside").exists());
        EXPECT_TRUE(bus.calls.empty());
        // Loading the tool that could not be set takes the defaults and
        // writes none of the tool's keys into the station's settings.
        Functions::LoadActiveTool();
        const QByteArray station = ReadAll(kvz());
        for (const char* section : {"ALLGROUPS", "GROUP_", "ZONE_", "HTML"})
            EXPECT_FALSE(station.contains(section)) << name << " " << section;
        EXPECT_EQ(GroupInfos(1).name, "Gruppe 1") << name;
        EXPECT_EQ(GroupInfos(4).DiagTime, 10) << name;
    }
    // ToolFolderFor joins the path and the name with a trailing slash. A space inside a name is
    // allowed, but "." or a name that climbs out gives an empty string.
    EXPECT_EQ(Functions::ToolFolderFor("/t/TOOLS/", "Mould 7"), "/t/TOOLS/Mould 7/");
    EXPECT_EQ(Functions::ToolFolderFor("/t/TOOLS/", "../x"), "");
    EXPECT_EQ(Functions::ToolFolderFor("/t/TOOLS/", "."), "");
}

// ---- loading the tool ----------------------------------------------------------------

TEST_F(ToolTest, NewToolFileReceivesEveryKeyForTheIdentifiedZones) {
    // 45 zones on three controllers of 15 channels each: zone z gets address (z-1)/15+1 and
    // channel (z-1)%15+1, so zone 45 is address 3, channel 15.
    ZoneCount = 45;
    for (int z = 1; z <= 45; ++z)
        Zones(z).Init(int16_t(z), int16_t((z - 1) / 15 + 1), int16_t((z - 1) % 15 + 1));
    Functions::SetActiveToolDirectorys();
    // Every default lands in the new file with one replacement of it. (Both
    // halves of a rename are watched: the kernel merges equal events in a row.)
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(tool()).constData(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    Functions::LoadActiveTool();
    int replaced = 0;
    alignas(inotify_event) char events[4096];
    // Each read returns packed events of varying length, so the pointer steps past the header plus
    // e->len, the padded name length.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Only a rename that lands under the name SETTINGS.INI counts. A count of 1 means all
            // the defaults went in with one replacement of the file, not one per key.
            replaced += (e->mask & IN_MOVED_TO) && QByteArray(e->name) == "SETTINGS.INI";
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(replaced, 1);

    EXPECT_EQ(Ini(settings(), "ALLGROUPS", "STARTTEMP"), "100");
    EXPECT_EQ(Ini(settings(), "ALLGROUPS", "BOOSTTIME"), "120");
    EXPECT_EQ(Ini(settings(), "ALLGROUPS", "USERZONENAMES"), "1");
    EXPECT_EQ(Ini(settings(), "GROUP_000", "NAME"), "<none>");
    EXPECT_EQ(Ini(settings(), "GROUP_000", "USE"), "<none>");
    EXPECT_EQ(Ini(settings(), "GROUP_000", "COLOR"), "14737632");
    EXPECT_EQ(Ini(settings(), "GROUP_001", "NAME"), "Gruppe 1");
    EXPECT_EQ(Ini(settings(), "GROUP_008", "USE"), "True");
    EXPECT_EQ(Ini(settings(), "GROUP_008", "COLOR"), "128");
    EXPECT_EQ(Ini(settings(), "GROUP_005", "DIAGTIME"), "0");
    EXPECT_EQ(Ini(settings(), "GROUP_005", "STANDBYTEMP"), "100");
    EXPECT_EQ(Ini(settings(), "ZONE_045", "NAME"), "ZONE 045");
    EXPECT_EQ(Ini(settings(), "ZONE_045", "GROUP"), "0");
    EXPECT_EQ(Ini(settings(), "ZONE_046", "NAME"), "<none>");

    // In memory group 0 has a name and is in use, although none of its keys were written.
    EXPECT_EQ(GroupInfos(0).name, "Gruppenlose Zonen");
    EXPECT_TRUE(GroupInfos(0).UseGroup);
    EXPECT_EQ(GroupInfos(3).Farbe, 0x40FF00);
    EXPECT_EQ(GroupInfos(4).DiagTime, 10);
    EXPECT_EQ(GroupInfos(4).BoostTime, 120);
    EXPECT_EQ(Zones(45).GerAdr, 3);
    EXPECT_EQ(Zones(45).GerZon, 15);
    EXPECT_EQ(Zones(45).ZoneName, "ZONE 045");
    EXPECT_EQ(Zones(46).GerAdr, 0);
    EXPECT_EQ(Zones(46).GerZon, 0);
    // Zone 270 still carries its number although only 45 zones are identified.
    EXPECT_EQ(Zones(270).ZoneNumber, 270);
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// A zone's group is taken only when it names a group in use. Group 3 is switched off, and 9, 300,
// -1 and "abc" are rejected; each becomes 0 while the file keeps the stored value.
TEST_F(ToolTest, StoredGroupsAndNamesAreTakenWithTheirRules) {
    ZoneCount = 8;
    for (int z = 1; z <= 8; ++z)
        Zones(z).Init(int16_t(z), 1, int16_t(z));
    ASSERT_TRUE(WriteAll(settings(),
                         "[ALLGROUPS]\r\nUSERZONENAMES=1\r\n"
                         "[GROUP_003]\r\nUSE=False\r\n[GROUP_004]\r\nDIAGTIME=5\r\nCOLOR=abc\r\n"
                         "[ZONE_001]\r\nNAME=Anguss\r\nGROUP=2\r\n"
                         "[ZONE_002]\r\nGROUP=3\r\n[ZONE_003]\r\nGROUP=9\r\n"
                         "[ZONE_004]\r\nGROUP=300\r\n[ZONE_005]\r\nGROUP=abc\r\n[ZONE_006]\r\nGROUP=-1\r\n"
                         "[ZONE_007]\r\nGROUP=1.6\r\n[ZONE_008]\r\nGROUP=4.5\r\n"));
    // Continue answers the error report with "go on", so loading runs past the bad colour instead
    // of stopping.
    answers.errorAnswer = ErrPtnr::Continue;
    // The colour is set to 4242 beforehand to show that going on keeps the previous value rather
    // than a default.
    GroupInfos(4).Farbe = 4242;
    Functions::SetActiveToolDirectorys();
    Functions::LoadActiveTool();

    EXPECT_EQ(Zones(1).ZoneName, "Anguss");
    EXPECT_EQ(Zones(1).GRUPPE(), 2);
    EXPECT_EQ(Zones(2).GRUPPE(), 0);  // group 3 is not in use
    EXPECT_EQ(Ini(settings(), "ZONE_002", "GROUP"), "3");
    for (int z : {3, 4, 5, 6})
        EXPECT_EQ(Zones(z).GRUPPE(), 0) << z;
    // A fraction is rounded as a byte always was, a tie to the even one.
    EXPECT_EQ(Zones(7).GRUPPE(), 2);
    EXPECT_EQ(Zones(8).GRUPPE(), 4);
    // The stored DIAGTIME of 5 stays in the file, but the group keeps 10 in memory.
    EXPECT_EQ(GroupInfos(4).DiagTime, 10);
    EXPECT_EQ(Ini(settings(), "GROUP_004", "DIAGTIME"), "5");
    // A colour that is no number is reported; going on keeps the old one.
    ASSERT_EQ(answers.reports.size(), 1u) << answers.ReportsText();
    EXPECT_EQ(answers.reports[0].procedure, "LoadActiveTool");
    EXPECT_EQ(answers.reports[0].number, 13);
    EXPECT_EQ(GroupInfos(4).Farbe, 4242);
}

// With USERZONENAMES=0 the stored name is ignored, the zone gets a generated name, and no keys are
// added to the file for zone 2.
TEST_F(ToolTest, GeneratedNamesLeaveTheFileAlone) {
    ZoneCount = 2;
    ASSERT_TRUE(WriteAll(settings(), "[ALLGROUPS]\r\nUSERZONENAMES=0\r\n[ZONE_001]\r\nNAME=Anguss\r\n"));
    Functions::SetActiveToolDirectorys();
    Functions::LoadActiveTool();
    EXPECT_EQ(Zones(1).ZoneName, "Zone 001");
    EXPECT_EQ(Ini(settings(), "ZONE_002", "NAME"), "<none>");
    EXPECT_EQ(Ini(settings(), "ZONE_002", "GROUP"), "0");
}

// A stored page is taken relative to the tool folder. Backslashes become slashes, an empty entry
// stays empty, and any path that climbs out of the tool folder gives no page.
TEST_F(ToolTest, ToolPageNeedsTheMaintenanceFolderOfTheLanguage) {
    ASSERT_TRUE(QDir().mkpath(tool() + "Wartung"));
    Functions::SetActiveToolDirectorys();
    struct Case {
        const char* stored;
        QString page;
    } cases[] = {
        {"Wartung/index.htm", tool() + "Wartung/index.htm"},
        {"Wartung\\index.htm", tool() + "Wartung/index.htm"},  // as written on the panel
        {"", ""},
        {"../../secret.htm", ""},  // never a file outside the tool
        {"Wartung/../../B/x.htm", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteAll(settings(), QByteArray("[HTML]\r\n2PAGE=") + c.stored + "\r\n"));
        // The file is rewritten in each round, so the cache must be cleared before every load.
        IniFile::ClearCache();
        Functions::LoadActiveTool();
        EXPECT_EQ(HtmlPages(2), c.page) << c.stored;
    }
    ASSERT_TRUE(WriteAll(settings(), "[HTML]\r\n2PAGE=Wartung/index.htm\r\n"));
    IniFile::ClearCache();
    // Under language 2 the same stored page gives nothing, because only the Wartung folder was
    // created.
    LNG_Main::SetLngId(2);
    Functions::LoadActiveTool();
    EXPECT_EQ(HtmlPages(2), "");
}

// Changing TOOLNAME and loading makes LoadActiveTool set the new tool's folders first: Form 12
// gets its folder with LOGFILES, and logging is started again.
TEST_F(ToolTest, ChangedToolSettingSetsTheFoldersFirst) {
    Functions::SetActiveToolDirectorys();
    IniFile::SetIni("TOOL", "TOOLNAME", "Form 12");
    bus.calls.clear();
    Functions::LoadActiveTool();
    EXPECT_EQ(ActiveToolDir, dirs.work + "/TOOLS/Form 12/");
    EXPECT_TRUE(QFileInfo(ActiveToolDir + "LOGFILES").isDir());
    EXPECT_TRUE(bus.Has("FileLogging(1)"));
}

// ---- stopping the tool --------------------------------------------------------------

TEST_F(ToolTest, StopToolStopsScanLogAndHints) {
    MainWindow form;
    SetMainForm(&form);
    form.show();
    form.mainTimer()->start();
    form.TimerCheckHintList()->start();
    QueueHint(333);
    QueueHint(123);

    // Without the closing flag the tool is stopped but the program stays: logging and the cyclic
    // scan go off, both timers stop, the main form is hidden, queued hints are dropped and no
    // splash appears.
    Functions::Stop_Tool(false);
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "EnableCyclicScan(0)", "SetOnlineEx(1,27,0)"}));
    EXPECT_FALSE(form.mainTimer()->isActive());
    EXPECT_FALSE(form.TimerCheckHintList()->isActive());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(HintQueue().Count(), 0);
    EXPECT_FALSE(frmSplash::IsLoaded());

    // At the end every other window goes; the splash stays with its text.
    // Two windows that each take the other with them when they close.
    class Pair : public QWidget {
    public:
        QPointer<QWidget> partner;
    protected:
        void closeEvent(QCloseEvent* e) override {
            delete partner.data();
            QWidget::closeEvent(e);
        }
    };
    QWidget other;
    other.show();
    auto* first = new Pair;
    auto* second = new Pair;
    first->partner = second;
    second->partner = first;
    first->show();
    second->show();
    // A QPointer becomes null once its widget is deleted, so the deletes below only remove a
    // window that survived, and deleting a null pointer does nothing.
    QPointer<QWidget> a = first, b = second;
    Functions::Stop_Tool(true);
    EXPECT_FALSE(other.isVisible());
    // At least one window of the pair must be gone.
    EXPECT_TRUE(!a || !b);
    delete a.data();
    delete b.data();
    ASSERT_TRUE(frmSplash::IsLoaded());
    EXPECT_EQ(frmSplash::Get().Action(), "Beende Programm...");
    // The splash stays loaded after the stop, so the test unloads it itself.
    frmSplash::Unload();
    SetMainForm(nullptr);
}

// ---- the updater ---------------------------------------------------------------

TEST_F(ToolTest, UpdaterIsStartedOnlyAfterTheOperatorAgreed) {
    QStringList started;
    // The starter records the program path instead of launching anything, and reports success.
    Functions::SetUpdaterStarter([&](const QString& program) {
        started << program;
        return true;
    });
    // Missing: an error in the station's own box (never the desktop's with
    // its small button), no question.
    bool desktopBox = false;
    // This fires only if a desktop QMessageBox is shown. A missing updater must instead go through
    // the station's own box, which answers records.
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        desktopBox = true;
        box->accept();
    });
    EXPECT_FALSE(Functions::DoUpdate());
    EXPECT_FALSE(desktopBox);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, "Updater.exe not found!");
    EXPECT_EQ(answers.messages[0].kind, 3);
    // Kind 3 has just one button, "OK", in the middle position.
    EXPECT_EQ(answers.messages[0].buttons, (QStringList{"", "OK", ""}));
    answers.messages.clear();

    ASSERT_TRUE(WriteAll(dirs.program + "/Updater.exe", "#!/bin/sh\n"));
    // Answer 2 picks "Abbrechen", so DoUpdate returns false and nothing is started.
    answers.messageAnswer = 2;
    EXPECT_FALSE(Functions::DoUpdate());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].kind, 1);
    EXPECT_TRUE(answers.messages[0].ex);
    EXPECT_EQ(answers.messages[0].buttons, (QStringList{"Updaten4", "Abbrechen"}));
    EXPECT_TRUE(started.isEmpty());

    // The agreed path retitles the main form "Updating...", so a form must be set before the
    // operator's answer 1 is given.
    MainWindow form;
    SetMainForm(&form);
    answers.messageAnswer = 1;
    EXPECT_TRUE(Functions::DoUpdate());
    EXPECT_EQ(started, QStringList{dirs.program + "/Updater.exe"});
    EXPECT_EQ(form.windowTitle(), "Updating...");
    SetMainForm(nullptr);
}

// ---- delivery state ---------------------------------------------------------------

class RefusingGate : public UserAccount::AccessGate {
public:
    bool CheckLevel(int) override { return false; }
    QString GetLoginMsg(int&) override { return "login"; }
    bool TryChangeUserLevel(int) override { return false; }
};

TEST_F(ToolTest, DeliveryStateNeedsTheServiceLevel) {
    ASSERT_TRUE(WriteAll(kvz(), "[SERIAL]\r\nCOMTYPE=3\r\n"));
    Functions::SetActiveToolDirectorys();
    ASSERT_TRUE(WriteAll(tool() + "Import.Ini", "x"));
    RefusingGate gate;
    UserAccount::SetAccessGate(&gate);
    // The same flags clear the serial keys and Import.Ini in the next test, but under the refusing
    // gate nothing changes.
    Functions::RestoreDistributionState(false, false, false, true, false, false, false);
    EXPECT_EQ(Ini(kvz(), "SERIAL", "COMTYPE"), "3");
    EXPECT_TRUE(QFile::exists(tool() + "Import.Ini"));
}

TEST_F(ToolTest, DeliveryStateLetsGoOfTheLogFolderBeforeDeletingIt) {
    ASSERT_TRUE(WriteAll(kvz(), "[SERIAL]\r\nCOMTYPE=3\r\n[SERIAL_2]\r\nCOMPORT=7\r\n"));
    Functions::SetActiveToolDirectorys();
    // This event goes into the old database, which is deleted with the log folder, so it must not
    // appear afterwards.
    kvzDatabase::ErrLog(0, "before", 1, "old event");
    ASSERT_TRUE(WriteAll(tool() + "Import.Ini", "x"));
    ASSERT_TRUE(WriteAll(tool() + "LOGFILES/20240102.CDB", "day"));
    ASSERT_TRUE(WriteAll(tool() + "parameter/A.RZP", "recipe"));
    ASSERT_TRUE(WriteAll(tool() + "SETTINGS.INI", "[ALLGROUPS]\r\nSTARTTEMP=80\r\n"));
    bus.calls.clear();
    // At the moment logging is switched on again, the hook checks that the database already has a
    // path. This shows it was bound to the new folder first.
    bool databaseBoundAgainBeforeTheLogRestarts = true;
    bus.onFileLogging = [&](int32_t on) {
        if (on == 1)
            databaseBoundAgainBeforeTheLogRestarts = !kvzDatabase::DB_Path().isEmpty();
    };

    Functions::RestoreDistributionState(false, false, false, true, false, false, false);

    EXPECT_EQ(Ini(kvz(), "SERIAL", "COMTYPE"), "<none>");
    EXPECT_EQ(Ini(kvz(), "SERIAL_2", "COMPORT"), "<none>");
    EXPECT_FALSE(QFile::exists(tool() + "Import.Ini"));
    EXPECT_FALSE(QFile::exists(tool() + "LOGFILES/20240102.CDB"));
    EXPECT_TRUE(QFile::exists(tool() + "parameter/A.RZP"));
    EXPECT_EQ(Ini(tool() + "SETTINGS.INI", "ALLGROUPS", "STARTTEMP"), "80");
    // The log stopped first and started again in a new folder with a new database.
    ASSERT_FALSE(bus.calls.empty());
    EXPECT_EQ(bus.calls.front(), "FileLogging(0)");
    EXPECT_EQ(bus.calls.back(), "FileLogging(1)");
    EXPECT_TRUE(databaseBoundAgainBeforeTheLogRestarts);
    EXPECT_EQ(kvzDatabase::DB_Path(), tool() + "LOGFILES/STOER.MDB");
    kvzDatabase::ErrLog(0, "after", 1, "new event");
    PeekDb db(tool() + "LOGFILES/STOER.MDB");
    const auto rows = db.Rows();
    // Only the event logged after the reset is in the new database.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quelle, "after");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// Each tool folder gets pictures, recipes, a log and a file the reset must keep.
TEST_F(ToolTest, DeliveryStateOfAllToolsTreatsEveryToolFolder) {
    for (const char* t : {"A", "B"}) {
        const QString f = dirs.work + "/TOOLS/" + t + "/";
        ASSERT_TRUE(WriteAll(f + "SETTINGS.INI", "[ALLGROUPS]\r\n"));
        ASSERT_TRUE(WriteAll(f + "PICS/BILD000.INI", "x"));
        ASSERT_TRUE(WriteAll(f + "parameter/R.RZP", "x"));
        ASSERT_TRUE(WriteAll(f + "parameter/D.Log", "x"));
        ASSERT_TRUE(WriteAll(f + "parameter/keep.txt", "x"));
    }
    IniFile::SetIni("TOOL", "TOOLNAME", "A");
    Functions::SetActiveToolDirectorys();
    // Without the all-tools choice only the active tool's folder is listed.
    EXPECT_EQ(Functions::DistributionToolFolders(false), QStringList{dirs.work + "/TOOLS/A/"});
    // These flags reset every tool folder. Pictures and the .RZP and .Log files in parameter are
    // removed, other files stay, and the inactive tool loses its SETTINGS.INI.
    Functions::RestoreDistributionState(true, true, true, false, false, true, true);
    for (const char* t : {"A", "B"}) {
        const QString f = dirs.work + "/TOOLS/" + t + "/";
        EXPECT_FALSE(QFile::exists(f + "PICS/BILD000.INI")) << t;
        EXPECT_FALSE(QFile::exists(f + "parameter/R.RZP")) << t;
        EXPECT_FALSE(QFile::exists(f + "parameter/D.Log")) << t;
        EXPECT_TRUE(QFile::exists(f + "parameter/keep.txt")) << t;
    }
    EXPECT_FALSE(QFile::exists(dirs.work + "/TOOLS/B/SETTINGS.INI"));
    // The active tool was loaded again: its file exists anew with defaults.
    EXPECT_EQ(Ini(dirs.work + "/TOOLS/A/SETTINGS.INI", "ALLGROUPS", "STARTTEMP"), "100");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

}  // namespace
