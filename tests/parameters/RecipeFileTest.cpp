// Recipe files: the file a save writes (golden texts), what a load makes of
// it and of the older layouts, unusable values, missing files, names, and a
// save that cannot be written.

#include "ParamTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "frame/Cp1252.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "parameters/RecipeFile.h"
#include "support/WriteLimit.h"

#include <cerrno>
#include <cstring>

using namespace paramtest;

namespace {

// Turns every LF into CRLF so the expected texts can be written with plain \n and still equal the
// CRLF line ends of a saved recipe; a text that already held \r\n would come out as \r\r\n.
QByteArray crlf(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

// Sets up two devices, three zones and their parameters for every test, which then reads and
// writes TEST.RZP in the parameter folder.
class RecipeFileTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Address 2 (two zones, recipe version 2), address 5 (one zone, version 3).
        DevicesTable().ReDim(2, 5);
        // Each address is its own master. The recipe version decides what the file holds: zones of
        // the version 3 device (zone 3) get no MODE line on a save, and a load leaves their mode
        // as it was.
        for (int a : {2, 5}) {
            Devices(a).SetDeviceNo(uint8_t(a));
            Devices(a).Master = uint8_t(a);
            Devices(a).anz_kk = a == 2 ? 2 : 1;
            Devices(a).Rezeptversion = a == 2 ? 2 : 3;
        }
        // Zones 1 and 2 belong to address 2 and zone 3 to address 5, matching the zone counts set
        // just above.
        Zones(1).Init(1, 2, 1);
        Zones(2).Init(2, 2, 2);
        Zones(3).Init(3, 5, 1);
        ZoneCount = 3;
        // The bounds matter to the load tests: P01 takes -99 to 999 and P07 takes 0 to 99, so
        // P01=99999 and P07=150 both load as NoValue.
        p01 = AddZoneParameter(1, -99, 999, 3);
        p07 = AddZoneParameter(7, 0, 99, 3);
        AddZoneParameter(9, 0, 0, 3, 1, false);  // read-only: never in a recipe
        // ?HIW takes -99 to 999, so ?HIW=1000 loads as none; ?LCK takes only 0 or 1.
        hiw = AddGlobal("?HIW", {2, 5}, true, -99, 999);
        lck = AddGlobal("?LCK", {2, 5}, true, 0, 1);
        // Read-only, like P09 above; neither appears in the expected save text. ?LCK is missing
        // there too, but only because no controller reports a value for it.
        AddGlobal("?RO", {2, 5}, false);
        // The saves write into this folder, so it has to exist first.
        QDir().mkpath(ParameterDir);
        file = ParameterDir + "TEST.RZP";
    }

    // What the controllers report.
    void ControllerValues() {
        // Zone 2 reports no P01, so the save writes no P01 line into [ZONE_2].
        Param(1, 1, -5);
        Param(1, 7, 7);
        Param(2, 1, NoValue);
        Param(2, 7, 12);
        Param(3, 1, 30);
        Param(3, 7, 0);
        // The expected save text shows MODE=2 for zone 1 and MODE=1 for zone 2, which is the
        // second argument here. Zone 3 writes no MODE because its device has recipe version 3.
        Phase(1, 2, 0);
        Phase(2, 1, 0);
        Phase(3, 2, 0);
        // Only address 2's 450 reaches the saved [GLOBAL] section, not address 5's 460.
        hiw->SetAktVal(2, 450);
        hiw->SetAktVal(5, 460);
    }

    // The recipe values of zones 1 to 3 in zone order, so that one vector compare checks all the
    // zones.
    std::vector<int16_t> Recipe(const std::shared_ptr<clsKVZ_ZoneParameter>& p) const {
        return {p->RzpVal(1), p->RzpVal(2), p->RzpVal(3)};
    }
    std::vector<int16_t> Modes() const { return {Zones(1).rzpMode, Zones(2).rzpMode, Zones(3).rzpMode}; }
    // The log of unusable recipe values; the tests count its lines.
    QByteArray Oddness() const { return kvztest::ReadAll(root + "Oddness.log"); }

    std::shared_ptr<clsKVZ_ZoneParameter> p01, p07;
    std::shared_ptr<clsKVZ_GlobParameter> hiw, lck;
    QString file;
};

TEST_F(RecipeFileTest, SaveWritesTheZoneSectionsAndTheGlobals) {
    ControllerValues();
    EXPECT_TRUE(Recipe::doSaveRecipe("TEST", file));
    EXPECT_EQ(kvztest::ReadAll(file).toStdString(), crlf("[ZONE_1]\n"
                                           "Version=2\n"
                                           "P01=-5\n"
                                           "P07=7\n"
                                           "MODE=2\n"
                                           "[ZONE_2]\n"
                                           "Version=2\n"
                                           "P07=12\n"
                                           "MODE=1\n"
                                           "[ZONE_3]\n"
                                           "Version=3\n"
                                           "P01=30\n"
                                           "P07=0\n"
                                           "[GLOBAL]\n"
                                           "?HIW=450\n")
                                                        .toStdString());
    // The global recipe value is what was stored.
    EXPECT_EQ(hiw->RzpVal, 450);
    // The wait text is shown first and then cleared with an empty string.
    EXPECT_EQ(display.waitTexts, (QStringList{"Speichere Rezept TEST", ""}));
    // The hourglass count returns to zero, so every time it was raised it was also lowered.
    EXPECT_EQ(hourglass, 0);
}

TEST_F(RecipeFileTest, SaveReplacesEverythingTheOldFileHeld) {
    // The old file holds both old layouts, a section no one knows and an unknown key in a zone
    // section. None of them survives, so a save rewrites the whole file and does not merge into
    // it.
    ASSERT_TRUE(kvztest::WriteAll(file, crlf("[PARAM]\nP01=1;2;3;\n[OTHER]\nX=1\n[ZONE_1]\nP99=4\n")));
    ControllerValues();
    EXPECT_TRUE(Recipe::doSaveRecipe("TEST", file));
    const QByteArray text = kvztest::ReadAll(file);
    EXPECT_TRUE(text.startsWith("[ZONE_1]\r\nVersion=2\r\nP01=-5\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("PARAM"));
    EXPECT_FALSE(text.contains("OTHER"));
    EXPECT_FALSE(text.contains("P99"));
}

TEST_F(RecipeFileTest, ValuesComeBackAsTheyWereStored) {
    ControllerValues();
    // Address 2's ?HIW becomes negative, to check that a negative global value is stored and
    // loaded as a value.
    hiw->SetAktVal(2, -5);
    ASSERT_TRUE(Recipe::doSaveRecipe("TEST", file));
    // Both modes are set to 9 so the test can see which ones the load overwrites: zone 1 gets its
    // saved 2 back, and zone 3 (version 3) keeps 9.
    Zones(1).rzpMode = 9;
    Zones(3).rzpMode = 9;  // version 3: the load leaves it
    Recipe::doLoadRecipe("TEST", file);
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{-5, NoValue, 30}));  // a negative value is a value
    EXPECT_EQ(Recipe(p07), (std::vector<int16_t>{7, 12, 0}));
    EXPECT_EQ(Modes(), (std::vector<int16_t>{2, 1, 9}));
    EXPECT_EQ(hiw->RzpVal, -5);
    // ?LCK had no value at the save, so it loads as none.
    EXPECT_EQ(lck->RzpVal, NoValue);
    // The load remembers the resolved path of the file it read on the parameters.
    EXPECT_EQ(p01->RecipeFile(), IniFile::ResolveFile(file));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecipeFileTest, OlderLayoutsAreReadAndCopiedIntoTheZoneSections) {
    ASSERT_TRUE(kvztest::WriteAll(file, crlf("[PARAM]\n"
                                             "P01=10;-3;20;\n"
                                             "P07=5;6;\n"
                                             "[ZONE]\n"
                                             "MODE=2;1;0;\n")));
    // [PARAM] has one list per parameter with one entry per zone, and [ZONE] has one list of
    // modes.
    Recipe::doLoadRecipe("TEST", file);
    // In the old lists a value below zero is none.
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{10, NoValue, 20}));
    // The P07 list has only two entries, so zone 3 gets no value.
    EXPECT_EQ(Recipe(p07), (std::vector<int16_t>{5, 6, NoValue}));
    EXPECT_EQ(Modes(), (std::vector<int16_t>{2, 1, 0}));
    // The load keeps the old sections and appends zone sections with Version=0. They hold only the
    // values it found, so -3 (none) writes no P01 for zone 2.
    EXPECT_EQ(kvztest::ReadAll(file), crlf("[PARAM]\n"
                                           "P01=10;-3;20;\n"
                                           "P07=5;6;\n"
                                           "[ZONE]\n"
                                           "MODE=2;1;0;\n"
                                           "[ZONE_1]\n"
                                           "Version=0\n"
                                           "P01=10\n"
                                           "P07=5\n"
                                           "MODE=2\n"
                                           "[ZONE_2]\n"
                                           "Version=0\n"
                                           "P07=6\n"
                                           "MODE=1\n"
                                           "[ZONE_3]\n"
                                           "Version=0\n"
                                           "P01=20\n"
                                           "MODE=0\n"));
}

TEST_F(RecipeFileTest, ListsPerZoneAreReadToo) {
    // In [Z00n] the PARAM list is indexed by parameter number. Zone 1's first entry (1) becomes
    // P01 and its seventh (7) becomes P07. Zone 2's list has no seventh entry, so its P07 is none.
    // Zone 3 has no section at all.
    ASSERT_TRUE(kvztest::WriteAll(file, crlf("[Z001]\nPARAM=1;2;3;4;5;6;7;\nMODE=1\n[Z002]\nPARAM=1;2;\n")));
    Recipe::doLoadRecipe("TEST", file);
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{1, 1, NoValue}));
    EXPECT_EQ(Recipe(p07), (std::vector<int16_t>{7, NoValue, NoValue}));
    EXPECT_EQ(Modes(), (std::vector<int16_t>{1, NoValue, NoValue}));
}

TEST_F(RecipeFileTest, UnusableValuesBecomeNoneWithOneNote) {
    ASSERT_TRUE(kvztest::WriteAll(file, crlf("[ZONE_1]\nVersion=2\nP01=99999\nP07=150\nMODE=3.6\n"
                                             "[ZONE_2]\nVersion=abc\nP01=-0.4\nP07=x7\nMODE=7\n"
                                             "[ZONE_3]\nVersion=1\nP01=12.5\n"
                                             "[ZONE]\nMODE=2;2;2;\n"
                                             "[GLOBAL]\n?HIW=1000\n?LCK=1\n")));
    Recipe::doLoadRecipe("TEST", file);
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{NoValue, 0, 12}));  // -0.4 rounds to 0, 12.5 to 12
    // 150 is above P07's 99, "x7" is not a number, and zone 3 has no P07.
    EXPECT_EQ(Recipe(p07), (std::vector<int16_t>{NoValue, NoValue, NoValue}));
    // MODE is rounded before its range test (3.6 is 4: none); a MODE of the
    // zone's own section ends the search, the old list is not asked; zone 3
    // has no MODE and finds its mode in the old list.
    EXPECT_EQ(Modes(), (std::vector<int16_t>{NoValue, NoValue, 2}));
    // 1000 is above ?HIW's 999, while ?LCK=1 is inside 0 to 1.
    EXPECT_EQ(hiw->RzpVal, NoValue);
    EXPECT_EQ(lck->RzpVal, 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(messages.empty());
    // Several unusable values produce a single log line, and that line names at least the P01 of
    // zone 1 and the Version of zone 2.
    const QByteArray note = Oddness();
    EXPECT_EQ(note.count('\n'), 1) << note.toStdString();
    EXPECT_TRUE(note.contains("[ZONE_1] P01=99999")) << note.toStdString();
    EXPECT_TRUE(note.contains("[ZONE_2] Version=abc")) << note.toStdString();
}

TEST_F(RecipeFileTest, AMissingRecipeIsNotCreated) {
    for (int z = 1; z <= 3; ++z) {
        // Values are set before the load so the test can show that a failed load clears them.
        p01->SetRzpVal(z, 5);
        Zones(z).rzpMode = 1;
    }
    hiw->RzpVal = 4;
    const QString missing = ParameterDir + "NONE.RZP";
    Recipe::doLoadRecipe("NONE", missing);
    EXPECT_FALSE(QFile::exists(missing));
    // The failed load leaves the folder completely empty, not just without NONE.RZP.
    EXPECT_TRUE(QDir(ParameterDir).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{NoValue, NoValue, NoValue}));
    EXPECT_EQ(Modes(), (std::vector<int16_t>{NoValue, NoValue, NoValue}));
    EXPECT_EQ(hiw->RzpVal, NoValue);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 4);
    // The message starts with the recipe name, followed by text 1536.
    EXPECT_EQ(messages[0].text, "NONE: " + LNG_Main::GetText(1536));
}

TEST_F(RecipeFileTest, ARecipeTooLargeToReadIsNamedAndLeftAsItIs) {
    QByteArray big = crlf("[ZONE_1]\nVersion=2\nP01=4\n");
    // A valid start followed by MaxFileBytes semicolons makes the file larger than IniFile will
    // read.
    big += QByteArray(IniFile::MaxFileBytes, ';');
    ASSERT_TRUE(kvztest::WriteAll(file, big));
    p01->SetRzpVal(1, 5);
    Recipe::doLoadRecipe("TEST", file);
    // The file is unchanged, so no Version lines are written back into a file that was not read.
    EXPECT_EQ(kvztest::ReadAll(file), big);
    // The zone 1 value set before the load is cleared as well.
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{NoValue, NoValue, NoValue}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    // The message names the recipe, then after a blank line the file, followed by the reason.
    EXPECT_TRUE(messages[0].text.startsWith("TEST: " + LNG_Main::GetText(1536) + "\r\n\r\n" + file + ": "));
    EXPECT_TRUE(messages[0].text.contains("not read")) << messages[0].text.toStdString();
    EXPECT_TRUE(Oddness().contains("not read"));
}

TEST_F(RecipeFileTest, OnlyPlainNamesNameARecipe) {
    struct Case {
        const char* given;
        // Each case holds the given name and either what it becomes after trimming or a refusal.
        const char* plain;  // nullptr: refused
    } cases[] = {
        {"FORM 1", "FORM 1"},     {"  FORM1  ", "FORM1"}, {"../ETC/PASSWD", nullptr}, {"A/B", nullptr},
        {"A\\B", nullptr},        {"..", nullptr},        {".", nullptr},             {"", nullptr},
        {"X\tY", nullptr},        {"C:X", nullptr},       {"A..B", "A..B"},
    };
    for (const Case& c : cases) {
        QString name = c.given;
        // PlainName changes the name in place: it trims outer spaces, and a refused name comes
        // back empty. Path separators, "." and "..", an empty name, a tab and a drive colon are
        // refused, while ".." inside a name is allowed.
        EXPECT_EQ(Recipe::PlainName(name), c.plain != nullptr) << c.given;
        EXPECT_EQ(name, c.plain ? QString(c.plain) : QString()) << c.given;
    }
    // A refused name reads nothing and creates nothing outside the folder.
    ASSERT_TRUE(kvztest::WriteAll(root + "tool/SECRET.RZP", crlf("[GLOBAL]\n?HIW=5\n")));
    Recipe::doLoadRecipe("../SECRET", ParameterDir + "../SECRET.RZP");
    EXPECT_EQ(hiw->RzpVal, NoValue);
}

TEST_F(RecipeFileTest, ASaveThatCannotBeWrittenKeepsTheOldFile) {
    const QByteArray old = crlf("[ZONE_1]\nVersion=2\nP01=1\n");
    ASSERT_TRUE(kvztest::WriteAll(file, old));
    ControllerValues();
    bool saved = true;
    {
        // While this scope lasts, writes are limited, so the save fails with EFBIG. When the scope
        // ends, the limit goes with it.
        WriteLimit full(8);
        saved = Recipe::doSaveRecipe("TEST", file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(kvztest::ReadAll(file), old);
    // The failed save leaves no other file beside the recipe.
    EXPECT_EQ(QDir(ParameterDir).entryList(QDir::Files), QStringList{"TEST.RZP"});
    // The operator reads that it failed, where, and the system's reason;
    // nothing speaks of saving.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    const QString& text = messages[0].text;
    EXPECT_TRUE(text.startsWith(LNG_Main::GetText(385) + file + LNG_Main::GetText(386))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
    EXPECT_FALSE(text.contains(LNG_Main::GetText(1230).trimmed())) << text.toStdString();
    EXPECT_EQ(hiw->RzpVal, NoValue);  // nothing counts as stored
}

// A recipe in the active tool's parameter folder that is a link (brought in
// by hand or by an older copy) never leads a write outside the folder:
// neither the load, which writes the missing versions back, nor a save.
TEST_F(RecipeFileTest, ALinkedRecipeNeverLeadsAWriteOutside) {
    // The folder outside the tool, removed when the test ends.
    QTemporaryDir outside;
    const QString loaded = outside.filePath("outside.ini"), saved = outside.filePath("outside2.ini");
    const QByteArray before = crlf("[ZONE_1]\nP01=3\n[Mine]\nKey=Value\n");
    ASSERT_TRUE(kvztest::WriteAll(loaded, before));
    ASSERT_TRUE(kvztest::WriteAll(saved, before));
    // A link with an absolute target.
    ASSERT_TRUE(QFile::link(loaded, ParameterDir + "LOAD.RZP"));
    // A link with a relative target, resolved from the link's folder; the "../../" assumes the
    // parameter folder lies two levels below root.
    ASSERT_TRUE(QFile::link("../../" + QDir(root).relativeFilePath(saved), ParameterDir + "OUT.RZP"));

    Recipe::doLoadRecipe("LOAD", ParameterDir + "LOAD.RZP");
    // The load reads through the link, yet the files outside stay as they were.
    EXPECT_EQ(Recipe(p01), (std::vector<int16_t>{3, NoValue, NoValue}));
    ControllerValues();
    EXPECT_TRUE(Recipe::doSaveRecipe("OUT", ParameterDir + "OUT.RZP"));

    EXPECT_EQ(kvztest::ReadAll(loaded), before);
    EXPECT_EQ(kvztest::ReadAll(saved), before);
    // Hidden files are listed as well, so that even a temporary file left outside would be caught.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"outside.ini", "outside2.ini"}));
    // The names in the tool now hold what was written there.
    EXPECT_FALSE(QFileInfo(ParameterDir + "OUT.RZP").isSymLink());
    EXPECT_TRUE(kvztest::ReadAll(ParameterDir + "OUT.RZP").startsWith("[ZONE_1]\r\nVersion=2\r\nP01=-5\r\n"));
}

TEST(RecipeReader, LongOldListsAreReadWhole) {
    Recipe::Layout layout;
    // 100 zones and one parameter, so that the old P01 list has 100 entries.
    for (int z = 1; z <= 100; ++z) layout.zones.append({z, 2});
    layout.params.append({1, true, 0, 999, 100});
    layout.zoneCount = 100;
    QString list;
    // Each entry is eleven zeros followed by the zone number's last digit and a semicolon, 13
    // characters each, so 1300 in all, well over 1024.
    for (int z = 1; z <= 100; ++z) list += QStringLiteral("00000000000%1;").arg(z % 10);
    ASSERT_GT(list.size(), 1024);
    const Recipe::Content c = Recipe::Read(
        [&](const QString& s, const QString& k) { return s == "PARAM" && k == "P01" ? list : QString(); }, layout);
    // values is indexed by zone number: zone 99 reads "000000000009", which is 9, and zone 100
    // reads 0.
    EXPECT_EQ(c.values[0][99], 9);
    EXPECT_EQ(c.values[0][100], 0);
}

TEST(RecipeReader, KeysOfParameterNumbers) {
    EXPECT_EQ(Recipe::ParamKey(5), "P05");
    EXPECT_EQ(Recipe::ParamKey(12), "P12");
    // Numbers get two digits at least, and numbers above 99 are not cut short.
    EXPECT_EQ(Recipe::ParamKey(100), "P100");
}

}  // namespace
