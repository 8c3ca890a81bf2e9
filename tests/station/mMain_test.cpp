// The pieces of the start sequence and the orderly end, without a bus.

#include "support/StationSupport.h"

#include "station/ToolStop.h"
#include "station/mMain.h"
#include "frame/OddnessLog.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <csignal>
#include <stdexcept>

using namespace kvztest;

namespace {

// Each test gets fresh folders, answers and a recording bus. Exits are recorded instead of ending
// the process, and system messages are stored as "title: text".
class MainPieces : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetProgramState();
        // Program state is reset first, then mMain's own state, so a start or end flag from an
        // earlier test is gone.
        mMain::ResetForTests();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        mMain::SetProcessExit([this](int code) { exits.push_back(code); });
        Functions::SetSystemMessageHook([this](const QString& text, const QString& title) {
            systemMessages << title + ": " + text;
        });
        SetBus(&bus);
    }
    // Every hook set in SetUp is put back, so the next test starts without them.
    void TearDown() override {
        SetBus(nullptr);
        mMain::SetProcessExit({});
        mMain::SetBusLibraryFile(QString());
        Functions::SetSystemMessageHook({});
        Functions::SetUpdaterStarter({});
        mMain::ResetForTests();
    }
    QString kvz() const { return dirs.work + "/kvz.ini"; }

    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
    std::vector<int> exits;
    QStringList systemMessages;
};

// DIRMODE -1 gives COMTYPE 2, 6 and 9 give 1, and 5 and 10 give 0. A COMTYPE that is already there
// is kept and no DIRMODE is added, and an empty file gets both set to 0.
TEST_F(MainPieces, OldPortKeyBecomesThePortType) {
    struct Case {
        const char* before;  // kvz.ini content
        const char* comType;
        const char* dirMode;
    } cases[] = {
        {"[SERIAL]\r\nDIRMODE=-1\r\n", "2", "-1"},
        {"", "0", "0"},  // both missing: DIRMODE=0 and COMTYPE=0 written
        {"[SERIAL]\r\nCOMTYPE=3\r\n", "3", "<none>"},
        {"[SERIAL]\r\nDIRMODE=5\r\n", "0", "5"},
        {"[SERIAL]\r\nDIRMODE=6\r\n", "1", "6"},
        {"[SERIAL]\r\nDIRMODE=9\r\n", "1", "9"},
        {"[SERIAL]\r\nDIRMODE=10\r\n", "0", "10"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteAll(kvz(), c.before));
        // The cache is dropped after each rewrite, so the conversion sees this case's file.
        IniFile::ClearCache();
        mMain::ConvertIniKey_cDIRMODE();
        EXPECT_EQ(Ini(kvz(), "SERIAL", "COMTYPE"), c.comType) << c.before;
        EXPECT_EQ(Ini(kvz(), "SERIAL", "DIRMODE"), c.dirMode) << c.before;
    }
    EXPECT_EQ(mMain::ComTypeForDirMode(QString()), "2");
}

TEST_F(MainPieces, BusLibraryVersionIsComparedNumerically) {
    struct Case {
        std::array<uint16_t, 4> v;
        bool accepted;
    } cases[] = {
        {{2, 10, 601, 1310}, true},  {{2, 10, 601, 1309}, false}, {{2, 9, 9999, 9999}, false},
        {{2, 10, 602, 0}, true},     {{10, 0, 0, 0}, true},       {{3, 0, 0, 0}, true},
        {{1, 99, 9999, 9999}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mMain::VersionAccepted(c.v), c.accepted) << c.v[0] << "." << c.v[1] << "." << c.v[2] << "." << c.v[3];
}

// The version comes from the suffix of the file name, shown with a two-digit second part; a name
// without a suffix shows "<unbekannt>". Answer 1 picks update and answer 3 picks end.
TEST_F(MainPieces, OldOrUnreadableLibraryOffersTheUpdateAndEnds) {
    struct Case {
        const char* file;
        const char* shown;
        int16_t answer;
    } cases[] = {
        {"libKVZ485.so.2.9.9999.9999", "KVZ485.DLL hat die Version 2.09.9999.9999 und muss aktualisiert werden.", 3},
        {"libKVZ485.so", "KVZ485.DLL hat die Version <unbekannt> und muss aktualisiert werden.", 1},
    };
    for (const Case& c : cases) {
        const QString path = dirs.work + "/" + c.file;
        ASSERT_TRUE(WriteAll(path, "no library"));
        mMain::SetBusLibraryFile(path);
        answers.messages.clear();
        answers.messageAnswer = c.answer;
        exits.clear();
        systemMessages.clear();
        mMain::ResetForTests();
        mMain::DLL_Versioncheck();
        // Exactly one message, of kind 3, with the buttons update, empty and end.
        ASSERT_EQ(answers.messages.size(), 1u) << c.file;
        EXPECT_EQ(answers.messages[0].text, c.shown);
        EXPECT_EQ(answers.messages[0].kind, 3);
        EXPECT_EQ(answers.messages[0].buttons, (QStringList{"Updaten", "", "Beenden"}));
        // "Update" without an updater beside the program: the system's message, then the end.
        EXPECT_EQ(systemMessages, c.answer == 1 ? QStringList{"Tolvex 2: Updater.exe not found!"} : QStringList{});
        // Either answer ends with exit code 0, and the bus clock is never set.
        EXPECT_EQ(exits, std::vector<int>{0});
        EXPECT_FALSE(bus.Has("Equalize_Clocktime"));
    }
}

// An accepted version leads to the clock being set to the seconds since midnight: between 0 and
// 86400, and within 2 s of the value read before.
TEST_F(MainPieces, NewEnoughLibraryGetsTheTimeOfDay) {
    const QString path = dirs.work + "/libKVZ485.so.2.10.0601.1310";
    ASSERT_TRUE(WriteAll(path, "x"));
    mMain::SetBusLibraryFile(path);
    const int32_t before = mMain::SecondsSinceMidnight();
    mMain::DLL_Versioncheck();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(bus.Has("Equalize_Clocktime"));
    EXPECT_GE(bus.clock, 0);
    EXPECT_LE(bus.clock, 86400);
    EXPECT_LE(std::abs(bus.clock - before), 2);
}

// Updater.tmp always ends up as Updater.exe. With no old copy, this takes under 1.5 s; with no new
// copy, the exe stays as it is.
TEST_F(MainPieces, NewerUpdaterReplacesTheOldOne) {
    const QString exe = dirs.program + "/Updater.exe";
    const QString tmp = dirs.program + "/Updater.tmp";
    // Only the new copy: renamed without the wait.
    ASSERT_TRUE(WriteAll(tmp, "new"));
    QElapsedTimer t;
    t.start();
    mMain::CheckforNewUpdater();
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(ReadAll(exe), "new");
    // Both: the old one goes.
    ASSERT_TRUE(WriteAll(tmp, "newer"));
    mMain::CheckforNewUpdater();
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(ReadAll(exe), "newer");
    // None: nothing happens.
    mMain::CheckforNewUpdater();
    EXPECT_EQ(ReadAll(exe), "newer");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(MainPieces, FontsOfTheProgramFolderAreAdded) {
    // An empty folder adds nothing.
    ASSERT_TRUE(QDir().mkpath(dirs.program + "/Fonts"));
    mMain::Fonts_Disposabilitycheck();
    // Font id 0 has no families, so the empty folder added nothing.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(0).isEmpty());
    // A file the font database refuses is passed over; a real one is added.
    ASSERT_TRUE(WriteAll(dirs.program + "/Fonts/BROKEN.TTF", "not a font"));
    const QString sans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    if (!QFile::exists(sans))
        GTEST_SKIP() << "fonts-liberation missing";
    ASSERT_TRUE(QFile::copy(sans, dirs.program + "/Fonts/liberation.ttf"));
    mMain::Fonts_Disposabilitycheck();
    QStringList families;
    // Ids 0 to 3 are gathered because the id the copied font gets is not fixed.
    for (int id = 0; id < 4; ++id)
        families << QFontDatabase::applicationFontFamilies(id);
    EXPECT_TRUE(families.contains("Liberation Sans")) << families.join(",").toStdString();
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// Each entry ends in " \t", the text and "\r\n". Splitting on \n gives two lines and an empty
// rest.
TEST_F(MainPieces, OddnessLogAppendsOneLinePerEntry) {
    Functions::OddnessLog("KVZ485_SetMasterPortEx(1,0,9600,200,2) = 0");
    Functions::OddnessLog("second");
    const QList<QByteArray> lines = ReadAll(dirs.work + "/Oddness.log").split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(" \tKVZ485_SetMasterPortEx(1,0,9600,200,2) = 0\r"));
    EXPECT_TRUE(lines[1].endsWith(" \tsecond\r"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(MainPieces, TermSignalRunsTheOrderlyEnd) {
    std::vector<QString> trace;
    mMain::SetTrace([&](const QString& s) { trace.push_back(s); });
    mMain::InstallSignalHandlers();
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The end runs after the signal returns, so the test waits up to five seconds for an exit to
    // be recorded.
    EXPECT_TRUE(WaitFor([&] { return !exits.empty(); }, 5000));
    EXPECT_EQ(exits, std::vector<int>{0});
    // Without a main window the end only gives back the scroll bars and leaves.
    EXPECT_EQ(trace, (std::vector<QString>{"ProgrammEnde", "exit"}));
    mMain::SetTrace({});
}

// A restart is the whole orderly end first, then the same program file with
// the arguments it was started with, in place of the process exit.
TEST_F(MainPieces, RestartEndsInOrderThenStartsTheSameProgramAgain) {
    std::vector<QString> trace;
    mMain::SetTrace([&](const QString& s) { trace.push_back(s); });
    QString program;
    QStringList arguments;
    mMain::SetProcessRestart([&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        trace.push_back("started again");
    });
    // The hook returns here, so RestartProgram goes on to exit 0 after it. The program is compared
    // by canonical path, and the arguments by count and by all but the first.
    mMain::RestartProgram();
    mMain::SetProcessRestart({});
    mMain::SetTrace({});
    // The hook returned (a real restart never does): the process ends.
    EXPECT_EQ(trace, (std::vector<QString>{"ProgrammEnde", "restart", "started again", "exit"}));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(QFileInfo(program).canonicalFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    ASSERT_EQ(arguments.size(), QCoreApplication::arguments().size());
    EXPECT_EQ(arguments.mid(1), QCoreApplication::arguments().mid(1));

    // An end already under way is no restart.
    trace.clear();
    exits.clear();
    mMain::SetTrace([&](const QString& s) { trace.push_back(s); });
    // The first call left the end under way, so this call traces nothing and still records one
    // exit with code 0.
    mMain::RestartProgram();
    mMain::SetTrace({});
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(MainPieces, ButtonTextsFollowTheLanguage) {
    mMain::InitOftenUsedStrings();
    EXPECT_EQ(TextYes, "Ja");
    EXPECT_EQ(TextIgnore, "Ignorieren");
    LNG_Main::SetLngId(2);
    mMain::InitOftenUsedStrings();
    EXPECT_EQ(TextYes, "Yes");
    EXPECT_EQ(TextRepeat, "Repeat");
    // The language goes back to 1, so later tests see the German texts again.
    LNG_Main::SetLngId(1);
}

TEST_F(MainPieces, StartLeftWithoutAMainWindowEndsWithTheSplash) {
    // The operator leaves a failed start step: no main window comes, and
    // the process must not stay behind once its last window has gone.
    ASSERT_TRUE(WriteAll(dirs.program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + dirs.work + "\r\n").toUtf8()));
    mMain::SetProgramFolder(dirs.program);
    // The trace hook throws at SetScrollBarWidth, and the error dialog is answered with Leave.
    mMain::SetTrace([](const QString& step) {
        if (step == "SetScrollBarWidth")
            throw std::runtime_error("scroll bars refused");
    });
    answers.errorAnswer = ErrPtnr::Leave;
    // Main still returns true, with one report from ProgrammStart, no main window and no exit
    // while the splash is loaded.
    ASSERT_TRUE(mMain::Main());
    ASSERT_EQ(answers.reports.size(), 1u) << answers.ReportsText();
    EXPECT_EQ(answers.reports[0].procedure, "ProgrammStart");
    EXPECT_EQ(main_form(), nullptr);
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(frmSplash::IsLoaded());
    frmSplash::Unload();
    // The splash is deleted only when deferred deletes run; after that the last window is gone and
    // exit 0 is recorded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(exits, std::vector<int>{0});
    mMain::SetTrace({});
    mMain::SetProgramFolder(QString());
}

TEST_F(MainPieces, MissingBusLibraryEndsTheStartWithAMessage) {
    // The empty temporary folder holds no bus library, so Main returns false after one kind-3
    // message starting with "KVZ485: ".
    QTemporaryDir bare;
    mMain::SetProgramFolder(bare.path());
    answers.messageAnswer = 3;
    EXPECT_FALSE(mMain::Main());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].kind, 3);
    EXPECT_TRUE(answers.messages[0].text.startsWith("KVZ485: ")) << answers.messages[0].text.toStdString();
    EXPECT_EQ(main_form(), nullptr);
    mMain::SetProgramFolder(QString());
}

}  // namespace
