/*
 * Runs the trend page against a simulator started as a separate process from a written station
 * config holding one four-zone controller. SetUp writes that config, starts the rig, copies the
 * same device and zone settings into the program's globals and points the library's logging at the
 * tool's log folder. It also starts a 250 ms timer that plays the main window's cycle. The single
 * test waits for live values, writes yesterday's day file, then checks live lines, the lens,
 * history and energy on one page. TearDown stops the cycle and the page before the bus is unset,
 * because the cycle's tick reads the bus.
 */
#include "TrendTestSupport.h"

#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "frame/LNG_Main.h"
#include "support/StationSupport.h"
#include "trend/PictureBox.h"
#include "trend/TrendPage.h"

#include <QElapsedTimer>

#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace trendtest;

namespace {

// One controller with four zones heating up, as a real separate process.
const char* const kConfig =
    "[STATION]\nAmbient=22\n"
    "[DEVICE_01]\nType=KVZ III\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=220\n"
    "[DEVICE_01_ZONE_01]\nHeaterPower=500\nCapacity=250\n"
    "[DEVICE_01_ZONE_02]\nHeaterPower=800\nCapacity=400\nSetpoint=180\n";

// Saves a grab of the widget under the given file name in the folder named by KVZ_TREND_SHOTS;
// with the variable unset or empty nothing is written, so normal runs leave no images.
void Shot(QWidget* w, const char* name)
{
    const QByteArray folder = qgetenv("KVZ_TREND_SHOTS");
    if (!folder.isEmpty()) w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

// Green pixels of the actual-value lines in the columns of the chart.
int GreenIn(const QImage& img, int fromX, int toX)
{
    // Counts pixels exactly equal to the actual-value colour over every row of columns fromX..toX
    // inclusive, so 690..704 scans 15 columns; toX must stay inside the image.
    int n = 0;
    for (int x = fromX; x <= toX; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == trend::WinColor(trend::ActualColour).rgb()) ++n;
    return n;
}

class TrendSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvztest::App();
        ASSERT_TRUE(work.isValid());
        Functions::SetWorkDir(work.path());
        IniFile::ClearCache();
        LNG_Main::SetLngId(1);
        kvzAlarms::DefaultAlarmLUT();
        KvzModel::Reset();
        ModelHooks::Reset();
        // Each error report is kept as "module.procedure: description" and answered with Leave, so
        // the test runs on and the reports are checked once at its end.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r.module + QLatin1Char('.') + r.procedure + QStringLiteral(": ") + r.description);
            return int16_t(ErrPtnr::Leave);
        });
        modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(2); });
        const QString config = work.filePath(QStringLiteral("station.ini"));
        ASSERT_TRUE(kvztest::WriteAll(config, kConfig));
        // The simulator reads the same config, so the settings below must match it: four zones,
        // master 1, AZ 101, protocol 380, hex mode.
        ASSERT_TRUE(rig.Start({QStringLiteral("--config"), config}));
        DlBusLibrary* bus = &rig.bus;
        SetBus(bus);
        IsOnline = 255;
        DevicesTable().ReDim(1, 1);
        clsKVZ_Device& d = Devices(1);
        d.SetDeviceNo(1);
        d.anz_kk = 4;
        d.Master = 1;
        d.AZ = 101;
        d.Typ = 3;
        d.Protokollversion = 380;
        d.SetSupportsHexMode(1);
        d.SetTemperaturEinheit(1);
        bus->KVZ485_Set_AnzKan(1, 4);
        bus->KVZ485_Set_Master(1, 1);
        bus->KVZ485_SetSupportstate_HEX(1, 1);
        bus->KVZ485_SetOnline(1, 1);
        // A real question over the bus: the four-digit "0380" proves the rig answers with the
        // configured protocol before anything else relies on it.
        ASSERT_EQ(Functions::Old_Ask(QStringLiteral("G01?PRV=")), QStringLiteral("0380"));
        ZoneCount = 4;
        for (int z = 1; z <= 4; ++z) {
            Zones(z).Init(int16_t(z), 1, int16_t(z));
            Zones(z).ZoneName = QStringLiteral("Düse %1").arg(z);
        }
        // The library logs into the tool's folder, as the station's start does.
        logs = work.path() + QStringLiteral("/TOOL/LOGFILES/");
        // The path ends in a slash because DayFileWriter and the library join folder and file name
        // directly.
        QDir().mkpath(logs);
        LogFilesDir = logs;
        ActiveToolName = QStringLiteral("TOOL");
        bus->KVZ485_SetLogFileDir(QFile::encodeName(logs).constData());
        // Sets the device clock to seconds since midnight so the library's day-file seconds line
        // up with today's time.
        bus->KVZ485_Equalize_Clocktime(QTime::currentTime().msecsSinceStartOfDay() / 1000);
        bus->KVZ485_EnableCyclicScan(1);
        bus->KVZ485_FileLogging(1);

        // The main window's cycle: the program clock and the device phase.
        StationNow = QDateTime::currentDateTime();
        cycle.setInterval(250);
        QObject::connect(&cycle, &QTimer::timeout, [] {
            StationNow = QDateTime::currentDateTime();
            // Each tick takes the device status from the bus and refreshes all four zones, as the
            // main window does.
            Devices(1).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(1));
            for (int z = 1; z <= 4; ++z) Zones(z).Refresh_DDE();
        });
        cycle.start();
        choice.boxes.Ticked[0] = true;
    }
    void TearDown() override
    {
        cycle.stop();
        page.reset();
        // The rig may have failed to start in SetUp, so the bus is only switched off when it is
        // loaded.
        if (rig.bus.IsLoaded()) {
            rig.bus.KVZ485_FileLogging(0);
            rig.bus.KVZ485_EnableCyclicScan(0);
            rig.bus.KVZ485_SetOnlineEx(1, 27, 0);
        }
        SetBus(nullptr);
        IsOnline = 0;
        LogFilesDir.clear();
        ActiveToolName.clear();
        StationNow = QDateTime();
        ModelHooks::Reset();
        ErrPtnr::SetAnswerProvider({});
        modHinweis::SetAnswerProvider({});
        KvzModel::Reset();
    }

    QTemporaryDir work;
    SimulatorWithBus rig;
    QTimer cycle;
    ChoiceStandIn choice;
    std::unique_ptr<trend::TrendPage> page;
    QString logs;
    std::vector<QString> reports;
};

TEST_F(TrendSimTest, ThePageDrawsLiveLinesHistoryAndEnergyOfTheRealStation)
{
    // Values arrive first (the scan has to visit the zones).
    ASSERT_TRUE(kvztest::WaitFor([] { return Zones(1).Istwert() > 0 && Zones(4).Istwert() > 0; }, 20000));
    const QDate today = QDate::currentDate();
    {
        // Yesterday's file as the library left it.
        DayFileWriter y(logs, today.addDays(-1));
        // Seconds 36000..39599 are 10:00:00 to 10:59:59; zone 1's actual value climbs by one every
        // 36 s, from 120 to 120 + 3599/36 = 219, while zone 2 stays at 175.
        for (int s = 36000; s < 39600; ++s)
            y.Put(s, {{1, {220, int16_t(120 + (s - 36000) / 36), 80, 22}}, {2, {180, 175, 40, 35}}});
    }
    page = std::make_unique<trend::TrendPage>();
    page->resize(trend::TrendPage::PageWidth, trend::TrendPage::PageHeight);
    page->Init();
    page->chkScaleLeft[1]->setChecked(true);
    page->chkScaleRight->setChecked(true);
    page->TimerAuswahl_Timer();
    page->optScaleTime_MouseUp(0);  // 5 minutes: a point every 0.43 s
    page->optScaleTime[0]->setChecked(true);
    page->show();
    page->Enable_TimerTrend(true);
    // Twelve trend lines are expected for the four zones of the station.
    ASSERT_EQ(page->Model().TrendLineCount, 12);

    // Live: new points of every line come in at the right edge.
    const int before = GreenIn(page->Chart().Fore(), 690, 704);
    QElapsedTimer t;
    t.start();
    // KVZ_TREND_LIVE_MS lets a look at the page run longer.
    const int liveMs = qEnvironmentVariableIsSet("KVZ_TREND_LIVE_MS") ? qEnvironmentVariableIntValue("KVZ_TREND_LIVE_MS") : 4000;
    while (t.elapsed() < liveMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage live = page->Chart().Fore();
    EXPECT_GT(GreenIn(live, 690, 704), before + 10) << "live actual-value lines at the newest columns";
    // The newest points (a tick that found several points due read them from
    // the day file, whose newest second may not be written yet).
    auto newest = [&](int line) {
        const std::vector<int16_t>& v = page->Model().TrendLines[size_t(line)].Values;
        return *std::max_element(v.end() - 5, v.end());
    };
    EXPECT_GT(newest(1), 20) << "the actual value of zone 1";
    // 220 is the device setpoint of the config and 180 the one set for zone 2.
    EXPECT_EQ(newest(2), 220) << "its setpoint";
    EXPECT_EQ(newest(5), 180) << "the setpoint of zone 2";
    Shot(page.get(), "trend-live.png");

    // The magnifier over the lines.
    page->picFore_MouseDown(QPointF(600, 300));
    Shot(page.get(), "trend-lens.png");

    // History: yesterday's file and today's (the library's own) are listed.
    ASSERT_TRUE(kvztest::WaitFor([&] { return QFile::exists(trend::DayFilePath(logs, today)); }, 10000));
    page->optMode[1]->setChecked(true);
    ASSERT_GE(page->lstHistory->count(), 2);
    // The first list entry is yesterday, shown with a leading space as dd.MM.yyyy.
    EXPECT_EQ(page->lstHistory->item(0)->text(), QLatin1Char(' ') + today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    page->lstHistory->setCurrentRow(0);
    page->optScaleTime[4]->setChecked(true);
    page->optScaleTime_MouseUp(4);  // two hours around the same time of day
    // Ending the two-hour window at 11:30 yesterday puts it over 9:30 to 11:30, which holds the
    // written 10:00 to 11:00 records; TrendEnd is cleared so the direct tick's result can be read
    // from it.
    page->Model().HistoryEnd = At(today.addDays(-1), 11, 30, 0);
    page->Model().TrendEnd = 0;
    page->Model().TimerTrend_Timer();
    EXPECT_EQ(trend::OaDay(page->Model().TrendEnd), today.addDays(-1));
    EXPECT_GT(GreenIn(page->Chart().Fore(), 0, 704), 100) << "yesterday's lines";
    Shot(page.get(), "trend-history.png");

    // Energy of that window.
    page->TabStripTrend->setCurrentIndex(1);
    ASSERT_TRUE(page->EnergyVisible());
    EXPECT_FALSE(page->lbl_P[2]->text().isEmpty());
    int blue = 0;
    const QImage energy = page->picEnergy->Image();
    // Counts bar pixels along row 605 across x 54..759 of the energy picture.
    for (int x = 54; x < 760; ++x)
        if (energy.pixel(x, 605) == trend::WinColor(0xFF0000).rgb()) ++blue;
    EXPECT_GT(blue, 200) << "bars";
    Shot(page.get(), "trend-energy.png");
    QWidget* options = page->OptionsPage();
    options->resize(900, 330);
    Shot(options, "trend-options.png");
    // gtest builds the streamed message only on failure, so reports.front() is only reached when
    // reports holds at least one entry.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
}

}  // namespace
