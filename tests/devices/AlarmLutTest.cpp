/*
 * Tests the alarm lookup table AlarmLUT: its built-in rows, the choice of the most significant
 * alarm for a status word and an alarm class, and the per-language file that InitAlarmLUT either
 * writes or loads. The fixture points the work directory, the language and the program file into a
 * temporary directory, and routes error reports into a list, answering each one with Leave.
 * TearDown undoes all of this and empties AlarmLUT, so no table or cached ini data reaches the
 * next test. Whether InitAlarmLUT loads the file or rewrites it depends on the file's line count,
 * on whether every line can be read, and on its modification time compared with the program
 * file's. WriteProgramFile sets that time one hour before or after now.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "devices/kvzAlarms.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

namespace {

class AlarmLutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        Functions::SetWorkDir(work.path());
        IniFile::ClearCache();
        LNG_Main::SetLngId(1);
        CurLanguage::Reset();
        CurLanguage::SetLanguage(1);
        programFile = work.filePath("KVZ3");
        kvzAlarms::SetProgramFile(programFile);
        // Only the procedure name of each report is kept. Answering Leave gives every test the
        // same reaction unless it installs its own provider.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.append(r.procedure);
            return int16_t(ErrPtnr::Leave);
        });
    }
    void TearDown() override {
        ErrPtnr::SetAnswerProvider({});
        kvzAlarms::SetProgramFile(QString());
        LNG_Main::Reset();
        CurLanguage::Reset();
        IniFile::ClearCache();
        AlarmLUT.clear();
    }

    void WriteProgramFile(const QDateTime& written) {
        QFile f(programFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program");
        f.flush();  // or closing would stamp the write time anew
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }

    QByteArray ReadFile(const QString& name) {
        QFile f(work.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QString& name, const QByteArray& content) {
        QFile::remove(work.filePath(name));
        QFile f(work.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir work;
    QString programFile;
    QStringList reports;
};

// Copies the table so that a later load can be compared with an earlier state.
std::vector<AlarmLutEntry> Snapshot() { return AlarmLUT; }

// Compares all five fields row by row; a size mismatch stops the comparison at once.
void ExpectSameTable(const std::vector<AlarmLutEntry>& a, const std::vector<AlarmLutEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].AlarmClass, b[i].AlarmClass);
        EXPECT_EQ(a[i].Mask, b[i].Mask);
        EXPECT_EQ(a[i].Code, b[i].Code);
        EXPECT_EQ(a[i].Text, b[i].Text);
        EXPECT_EQ(a[i].Colour, b[i].Colour);
    }
}

TEST_F(AlarmLutTest, MostSignificantAlarm) {
    kvzAlarms::DefaultAlarmLUT();
    ASSERT_EQ(AlarmLUT.size(), 21u);
    struct Case {
        int bits;
        int alarmClass;
        int16_t index;
    };
    // Each case gives the bits, the class and the expected row. Row 20 is the end entry, returned
    // when no row matches. The combined row 5 (0x0081) wins over rows 6 and 11, and 0xFFFF in
    // class 2 gives row 0.
    const Case cases[] = {
        {0x0000, 2, 20}, {0x0000, 1, 20},                   // nothing set: the end entry
        {0x0081, 2, 5},  {0x0001, 2, 6},  {0x0080, 2, 11},  // the combination wins
        {0x4020, 2, 12}, {0x0020, 2, 15}, {0x4000, 2, 20},
        {0x0090, 1, 1},  {0x0200, 1, 20},                   // no entry for "zone count changed"
        {0x8000, 1, 0},  {0x8000, 2, 0},                    // communication error, both words
        {0x0010, 2, 7},                                     // the same bit of the other word never applies
        {0x0040, 1, 9},  {0x0400, 2, 19}, {0xFFFF, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits << " class " << c.alarmClass);
        EXPECT_EQ(kvzAlarms::MostSignificantAlarmNo(int16_t(c.bits), c.alarmClass), c.index);
    }
    EXPECT_EQ(kvzAlarms::Min(3, 20), 3);
    EXPECT_EQ(kvzAlarms::Min(20, 20), 20);
    EXPECT_EQ(AlarmLUT[5].Code, " F2 ");
    EXPECT_EQ(AlarmLUT[16].Code, " dY ");
    EXPECT_EQ(AlarmLUT[20].Colour, kvzAlarms::ColourButtonFace);
}

TEST_F(AlarmLutTest, WrittenAndLoadedTablesAreTheSame) {
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    kvzAlarms::InitAlarmLUT();  // no file: built in, written
    const auto written = Snapshot();
    const QByteArray file = ReadFile("AlarmLUT.de");
    const QList<QByteArray> lines = file.split('\n');
    // The 19 lines split into 20 pieces, the last one empty. LoadAlarmLUT still returns 21, and
    // with no file it returns 2, so the loader adds two rows of its own to the file's 19.
    ASSERT_EQ(lines.size(), 20);  // 19 lines, each ending in CR LF
    // Each line holds class, decimal mask, quoted code, quoted text and colour, and ends in CR.
    EXPECT_EQ(lines[0], "1,16,\"\",\"ADC-Fehler\",4210943\r");
    EXPECT_EQ(lines[18], "2,1024,\"+DEV\",\"Positive Temp.-Abweichung\",4259839\r");
    // ü is stored as the single byte 0xFC.
    EXPECT_TRUE(file.contains("\"F\xFChlerschluss\""));  // Windows-1252 on disk
    EXPECT_TRUE(lines[19].isEmpty());

    EXPECT_EQ(kvzAlarms::LoadAlarmLUT(kvzAlarms::AlarmLutFile()), 21);
    ExpectSameTable(Snapshot(), written);
    // The file is newer than the program file, so it is loaded and left byte for byte unchanged.
    kvzAlarms::InitAlarmLUT();  // newer than the program: loaded, not rewritten
    ExpectSameTable(Snapshot(), written);
    EXPECT_EQ(ReadFile("AlarmLUT.de"), file);
    // A zone that lost its controller shows the same alarm in both runs.
    EXPECT_EQ(kvzAlarms::MostSignificantAlarmNo(int16_t(0x8000), 2), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(AlarmLutTest, EditedFileNewerThanTheProgramIsUsed) {
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    kvzAlarms::InitAlarmLUT();
    WriteFile("AlarmLUT.de", ReadFile("AlarmLUT.de").replace("\"ADC-Fehler\"", "\"ADC kaputt\""));
    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(AlarmLUT[1].Text, "ADC kaputt");

    // The same file without any program file beside it is loaded as well.
    QFile::remove(programFile);
    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(AlarmLUT[1].Text, "ADC kaputt");
}

TEST_F(AlarmLutTest, OutdatedOrWrongSizedFilesAreRewritten) {
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    kvzAlarms::InitAlarmLUT();
    const QByteArray good = ReadFile("AlarmLUT.de");
    const QList<QByteArray> lines = good.split('\n');

    // Files with 18 lines and with 20 lines are both rejected: the 21 rows are rebuilt and the
    // good file is written over them.
    QByteArray eighteen, twenty = good;
    for (int i = 0; i < 18; ++i) eighteen += lines[i] + '\n';
    twenty += lines[0] + '\n';
    for (const QByteArray& content : {eighteen, twenty}) {
        WriteFile("AlarmLUT.de", content);
        kvzAlarms::InitAlarmLUT();
        EXPECT_EQ(AlarmLUT.size(), 21u);
        EXPECT_EQ(ReadFile("AlarmLUT.de"), good);
    }

    // A program written after the file makes the file outdated.
    WriteFile("AlarmLUT.de", QByteArray(good).replace("ADC-Fehler", "ADC alt"));
    // A program file dated after the file makes the file outdated, so the edited text is replaced.
    WriteProgramFile(QDateTime::currentDateTime().addSecs(3600));
    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(AlarmLUT[1].Text, "ADC-Fehler");
    EXPECT_EQ(ReadFile("AlarmLUT.de"), good);
}

TEST_F(AlarmLutTest, UnreadableLineFallsBackToTheBuiltInRows) {
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    kvzAlarms::InitAlarmLUT();
    const QByteArray good = ReadFile("AlarmLUT.de");
    // A mask that is not a number gives one report under LoadAlarmLUT. The table falls back to the
    // 21 built-in rows, and the file is rewritten.
    WriteFile("AlarmLUT.de", QByteArray(good).replace("1,16,", "1,sixteen,"));
    kvzAlarms::InitAlarmLUT();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], "LoadAlarmLUT");
    EXPECT_EQ(AlarmLUT.size(), 21u);
    EXPECT_EQ(ReadFile("AlarmLUT.de"), good);

    reports.clear();
    WriteFile("AlarmLUT.de", QByteArray(good).replace("1,16,", "1,40000,"));  // mask beyond 16 bits
    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(ReadFile("AlarmLUT.de"), good);
}

TEST_F(AlarmLutTest, MissingFileLoadsTwoEntries) {
    // With no file, only the communication row and the end row with class 255 are loaded, and
    // 0x8000 still finds row 0.
    EXPECT_EQ(kvzAlarms::LoadAlarmLUT(work.filePath("none")), 2);
    ASSERT_EQ(AlarmLUT.size(), 2u);
    EXPECT_EQ(AlarmLUT[0].Code, "COM");
    EXPECT_EQ(AlarmLUT[1].AlarmClass, 255);
    EXPECT_EQ(kvzAlarms::MostSignificantAlarmNo(int16_t(0x8000), 2), 0);
}

TEST_F(AlarmLutTest, LanguageChoosesTheFile) {
    // Language 3 chooses .it and language 2 chooses .en. InitAlarmLUT writes only the current
    // language's file.
    CurLanguage::SetLanguage(3);
    EXPECT_TRUE(kvzAlarms::AlarmLutFile().endsWith("/AlarmLUT.it"));
    kvzAlarms::InitAlarmLUT();
    EXPECT_TRUE(QFile::exists(work.filePath("AlarmLUT.it")));
    EXPECT_FALSE(QFile::exists(work.filePath("AlarmLUT.de")));
    CurLanguage::SetLanguage(2);
    EXPECT_TRUE(kvzAlarms::AlarmLutFile().endsWith("/AlarmLUT.en"));
}

// The screen's language comes from the command line, the table's from
// kvz.ini: the table and its file hold the data-file language's texts.
TEST_F(AlarmLutTest, TextsFollowTheDataFileLanguage) {
    // The screen text of id 1583 follows LNGID from the command line, while the rows follow the
    // data-file language. The two differ in both cases.
    struct Case {
        const char* commandLine;
        int dataLanguage;
        const char* file;
        const char* screenText;  // of id 1583
        const char* row1;
        const char* entry0;
    } cases[] = {
        {"LNGID=2", 1, "AlarmLUT.de", "ADC-error", "ADC-Fehler", "Kommunikationsfehler"},
        {"LNGID=1", 2, "AlarmLUT.en", "ADC-Fehler", "ADC-error", "Communication error"},
    };
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        LNG_Main::Reset();
        LNG_Main::SetCommandLine(c.commandLine);
        CurLanguage::Reset();
        CurLanguage::SetLanguage(c.dataLanguage);
        ASSERT_EQ(LNG_Main::GetText(1583), c.screenText);

        kvzAlarms::InitAlarmLUT();  // written from the built-in rows
        EXPECT_EQ(AlarmLUT[1].Text, c.row1);
        EXPECT_EQ(AlarmLUT[0].Text, c.entry0);
        EXPECT_TRUE(ReadFile(c.file).startsWith(QByteArray("1,16,\"\",\"") + c.row1 + "\","));
        kvzAlarms::InitAlarmLUT();  // loaded
        EXPECT_EQ(AlarmLUT[1].Text, c.row1);
        EXPECT_EQ(AlarmLUT[0].Text, c.entry0);
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(AlarmLutTest, CustomisedFileInAnotherLetterCaseIsUsed) {
    WriteProgramFile(QDateTime::currentDateTime().addSecs(-3600));
    kvzAlarms::InitAlarmLUT();
    const QByteArray custom = ReadFile("AlarmLUT.de").replace("\"ADC-Fehler\"", "\"ADC kaputt\"");
    QFile::remove(work.filePath("AlarmLUT.de"));
    // The table is found under an upper-case name, loaded without being rewritten, and no second
    // file in another case appears.
    WriteFile("ALARMLUT.DE", custom);

    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(AlarmLUT[1].Text, "ADC kaputt");
    EXPECT_EQ(QDir(work.path()).entryList({"*.de"}, QDir::Files, QDir::Name), QStringList{"ALARMLUT.DE"});
    EXPECT_EQ(ReadFile("ALARMLUT.DE"), custom);

    // Outdated by a newer program, it is replaced, still as one file.
    WriteProgramFile(QDateTime::currentDateTime().addSecs(3600));
    kvzAlarms::InitAlarmLUT();
    EXPECT_EQ(AlarmLUT[1].Text, "ADC-Fehler");
    EXPECT_EQ(QDir(work.path()).entryList({"*.de"}, QDir::Files).size(), 1);
    EXPECT_TRUE(reports.isEmpty());
}

// A mask beyond 16 bits is the caller's mistake, but it reaches the error
// dialog under RegisterAlarm and the caller goes on as answered.
TEST_F(AlarmLutTest, RegisterAlarmReportsAMaskBeyond16Bits) {
    QList<ErrPtnr::Report> seen;
    int16_t answer = ErrPtnr::Leave;
    // The provider answers with whatever the current case sets, so the behaviour under Leave and
    // under Continue can be checked.
    ErrPtnr::SetAnswerProvider([&](const ErrPtnr::Report& r) {
        seen.append(r);
        return answer;
    });
    struct Case {
        int16_t answer;
        const char* code;  // set by the statements after the mask
    } cases[] = {{ErrPtnr::Leave, "old"}, {ErrPtnr::Continue, "new"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        kvzAlarms::DefaultAlarmLUT();
        AlarmLUT[3].Code = "old";
        seen.clear();
        answer = c.answer;
        EXPECT_NO_THROW(kvzAlarms::RegisterAlarm(3, 2, 65535, "new", 0, "Text"));
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].module, "kvzAlarms");
        EXPECT_EQ(seen[0].procedure, "RegisterAlarm");
        EXPECT_EQ(seen[0].number, ErrPtnr::ErrOverflow);
        EXPECT_EQ(AlarmLUT[3].AlarmClass, 2);
        EXPECT_EQ(AlarmLUT[3].Mask, 0x0080);  // unchanged
        EXPECT_EQ(AlarmLUT[3].Code, c.code);
    }
    // A negative index is reported the same way and changes nothing.
    seen.clear();
    answer = ErrPtnr::Continue;
    const auto before = Snapshot();
    // Even when answered with Continue, index -1 is reported as ErrSubscript and the table stays
    // the same.
    EXPECT_NO_THROW(kvzAlarms::RegisterAlarm(-1, 2, 1, "x", 0, "x"));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[0].number, ErrPtnr::ErrSubscript);
    ExpectSameTable(Snapshot(), before);
}

}  // namespace
