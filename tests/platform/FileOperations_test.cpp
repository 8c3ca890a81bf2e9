#include "support/TestSupport.h"
#include "support/WriteLimit.h"

#include "frame/AtomicFile.h"
#include "platform/FileOperations.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileOperations;

namespace {

class FileOperationsTest : public kvztest::WorkDirFixture {
protected:
    void touch(const QString& rel, const QByteArray& data = "x") { ASSERT_TRUE(kvztest::WriteAll(root + rel, data)); }
    QByteArray read(const QString& rel) { return kvztest::ReadAll(root + rel); }
    bool exists(const QString& rel) { return QFileInfo::exists(root + rel) || QFileInfo(root + rel).isSymLink(); }
};

TEST_F(FileOperationsTest, CopyKeepsTheShellsMeaningOfTargets) {
    touch("tool/SETTINGS.INI", "s");
    touch("tool/parameter/r1.RZP", "r1");
    touch("backup/.keep");

    // A folder onto an existing folder goes into it, under its own name.
    EXPECT_EQ(Copy(root + "tool", root + "backup"), Ok);
    EXPECT_EQ(read("backup/tool/parameter/r1.RZP"), QByteArray("r1"));
    // A folder to a missing target becomes that target.
    EXPECT_EQ(Copy(root + "tool", root + "copy/of/tool"), Ok);
    EXPECT_EQ(read("copy/of/tool/SETTINGS.INI"), QByteArray("s"));
    // A file to a new name; a file to a target ending in "/" goes into it.
    EXPECT_EQ(Copy(root + "tool/settings.ini", root + "single.ini"), Ok);
    EXPECT_EQ(read("single.ini"), QByteArray("s"));
    EXPECT_EQ(Copy(root + "tool/SETTINGS.INI", root + "newdir/"), Ok);
    EXPECT_EQ(read("newdir/SETTINGS.INI"), QByteArray("s"));
    // Contents of a folder by pattern, the target made without asking.
    EXPECT_EQ(Copy(root + "tool/*.*", root + "flat/"), Ok);
    EXPECT_EQ(read("flat/parameter/r1.RZP"), QByteArray("r1"));
    EXPECT_EQ(read("flat/SETTINGS.INI"), QByteArray("s"));
}

TEST_F(FileOperationsTest, CopyRefusesWhatWouldDestroyOrNeverEnd) {
    touch("t/a.txt", "a");
    touch("t/sub/b.txt", "b");
    EXPECT_EQ(Copy(root + "t/a.txt", root + "t/A.TXT"), SameFile);
    EXPECT_EQ(read("t/a.txt"), QByteArray("a"));
    EXPECT_EQ(Copy(root + "t", root + "t/sub"), DestinationInSource);
    EXPECT_EQ(Copy(root + "missing", root + "x"), NotFound);
    EXPECT_EQ(Copy(QString(), root + "x"), InvalidSource);
    touch("file");
    EXPECT_EQ(Copy(root + "t/sub", root + "file"), FolderOntoFile);
}

TEST_F(FileOperationsTest, AFailedCopyKeepsTheFileItWasToReplace) {
    touch("new.bin", QByteArray(256 * 1024, 'N'));
    touch("dst/new.bin", "the old, complete file");
    // A write limit stands in for a full disk.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ign {}, prev {};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ign, &prev);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t r = Copy(root + "new.bin", root + "dst/");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &prev, nullptr);
    EXPECT_NE(r, Ok);
    EXPECT_EQ(read("dst/new.bin"), QByteArray("the old, complete file"));
    EXPECT_EQ(QDir(root + "dst").entryList(QDir::Files | QDir::Hidden), QStringList{"new.bin"});  // no leftovers
}

// When writing stops at a full disk, what was written completely before it
// is put in place (nothing copied is undone); the file that did not fit
// keeps the old one and leaves nothing behind.
TEST_F(FileOperationsTest, ACopyStoppedByAFullDiskKeepsWhatWasCopiedBefore) {
    touch("src/a.rzp", "new a");
    touch("src/b.rzp", "new b");
    touch("big/c.rzp", QByteArray(256 * 1024, 'C'));
    touch("dst/a.rzp", "old a");
    touch("dst/c.rzp", "old c");
    WriteLimit limit(64 * 1024);
    const CopyOutcome r = CopyAll({{root + "src/*.*", root + "dst/"}, {root + "big/c.rzp", root + "dst/"}});
    EXPECT_EQ(r.result, Failed);  // the limit's EFBIG
    EXPECT_EQ(r.failedStep, 1);
    EXPECT_EQ(read("dst/a.rzp"), QByteArray("new a"));
    EXPECT_EQ(read("dst/b.rzp"), QByteArray("new b"));
    EXPECT_EQ(read("dst/c.rzp"), QByteArray("old c"));
    EXPECT_EQ(QDir(root + "dst").entryList(QDir::Files | QDir::Hidden), (QStringList{"a.rzp", "b.rzp", "c.rzp"}));
}

// A copy from a removable drive brings no link in: links to files, folders
// and nothing stay behind and are named; a link at a target name is
// replaced, never written through.
TEST_F(FileOperationsTest, CopyLeavesLinksOutAndNamesThem) {
    touch("outside/secret.txt", "keep me");
    touch("tool/parameter/R1.RZP", "r1");
    touch("tool/SETTINGS.INI", "s");
    const struct {
        const char* link;
        const char* target;
    } links[] = {{"tool/parameter/OUT.RZP", "../../outside/secret.txt"},
                 {"tool/PICS", "../outside"},
                 {"tool/parameter/GONE.RZP", "missing"}};
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.target, root + l.link)) << l.link;
    touch("stick/tool/parameter/x");
    ASSERT_TRUE(QFile::link(root + "outside/secret.txt", root + "stick/tool/parameter/R1.RZP"));

    const CopyOutcome r = CopyAll({{root + "tool", root + "stick/"}});
    EXPECT_EQ(r.result, Ok);
    QStringList named = r.skippedLinks;
    named.sort();
    EXPECT_EQ(named, (QStringList{root + "tool/PICS", root + "tool/parameter/GONE.RZP", root + "tool/parameter/OUT.RZP"}));
    QDirIterator it(root + "stick", QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(QFileInfo(it.next()).isSymLink()) << it.filePath().toStdString();
    EXPECT_EQ(read("stick/tool/parameter/R1.RZP"), QByteArray("r1"));
    EXPECT_EQ(read("outside/secret.txt"), QByteArray("keep me"));
    EXPECT_EQ(QDir(root + "outside").entryList(QDir::Files | QDir::Hidden), QStringList{"secret.txt"});
}

// The leftovers of a killed writer in a source are never copied: a pattern
// ("*.*" matches hidden names), a folder and a whole tree alike.
TEST_F(FileOperationsTest, CopyLeavesTheWritersTemporariesBehind) {
    touch("tool/parameter/R1.RZP", "r1");
    touch("tool/parameter/.R1.RZP.x7k2.kvztmp", "half a recipe");
    touch("tool/.SETTINGS.INI.a1.kvztmp", "half the settings");
    touch("tool/.hidden", "the user's own");
    EXPECT_EQ(Copy(root + "tool", root + "a/"), Ok);
    EXPECT_EQ(Copy(root + "tool/*.*", root + "b/"), Ok);
    EXPECT_EQ(Copy(root + "tool/parameter/*.*", root + "c/"), Ok);
    for (const char* copy : {"a/tool/", "b/"}) {
        QStringList found = QDir(root + copy).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(found, QStringList{".hidden"}) << copy;
        EXPECT_EQ(QDir(root + copy + "parameter").entryList(QDir::Files | QDir::Hidden), QStringList{"R1.RZP"}) << copy;
    }
    EXPECT_EQ(QDir(root + "c").entryList(QDir::Files | QDir::Hidden), QStringList{"R1.RZP"});
}

// A copy killed after its temporary files exist and before they are renamed
// leaves every file under a real name whole (the old one, or the complete
// new one), beside it only temporary files and folders of the writers'
// pattern, which the next copy does not carry and the clean-up at
// activation removes.
TEST_F(FileOperationsTest, ACopyKilledBeforeItsRenamesLeavesNoFileCutShort) {
    // A large copy: many small files and a few big ones, half of them over
    // older versions, and a folder the target does not have yet.
    QHash<QString, QByteArray> oldFiles, newFiles;
    for (int i = 0; i < 300; ++i) {
        const QString name = QString("parameter/R%1.RZP").arg(i, 3, 10, QChar('0'));
        newFiles[name] = QByteArray(16 * 1024, char('a' + i % 26));
        if (i % 2 == 0)
            oldFiles[name] = "old " + name.toUtf8();
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = QString("LOGFILES/2024010%1.CDB").arg(i);
        newFiles[name] = QByteArray(24 << 20, char(0xD8 + i));
        if (i % 2 == 0)
            oldFiles[name] = QByteArray(1 << 20, 'o');
    }
    for (int i = 0; i < 50; ++i)
        newFiles[QString("Wartung/P%1.HTM").arg(i)] = QByteArray(8192, char('0' + i % 10));
    for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
        touch("src/" + it.key(), it.value());
    for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
        touch("dst/" + it.key(), it.value());
    // The files and folders of the writers' pattern, and the files under
    // real names (none inside a temporary folder).
    auto temporaries = [&](const QString& folder) {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (AtomicFile::IsTemporaryName(it.fileName()))
                out << it.filePath();
        }
        return out;
    };
    auto realFiles = [&](const QString& folder) {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(folder.size() + 1);
            const QStringList parts = path.split('/');
            if (std::none_of(parts.cbegin(), parts.cend(), AtomicFile::IsTemporaryName))
                out << path;
        }
        return out;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Copy(root + "src/*.*", root + "dst/");
        ::_exit(0);
    }
    // Killed once most files wait under their temporary names.
    QElapsedTimer clock;
    clock.start();
    int waiting = 0;
    int status = 0;
    bool ended = false;
    while (clock.elapsed() < 60000) {
        waiting = int(temporaries(root + "dst").size());
        if (waiting >= 150)
            break;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        ::usleep(500);
    }
    ::kill(child, SIGKILL);
    if (!ended)
        ::waitpid(child, &status, 0);
    ASSERT_FALSE(ended) << "the copy ended before it could be killed";
    ASSERT_TRUE(WIFSIGNALED(status));

    // No file under a real name is cut short.
    const QStringList real = realFiles(root + "dst");
    for (const QString& name : real) {
        const QByteArray now = read("dst/" + name);
        EXPECT_TRUE(now == oldFiles.value(name) || now == newFiles.value(name))
            << name.toStdString() << ": " << now.size() << " bytes";
    }
    EXPECT_GE(real.size(), oldFiles.size());
    EXPECT_FALSE(temporaries(root + "dst").isEmpty());

    // The next copy does not carry them; the clean-up removes them.
    EXPECT_EQ(Copy(root + "dst", root + "again"), Ok);
    EXPECT_TRUE(temporaries(root + "again").isEmpty());
    EXPECT_EQ(realFiles(root + "again").size(), real.size());
    EXPECT_GT(AtomicFile::RemoveTemporaries(root + "dst", true, std::time(nullptr) + 1), 0);
    EXPECT_TRUE(temporaries(root + "dst").isEmpty());
    EXPECT_EQ(realFiles(root + "dst"), real);
}

// A folder the target does not have is built under a temporary name and
// appears whole; one the target has is merged into, file by file.
TEST_F(FileOperationsTest, ANewFolderAppearsWholeAndAnOldOneIsMergedInto) {
    touch("tool/PICS/BILD000.INI", "new view");
    touch("tool/PICS/sub/a.bmp", "a");
    touch("tool/parameter/R1.RZP", "new r1");
    touch("tool/empty/.keep-me-not", "");
    ASSERT_TRUE(QFile::remove(root + "tool/empty/.keep-me-not"));
    touch("dst/parameter/R1.RZP", "old r1");
    touch("dst/parameter/R2.RZP", "old r2");
    EXPECT_EQ(Copy(root + "tool/*.*", root + "dst/"), Ok);
    EXPECT_EQ(read("dst/PICS/BILD000.INI"), QByteArray("new view"));
    EXPECT_EQ(read("dst/PICS/sub/a.bmp"), QByteArray("a"));
    EXPECT_EQ(read("dst/parameter/R1.RZP"), QByteArray("new r1"));
    EXPECT_EQ(read("dst/parameter/R2.RZP"), QByteArray("old r2"));
    EXPECT_TRUE(QFileInfo(root + "dst/empty").isDir());
    QStringList names = QDir(root + "dst").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, (QStringList{"PICS", "empty", "parameter"}));
}

TEST_F(FileOperationsTest, CopyReportsProgressFromAnyThread) {
    touch("big/a.bin", QByteArray(3 << 20, 'a'));
    touch("big/b.bin", QByteArray(1 << 20, 'b'));
    std::vector<int64_t> done;
    int64_t total = 0;
    QThread* caller = nullptr;
    auto* worker = QThread::create([&] {
        caller = QThread::currentThread();
        EXPECT_EQ(Copy(root + "big", root + "out", [&](int64_t d, int64_t t) {
                      done.push_back(d);
                      total = t;
                      EXPECT_EQ(QThread::currentThread(), caller);
                  }),
                  Ok);
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(total, int64_t(4 << 20));
    ASSERT_GE(done.size(), 3u);
    EXPECT_EQ(done.front(), 0);
    EXPECT_EQ(done.back(), total);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(read("out/a.bin").size(), 3 << 20);
}

TEST_F(FileOperationsTest, DeleteByPatternAndWholeTreesWithoutFollowingLinks) {
    touch("recipes/A.RZP");
    touch("recipes/b.rzp");
    touch("recipes/keep.log");
    touch("recipes/NOEXT");
    EXPECT_EQ(Delete(root + "recipes/*.rzp"), Ok);
    EXPECT_FALSE(exists("recipes/A.RZP"));
    EXPECT_TRUE(exists("recipes/keep.log"));
    EXPECT_EQ(Delete(root + "recipes/*."), Ok);  // names without a dot
    EXPECT_FALSE(exists("recipes/NOEXT"));
    EXPECT_TRUE(exists("recipes/keep.log"));

    touch("precious/data.txt", "keep me");
    touch("tool/LOGFILES/day.cdb");
    ASSERT_TRUE(QFile::link(root + "precious", root + "tool/LOGFILES/link-to-precious"));
    ASSERT_TRUE(QFile::link(root + "precious/data.txt", root + "tool/file-link"));
    EXPECT_EQ(Delete(root + "TOOL"), Ok);
    EXPECT_FALSE(exists("tool"));
    EXPECT_EQ(read("precious/data.txt"), QByteArray("keep me"));
    EXPECT_EQ(Delete(root + "tool"), NotFound);
    EXPECT_EQ(Delete("/"), AccessDenied);
}

TEST_F(FileOperationsTest, DotNamesStandForNoEntryAndTouchNothing) {
    // A name read from a file or typed in ends up as "." or "..": the
    // operation must not reach the folder around it.
    touch("tools/Mould/SETTINGS.INI", "s");
    touch("tools/Other/SETTINGS.INI", "o");
    const QString t = root + "tools/Mould/";
    const struct {
        const char* what;
        std::function<int32_t()> op;
    } rows[] = {
        {"delete ..", [&] { return Delete(t + ".."); }},
        {"delete ../", [&] { return Delete(t + "../"); }},
        {"delete .", [&] { return Delete(t + "."); }},
        {"copy ..", [&] { return Copy(t + "..", root + "out"); }},
        {"rename ..", [&] { return Rename(t + "..", "renamed"); }},
        {"rename to ..", [&] { return Rename(t + "SETTINGS.INI", ".."); }},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.op(), InvalidSource) << r.what;
    EXPECT_EQ(read("tools/Mould/SETTINGS.INI"), QByteArray("s"));
    EXPECT_EQ(read("tools/Other/SETTINGS.INI"), QByteArray("o"));
    EXPECT_FALSE(exists("out"));
}

TEST_F(FileOperationsTest, RenameInItsFolderCaseChangesIncluded) {
    touch("pics/BILD001.INI", "1");
    touch("pics/BILD002.INI", "2");
    EXPECT_EQ(Rename(root + "pics/bild001.ini", root + "pics/BILD003.INI"), Ok);
    EXPECT_EQ(read("pics/BILD003.INI"), QByteArray("1"));
    EXPECT_EQ(Rename(root + "pics/BILD003.INI", "bild003.ini"), Ok);  // only the case changes
    EXPECT_EQ(QDir(root + "pics").entryList(QDir::Files), (QStringList{"BILD002.INI", "bild003.ini"}));
    EXPECT_EQ(Rename(root + "pics/bild003.ini", root + "pics/BILD002.INI"), Ok);  // replaces, as confirmed
    EXPECT_EQ(read("pics/BILD002.INI"), QByteArray("1"));
    EXPECT_EQ(Rename(root + "pics/BILD002.INI", root + "other/BILD002.INI"), DifferentFolder);
    EXPECT_EQ(Rename(root + "pics/*.INI", root + "pics/x"), InvalidSource);
    EXPECT_EQ(Rename(root + "pics/none.ini", root + "pics/x"), NotFound);
}

}  // namespace
