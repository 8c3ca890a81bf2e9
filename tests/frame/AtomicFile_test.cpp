#include "support/WriteLimit.h"

#include "frame/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST_F(AtomicFileTest, ReplacementKeepsModeAndLinksAndNewFilesGetTheirMode) {
    ASSERT_TRUE(AtomicFile::Write(path("a.ini"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("a.ini")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path("a.ini"), path("link.ini")));

    EXPECT_TRUE(AtomicFile::Write(path("link.ini"), "new", nullptr, 0600));
    EXPECT_EQ(read("a.ini"), "new");
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(modeOf("a.ini"), 0640);  // an existing file's own mode wins

    EXPECT_TRUE(AtomicFile::Write(path("private.vrf"), "x", nullptr, 0600));
    EXPECT_EQ(modeOf("private.vrf"), 0600);
    EXPECT_EQ(entries(), (QStringList{"a.ini", "link.ini", "private.vrf"}));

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
