#include "support/WriteLimit.h"

#include "frame/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int modeOf(const QString& name) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ReplacementKeepsModeAndNewFilesGetTheirMode) {
    ASSERT_TRUE(AtomicFile::Write(path("a.ini"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("a.ini")).constData(), 0640), 0);

    EXPECT_TRUE(AtomicFile::Write(path("a.ini"), "new", nullptr, 0600));
    EXPECT_EQ(read("a.ini"), "new");
    EXPECT_EQ(modeOf("a.ini"), 0640);  // an existing file's own mode wins

    EXPECT_TRUE(AtomicFile::Write(path("private.vrf"), "x", nullptr, 0600));
    EXPECT_EQ(modeOf("private.vrf"), 0600);
    EXPECT_EQ(entries(), (QStringList{"a.ini", "private.vrf"}));

    QString error;
    EXPECT_FALSE(AtomicFile::Write(path("missing/x.ini"), "x", &error));
    EXPECT_TRUE(error.startsWith(path("missing/x.ini") + ": ")) << error.toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_FALSE(AtomicFile::Write(path("folder.ini"), "x", &error));
    EXPECT_TRUE(QFileInfo(path("folder.ini")).isDir());

    // A file the site made read-only, in a folder we may write.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(path("a.ini")).constData(), 0444), 0);
        EXPECT_FALSE(AtomicFile::Write(path("a.ini"), "changed", &error));
        EXPECT_EQ(read("a.ini"), "new");
    }
}

// A tool folder from a stick may hold links to anywhere: a save replaces
// the link itself and never the file, folder or nothing it points to.
TEST_F(AtomicFileTest, ALinkIsReplacedAndNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("outside.txt");
    ASSERT_TRUE(AtomicFile::Write(victim, "not yours\r\n"));
    const struct {
        const char* name;
        QString target;
    } links[] = {
        {"OUT.RZP", victim},                              // a file outside
        {"UP.RZP", "../" + QFileInfo(outside.path()).fileName() + "/outside.txt"},  // the same, relative
        {"DIR.RZP", outside.path()},                      // a folder
        {"GONE.RZP", outside.filePath("missing.txt")},    // nothing
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(QFile::link(l.target, path(l.name)));
        QString error;
        EXPECT_TRUE(AtomicFile::Write(path(l.name), "[ZONE_1]\r\nVersion=0\r\n", &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(path(l.name)).isSymLink());
        EXPECT_EQ(read(l.name), "[ZONE_1]\r\nVersion=0\r\n");
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not yours\r\n");
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"outside.txt"});
    EXPECT_EQ(entries(), (QStringList{"DIR.RZP", "GONE.RZP", "OUT.RZP", "UP.RZP"}));
}

// A writer killed before its commit leaves one hidden file of the writers'
// pattern; removing leftovers takes exactly those, and only old ones.
TEST_F(AtomicFileTest, LeftoversOfAKilledWriterAreRecognisedAndRemoved) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("parameter"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), path("linked")));
    ASSERT_TRUE(AtomicFile::Write(path("kvz.ini"), "old"));
    for (const QString& file : {path("kvz.ini"), path("parameter/R1.RZP"), elsewhere.filePath("SETTINGS.INI")}) {
        const QByteArray answer = filelimit::InChild(RLIM_INFINITY, [&] {
            AtomicFile::Writer w(file);
            if (!w.Open() || !w.Write(QByteArray(100000, 'x')))
                return QByteArray("no write");
            ::_exit(0);  // as a kill: no destructor runs
            return QByteArray();
        });
        ASSERT_TRUE(answer.isEmpty()) << answer.toStdString();
    }
    const QStringList left = QDir(path("parameter")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(AtomicFile::IsTemporaryName(left[0])) << left[0].toStdString();
    EXPECT_TRUE(left[0].startsWith(".R1.RZP.")) << left[0].toStdString();
    // The user's own hidden files and look-alikes stay.
    const QStringList others = {".keep", ".R1.RZP", ".R1.RZP.kvztmp", "R1.RZP.abc.kvztmp", ".R1.RZP.AB-C.kvztmp"};
    for (const QString& n : others) {
        EXPECT_FALSE(AtomicFile::IsTemporaryName(n)) << n.toStdString();
        ASSERT_TRUE(AtomicFile::Write(path("parameter/") + n, "mine"));
    }

    // A writer of a process that runs still started after that process did.
    EXPECT_EQ(AtomicFile::RemoveTemporaries(dir.path(), true, AtomicFile::ProcessStart()), 0);
    // Later: the two below this folder go, the one behind the link stays.
    EXPECT_EQ(AtomicFile::RemoveTemporaries(dir.path(), true, std::time(nullptr) + 1), 2);
    EXPECT_EQ(entries(), (QStringList{"kvz.ini"}));
    EXPECT_EQ(read("kvz.ini"), "old");
    QStringList kept = QDir(path("parameter")).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = others;
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The limit stands in for a full disk: every way a write can run out of room
// leaves the old file byte for byte and no temporary file.
TEST_F(AtomicFileTest, RefusedWritesLeaveTheOldFileWhole) {
    const QByteArray old = "the operator's settings\r\n";
    struct Case {
        const char* what;
        rlim_t limit;
        QByteArray content;
        bool inChunks;
    } cases[] = {
        {"nothing fits", 0, "x", false},
        {"cut at a page", 4096, QByteArray(10000, 'v'), false},
        {"chunks, the third too many", 2 * 65536, QByteArray(65536, 'p'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(AtomicFile::Write(path("kvz.ini"), old));
        const QByteArray answer = filelimit::InChild(c.limit, [&] {
            if (!c.inChunks) {
                QString error;
                const bool stored = AtomicFile::Write(path("kvz.ini"), c.content, &error);
                return QByteArray(stored ? "stored" : "refused: ") + error.toUtf8();
            }
            AtomicFile::Writer w(path("kvz.ini"));
            if (!w.Open())
                return QByteArray("no open");
            QByteArray told;
            for (int i = 0; i < 3; ++i)
                told += w.Write(c.content) ? "+" : "-";
            const bool stored = w.Commit();
            return told + (stored ? " stored" : " refused: ") + w.ErrorString().toUtf8();
        });
        EXPECT_TRUE(answer.contains("refused: " + QFile::encodeName(path("kvz.ini")) + ": cannot write: File too large"))
            << answer.toStdString();
        if (c.inChunks)
            EXPECT_TRUE(answer.startsWith("++-")) << answer.toStdString();
        EXPECT_EQ(read("kvz.ini"), old);
        EXPECT_EQ(entries(), QStringList{"kvz.ini"});
    }
}

}  // namespace
