/*
 * Tests kvzAZDriver's reading of driver files into the model's collections: zone, global and info
 * parameters, device functions and features. It also covers bad-line reports, command levels from
 * the command INI file and zone counting over controllers. CheckDriver's choice of one file per AZ
 * number is tested with its hooks into the main window and the operator. DriverFileTest adds a
 * temporary app folder with DRIVER to ModelFixture and seeds two features that files can remove.
 * DriverChoiceTest also records table and grid builds, the zone page control flags and the driver
 * selector's calls.
 */
#include <QDir>

#include "ModelTestSupport.h"
#include "devices/kvzAZDriver.h"
#include "frame/CollectionHelper.h"
#include "frame/StringFunctions.h"

namespace {

class DriverFileTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_TRUE(app.isValid());
        Functions::SetAppPath(app.path());
        ASSERT_TRUE(QDir(app.path()).mkdir("DRIVER"));
        CurLanguage::Reset();
        // Both features are seeded so @X lines can remove them: lower-case "notune" in the first
        // test leaves TUNING, while "NOTUNE" in the second test removes it.
        DeviceFeatures().Add("BOOST/STDBY", "BOOST/STDBY");
        DeviceFeatures().Add("TUNING", "TUNING");
    }
    void TearDown() override {
        Functions::SetAppPath(QString());
        CurLanguage::Reset();
        ModelFixture::TearDown();
    }
    QString Driver(const QString& name, const QString& text) {
        const QString path = app.path() + "/DRIVER/" + name;
        WriteFile(path, text);
        return path;
    }
    // Collections are 1-based, so keys are read from 1 to Count.
    QStringList Keys(const auto& collection) {
        QStringList keys;
        for (int i = 1; i <= collection.Count(); ++i) keys << collection.Key(i);
        return keys;
    }

    QTemporaryDir app;
};

TEST_F(DriverFileTest, OneFileBuildsTheCollections) {
    Controllers(1, {3, 2});
    Devices(1).AZ = 101;
    Devices(2).AZ = 101;
    Devices(2).Typ = 2;
    const QString path = Driver("AZ101_d.DRV", QString::fromUtf8(
        "; comment, with a comma\n"
        "[KVZCtrl]\n"
        "MC_param=2\n"
        "KVZTyp=3\n"
        "GRP_param=40\n"
        "Rezeptversion=3a\n"
        "@P\n"
        "Xp, 1, 999, 1\n"
        "@P\n"
        "---\n"
        "@p\n"
        "Tn , 0 , 999\n"
        "@Q\n"
        "@P\n"
        "Locked, 7, 7\n"
        "@Z\n"
        "HI-Wert für Zone, 0, 999, ?HIW\n"
        "@I\n"
        "Version, ?VER\n"
        "@E\n"
        "Neustart, XRES\n"
        "@X\n"
        "notune\n"
        "@X\n"
        "NOBOOST\n"));
    ASSERT_TRUE(kvzAZDriver::LoadDriverFile(path, 101));
    EXPECT_TRUE(NoReports());

    EXPECT_EQ(Devices(1).MC_Support, 2);
    // Device 1's type comes from KVZTyp; device 2 keeps its own type 2.
    EXPECT_EQ(Devices(1).Typ, 3);  // unrecognised controller: the file's type
    EXPECT_EQ(Devices(2).Typ, 2);  // recognised: kept
    EXPECT_EQ(Devices(1).Grp_ParamNr, 0);  // above 35
    // Only the leading digits of "3a" count.
    EXPECT_EQ(Devices(1).Rezeptversion, 3);

    // Each @P or @p line takes the next number: Xp is 1, "---" takes 2 and defines nothing, and Tn
    // (lower-case tag, padded fields) is 3. Locked is 4. Key 0, "Sollwert", is added only because
    // a type 3 controller is present.
    EXPECT_EQ(Keys(ZoneParameters()), (QStringList{"0", "1", "3", "4"}));
    const auto& p0 = ZoneParameters().Item("0");
    EXPECT_EQ(p0->paramname, "Sollwert");
    EXPECT_EQ(p0->Max, 999);
    const auto& xp = ZoneParameters().Item("1");
    EXPECT_EQ(xp->min, 1);
    // Xp's fourth field 1 comes with a divisor of 10; Locked, with no fourth field and equal
    // limits 7 and 7, is read-only with a divisor of 1.
    EXPECT_FLOAT_EQ(xp->DivFktr, 10.0f);
    EXPECT_TRUE(xp->writable);
    EXPECT_EQ(ZoneParameters().Item("3")->paramname, "Tn");
    const auto& locked = ZoneParameters().Item("4");
    EXPECT_FALSE(locked->writable);
    EXPECT_FLOAT_EQ(locked->DivFktr, 1.0f);
    // Both controllers use AZ 101, so zones 1 to 5 (three plus two) are supported and zone 6 is
    // not.
    for (int z = 1; z <= 5; ++z) EXPECT_TRUE(xp->IsSupported(z));
    EXPECT_FALSE(xp->IsSupported(6));

    ASSERT_EQ(GlobParameters().Count(), 1);
    // The entry written as ?HIW is found under "?hiw".
    const auto& hiw = GlobParameters().Item("?hiw");
    EXPECT_EQ(hiw->paramname, QString::fromUtf8("HI-Wert für Zone"));
    EXPECT_EQ(hiw->NeedLvl, 0);
    EXPECT_TRUE(hiw->IsSupported(1));
    EXPECT_TRUE(hiw->IsSupported(2));
    // With no entry for ?HIW beforehand, the command INI file now holds Level "0".
    EXPECT_EQ(IniFile::GetIni("?HIW", "Level", "", kvzAZDriver::CmdIniFile()), "0");

    EXPECT_EQ(Keys(InfoParameters()), (QStringList{"?CHN", "?AZ#", "?VER"}));
    EXPECT_EQ(InfoParameters().Item(1)->paramname, "Zonenanzahl");
    EXPECT_TRUE(DeviceFunctions().Item("XRES")->IsSupported(101));
    EXPECT_EQ(Keys(DeviceFeatures()), (QStringList{"TUNING"}));
}

TEST_F(DriverFileTest, DefinitionsMergeOverFiles) {
    Controllers(1, {2, 3});
    Devices(1).AZ = 5;
    Devices(2).AZ = 7;
    const QString five = Driver("AZ005.DRV", "@P\nA, 0, 10\n@P\n---\n@P\nThree, 0, 5\n@E\nRestart, XRES\n");
    const QString seven = Driver("AZ007.DRV",
                                 "@P\nX, 0, 1\n@P\nY, 0, 1\n@P\nOther three, 1, 9, 1\n@E\nReset, XRES\n@X\nNOTUNE\n");
    ASSERT_TRUE(kvzAZDriver::LoadDriverFile(five, 5));
    ASSERT_TRUE(kvzAZDriver::LoadDriverFile(seven, 7));
    // The numbers from both files merge by key, and for key 3 the first file's entry wins, "Three"
    // with Max 5. Key 3 covers all five zones of both controllers, while key 2 ("Y", only in
    // AZ007) covers just zones 3 to 5 of device 2.
    EXPECT_EQ(Keys(ZoneParameters()), (QStringList{"1", "2", "3"}));
    const auto& three = ZoneParameters().Item("3");
    EXPECT_EQ(three->paramname, "Three");
    EXPECT_EQ(three->Max, 5);
    for (int z = 1; z <= 5; ++z) EXPECT_TRUE(three->IsSupported(z)) << z;
    EXPECT_FALSE(ZoneParameters().Item("2")->IsSupported(1));
    EXPECT_TRUE(ZoneParameters().Item("2")->IsSupported(3));
    ASSERT_EQ(DeviceFunctions().Count(), 1);
    // The two XRES functions merge into one that keeps the first file's name and supports both AZ
    // numbers.
    EXPECT_EQ(DeviceFunctions().Item(1)->name, "Restart");
    EXPECT_TRUE(DeviceFunctions().Item(1)->IsSupported(5));
    EXPECT_TRUE(DeviceFunctions().Item(1)->IsSupported(7));
    EXPECT_EQ(Keys(DeviceFeatures()), (QStringList{"BOOST/STDBY"}));
    EXPECT_FALSE(CollectionHelper::CollectionKeyExists(ZoneParameters(), "0"));  // no type 3 controller
    EXPECT_TRUE(NoReports());
}

TEST_F(DriverFileTest, EmptyDataLinesDefineNothing) {
    Controllers(1, {2});
    Devices(1).AZ = 3;
    // An "@P" over an empty line still takes its number; a tag at the very
    // end of the file has no data line at all.
    const QString path = Driver("AZ003.DRV", "@P\n\n@P\nSecond, 0, 9\n@Z\n\n@E\n");
    ASSERT_TRUE(kvzAZDriver::LoadDriverFile(path, 3));
    EXPECT_EQ(Keys(ZoneParameters()), (QStringList{"2"}));
    EXPECT_EQ(GlobParameters().Count(), 0);
    EXPECT_EQ(DeviceFunctions().Count(), 0);
    EXPECT_TRUE(NoReports());

    // The file ends with "@P" and no newline; it still loads without a report.
    const QString lastLine = Driver("AZ004.DRV", "@P\nFirst, 0, 9\n@P");
    EXPECT_TRUE(kvzAZDriver::LoadDriverFile(lastLine, 3));
    EXPECT_TRUE(NoReports());
}

TEST_F(DriverFileTest, BadDataLinesAreReportedAndTheRestIsRead) {
    Controllers(1, {2});
    Devices(1).AZ = 3;
    const QString path = Driver("AZ003.DRV",
                                "@Z\nOnly a name, 0\n@P\nBad limit, x, 9\n@P\nToo big, 0, 40000\n@P\nGood, 0, 9\n"
                                "@I\nNo command, \n");
    EXPECT_TRUE(kvzAZDriver::LoadDriverFile(path, 3));
    // Each bad line gives one report from ParseAZDriver, in file order, and reading goes on.
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& r : reports) {
        EXPECT_EQ(r.module, "kvzAZDriver");
        EXPECT_EQ(r.procedure, "ParseAZDriver");
    }
    EXPECT_EQ(reports[0].number, 9);
    EXPECT_EQ(reports[1].number, 13);
    EXPECT_EQ(reports[2].number, 6);
    EXPECT_EQ(reports[3].number, 9);
    // The two rejected @P lines still use up numbers 1 and 2, so "Good" is stored as 3.
    EXPECT_EQ(Keys(ZoneParameters()), (QStringList{"3"}));
    EXPECT_EQ(InfoParameters().Count(), 2);  // the two every file has
}

TEST_F(DriverFileTest, CommandLevelsComeFromCmdIni) {
    // Reports are answered with Continue so loading goes on after the bad level.
    answer = ErrPtnr::Continue;
    Controllers(1, {1});
    Devices(1).AZ = 3;
    WriteFile(kvzAZDriver::CmdIniFile(), "[?A]\nLevel=9\n[?B]\nLevel=-1\n[?C]\nLevel=2\n[?D]\nLevel=x\n");
    const QString path = Driver("AZ003.DRV", "@Z\nA, 0, 1, ?A\n@Z\nB, 0, 1, ?B\n@Z\nC, 0, 1, ?C\n@Z\nD, 0, 1, ?D\n");
    ASSERT_TRUE(kvzAZDriver::LoadDriverFile(path, 3));
    // Levels are held within 0..4: 9 becomes 4 and -1 becomes 0, and "x" gives 4 with one report.
    EXPECT_EQ(GlobParameters().Item("?A")->NeedLvl, 4);
    EXPECT_EQ(GlobParameters().Item("?B")->NeedLvl, 0);
    EXPECT_EQ(GlobParameters().Item("?C")->NeedLvl, 2);
    EXPECT_EQ(GlobParameters().Item("?D")->NeedLvl, 4);  // unreadable: the highest level
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, 13);
}

TEST_F(DriverFileTest, MissingFileChangesNothing) {
    Controllers(1, {1});
    Devices(1).AZ = 3;
    // A missing file returns false before anything is added, not even the two fixed info
    // parameters.
    EXPECT_FALSE(kvzAZDriver::LoadDriverFile(app.path() + "/DRIVER/AZ003.DRV", 3));
    EXPECT_EQ(InfoParameters().Count(), 0);
    EXPECT_TRUE(NoReports());
}

TEST_F(DriverFileTest, SupportedZonesCountOverAllControllers) {
    Controllers(2, {3, 0, 2, 4});
    Devices(2).AZ = 9;
    Devices(4).AZ = 9;
    Devices(5).AZ = 9;
    QList<int32_t> devices, zones;
    // Zones are numbered across devices in order. With zone counts 3, 0, 2 and 4 for devices 2 to
    // 5, devices 2, 4 and 5 cover zones 1 to 3, 4 to 5 and 6 to 9. Device 3 has none.
    kvzAZDriver::GetSupportedZones(devices, zones, 9);
    EXPECT_EQ(devices, (QList<int32_t>{2, 4, 5}));
    EXPECT_EQ(zones, (QList<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    devices.clear();
    zones.clear();
    Devices(4).AZ = 1;
    kvzAZDriver::GetSupportedZones(devices, zones, 1);
    EXPECT_EQ(zones, (QList<int32_t>{4, 5}));
}

// ---- the choice of the files ------------------------------------------------------

class DriverChoiceTest : public DriverFileTest {
protected:
    void SetUp() override {
        DriverFileTest::SetUp();
        ModelHooks::MainWindow main;
        // Counts each build of the parameter tables and the global grid, and keeps the last three
        // zone page flags.
        main.InitParameterTables = [this] { ++tablesBuilt; };
        main.LoadGlobalParameter = [this] { ++gridsBuilt; };
        main.ZonePageControls = [this](bool b, bool t, bool r) { controls = {b, t, r}; };
        ModelHooks::SetMainWindow(main);
        // Every call to the selector is logged with its AZ number and answered with chosen.
        ModelHooks::SetDriverSelector([this](int16_t az) {
            selectorAsked << az;
            return chosen;
        });
    }
    // A file whose only mark is the device function named mark.
    QString Marked(const QString& name, const QString& mark) {
        // The function's name and command are both mark, so FunctionCmds shows which file was
        // read.
        return Driver(name, QStringLiteral("@E\n%1, %1\n").arg(mark));
    }
    QStringList FunctionCmds() {
        QStringList out;
        for (const auto& f : DeviceFunctions()) out << f->Cmd;
        return out;
    }

    int tablesBuilt = 0;
    int gridsBuilt = 0;
    std::tuple<bool, bool, bool> controls{false, false, false};
    QList<int16_t> selectorAsked;
    QString chosen;
};

TEST_F(DriverChoiceTest, OneFilePerAzNumberOfTheMasters) {
    Controllers(1, {1, 1, 1, 1, 1}, {1, 1, 1, 4, 4});
    for (int a : {1, 2, 3}) Devices(a).AZ = 7;
    Devices(4).AZ = 5;
    // Device 5's own AZ number is not used to pick a file, so AZ009 is never read; AZ 7 is read
    // once for its three devices and AZ 5 once for device 4.
    Devices(5).AZ = 9;  // a slave's own number has no file
    Marked("AZ007_d.DRV", "SEVEN");
    Marked("AZ005_d.DRV", "FIVE");
    Marked("AZ009_d.DRV", "NINE");
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(FunctionCmds(), (QStringList{"SEVEN", "FIVE"}));
    ASSERT_EQ(messages.size(), 1u);
    // One message of kind 1 with text 1602 is shown after loading.
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1602));
    EXPECT_EQ(messages[0].kind, 1);
    EXPECT_TRUE(KvzModel::Get().DriverLoaded);
    EXPECT_EQ(tablesBuilt, 1);
    EXPECT_EQ(gridsBuilt, 1);
    EXPECT_TRUE(NoReports());
}

TEST_F(DriverChoiceTest, CandidatesInTheirOrder) {
    Controllers(1, {1});
    Devices(1).AZ = 5;
    IniFile::SetIni("LngPtnr", "LngId", "2");
    CurLanguage::Reset();
    Marked("AZ005_d.DRV", "GERMAN");
    // With LngId 2 the choice order is AZ005_e.DRV, then az005.drv, then AZ5.DRV; AZ005_d.DRV is
    // passed over in each run.
    Marked("az005.drv", "PADDED");  // names are matched in any case
    Marked("AZ5.DRV", "PLAIN");
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(FunctionCmds(), (QStringList{"PADDED"}));

    QFile::remove(app.path() + "/DRIVER/az005.drv");
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(FunctionCmds(), (QStringList{"PLAIN"}));

    Marked("AZ005_e.DRV", "ENGLISH");
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(FunctionCmds(), (QStringList{"ENGLISH"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DriverChoiceTest, NoFileAsksTheOperator) {
    Controllers(1, {1});
    Devices(1).AZ = 5;
    // Answer 2 goes on without a driver, and the selector is not asked.
    msgAnswer = 2;  // "Weiter, ohne Treiber"
    kvzAZDriver::CheckDriver();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, StringFunctions::Sprintf(LNG_Main::GetText(1603), 5));
    EXPECT_EQ(messages[0].buttons, (QStringList{"", LNG_Main::GetText(1604), LNG_Main::GetText(1605)}));
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_FALSE(KvzModel::Get().DriverLoaded);
    EXPECT_TRUE(selectorAsked.isEmpty());

    // Chosen by hand: a file that is gone brings the question back.
    messages.clear();
    msgAnswer = 3;
    chosen = app.path() + "/gone.DRV";
    int asked = 0;
    // Answer 3 asks the selector. The first path does not exist, so the question is shown again
    // and the second call returns a real file.
    ModelHooks::SetDriverSelector([&](int16_t) {
        ++asked;
        return asked == 1 ? chosen : Marked("OTHER.DRV", "MANUAL");
    });
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(FunctionCmds(), (QStringList{"MANUAL"}));
    EXPECT_TRUE(KvzModel::Get().DriverLoaded);
}

TEST_F(DriverChoiceTest, OfflineReadsNoFile) {
    Controllers(1, {1});
    Devices(1).AZ = 5;
    Marked("AZ005_d.DRV", "FIVE");
    IsOnline = 0;
    // Offline, the parameter and function collections are emptied, only the two seeded features
    // remain and nothing is sent.
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(DeviceFunctions().Count(), 0);
    EXPECT_EQ(ZoneParameters().Count(), 0);
    EXPECT_EQ(DeviceFeatures().Count(), 2);
    EXPECT_FALSE(KvzModel::Get().DriverLoaded);
    EXPECT_EQ(controls, std::make_tuple(true, true, false));
    EXPECT_TRUE(bus.requests.isEmpty());
}

TEST_F(DriverChoiceTest, ZonePageControls) {
    Controllers(1, {1, 1});
    Devices(1).AZ = 5;
    Driver("AZ005_d.DRV", "@X\nNOBOOST\n@E\nRestart, XRES\n");
    Devices(2).Protokollversion = 380;
    // Only device 2's Protokollversion changes between the two checks, and only the first flag
    // follows it: true at 380, false at 360.
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(controls, std::make_tuple(true, true, true));
    // Command names are matched in any case.
    EXPECT_TRUE(kvzAZDriver::IsFunctionDefined("xres"));
    EXPECT_FALSE(kvzAZDriver::IsFunctionDefined("XSTD"));
    Devices(2).Protokollversion = 360;
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(controls, std::make_tuple(false, true, true));
}

TEST_F(DriverChoiceTest, ACheckStartedWhileOneRunsDoesNothing) {
    Controllers(1, {1});
    Devices(1).AZ = 5;
    Driver("AZ005_d.DRV", "@E\nA, XA\n@E\nB, XB\n@E\nC, XC\n");
    int nested = 0;
    // The nested CheckDriver runs while one is already loading and does nothing; the functions are
    // therefore not doubled, and tables are built once per outer check.
    display.onLetThrough = [&] {
        ++nested;
        kvzAZDriver::CheckDriver();
    };
    kvzAZDriver::CheckDriver();
    EXPECT_GT(nested, 0);
    EXPECT_EQ(FunctionCmds(), (QStringList{"XA", "XB", "XC"}));
    display.onLetThrough = nullptr;
    kvzAZDriver::CheckDriver();  // released again
    EXPECT_EQ(FunctionCmds(), (QStringList{"XA", "XB", "XC"}));
    EXPECT_EQ(tablesBuilt, 2);
}

TEST_F(DriverChoiceTest, LimitsAreAskedOfTheFirstController) {
    Controllers(1, {2});
    Devices(1).AZ = 101;
    Devices(1).Typ = 3;
    Driver("AZ101_d.DRV", "@P\nXp, 1, 999\n");
    // Fields are four characters, one per parameter number. PALMIN "0000 0002" gives parameter 1 a
    // minimum of 2, and PALMAX "0999 0500" gives parameter 0 a maximum of 999 and parameter 1 a
    // maximum of 500. These replace the file's limits of 1 and 999 for Xp.
    bus.answer = [](const QByteArray& req) {
        if (req == "G01PALMIN=") return Frame("G01=00000002");
        if (req == "G01PALMAX=") return Frame("G01=09990500");
        return QByteArray();
    };
    kvzAZDriver::CheckDriver();
    EXPECT_EQ(bus.requests, (QList<QByteArray>{"G01PALMIN=", "G01PALMAX="}));
    EXPECT_EQ(ZoneParameters().Item("1")->min, 2);
    EXPECT_EQ(ZoneParameters().Item("1")->Max, 500);
    EXPECT_EQ(ZoneParameters().Item("0")->Max, 999);
}

}  // namespace
