/*
 * Tests for IniFile: reading, writing and deleting ini keys and sections, and the per-file cache
 * that is checked again against the disk. Also covered are WriteBatch, which holds changes to one
 * file in memory and writes them once, and OneOffRead. The tests check the size limit, full-disk
 * behaviour through filelimit::InChild, and Windows-1252 encoding. SetUp points the work directory
 * at a fresh temporary folder and clears the cache, so no test sees a file another test held.
 * Calls without a file argument read and write kvz.ini in that folder, which is what path() and
 * bytes() look at by default.
 */
#include "support/WriteLimit.h"

#include "frame/Cp1252.h"
#include "frame/IniFile.h"
#include "frame/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        IniFile::ClearCache();
    }

    // With no name this is the default kvz.ini that calls without a file argument use.
    QString path(const QString& name = QStringLiteral("kvz.ini")) const { return dir.filePath(name); }

    QByteArray bytes(const QString& name = QStringLiteral("kvz.ini")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Writes in place with truncation, so the file keeps its inode; only the content and the time
    // change.
    void writeBytes(const QByteArray& content, const QString& name = QStringLiteral("kvz.ini")) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // What another program does: a new file renamed over the old one.
    void replaceFromOutside(const QByteArray& content) const {
        // The content goes into a new file that is renamed over kvz.ini, so the file keeps its
        // name but gets a new inode.
        writeBytes(content, QStringLiteral("other.tmp"));
        ASSERT_TRUE(::rename(QFile::encodeName(path("other.tmp")).constData(),
                             QFile::encodeName(path()).constData()) == 0);
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, MissingKeyWithWriteDefaultReturnsAndStoresTheTrimmedDefault) {
    // The fifth argument writes the default back when the key is missing. The default is trimmed
    // first, so "  100 " is both returned and stored as "100".
    EXPECT_EQ(IniFile::GetIni("SERIAL", "TIMEOUT", "  100 ", QString(), true), "100");
    EXPECT_EQ(bytes(), "[SERIAL]\r\nTIMEOUT=100\r\n");
    // The second read finds it; the stored value wins over another default.
    EXPECT_EQ(IniFile::GetIni("SERIAL", "TIMEOUT", "5", QString(), true), "100");

    // A default that trims to nothing is returned but not stored, even with write-back on.
    EXPECT_EQ(IniFile::GetIni("SERIAL", "RETRY", "  ", QString(), true), "");
    // A plain read returns the trimmed default and never stores it.
    EXPECT_EQ(IniFile::GetIni("SERIAL", "RETRY", " 2 "), "2");
    EXPECT_EQ(bytes(), "[SERIAL]\r\nTIMEOUT=100\r\n");  // neither empty nor plain reads write
}

TEST_F(IniFileTest, EmptyOrBlankValueLeavesTheOldValue) {
    // Values are trimmed before they are stored; empty or blank values after that leave the stored
    // "Form 12" untouched.
    IniFile::SetIni("TOOL", "TOOLNAME", "  Form 12  ");
    IniFile::SetIni("TOOL", "TOOLNAME", "");
    IniFile::SetIni("TOOL", "TOOLNAME", "   ");
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "STANDARD"), "Form 12");
    EXPECT_EQ(bytes(), "[TOOL]\r\nTOOLNAME=Form 12\r\n");
}

TEST_F(IniFileTest, LineBreaksAreStoredAsTwoTildes) {
    // A CR LF in a value is stored as two tildes and turned back into CR LF on read.
    IniFile::SetIni("S", "K", "a\r\nb");
    EXPECT_EQ(bytes(), "[S]\r\nK=a~~b\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "a\r\nb");

    // "~~~z" is read from the left: the first two tildes become a line break and the third stays,
    // so "x~~y~~~z" reads as x, break, y, break, "~z".
    writeBytes("[S]\r\nTyped=x~~y~~~z\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "Typed", ""), "x\r\ny\r\n~z");
    // Section text ends each entry with a NUL, and tildes are decoded there too.
    EXPECT_EQ(IniFile::GetIniSection("S"), QString("Typed=x\r\ny\r\n~z") + QChar(0));
}

TEST_F(IniFileTest, NoValueCanWriteALineOrASection) {
    // A lone LF, a lone CR and a CR LF pair each become one "~~". So no part of the value can
    // start a line of its own, and no [Evil] section or Y key appears.
    IniFile::SetIni("S", "K", "x\n[Evil]\rY=1\r\nZ=2");
    EXPECT_EQ(bytes(), "[S]\r\nK=x~~[Evil]~~Y=1~~Z=2\r\n");
    EXPECT_EQ(IniFile::GetIniSection("Evil"), "");
    EXPECT_EQ(IniFile::GetIni("S", "Y", "none"), "none");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "x\r\n[Evil]\r\nY=1\r\nZ=2");

    // Names that would break the line structure are refused outright.
    IniFile::SetIni("S]\r\n[T", "K", "v");
    // A section name holding "]" or a line break, and a key name holding "=" or a line break, are
    // refused. The file stays byte for byte as before.
    IniFile::SetIni("S", "A=B", "v");
    IniFile::SetIni("S", "A\nB", "v");
    EXPECT_EQ(bytes(), "[S]\r\nK=x~~[Evil]~~Y=1~~Z=2\r\n");
}

TEST_F(IniFileTest, KeyMatchesOnlyAWholeEntryName) {
    // Only a line whose name is exactly TIME may match. DIAGTIME merely ends in TIME, and NOTE
    // only has "TIME=" inside its value.
    writeBytes("[PICS]\r\nDIAGTIME=30\r\nNAME=GROUP A\r\nGROUP=3\r\nNOTE=TIME=9\r\n");
    EXPECT_EQ(IniFile::GetIni("PICS", "TIME", "5"), "5");
    EXPECT_EQ(IniFile::GetIni("PICS", "GROUP", "0"), "3");
    EXPECT_EQ(IniFile::GetIni("PICS", "NAME", ""), "GROUP A");
    EXPECT_EQ(IniFile::GetIni("PICS", "DIAGTIME", ""), "30");
}

TEST_F(IniFileTest, ReadsAreCaseSensitiveWritesAreNot) {
    writeBytes("[serial]\r\nComtype=2\r\n");
    // On read, section and key names are compared with their case, so "SERIAL"/"COMTYPE" miss
    // "[serial]"/"Comtype".
    EXPECT_EQ(IniFile::GetIni("SERIAL", "COMTYPE", "0"), "0");
    EXPECT_EQ(IniFile::GetIni("SERIAL", "Comtype", "0"), "2");
    // As the profile functions do: the existing line is replaced, its name kept.
    IniFile::SetIni("SERIAL", "COMTYPE", "3");
    EXPECT_EQ(bytes(), "[serial]\r\nComtype=3\r\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineAsItStands) {
    // The file mixes LF and CR LF line ends, has spaces around a key and value, a tab in a value,
    // a comment line, and no line end on its last line.
    const QByteArray before =
        "; station settings\n"
        "[SERIAL]\n"
        "  COMPORT = 1  \n"
        "BAUDRATE=9600\r\n"
        "\r\n"
        "[TOOL]\r\n"
        "TOOLNAME=Form\tA\r\n"
        "\r\n"
        "[Options]\r\n"
        "AutoLogout=1";  // no line end at the end
    writeBytes(before);
    // Reading trims around both the name and the value.
    EXPECT_EQ(IniFile::GetIni("SERIAL", "COMPORT", ""), "1");

    // A new key goes after the last entry of its section, ahead of the blank line, and ends with
    // CR LF. A changed line keeps its place. The unterminated last line gets a CR LF before the
    // new key, and a missing section is added at the end.
    IniFile::SetIni("SERIAL", "TIMEOUT", "200");
    IniFile::SetIni("TOOL", "TOOLNAME", "Form B");
    IniFile::SetIni("Options", "ScrollWidth", "17");
    IniFile::SetIni("HTML", "1PAGE", "index.htm");
    EXPECT_EQ(bytes(),
              "; station settings\n"
              "[SERIAL]\n"
              "  COMPORT = 1  \n"
              "BAUDRATE=9600\r\n"
              "TIMEOUT=200\r\n"
              "\r\n"
              "[TOOL]\r\n"
              "TOOLNAME=Form B\r\n"
              "\r\n"
              "[Options]\r\n"
              "AutoLogout=1\r\n"
              "ScrollWidth=17\r\n"
              "[HTML]\r\n"
              "1PAGE=index.htm\r\n");
    // Replaced in one step: nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kvz.ini"});
}

TEST_F(IniFileTest, SectionTextListsEntriesInFileOrder) {
    // Comment lines are skipped. A line without "=" such as "flag" is listed as it is, and "y =
    // two words " is trimmed around the name and the value.
    writeBytes("[A]\r\nx=1\r\n; note\r\nflag\r\ny = two words \r\n\r\n[B]\r\nz=3\r\n");
    const QChar nul(0);
    // This lookup finds "[A]" under "a"; the list form below gives the same entries without the
    // NULs.
    EXPECT_EQ(IniFile::GetIniSection("a"), QString("x=1") + nul + "flag" + nul + "y=two words" + nul);
    EXPECT_EQ(IniFile::GetIniSectionList("A"), (QStringList{"x=1", "flag", "y=two words"}));
    EXPECT_EQ(IniFile::GetIniSection("missing"), "");
    // A leading backslash names a file in the work directory; a file that does not exist gives
    // empty text.
    EXPECT_EQ(IniFile::GetIniSection("A", QStringLiteral("\\nothere.ini")), "");
}

TEST_F(IniFileTest, SectionNamesInFileOrderEachOnce) {
    // A line before any section is ignored. Names are trimmed, a repeat that differs only in case
    // ("[info]") is dropped so the first spelling stays, and "[]" gives an empty name.
    writeBytes("x=0\r\n[INFO]\r\na=1\r\n[ VALUE_001 ]\r\n[Value_002]\r\n[info]\r\nb=2\r\n[]\r\n");
    EXPECT_EQ(IniFile::GetIniSectionNames(), (QStringList{"INFO", "VALUE_001", "Value_002", ""}));
    EXPECT_EQ(IniFile::GetIniSectionNames(QStringLiteral("\\absent.ini")), QStringList{});
}

TEST_F(IniFileTest, NulEndsWhatALineSays) {
    // A damaged or foreign file: a NUL inside a name or a value.
    const QByteArray content("[A]\r\nNAME\0junk=1\r\nx=a\0b\r\n[B\0C]\r\nz=3\r\n", 37);
    writeBytes(content);
    // A NUL ends the name or value it sits in. "NAME\0junk=1" is the bare entry NAME, "x=a\0b" has
    // the value "a", and "[B\0C]" is section B.
    EXPECT_EQ(IniFile::GetIniSectionList("A"), (QStringList{"NAME", "x=a"}));
    EXPECT_EQ(IniFile::GetIni("A", "x", ""), "a");
    EXPECT_EQ(IniFile::GetIni("B", "z", ""), "3");
    // The entry found by its name is the one a write replaces; every other
    // line stays as it stands.
    IniFile::SetIni("A", "name", "2");
    EXPECT_EQ(IniFile::GetIniSectionList("A"), (QStringList{"NAME=2", "x=a"}));
    EXPECT_EQ(bytes(), QByteArray("[A]\r\nNAME=2\r\nx=a\0b\r\n[B\0C]\r\nz=3\r\n", 32));
}

TEST_F(IniFileTest, LongSectionsAreReadWhole) {
    // 4000 entries of about 14 bytes each make section text far beyond 32767 characters, and all
    // of it must come back.
    QByteArray content = "[BIG]\r\n";
    for (int i = 0; i < 4000; ++i)
        content += "Key" + QByteArray::number(i) + "=" + QByteArray(8, 'v') + "\r\n";
    writeBytes(content);
    EXPECT_GT(IniFile::GetIniSection("BIG").size(), 32767);
    EXPECT_EQ(IniFile::GetIni("BIG", "Key3999", ""), "vvvvvvvv");
    EXPECT_EQ(IniFile::GetIni("BIG", "Key0", ""), "vvvvvvvv");
}

TEST_F(IniFileTest, DeleteKeyOrSection) {
    writeBytes("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    EXPECT_EQ(IniFile::GetIni("A", "y", ""), "2");
    // Deleting finds the key ignoring case, so "Y" removes "y=2" and nothing else.
    IniFile::DelIni(path(), "A", "Y");
    EXPECT_EQ(bytes(), "[A]\r\nx=1\r\n[B]\r\nz=3\r\n");
    EXPECT_EQ(IniFile::GetIni("A", "y", "gone"), "gone");
    // An empty string names a key called "", which does not exist here, so nothing changes.
    IniFile::DelIni(path(), "A", QStringLiteral(""));  // a key named "", not the section
    EXPECT_EQ(bytes(), "[A]\r\nx=1\r\n[B]\r\nz=3\r\n");
    // Without a key the whole section goes, with all its lines.
    IniFile::DelIni(path(), "A");
    EXPECT_EQ(bytes(), "[B]\r\nz=3\r\n");
    // Deleting from a file that does not exist must not create it.
    IniFile::DelIni(path("absent.ini"), "A");
    EXPECT_FALSE(QFile::exists(path("absent.ini")));
}

TEST_F(IniFileTest, SectionCacheFollowsOwnWritesAndOutsideChanges) {
    writeBytes("[S]\r\nK=1\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "1");
    // A write updates what the cache holds, so the next read sees "2" without reading the disk
    // again.
    IniFile::SetIni("S", "K", "2");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "2");

    // Another program replaces the file (same size) or edits it in place.
    replaceFromOutside("[S]\r\nK=3\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "3");
    // An in-place edit changes the size.
    writeBytes("[S]\r\nK=four\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "four");
    // This edit keeps the size and may fall in the same clock tick as the last one; the change
    // must still be found.
    writeBytes("[S]\r\nK=fire\r\n");  // same size, same clock tick
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "fire");
    // Once the file is gone, reads fall back to the default.
    QFile::remove(path());
    EXPECT_EQ(IniFile::GetIni("S", "K", "default"), "default");
}

TEST_F(IniFileTest, FileStampedInTheFutureIsStillCached) {
    // After the clock was set back, files written before carry a future time.
    // Reads of them are served from memory; the next edit is still noticed.
    writeBytes("[S]\r\nK=1\r\n");
    // Both the access and the modification time are set one hour ahead of now.
    struct timespec future[2] {};
    clock_gettime(CLOCK_REALTIME, &future[0]);
    future[0].tv_sec += 3600;
    future[1] = future[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), future, 0), 0);
    // This first read puts the file into the cache even though its time lies in the future.
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "1");

    // Changed behind our back without any trace in the stamp: not read again.
    writeBytes("[S]\r\nK=2\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), future, 0), 0);
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "1");

    // This write leaves the current time on the file, which no longer matches the held stamp, so
    // the new value is read.
    writeBytes("[S]\r\nK=3\r\n");
    EXPECT_EQ(IniFile::GetIni("S", "K", ""), "3");
}

TEST_F(IniFileTest, FileThatCannotBeReadIsNotOverwritten) {
    // Root ignores file permissions, so the file could not be made unreadable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeBytes("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    // Write-only means the file cannot be read. The write-back default is returned but not stored,
    // and SetIni and DelIni must not replace content they never saw.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::WriteOwner));
    EXPECT_EQ(IniFile::GetIni("A", "x", "d", QString(), true), "d");
    IniFile::SetIni("A", "z", "3");
    IniFile::DelIni(path(), "B");
    // Read permission is given back only so the bytes can be checked.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(bytes(), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
}

TEST_F(IniFileTest, FilesAreWindows1252OnDisk) {
    // Each character outside Windows-1252 is stored as a single "?"; all the others keep their one
    // byte each.
    IniFile::SetIni("Zonen", "Name", QString::fromUtf8("Düse Ø 12 € – 日"));
    EXPECT_EQ(bytes(), "[Zonen]\r\nName=D\xFCse \xD8 12 \x80 \x96 ?\r\n");
    // Clearing the cache forces the next read to decode from disk instead of returning the string
    // that was written.
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetIni("Zonen", "Name", ""), QString::fromUtf8("Düse Ø 12 € – ?"));

    // The section name on disk is Windows-1252 too, and is found by its Unicode spelling.
    writeBytes("[Gr\xFC\xDF" "e]\r\nText=Stra\xDF" "e \x84" "a\x93\r\n");
    EXPECT_EQ(IniFile::GetIni(QString::fromUtf8("Grüße"), "Text", ""), QString::fromUtf8("Straße „a“"));
}

TEST_F(IniFileTest, FileArgumentForms) {
    // A leading backslash means the work directory; names are found in any case.
    writeBytes("[STANDARD]\r\nREZEPT=R1\r\n", QStringLiteral("SETTINGS.INI"));
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", QStringLiteral("\\settings.ini")), "R1");
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", path("Settings.Ini")), "R1");
    // The write goes to the existing SETTINGS.INI, and no second file with the other spelling
    // appears.
    IniFile::SetIni("STANDARD", "REZEPT", "R2", path("settings.ini"));
    EXPECT_EQ(bytes(QStringLiteral("SETTINGS.INI")), "[STANDARD]\r\nREZEPT=R2\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"SETTINGS.INI"});

    // Folders too; a name without a folder is in the work directory.
    ASSERT_TRUE(QDir(dir.path()).mkpath("TOOLS/Standard"));
    writeBytes("[G]\r\nN=1\r\n", QStringLiteral("TOOLS/Standard/SETTINGS.INI"));
    // Folder names are matched ignoring case as well. Backslashes work as separators, and a
    // relative path starts in the work directory.
    EXPECT_EQ(IniFile::GetIni("G", "N", "", path("tools/STANDARD/settings.ini")), "1");
    EXPECT_EQ(IniFile::GetIni("G", "N", "", QStringLiteral("Tools\\standard\\Settings.ini")), "1");

    // A folder that does not exist is not created: the write stores nothing.
    IniFile::SetIni("S", "K", "v", path("nofolder/x.ini"));
    EXPECT_FALSE(QFileInfo::exists(path("nofolder")));
    EXPECT_EQ(IniFile::GetIni("S", "K", "d", path("nofolder/x.ini")), "d");
}

// ---- write batches ------------------------------------------------------------

TEST_F(IniFileTest, BatchWritesOnceWhatSingleWritesWouldHaveWritten) {
    // The same start as the single-write test, plus a bare "flag" line and an [Old] section to
    // delete.
    const QByteArray before =
        "; station settings\n"
        "[SERIAL]\n"
        "  COMPORT = 1  \n"
        "flag\r\n"
        "\r\n"
        "[TOOL]\r\n"
        "TOOLNAME=Form\tA\r\n"
        "[Old]\r\n"
        "X=1\r\n"
        "[Options]\r\n"
        "AutoLogout=1";  // no line end at the end
    // The same changes one by one and in one batch, into two copies.
    const auto changes = [](const QString& file) {
        // Each change is run against one copy directly and against the other inside a batch; the
        // two files must end up equal.
        IniFile::SetIni("SERIAL", "TIMEOUT", "200", file);
        // Lower-case names reach COMPORT and keep its spelling. The expected result shows the
        // rewritten line keeps its own LF and loses its leading spaces.
        IniFile::SetIni("serial", "comport", "3", file);
        // The bare "flag" line is matched by FLAG and becomes "flag=on".
        IniFile::SetIni("SERIAL", "FLAG", "on", file);
        EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLPATH", " /t/ ", file, true), "/t/");
        IniFile::DelIni(file, "Old");
        IniFile::SetIni("Options", "ScrollWidth", "17", file);
        IniFile::DelIni(file, "Options", "AUTOLOGOUT");
        // 300 write-back reads create sections ZONE_001 to ZONE_300. Inside the batch they cost no
        // file write each.
        for (int z = 1; z <= 300; ++z)
            IniFile::GetIni(QStringLiteral("ZONE_%1").arg(z, 3, 10, QLatin1Char('0')), "NAME", "ZONE", file, true);
        IniFile::SetIni("ZONE_007", "NAME", "Anguss", file);
    };
    writeBytes(before, "single.ini");
    changes(path("single.ini"));

    writeBytes(before, "batch.ini");
    // The inode is recorded to prove later that no new file was renamed over this one while the
    // batch was open.
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(path("batch.ini")).constData(), &old), 0);
    {
        IniFile::WriteBatch batch(path("batch.ini"));
        changes(path("batch.ini"));
        // Readers see the batch at once; the file is as it was.
        EXPECT_EQ(IniFile::GetIni("SERIAL", "COMPORT", "", path("batch.ini")), "3");
        EXPECT_EQ(IniFile::GetIni("ZONE_007", "NAME", "", path("batch.ini")), "Anguss");
        EXPECT_EQ(IniFile::GetIni("Old", "X", "gone", path("batch.ini")), "gone");
        EXPECT_EQ(IniFile::GetIniSectionList("SERIAL", path("batch.ini")),
                  (QStringList{"COMPORT=3", "flag=on", "TIMEOUT=200"}));
        {
            // A relative name that differs only in case reaches the same file, so this batch joins
            // the outer one. Its Commit returns true, but the file stays unchanged until the outer
            // batch writes.
            IniFile::WriteBatch inner(QStringLiteral("BATCH.INI"));  // the same file: joins
            IniFile::SetIni("TOOL", "TOOLNAME", "Form B", path("batch.ini"));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(bytes("batch.ini"), before);
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(path("batch.ini")).constData(), &now), 0);
        EXPECT_EQ(now.st_ino, old.st_ino);
        // The first Commit writes everything at once; the second finds nothing pending and still
        // returns true.
        EXPECT_TRUE(batch.Commit());
        EXPECT_TRUE(batch.Commit());
    }
    // The inner batch's change is made on the single copy too, so the two copies can be compared.
    IniFile::SetIni("TOOL", "TOOLNAME", "Form B", path("single.ini"));
    EXPECT_EQ(bytes("batch.ini"), bytes("single.ini"));
    EXPECT_TRUE(bytes("batch.ini").startsWith("; station settings\n[SERIAL]\nCOMPORT=3\nflag=on\r\nTIMEOUT=200\r\n\r\n"))
        << bytes("batch.ini").left(80).toStdString();
    // After the cache is cleared, this read proves the last write-back default really reached the
    // disk.
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetIni("ZONE_300", "NAME", "", path("batch.ini")), "ZONE");
}

TEST_F(IniFileTest, BatchEndsWithItsScopeAlsoByAnException) {
    writeBytes("[S]\r\nK=1\r\n");
    // The batch is unwound by the exception and still writes both changes when it ends.
    try {
        IniFile::WriteBatch batch;
        IniFile::SetIni("S", "K", "2");
        IniFile::SetIni("S", "L", "3");
        throw std::runtime_error("a failing statement");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(bytes(), "[S]\r\nK=2\r\nL=3\r\n");

    // A batch that set nothing writes nothing.
    struct stat old {};
    // A batch whose only step is a read that finds its key has nothing to write, so the file keeps
    // its inode.
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &old), 0);
    {
        IniFile::WriteBatch batch;
        IniFile::GetIni("S", "K", "9", QString(), true);
    }
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
}

TEST_F(IniFileTest, BatchOnANewFileReachesItUnderEverySpelling) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("TOOLS/Form 7"));
    const QString file = path("TOOLS/Form 7/SETTINGS.INI");
    {
        // The batch is opened on a file that does not exist yet. Both the write-back read and the
        // SetIni under another spelling join it.
        IniFile::WriteBatch batch(file);
        IniFile::GetIni("ALLGROUPS", "STARTTEMP", "100", file, true);
        IniFile::SetIni("ALLGROUPS", "BOOSTTIME", "120", path("tools/form 7/settings.ini"));
        // Clearing the cache keeps what the batch holds, so the read under a backslash spelling
        // still sees "100" while nothing is on disk.
        IniFile::ClearCache();  // keeps what the batch holds
        EXPECT_EQ(IniFile::GetIni("ALLGROUPS", "STARTTEMP", "", QStringLiteral("Tools\\FORM 7\\Settings.ini")), "100");
        EXPECT_FALSE(QFile::exists(file));
    }
    // When the scope ends only the file itself exists, with no temporary left beside it.
    EXPECT_EQ(QDir(path("TOOLS/Form 7")).entryList(QDir::Files | QDir::Hidden), QStringList{"SETTINGS.INI"});
    EXPECT_EQ(bytes("TOOLS/Form 7/SETTINGS.INI"), "[ALLGROUPS]\r\nSTARTTEMP=100\r\nBOOSTTIME=120\r\n");
}

// ---- a write the system refuses ----------------------------------------------------

TEST_F(IniFileTest, RefusedWriteLeavesFileAndAnswersAsTheyWere) {
    const QByteArray small = "[TOOL]\r\nTOOLNAME=Form 7\r\n";
    QByteArray nearlyPage = small + "[ZONES]\r\n";
    for (int i = 0; nearlyPage.size() < 4000; ++i)
        nearlyPage += "Z" + QByteArray::number(i) + "=ZONE\r\n";
    // "NEW=" + value + CR LF behind the rest: a value this long ends the file at 4 KiB.
    const qsizetype fill = 4096 - nearlyPage.size() - 6;
    struct Case {
        const char* what;
        QByteArray old;
        rlim_t limit;
        std::function<QByteArray()> write;  // what the write told ("-": it tells nothing)
        QByteArray answer;                  // told | NEW (20 characters) | TOOLNAME
    };
    // Each case writes under a child file-size limit; the child then answers what the write
    // returned, the first 20 characters of NEW and TOOLNAME. "none" means the default came back.
    const Case cases[] = {
        {"full disk, written-back default", small, 0,
         [] { IniFile::GetIni("TOOL", "NEW", "/data/tools/", QString(), true); return QByteArray("-"); },
         "-|none|Form 7"},
        {"empty file grows", "", 0, [] { IniFile::SetIni("TOOL", "NEW", "1"); return QByteArray("-"); },
         "-|none|none"},
        {"one byte past 4 KiB", nearlyPage, 4096,
         [&] { IniFile::SetIni("TOOL", "NEW", QString(fill + 1, QLatin1Char('v'))); return QByteArray("-"); },
         "-|none|Form 7"},
        {"10,000-character value, one page free", small, 4096,
         [] { IniFile::SetIni("TOOL", "NEW", QString(10000, QLatin1Char('v'))); return QByteArray("-"); },
         "-|none|Form 7"},
        {"batch", small, 4096,
         [] {
             // The 1000 extra keys push the file past 4096 bytes. Commit returns false, and even
             // the TOOLNAME change must not show in later reads.
             IniFile::WriteBatch batch;
             IniFile::SetIni("TOOL", "TOOLNAME", "Form 8");
             for (int i = 0; i < 1000; ++i)
                 IniFile::SetIni("TOOL", QStringLiteral("NEW%1").arg(i), "1");
             IniFile::SetIni("TOOL", "NEW", "1");
             return QByteArray(batch.Commit() ? "true" : "false");
         },
         "false|none|Form 7"},
        {"exactly 4 KiB is written", nearlyPage, 4096,
         [&] { IniFile::SetIni("TOOL", "NEW", QString(fill, QLatin1Char('v'))); return QByteArray("-"); },
         "-|vvvvvvvvvvvvvvvvvvvv|Form 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp is run again per case so each starts with an empty cache in the same folder.
        SetUp();
        writeBytes(c.old);
        // This read fills the cache before the fork, so the child starts with it. The answers then
        // prove that a refused write leaves no new value behind in memory.
        IniFile::GetIni("TOOL", "TOOLNAME", "");  // the parent's cache is the child's too
        const QByteArray answer = filelimit::InChild(c.limit, [&] {
            const QByteArray told = c.write();
            return told + "|" + IniFile::GetIni("TOOL", "NEW", "none").left(20).toUtf8() + "|" +
                   IniFile::GetIni("TOOL", "TOOLNAME", "none").toUtf8();
        });
        EXPECT_EQ(answer, c.answer);
        // Only the case that fits exactly may change the file, which is then 4096 bytes; every
        // other case leaves the old bytes.
        if (c.answer.contains("vvv"))
            EXPECT_EQ(bytes().size(), 4096);
        else
            EXPECT_EQ(bytes(), c.old);
        // A refused write must not leave a temporary file behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kvz.ini"});
    }
}

// ---- what the engine holds -----------------------------------------------------------

// Changes a file in place and gives it back its stamp (size, time, inode):
// only a copy read again from disk shows the change.
void EditKeepingStamp(const QString& file, const QByteArray& from, const QByteArray& to) {
    // The two strings must be the same size so the file keeps its size.
    ASSERT_EQ(from.size(), to.size());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray content = f.readAll();
    const qsizetype at = content.indexOf(from);
    ASSERT_GE(at, 0);
    // The edit is made in place, so the inode stays the same.
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(to), to.size());
    f.close();
    // The file's own access and modification times are put back, so its stamp matches what a cache
    // holds.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

// A recipe-sized file (about 100 KB), written a while ago.
void WriteRecipe(const QString& file, int seed) {
    QByteArray text;
    // 270 zones of 37 lines each come to about 100 KB; seed % 10 is the Version of every zone.
    for (int z = 1; z <= 270; ++z) {
        text += "[ZONE_" + QByteArray::number(z) + "]\r\nVersion=" + QByteArray::number(seed % 10) + "\r\n";
        for (int p = 1; p <= 36; ++p)
            text += "P" + QByteArray::number(p).rightJustified(2, '0') + "=" + QByteArray::number(1000 + p) + "\r\n";
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    // A fixed time long past, so a later edit that restores it cannot be told from the original.
    const struct timespec past[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), past, 0), 0);
}

TEST_F(IniFileTest, TheCacheForgetsTheLeastRecentlyUsedFilesButNeverAPendingBatch) {
    QStringList files;
    for (int r = 0; r < 100; ++r) {
        files << path(QStringLiteral("R%1.RZP").arg(r));
        WriteRecipe(files.last(), r);
    }
    const QString batched = path("SETTINGS.INI");
    // The batch is opened before the 100 reads that follow, so it has to outlast them.
    IniFile::WriteBatch batch(batched);
    IniFile::SetIni("TOOL", "TOOLNAME", "Form 7", batched);
    for (const QString& f : files)
        EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", f), QString::number(files.indexOf(f) % 10));
    EditKeepingStamp(files.first(), "Version=0", "Version=X");
    EditKeepingStamp(files.last(), "Version=9", "Version=Y");
    // The first was dropped long ago and is read again; the last is still held.
    EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", files.first()), "X");
    // "9" and not "Y": the most recent file is still held, and its restored stamp hides the edit.
    EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", files.last()), "9");
    // The batch outlived it all: its value is there, and written once at its end.
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "", batched), "Form 7");
    // The batch survived the eviction of the recipes and has still written nothing.
    EXPECT_FALSE(QFile::exists(batched));
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(bytes("SETTINGS.INI"), "[TOOL]\r\nTOOLNAME=Form 7\r\n");
}

TEST_F(IniFileTest, AOneOffReadKeepsNothingThatWasNotHeldBefore) {
    WriteRecipe(path("A.RZP"), 1);
    WriteRecipe(path("B.RZP"), 2);
    EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", path("B.RZP")), "2");  // held before
    {
        // A different case of the same file name counts as the same file. A.RZP was not held
        // before, so it is dropped when the OneOffRead ends. B.RZP was held before and stays.
        const IniFile::OneOffRead a(path("a.rzp"));
        const IniFile::OneOffRead b(path("B.RZP"));
        EXPECT_EQ(IniFile::GetIni("ZONE_2", "Version", "", path("A.RZP")), "1");
        EXPECT_EQ(IniFile::GetIni("ZONE_2", "P05", "", path("B.RZP")), "1005");
    }
    EditKeepingStamp(path("A.RZP"), "Version=1", "Version=X");
    EditKeepingStamp(path("B.RZP"), "Version=2", "Version=Y");
    // A.RZP is read again and shows the edit; B.RZP still answers from the cache.
    EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", path("A.RZP")), "X");
    EXPECT_EQ(IniFile::GetIni("ZONE_1", "Version", "", path("B.RZP")), "2");

    // A batch opened meanwhile keeps its file.
    {
        // A batch opened after the OneOffRead keeps the file held. The inner OneOffRead ending
        // does not drop it, and the batch writes at its end.
        const IniFile::OneOffRead once(path("C.INI"));
        IniFile::WriteBatch batch(path("C.INI"));
        IniFile::SetIni("S", "K", "1", path("C.INI"));
        {
            const IniFile::OneOffRead again(path("C.INI"));
        }
        EXPECT_EQ(IniFile::GetIni("S", "K", "", path("C.INI")), "1");
    }
    EXPECT_EQ(bytes("C.INI"), "[S]\r\nK=1\r\n");
}

TEST_F(IniFileTest, AFileLargerThanTheLimitIsNeitherReadNorWritten) {
    QByteArray big = "[TOOL]\r\nTOOLNAME=Form 7\r\n[FILL]\r\n";
    const QByteArray line = "Key=" + QByteArray(90, 'v') + "\r\n";
    // Whole 96-byte lines are added while they fit, and the rest is padded with semicolons to
    // exactly MaxFileBytes.
    while (big.size() + line.size() <= IniFile::MaxFileBytes)
        big += line;
    const QByteArray fits = big + QByteArray(IniFile::MaxFileBytes - big.size(), ';');
    ASSERT_EQ(fits.size(), IniFile::MaxFileBytes);

    // One byte over: refused with its reason, and nothing of it is lost.
    writeBytes(fits + ";");
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "none"), "none");
    IniFile::SetIni("TOOL", "NEW", "1");
    EXPECT_EQ(bytes(), fits + ";");
    const QString refusal = IniFile::Refusal();
    EXPECT_TRUE(refusal.startsWith(path()) && refusal.contains("16777217 bytes") && refusal.contains("not read"))
        << refusal.toStdString();

    // At the limit it is read; a write that would take it over is not made.
    writeBytes(fits);
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "none"), "Form 7");
    // A successful read clears the refusal text.
    EXPECT_TRUE(IniFile::Refusal().isEmpty());
    // "Form 12" is one character longer than "Form 7", which would take the file one byte over, so
    // it is not written. "Form 8" keeps the size and is written.
    IniFile::SetIni("TOOL", "TOOLNAME", "Form 12");
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "none"), "Form 7");
    IniFile::SetIni("TOOL", "TOOLNAME", "Form 8");  // the same size: written
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", "none"), "Form 8");
    EXPECT_EQ(bytes().size(), IniFile::MaxFileBytes);
}

// All 256 bytes must decode and encode back unchanged. A character outside the code page, such as
// the emoji (two UTF-16 units) or U+0100, becomes one "?".
TEST(Cp1252, DecodeEncodeRoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Cp1252::encode(Cp1252::decode(all)), all);
    EXPECT_EQ(Cp1252::decode("\x80\x8A\x9F\xA0\xFF"), QString::fromUtf8("€ŠŸ\u00A0ÿ"));
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("a😀b\u0100")), "a?b?");
}

}  // namespace
