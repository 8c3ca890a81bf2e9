// The clock timer with an injected clock and free-space function: the clock
// item, the blink phase, the daily housekeeping and the day-file pruning.

#include "CycleTestSupport.h"
#include "support/TestSupport.h"

#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "mainwindow/StationClock.h"

#include <QDir>

using namespace kvztest;

namespace {

class StationClockTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        MainState::Reset();
        LogFilesDir = root + "LOGFILES/";
        QDir().mkpath(LogFilesDir);
        clock.SetHooks({[this] { return now; }, [this](const QString&) { return free(); },
                        [this] { ++compactions; }, {}});
    }
    void TearDown() override {
        LogFilesDir.clear();
        WorkDirFixture::TearDown();
    }
    void Files(const QStringList& names) {
        for (const QString& n : names)
            ASSERT_TRUE(WriteAll(LogFilesDir + n, "x"));
    }
    QStringList Left() const {
        QStringList l = QDir(LogFilesDir).entryList(QDir::Files, QDir::Name);
        return l;
    }
    static QStringList Days(int from, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QDate(2024, 3, from + i).toString("yyyyMMdd") + ".CDB";
        return out;
    }

    QDateTime now{QDate(2024, 3, 20), QTime(15, 3, 7, 400)};
    std::function<int64_t()> free = [] { return int64_t(1) << 40; };
    int compactions = 0;
    RecordingSink sink;
    StationClock clock{sink};
};

TEST_F(StationClockTest, TheClockItemAlternatesItsSeparatorOncePerSecond) {
    sink.texts[ItemClock] = "15:03";  // as designed: no blank
    clock.Tick();
    EXPECT_EQ(sink.texts[ItemClock], "15 03");
    EXPECT_EQ(StationNow, QDateTime(QDate(2024, 3, 20), QTime(15, 3, 7)));
    EXPECT_EQ(BlinkPhase, 1);
    clock.Tick();  // the same second: nothing more
    EXPECT_EQ(sink.texts[ItemClock], "15 03");
    EXPECT_EQ(BlinkPhase, 1);
    now = now.addSecs(1);
    clock.Tick();
    EXPECT_EQ(sink.texts[ItemClock], "15:03");
    EXPECT_EQ(BlinkPhase, 2);
    // A thread blocked for seconds: the time of now, one step of the phase.
    now = now.addSecs(7);
    clock.Tick();
    EXPECT_EQ(BlinkPhase, 3);
    now = now.addSecs(1);
    clock.Tick();
    EXPECT_EQ(BlinkPhase, 1);
}

TEST_F(StationClockTest, HousekeepingRunsAtTheFirstSecondAndOnEveryNewDate) {
    Files(Days(1, 12));
    clock.Tick();
    EXPECT_EQ(compactions, 1);
    EXPECT_EQ(Left().size(), 10);
    Files(Days(1, 2));
    now = now.addSecs(60);
    clock.Tick();
    EXPECT_EQ(compactions, 1);  // the same day
    EXPECT_EQ(Left().size(), 12);
    now = QDateTime(QDate(2024, 3, 21), QTime(0, 0, 1));
    clock.Tick();
    EXPECT_EQ(compactions, 2);
    EXPECT_EQ(Left().size(), 10);
    // The date set back by the operator is a change of date too.
    now = QDateTime(QDate(2024, 3, 19), QTime(9, 0, 0));
    clock.Tick();
    EXPECT_EQ(compactions, 3);
}

TEST_F(StationClockTest, PruningKeepsTheNewestFilesAndLooksAtDayFilesOnly) {
    struct Case {
        const char* name;
        QStringList files;
        QList<int64_t> freeBytes;  // measured before and after each deletion; the last repeats
        QStringList left;
    };
    const int64_t MiB = 1 << 20;
    const QStringList twelve = Days(1, 12);
    const QStringList foreign{"2024031.CDB", "notes.CDB", "202403011.CDB", "20240301.TXT", "2024-03-01.CDB"};
    const Case cases[] = {
        {"twelve files, space enough", twelve, {500 * MiB}, twelve.mid(2)},
        {"five files, 300 MiB free until two are gone", Days(1, 5), {300 * MiB, 350 * MiB, 450 * MiB},
         Days(3, 3)},
        {"five files, never enough space: the newest stays", Days(1, 5), {0}, Days(5, 1)},
        {"one file, no space", Days(1, 1), {0}, Days(1, 1)},
        {"names of another form are not day files", foreign + Days(1, 1), {0}, foreign + Days(1, 1)},
        {"any letter case", {"20240301.cdb", "20240302.Cdb", "20240303.CDB"}, {0}, {"20240303.CDB"}},
        // Today's file is the library's: never deleted, also when it is
        // not the newest name (the date was set back).
        {"today's file stays", {"20240320.CDB", "20240401.CDB", "20240402.CDB"}, {0}, {"20240320.CDB"}},
        {"today's file stays when it is the newest", {"20240319.CDB", "20240320.CDB"}, {0}, {"20240320.CDB"}},
    };
    for (const Case& c : cases) {
        QDir(LogFilesDir).removeRecursively();
        QDir().mkpath(LogFilesDir);
        Files(c.files);
        int measured = 0;
        free = [&] { return c.freeBytes[std::min<qsizetype>(measured++, c.freeBytes.size() - 1)]; };
        StationNow = QDateTime(QDate(2024, 3, 20), QTime(12, 0));
        clock.CheckLogFileLimit();
        QStringList expected = c.left;
        expected.sort();
        QStringList left = Left();
        left.sort();
        EXPECT_EQ(left, expected) << c.name;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(StationClockTest, AFileThatCannotBeDeletedIsReportedAndCountedAsGone) {
    Files(Days(1, 3));
    free = [] { return int64_t(0); };
    const QString stuck = LogFilesDir + Days(1, 1).front();
    clock.SetHooks({[this] { return now; }, [this](const QString&) { return free(); }, [] {},
                    [&](const QString& path, QString* why) {
                        if (path == stuck) {
                            *why = "Permission denied";
                            return false;
                        }
                        return QFile::remove(path);
                    }});
    StationNow = now;
    // The operator goes on: the file counts as deleted, the next one goes and
    // the newest stays.
    ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
        reports.push_back(r);
        return int16_t(ErrPtnr::Continue);
    });
    clock.CheckLogFileLimit();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "CheckLogFileLimit");
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(LogFilesDir + Days(2, 1).front()));
    EXPECT_TRUE(QFile::exists(LogFilesDir + Days(3, 1).front()));
}

}  // namespace
