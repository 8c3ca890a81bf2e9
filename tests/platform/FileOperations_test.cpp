#include "support/TestSupport.h"

#include "platform/FileOperations.h"

#include <QThread>

#include <functional>

#include <csignal>
#include <sys/resource.h>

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
