// The zone commands and recipes against the real bus library and the
// simulator process: a setpoint typed on the faceplate reaches the chosen
// zones; a recipe saved and loaded again transfers its values back to the
// controllers, read back from them.

#include "ParamTestSupport.h"
#include "support/StationSupport.h"

#include "devices/Identify.h"
#include "devices/kvzAZDriver.h"
#include "parameters/ParameterPage.h"
#include "parameters/RecipeFile.h"
#include "parameters/RecipeTransfer.h"
#include "parameters/ZoneCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QTimer>

#include "platform/Drucker.h"

using namespace paramtest;

namespace {

// Master 1 with its slave 2 (zones 1-6), master 3 (zones 7-9).
const QByteArray kConfig = "[DEVICE_01]\nMaster=1\nZones=4\nMode=2\nSetpoint=220\n"
                           "[DEVICE_02]\nMaster=1\nZones=2\nMode=2\nSetpoint=220\n"
                           "[DEVICE_03]\nMaster=3\nZones=3\nMode=2\nSetpoint=240\n";

// Loads the real bus library once for the whole suite and starts a fresh simulator for each test.
class SimTest : public ParamFixture {
protected:
    static void SetUpTestSuite() {
        kvztest::App();
        library = new DlBusLibrary();
        ASSERT_TRUE(library->Load(kvztest::BuildBin() + "/libKVZ485.so")) << library->ErrorText().toStdString();
    }
    static void TearDownTestSuite() {
        // The bus is cleared before the library is deleted, so nothing can reach a deleted
        // library.
        SetBus(nullptr);
        delete library;
        library = nullptr;
    }
    void SetUp() override {
        ParamFixture::SetUp();
        ASSERT_NE(library, nullptr);
        Functions::SetAppPath(dirs.program);
        ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
        ToolSettingsIni = root + "tool/SETTINGS.INI";
        QDir().mkpath(ParameterDir);
        // Four zones, two zones and three zones: 9 zones in all, as checked below.
        ASSERT_TRUE(kvztest::WriteAll(root + "sim.ini", kConfig));
        sim = std::make_unique<SimulatorProcess>();
        ASSERT_TRUE(sim->Start({"--config", root + "sim.ini"}));
        library->KVZ485_SetMasterPortEx(250, 0, 9600, 60, 0);
        ASSERT_EQ(library->KVZ485_SetMasterPortEx(0, 3, 0, 60, 2), 1);
        SetBus(library);
        IsOnline = 255;
        // processEvents lets the identification's queued work finish before the zone count is
        // checked.
        Functions::IdentifyKVZ();
        QCoreApplication::processEvents();
        ASSERT_EQ(ZoneCount, 9);
        ASSERT_TRUE(KvzModel::Get().DriverLoaded);
        messages.clear();  // the identification's question about the zone count
    }
    void TearDown() override {
        // The library is shared by every test in the suite, so it is put back to a quiet state
        // here.
        library->KVZ485_EnableCyclicScan(0);
        library->KVZ485_FileLogging(0);
        library->KVZ485_SetOnlineEx(1, 30, 0);
        ParamFixture::TearDown();
    }
    // Device phases of the main timer until the condition holds.
    static bool PhasesUntil(const std::function<bool()>& condition) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            for (int a = 1; a <= 3; ++a) Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
            for (int z = 1; z <= 9; ++z) Zones(z).Refresh_DDE();
            if (condition()) return true;
            QThread::msleep(20);
        }
        return false;
    }
    // Zone parameters are keyed by their number as text.
    std::shared_ptr<clsKVZ_ZoneParameter> Parameter(int nr) { return ZoneParameters().Item(QString::number(nr)); }

    static DlBusLibrary* library;
    kvztest::StationDirs dirs;
    std::unique_ptr<SimulatorProcess> sim;
};

DlBusLibrary* SimTest::library = nullptr;

TEST_F(SimTest, SetpointTypedOnTheFaceplateReachesTheChosenZones) {
    // Waits for the setpoints from the simulator configuration: 220 on master 1 and 240 on master
    // 3.
    ASSERT_TRUE(PhasesUntil([] { return Zones(2).Sollwert() == 220 && Zones(8).Sollwert() == 240; }));
    overview.Choose({2, 3, 8});
    // The first entry sets 233 outright. The relative one below subtracts 3 from each zone's own
    // value: 233 becomes 230 and 240 becomes 237.
    keypad.push_back({1, 233});
    ZoneCommands commands({});
    commands.sendparam(1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(PhasesUntil([] {
        return Zones(2).Sollwert() == 233 && Zones(3).Sollwert() == 233 && Zones(8).Sollwert() == 233;
    }));
    // Zones that were not chosen keep their setpoints.
    EXPECT_EQ(Zones(1).Sollwert(), 220);
    EXPECT_EQ(Zones(9).Sollwert(), 240);
    // A relative entry from there.
    overview.Choose({3, 9});
    keypad.push_back({2, -3});
    commands.sendparam(1);
    EXPECT_TRUE(PhasesUntil([] { return Zones(3).Sollwert() == 230 && Zones(9).Sollwert() == 237; }));
    EXPECT_TRUE(reports.empty());
}

TEST_F(SimTest, RecipeSavedAndLoadedAgainTransfersItsValuesBack) {
    kvzAZDriver::ReceiveParameter(true, true);
    ASSERT_TRUE(PhasesUntil([] { return Zones(1).Betriebsart() == 2 && Zones(9).Betriebsart() == 2; }));
    auto p06 = Parameter(6);
    auto apm = GlobParameters().Item("?APM");
    std::vector<int16_t> saved;
    // The saved recipe has to give these values back later.
    for (int z = 1; z <= 9; ++z) saved.push_back(p06->AktVal(z));
    const int16_t savedApm = apm->AktVal(1);
    ASSERT_NE(saved[0], NoValue);
    const QString path = ParameterDir + "SIM.RZP";
    ASSERT_TRUE(Recipe::doSaveRecipe("SIM", path));

    // The controllers are changed behind the recipe's back.
    for (int z = 1; z <= 9; ++z) ASSERT_EQ(Zones(z).SetKVZValue(6, int16_t(saved[size_t(z - 1)] + 7)), 0);
    ASSERT_EQ(Zones(5).SetKVZValue(2001, 0), 0);
    ASSERT_EQ(Bus().KVZ485_SetGlobVal(1, "?APM", savedApm ? 0 : 1), 0);
    kvzAZDriver::ReceiveParameter(true, true);
    ASSERT_TRUE(PhasesUntil([] { return Zones(5).Betriebsart() == 0; }));
    ASSERT_EQ(p06->AktVal(4), saved[3] + 7);

    Recipe::doLoadRecipe("SIM", path);
    EXPECT_EQ(p06->RzpVal(4), saved[3]);
    EXPECT_TRUE(RecipeTransfer::IsRecipeDiffer("SIM"));
    overview.ChooseAll(9);
    const RecipeTransfer::Result r = RecipeTransfer::sendChangedParam();
    EXPECT_EQ(r.failures, 0);
    // At least nine P06 values, zone 5's mode and ?APM.
    EXPECT_GE(r.total, 9 + 1 + 1);

    // Read back from the controllers.
    kvzAZDriver::ReceiveParameter(true, true);
    for (int z = 1; z <= 9; ++z) EXPECT_EQ(p06->AktVal(z), saved[size_t(z - 1)]) << z;
    EXPECT_EQ(apm->AktVal(1), savedApm);
    EXPECT_TRUE(PhasesUntil([] { return Zones(5).Betriebsart() == 2; }));
    EXPECT_FALSE(RecipeTransfer::IsRecipeDiffer("SIM"));
    EXPECT_TRUE(reports.empty());
}

// The page as the operator sees it, live from the simulator. With
// KVZ_SCREENSHOT_DIR set, each tab is saved as a picture and the printouts
// as PDF files there, to be looked at.
TEST_F(SimTest, PageShowsTheControllersLive) {
    const QString shots = qEnvironmentVariable("KVZ_SCREENSHOT_DIR");
    // Events are processed first so the page is painted before it is grabbed; the picture is saved
    // only when a folder is given.
    auto snap = [&](QWidget& w, const QString& name) {
        QCoreApplication::processEvents();
        if (!shots.isEmpty()) w.grab().save(shots + "/" + name + ".png");
    };
    host.tab = TabParameters;
    GroupInfos(0).Farbe = 0xE0E0E0;  // as the tool's settings give them
    GroupInfos(0).Textfarbe = 0;
    ParameterPage page;
    page.resize(ParameterPage::kFrameLeft + ParameterPage::kFrameWidth,
                ParameterPage::kFrameTop + ParameterPage::kFrameHeight);
    page.show();
    page.InitParameterTables();  // what the description-file check calls
    page.LoadGlobalParameter();
    overview.ChooseAll(9);

    page.SetLeftTab(1);
    // The global grid fills in the background, so the test waits for its first value.
    ASSERT_TRUE(kvztest::WaitFor([&] { return !page.gridParaGlob().TextMatrix(1, 1).isEmpty(); }, 20000));
    GridAdapter& glob = page.gridParaGlob();
    EXPECT_EQ(glob.Cols(), 3);
    EXPECT_EQ(glob.TextMatrix(0, 2), "Schrank 2");
    EXPECT_EQ(glob.TextMatrix(glob.Rows() - 3, 1), "3.80");  // the protocol version
    snap(page, "parameters_global");

    page.SetLeftTab(2);
    GridAdapter& zones = page.gridRecipe(1);
    // Column 10 is zone 9, so the zones start at column 2.
    EXPECT_EQ(zones.Cols(), 11);
    EXPECT_FALSE(zones.TextMatrix(1, 2).isEmpty());
    EXPECT_EQ(zones.TextMatrix(0, 10), "Zone 009");
    snap(page, "parameters_zones");

    // Stored as a recipe, then one controller value changed: the recipe tab
    // shows where the controllers differ.
    chosen = {"DEMO"};
    page.cmdLoadSaveRecipe_Click(1);
    EXPECT_EQ(page.LatestRecipeName(), "DEMO");
    // Zone 3's P06 now differs from the stored recipe.
    ASSERT_EQ(Zones(3).SetKVZValue(6, 33), 0);
    kvzAZDriver::ReceiveParameter(false, true);
    page.chkShowRecipeTable(0)->setChecked(true);
    page.SetLeftTab(0);
    page.chkShowRecipeTable_Click(0);
    // The recipe comparison finds the difference, and the caption ends with text 1208.
    EXPECT_TRUE(page.CompareRecipes());
    EXPECT_TRUE(host.caption.endsWith(LNG_Main::GetText(1208)));
    snap(page, "parameters_recipe");

    page.SetLeftTab(3);
    snap(page, "parameters_zonepage");

    if (!shots.isEmpty()) {
        Drucker::SetSurface(nullptr);
        IniFile::SetIni("Printer", "PdfFolder", shots);
        ASSERT_TRUE(Drucker::SetCurrentPrinter(Drucker::PdfPrinterName()));
        page.SetLeftTab(1);
        page.PrintGrid_GlobalParam();
        // QFile::rename does not overwrite, so a PDF from an earlier run is removed first.
        QFile::remove(shots + "/parameters_global.pdf");
        QFile::rename(Drucker::LastPdfFile(), shots + "/parameters_global.pdf");
        page.SetLeftTab(2);
        page.PrintGrid_ZonenParameter();
        QFile::remove(shots + "/parameters_zones.pdf");
        QFile::rename(Drucker::LastPdfFile(), shots + "/parameters_zones.pdf");
    }
    EXPECT_TRUE(reports.empty());
}

}  // namespace
