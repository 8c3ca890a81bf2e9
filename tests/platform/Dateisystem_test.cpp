/*
 * Checks the Dateisystem helpers against files made under the fixture's root folder:
 * case-insensitive existence tests with "\" read as "/", the writable probe, file-name checks,
 * creating save paths with their failure box, listing and counting by pattern, size texts, large
 * sizes, trimming, time stamps, the volume table, and copy, rename and delete with a progress
 * hook. Global hooks such as the answer provider, the program end, the volume table and the copy
 * progress are set inside a test and reset before it ends, so later tests start without them.
 */
#include "support/TestSupport.h"

#include "platform/Dateisystem.h"

#include <QDateTime>
#include <QLocale>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Dateisystem;

namespace {

class DateisystemTest : public kvztest::WorkDirFixture {
protected:
    // Both helpers take paths relative to root and fail the running test through ASSERT if the
    // file or folder cannot be made.
    void touch(const QString& rel, const QByteArray& data = "x") { ASSERT_TRUE(kvztest::WriteAll(root + rel, data)); }
    void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(root + rel)); }
};

TEST_F(DateisystemTest, ExistenceTestsNeverFailAndFindNamesInAnyCase) {
    touch("Tool/SETTINGS.INI");
    EXPECT_TRUE(FileExists(root + "Tool/SETTINGS.INI"));
    EXPECT_TRUE(FileExists(root + "tool/settings.ini"));  // as on the original file system
    EXPECT_TRUE(FileExists(root + "Tool\\Settings.ini"));  // a stored "\" is read as "/"
    // A folder is not a file, even though the name exists.
    EXPECT_FALSE(FileExists(root + "Tool"));
    EXPECT_FALSE(FileExists(QString()));
    // A path on a volume that does not exist gives false rather than an error.
    EXPECT_FALSE(FileExists("/no/such/volume/file.txt"));
    EXPECT_TRUE(DirExists("/"));
    EXPECT_TRUE(DirExists(root + "TOOL/"));
    EXPECT_FALSE(DirExists(root + "Tool/SETTINGS.INI"));
    EXPECT_FALSE(DirExists(QString()));
}

TEST_F(DateisystemTest, IsDirWritableLeavesAUsersTestFileAlone) {
    // The probe of old deleted any "test.tst" of the user; ours is unique.
    touch("stick/test.tst", "operator's notes");
    EXPECT_TRUE(IsDirWritable(root + "stick/"));
    // The user's test.tst keeps its contents and is the only file left, so the probe removes its
    // own file.
    EXPECT_EQ(kvztest::ReadAll(root + "stick/test.tst"), QByteArray("operator's notes"));
    EXPECT_EQ(QDir(root + "stick").entryList(QDir::Files | QDir::Hidden), QStringList{"test.tst"});
    EXPECT_FALSE(IsDirWritable(root + "missing/"));
    // Without the trailing "/" the probe lands beside the folder, in its parent.
    EXPECT_TRUE(IsDirWritable(root + "stick"));
    // The probe written beside the folder in root is removed as well.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(DateisystemTest, IsValidFileNameRefusesTheNineCharactersAndPathTricks) {
    EXPECT_TRUE(IsValidFileName("Werkzeug 12"));
    // Empty names, either separator, a drive colon, wildcards, quotes, angle brackets, the pipe,
    // the dot names and control characters are each refused.
    for (const QString& bad : {QString(), QString("a\\b"), QString("a/b"), QString("c:"), QString("*"),
                               QString("a?"), QString("\"q\""), QString("<"), QString(">"), QString("a|b"),
                               QString("."), QString(".."), QString("tab\there"), QString("nl\n")})
        EXPECT_FALSE(IsValidFileName(bad)) << bad.toStdString();
}

TEST_F(DateisystemTest, CreateSavePathTrimsAddsTheSlashAndMakesEveryFolder) {
    // Surrounding spaces are trimmed, a "/" is appended and all three folder levels are created.
    const QString made = CreateSavePath("  " + root + "a/b/c  ");
    EXPECT_EQ(made, root + "a/b/c/");
    EXPECT_TRUE(QFileInfo(root + "a/b/c").isDir());
    mkdir("Tools");
    EXPECT_EQ(CreateSavePath(root + "TOOLS"), root + "Tools/");  // the existing spelling
    EXPECT_TRUE(messages.empty());
}

TEST_F(DateisystemTest, CreateSavePathFailureAsksAndIgnoreGoesOn) {
    touch("plain");  // a file where a folder should go
    answer = 1;      // "Ignorieren"
    // "plain" is a file, so plain/sub cannot be made; Ignore still returns the path with its "/".
    EXPECT_EQ(CreateSavePath(root + "plain/sub"), root + "plain/sub/");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_TRUE(messages[0].text.contains(root + "plain/sub/"));
    EXPECT_TRUE(messages[0].text.startsWith("Achtung, der Pfad"));
    EXPECT_EQ(messages[0].buttons, (QStringList{"Ignorieren", "", "Programm beenden"}));

    bool ended = false;
    // The end hook lets the test see the orderly end without the process ending.
    ErrPtnr::SetProgramEnd([&] { ended = true; });
    answer = 3;  // "Programm beenden" runs the orderly end
    CreateSavePath(root + "plain/other");
    ErrPtnr::SetProgramEnd({});
    EXPECT_TRUE(ended);
}

TEST_F(DateisystemTest, AllFilesListsFilesOrSubFoldersWithoutDotNames) {
    mkdir("t/Alpha");
    mkdir("t/beta.v2");
    mkdir("t/.hidden");
    touch("t/one.RZP");
    touch("t/two.rzp");
    touch("t/.three.rzp");
    touch("t/noext");

    // With "*." AllFiles lists folders, including the dotted "beta.v2", but not ".hidden"; the
    // dotless file "noext" is not listed.
    QStringList folders = AllFiles(root + "t/*.");
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"Alpha", "beta.v2"}));

    // The extension matches in any case, and ".three.rzp" is left out as a dot name.
    QStringList recipes = AllFiles(root + "t/*.rzp");
    recipes.sort();
    EXPECT_EQ(recipes, (QStringList{"one.RZP", "two.rzp"}));

    QStringList withPath = AllFiles(root + "t/*.RZP", nullptr, true);
    withPath.sort();
    EXPECT_EQ(withPath, (QStringList{root + "t/one.RZP", root + "t/two.rzp"}));

    // A given list keeps its entries; nothing found leaves it as it was.
    QStringList given{"x", "y"};
    // A pattern that matches nothing does not clear a list that is passed in.
    AllFiles(root + "t/*.nothing", &given);
    EXPECT_EQ(given, (QStringList{"x", "y"}));
    AllFiles(root + "t/one.rzp", &given);
    EXPECT_EQ(given, (QStringList{"x", "y", "one.RZP"}));

    // The folder part ends at the last separator, "\" or "/".
    EXPECT_EQ(AllFiles(root + "t\\one.rzp", nullptr, true), QStringList{root + "t/one.RZP"});
    // It is put in front as given, not as the disk spells the folder.
    mkdir("names/list");
    touch("names/list/a.rzp");
    EXPECT_EQ(AllFiles(root + "NAMES/LIST/*.RZP", nullptr, true), QStringList{root + "NAMES/LIST/a.rzp"});
    mkdir("names/list/Sub");
    // The backslashes of the pattern come back as "/", and the folder name is spelled as on disk.
    EXPECT_EQ(AllFiles(root + "Names\\List\\*.", nullptr, true), QStringList{root + "Names/List/Sub"});
    EXPECT_TRUE(reports.empty());
}

TEST_F(DateisystemTest, StarDotPatternMeansNamesWithoutADot) {
    touch("p/README");
    touch("p/data.txt");
    mkdir("p/Sub");
    EXPECT_EQ(CountFiles(root + "p/*."), 2);  // README and Sub
    // Counting sees "." and "..", as the original search did.
    EXPECT_EQ(CountFiles(root + "p/*.*"), 3 + 2);
    EXPECT_EQ(CountFiles(root + "p/*"), 3 + 2);
    // The extension is matched in any case here too.
    EXPECT_EQ(CountFiles(root + "p/*.TXT"), 1);
    EXPECT_EQ(CountFiles(root + "p/*.none"), 0);
}

TEST_F(DateisystemTest, Bytes2StringRows) {
    QLocale::setDefault(QLocale::c());
    const struct {
        int64_t bytes;
        const char* text;
    } rows[] = {
        {0, "0 Byte"},          {999, "999 Byte"},         {1000, "1000 Byte"},   {1023, "1.00 KB"},
        {10000, "9.77 KB"},     {10240, "10.0 KB"},        {1000000, "976.6 KB"}, {1048576, "1.00 MB"},
        {1000000000000, "931.3 GB"}, {int64_t(5368709120), "5.00 GB"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Bytes2String(r.bytes), QString(r.text)) << r.bytes;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale turns the decimal point into a comma, and byte counts get no group
    // separator.
    EXPECT_EQ(Bytes2String(10000), "9,77 KB");
    EXPECT_EQ(Bytes2String(1000), "1000 Byte");
    QLocale::setDefault(QLocale::c());
}

TEST_F(DateisystemTest, SizesAboveFourGibibytesAreExact) {
    const QString big = root + "big.cdb";
    const int fd = ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, int64_t(5368709120)), 0);  // sparse: high part 1, low part 2^30
    ::close(fd);
    EXPECT_EQ(MyFileSize(big), int64_t(5368709120));
    // A pattern finds the one file, whose extension differs in case, and gives its size.
    EXPECT_EQ(MyFileSize(root + "*.CDB"), int64_t(5368709120));
    EXPECT_EQ(MyFileSize(root + "missing.cdb"), 0);
    mkdir("LOGFILES");
    EXPECT_EQ(MyFileSize(root + "logfiles"), 0);  // a folder has no size of its own

    const int64_t size = DiskSize(root);
    const int64_t free = DiskFree(root + "not/yet/made/");  // its volume all the same
    EXPECT_GT(size, 0);
    EXPECT_GT(free, 0);
    EXPECT_LE(free, size);
    // An empty path gives 0.
    EXPECT_EQ(DiskSize(QString()), 0);
}

TEST_F(DateisystemTest, TrimFileCutsTheTailOfAnExistingFile) {
    touch("proto.log", "0123456789");
    // TrimFile removes that many bytes from the end: 10 - 4 = 6 bytes remain.
    EXPECT_TRUE(TrimFile(root + "proto.log", 4));
    EXPECT_EQ(kvztest::ReadAll(root + "proto.log"), QByteArray("012345"));
    // Removing 0 bytes succeeds and changes nothing.
    EXPECT_TRUE(TrimFile(root + "proto.log", 0));
    EXPECT_EQ(kvztest::ReadAll(root + "proto.log"), QByteArray("012345"));
    EXPECT_FALSE(TrimFile(root + "proto.log", 7));  // more than there is: untouched
    EXPECT_EQ(kvztest::ReadAll(root + "proto.log"), QByteArray("012345"));
    EXPECT_FALSE(TrimFile(root + "missing.log", 1));
    // A missing file is not created by the attempt.
    EXPECT_FALSE(QFileInfo::exists(root + "missing.log"));
    // A pipe of that name answers false at once instead of waiting for a reader.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "pipe.log").constData(), 0644), 0);
    EXPECT_FALSE(TrimFile(root + "pipe.log", 0));
}

TEST_F(DateisystemTest, FileTimesAsTextAndAsValue) {
    touch("stamp.txt");
    const QDateTime when(QDate(2007, 3, 5), QTime(9, 5, 7, 450));
    QFile f(root + "stamp.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileAccessTime));
    f.close();
    // The milliseconds are dropped, so the time comes back to the whole second.
    EXPECT_EQ(ReadFileTimeStamp(root + "stamp.txt", 7), QDateTime(QDate(2007, 3, 5), QTime(9, 5, 7)));
    EXPECT_EQ(ReadFileTimeStamp(root + "stamp.txt", 1), QDateTime(QDate(2007, 3, 5), QTime(9, 5, 7)));
    EXPECT_TRUE(ReadFileTimeStamp(root + "stamp.txt", 0).isValid());
    EXPECT_FALSE(ReadFileTimeStamp(root + "missing.txt", 2).isValid());
    EXPECT_EQ(ReadFileCreationTime(root + "missing.txt"), QString());
    const QString created = ReadFileCreationTime(root + "stamp.txt");
    // The creation time is given as text in the form d.M.yyyy H:mm:ss.
    EXPECT_TRUE(QDateTime::fromString(created, "d.M.yyyy H:mm:ss").isValid()) << created.toStdString();
}

TEST_F(DateisystemTest, DrivesAreTheVolumesTheServiceKnows) {
    mkdir("vol/usb");
    mkdir("vol/disk");
    Volumes::SetTable(QList<Volume>{{root + "vol/disk", "/dev/sda1", "ext4", VolumeKind::Fixed},
                                    {root + "vol/usb", "/dev/sdb1", "vfat", VolumeKind::Removable}});
    // Drives are the table's mount points in table order, each with a trailing "/".
    EXPECT_EQ(LogicalDrives(), (QStringList{root + "vol/disk/", root + "vol/usb/"}));
    // A path deep inside a mount point takes that volume's kind, and a path outside the table gets
    // 1.
    EXPECT_EQ(GetDriveType(root + "vol/usb/export/x.xls"), 2);
    EXPECT_EQ(GetDriveType(root + "vol/disk"), 3);
    EXPECT_EQ(GetDriveType("/elsewhere"), 1);
    Volumes::SetTable(std::nullopt);
}

TEST_F(DateisystemTest, ShellOperationsThroughTheModule) {
    touch("src/a.RZP", "A");
    touch("src/b.rzp", "B");
    touch("dst/A.rzp", "old");
    std::vector<int> seen;
    QThread* uiThread = QThread::currentThread();
    bool onUiThread = true;
    // The hook records each percentage and whether it ran on the thread that started the copy.
    SetCopyProgressHook([&](int percent) {
        seen.push_back(percent);
        onUiThread = onUiThread && QThread::currentThread() == uiThread;
    });
    EXPECT_EQ(iboCopy(root + "src/*.rzp", root + "dst"), 0);
    SetCopyProgressHook({});
    // The source a.RZP replaces the existing A.rzp under the spelling already in the destination,
    // so no second file appears.
    EXPECT_EQ(kvztest::ReadAll(root + "dst/A.rzp"), QByteArray("A"));  // replaced in its own spelling
    EXPECT_FALSE(QFileInfo::exists(root + "dst/a.RZP"));
    EXPECT_EQ(kvztest::ReadAll(root + "dst/b.rzp"), QByteArray("B"));
    ASSERT_FALSE(seen.empty());
    // The last reported progress is 100.
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(onUiThread);  // handed over to the caller's thread

    EXPECT_EQ(iboRename(root + "dst/b.rzp", root + "dst/c.rzp"), 0);
    EXPECT_TRUE(QFileInfo::exists(root + "dst/c.rzp"));
    // The delete pattern matches the files in any case and removes every one.
    EXPECT_EQ(iboDelete(root + "dst/*.RZP"), 0);
    EXPECT_EQ(QDir(root + "dst").entryList(QDir::Files), QStringList{});
    EXPECT_NE(iboDelete(root + "dst/*.RZP"), 0);  // nothing left to delete
    // A source pattern that finds nothing makes the copy return nonzero.
    EXPECT_NE(iboCopy(root + "nothing/*.x", root + "dst"), 0);
}

}  // namespace
