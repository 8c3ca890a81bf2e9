/*
 * Checks the text table and how LNG_Main settles the language of its lookups. The table must hold
 * a German and an English text for each id in kAllTextIds. GetText fixes the language once per
 * run, taking it from an LNGID= switch on the command line or else from the LngPtnr/LngId key in
 * kvz.ini in the work directory. CurLanguage keeps a separate data-file language in the same key,
 * clamped to 1..3. frmSelectLng sets LNG_Main's id from the chosen list row. Each test starts in
 * an empty temporary work directory with caches and language state reset, and wrong-language
 * notices are collected in messages instead of being shown.
 */
#include "TextIds.h"

#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "frame/Paths.h"
#include "frame/TextTable.h"
#include "frame/frmSelectLng.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Resets the static language state before each test so that no choice cached by an earlier test
// decides the outcome of a later one.
class TextLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Points IniFile at the empty temporary folder; with the cache cleared next, the first
        // lookup finds no kvz.ini at all.
        Functions::SetWorkDir(dir.path());
        IniFile::ClearCache();
        LNG_Main::Reset();
        CurLanguage::Reset();
        // An empty command line leaves the choice of language to the file.
        LNG_Main::SetCommandLine(QString());
        // Notices go into messages, so a test can count them; without a notifier they appear in a
        // box, as AnUnusableLanguageIsSaidInTheStationsBox shows.
        LNG_Main::SetWrongLngIdNotifier([this](const QString& text) { messages << text; });
    }
    void TearDown() override { LNG_Main::Reset(); }

    // Writes the key that both GetText and CurLanguage read; the write creates kvz.ini when it is
    // missing, which the file-existence checks below rely on.
    void setFileLanguage(const QString& value) {
        IniFile::SetIni("LngPtnr", "LngId", value);
    }
    QString kvzIni() const { return dir.filePath("kvz.ini"); }

    QTemporaryDir dir;
    QStringList messages;
};

// Each listed id must resolve to a non-empty text in both languages.
TEST_F(TextLookupTest, EveryIdHasATextInBothLanguages) {
    for (int id : kAllTextIds) {
        const TextTable::Entry* e = TextTable::find(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_STRNE(e->german, "") << id;
        EXPECT_STRNE(e->english, "") << id;
    }
    // Equal counts, together with a successful find for each listed id, mean the table holds no
    // entry outside kAllTextIds, provided the listed ids are distinct.
    EXPECT_EQ(TextTable::all().size(), std::size(kAllTextIds));
}

TEST_F(TextLookupTest, TextsStandAsListed) {
    struct Case {
        int id;
        const char* german;
        const char* english;
    };
    // Compared byte for byte, so leading and trailing spaces, doubled && and two-character escapes
    // must stay exactly as listed; a null english checks only the German side.
    const Case cases[] = {
        {65, "Zonennamen eingeben: ", "enter name of zone: "},
        {241, "Zone ", "Zone"},
        {323, " (belegt)", "(used)"},
        {337, "Failed to create registry Key: '", "Failed to create registry Key: '"},
        {385, "Achtung, der Pfad \"", "Attention, the path \""},
        {386, "\" konnte nicht angelegt werden!", "\" could not be created!"},
        {1522, "Zonen geordnet nach Fehlerzeit", "\"Fault-time hitparade\""},
        {813, "Zonen && Gruppeneinstellungen", "Settings for zones && groups"},
        {443, "Programm &beenden", "finish &procedure"},
        {1290, "Sende [*] geänderte Parameter...\\n([*]) Fehler aufgetreten.",
         "Send [*] changed parameters...\\n([*]) occured faults."},
        {1668, "Warte bis [*] [*][*] erreicht (akt.: [*][*])", nullptr},
        {242, "Sollwertänderung von [*] [*] auf [*] [2:*]", "Change setpoint from [*] [*] to [*] [2:*]"},
        {1717, "Failed to save to JPG ", "Failed to save to JPG "},
    };
    for (const Case& c : cases) {
        const TextTable::Entry* e = TextTable::find(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(QString::fromUtf8(e->german), QString::fromUtf8(c.german)) << c.id;
        if (c.english) {
            EXPECT_EQ(QString::fromUtf8(e->english), QString::fromUtf8(c.english)) << c.id;
        }
    }
    // Escapes stay two characters in the table.
    EXPECT_TRUE(QString::fromUtf8(TextTable::find(722)->german).contains("\\n"));
    // The table holds a backslash followed by n, not a line break.
    EXPECT_FALSE(QString::fromUtf8(TextTable::find(722)->german).contains('\n'));
}

// With no LngId key the lookup falls back to language 1 and writes "1" into the file, and this
// default raises no notice.
TEST_F(TextLookupTest, MissingKeyMeansGermanAndFillsTheFile) {
    EXPECT_EQ(LNG_Main::GetText(387), "Programm beenden");
    EXPECT_EQ(LNG_Main::LngId(), 1);
    EXPECT_EQ(IniFile::GetIni("LngPtnr", "LngId", ""), "1");
    EXPECT_TRUE(messages.isEmpty());
}

// Once GetText has read 2, neither a later change of the file nor CurLanguage::SetLanguage(1)
// changes the text language for the rest of the run.
TEST_F(TextLookupTest, EnglishFromTheFileIsKeptForTheRun) {
    setFileLanguage("2");
    EXPECT_EQ(LNG_Main::GetText(387), "Finish program");
    setFileLanguage("1");
    EXPECT_EQ(LNG_Main::GetText(387), "Finish program");
    // CurLanguage writes the same key, but this does not reach the language LNG_Main has already
    // settled.
    CurLanguage::SetLanguage(1);
    EXPECT_EQ(LNG_Main::GetText(387), "Finish program");
}

// Ids without an entry, including 0, negative ids and 32767, give an empty text in both languages
// and raise no notice.
TEST_F(TextLookupTest, IdsWithoutTextAreEmptyInBothLanguages) {
    for (int lng : {1, 2}) {
        LNG_Main::SetLngId(lng);
        for (int id : {64, 68, 1945, 0, -1, 32767})
            EXPECT_EQ(LNG_Main::GetText(id), "") << id;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TextLookupTest, CommandLineSwitch) {
    struct Case {
        const char* commandLine;
        const char* fileValue;  // nullptr: no kvz.ini
        int expected;
    };
    // The switch wins over the file wherever it stands among other arguments. LNGID=0 and an empty
    // LNGID= leave the choice to the file, lowercase is not recognised, and LNGID=2.4 ends as 2.
    const Case cases[] = {
        {"LNGID=2", nullptr, 2},
        {"/x LNGID=2 /y", "1", 2},
        {"LNGID=1", "2", 1},
        {"LNGID=0", "2", 2},   // 0 is ignored: the file decides
        {"lngid=2", "1", 1},   // the switch is case-sensitive
        {"LNGID=2.4", "1", 2},
        {"LNGID=", "2", 2},
    };
    for (const Case& c : cases) {
        // Every case starts with no file, a cleared cache and a fresh LNG_Main, and the notifier
        // is installed again after Reset, as in SetUp.
        QFile::remove(kvzIni());
        IniFile::ClearCache();
        LNG_Main::Reset();
        LNG_Main::SetWrongLngIdNotifier([this](const QString& text) { messages << text; });
        LNG_Main::SetCommandLine(c.commandLine);
        if (c.fileValue)
            setFileLanguage(c.fileValue);
        // The first lookup is what settles the language; its text is not needed here.
        LNG_Main::GetText(387);
        EXPECT_EQ(LNG_Main::LngId(), c.expected) << c.commandLine;
        if (!c.fileValue) {
            // Unlike the missing-key default, a language taken from the switch writes nothing.
            EXPECT_FALSE(QFile::exists(kvzIni())) << "the switch alone touches no file";
        }
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TextLookupTest, UnusableLanguageGivesOneMessageThenGerman) {
    // Any value other than 1 or 2, including a non-number, counts as unusable.
    for (const char* value : {"0", "3", "7", "-1", "abc"}) {
        LNG_Main::Reset();
        LNG_Main::SetWrongLngIdNotifier([this](const QString& text) { messages << text; });
        messages.clear();
        setFileLanguage(value);
        EXPECT_EQ(LNG_Main::GetText(387), "Programm beenden") << value;
        EXPECT_EQ(LNG_Main::GetText(1090), "&Ok") << value;
        // Exactly one notice across two lookups: the bad value is reported once when the language
        // is settled, not on every lookup.
        EXPECT_EQ(messages, QStringList{"Wrong LngId !?!"}) << value;
        // The unusable value stays in the file; the lookup does not overwrite it with 1.
        EXPECT_EQ(IniFile::GetIni("LngPtnr", "LngId", ""), value) << "the file keeps its value";
    }
}

// Creates one QApplication per process for the widget tests; argc and argv are static because
// QApplication keeps referring to them for as long as it lives.
void EnsureApp() {
    static int argc = 1;
    static char arg0[] = "frame_TextLookup_test";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Without a listener the message comes in the station's own box, asked
// once the language is settled so that its button texts cannot ask again.
TEST_F(TextLookupTest, AnUnusableLanguageIsSaidInTheStationsBox) {
    EnsureApp();
    LNG_Main::Reset();
    setFileLanguage("0");
    QStringList said;
    // The provider stands in for the operator answering the box.
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& r) {
        said << r.text;
        EXPECT_EQ(LNG_Main::LngId(), 1);
        return int16_t(2);
    });
    EXPECT_EQ(LNG_Main::GetText(387), "Programm beenden");
    // Clears the provider so no later test is answered by this lambda.
    modHinweis::SetAnswerProvider({});
    EXPECT_EQ(said, QStringList{"Wrong LngId !?!"});
}

// Language() reads the key and clamps it to 1..3, so 7 gives 3, while -1 and "x" give 1. The
// switch then changes only the text language: CurLanguage stays at 1.
TEST_F(TextLookupTest, DataFileLanguageIsClampedAndIgnoresTheCommandLine) {
    struct Case {
        const char* fileValue;
        int expected;
    };
    for (const Case& c : {Case{"7", 3}, Case{"-1", 1}, Case{"2", 2}, Case{"3", 3}, Case{"x", 1}}) {
        CurLanguage::Reset();
        setFileLanguage(c.fileValue);
        EXPECT_EQ(CurLanguage::Language(), c.expected) << c.fileValue;
    }

    QFile::remove(kvzIni());
    IniFile::ClearCache();
    CurLanguage::Reset();
    LNG_Main::SetCommandLine("LNGID=2");
    EXPECT_EQ(LNG_Main::GetText(387), "Finish program");
    EXPECT_EQ(CurLanguage::Language(), 1);
    EXPECT_EQ(IniFile::GetIni("LngPtnr", "LngId", ""), "1");
}

TEST_F(TextLookupTest, WritingTheDataFileLanguage) {
    // SetLanguage clamps before writing, so 9 is stored as 3 and -4 as 1.
    CurLanguage::SetLanguage(9);
    EXPECT_EQ(CurLanguage::Language(), 3);
    EXPECT_EQ(IniFile::GetIni("LngPtnr", "LngId", ""), "3");
    // The cached value again: no write at all.
    QFile::remove(kvzIni());
    CurLanguage::SetLanguage(3);
    // The file stays deleted, which shows that setting the cached value again writes nothing.
    EXPECT_FALSE(QFile::exists(kvzIni()));
    CurLanguage::SetLanguage(-4);
    EXPECT_EQ(IniFile::GetIni("LngPtnr", "LngId", ""), "1");
}

// Row 1 sets id 2 and row 2 sets id 4; Return and Enter both accept the dialog.
TEST_F(TextLookupTest, LanguageWindowSetsTheIdOfTheChosenEntry) {
    EnsureApp();

    frmSelectLng w;
    EXPECT_EQ(w.windowTitle(), "Select Language");
    EXPECT_EQ(w.size(), QSize(245, 120));
    QListWidget* lst = w.lst();
    // ASSERT, because item(2) would be null with fewer rows.
    ASSERT_EQ(lst->count(), 3);
    EXPECT_EQ(lst->item(0)->text(), "Deutsch");
    EXPECT_EQ(lst->item(1)->text(), "Englisch");
    EXPECT_EQ(lst->item(2)->text(), "Italienisch");

    w.show();
    lst->setCurrentRow(1);
    QTest::keyClick(lst, Qt::Key_Return);
    EXPECT_EQ(LNG_Main::LngId(), 2);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // Italian is no text language: the next lookup reads the file again.
    lst->setCurrentRow(2);
    QTest::keyClick(lst, Qt::Key_Enter);
    // Id 4 has no texts, so the next lookup reads the file again.
    EXPECT_EQ(LNG_Main::LngId(), 4);
    setFileLanguage("2");
    // The file now holds 2, which is why English comes back.
    EXPECT_EQ(LNG_Main::GetText(387), "Finish program");
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
