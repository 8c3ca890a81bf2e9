// Alarms that come and go on the assembled station, the real bus library and
// the simulator as a process of its own: a hundred faults of different kinds
// on different zones and controllers, each seen coming and seen going — its
// event row, the status bar, the zone's tile, the alarm pop-up and the
// failure-time top ten. One fault goes while the next comes, on another
// controller and with another text, so that a hundred fit into about a
// minute without blurring what each one shows.

#include "support/StationSupport.h"

#include "EndStation.h"

#include "alarms/AlarmPopUp.h"
#include "alarms/AlarmsPages.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/StationHooks.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StatusBar.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/StatusSink.h"
#include "overview/ZoneOverview.h"
#include "station/mMain.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kvztest;

namespace {

// Three controllers of the current series (a master with a slave, a master
// of its own) and one older controller read through the short status words;
// every zone in control at its setpoint from the start.
const char* const kStation =
    "[STATION]\nAmbient=21\n"
    "[DEVICE_01]\nMaster=1\nZones=8\nMode=2\nSetpoint=200\nStartTemp=200\n"
    "[DEVICE_02]\nMaster=1\nZones=8\nMode=2\nSetpoint=200\nStartTemp=200\n"
    "[DEVICE_03]\nMaster=3\nZones=8\nMode=2\nSetpoint=200\nStartTemp=200\n"
    "[DEVICE_04]\nType=KVZ\nMaster=4\nZones=6\nProtocol=360\nHex=0\nAZ=40\nMode=2\nSetpoint=200\nStartTemp=200\n";

// Simulated time runs this much faster, so that a zone let go from a forced
// temperature settles within a few tenths of a second.
constexpr int kSpeed = 10;
// Below the setpoint of 200 by more than the band of 15, with room for the
// heating between two turns of the test while it is held there.
constexpr const char* kForcedTemp = "175";
// What the operator must see within this after an alarm came or went.
constexpr qint64 kSeenWithinMs = 2000;

enum class Kind { SensorBreak, Deviation, Silent };

struct Fault {
    Kind kind;
    int address;
    int channel;  // the zone looked at (for Silent: every zone of the controller)
};

// The hundred faults: sensor breaks and deviations by a forced temperature on
// the current controllers and on the older one, and a controller that falls
// silent and answers again; two faults in a row are never of one kind nor on
// one controller.
Fault Plan(int i) {
    static const Kind pattern[10] = {Kind::SensorBreak, Kind::Deviation,   Kind::SensorBreak, Kind::Deviation,
                                     Kind::Silent,      Kind::Deviation,   Kind::SensorBreak, Kind::Deviation,
                                     Kind::SensorBreak, Kind::Silent};
    const int address = 1 + i % 4;
    const int zones = address == 4 ? 6 : 8;
    return {pattern[i % 10], address, 1 + (i / 4 * 3) % zones};
}

class AlarmComeAndGo : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        dirs = std::make_unique<StationDirs>();
        sim = std::make_unique<SimulatorProcess>();
        const QString config = dirs->work + "/sim.ini";
        ASSERT_TRUE(WriteAll(config, kStation));
        ASSERT_TRUE(sim->Start({"--config", config}));
        ASSERT_EQ(sim->Control("SPEED " + std::to_string(kSpeed) + "\n").rfind("OK", 0), 0u);
        ResetProgramState();
        MainState::Reset();
        answers = std::make_unique<Answers>();
        ASSERT_TRUE(WriteAll(dirs->program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + dirs->work + "\r\n").toUtf8()));
        // A silent controller costs two attempts of this time-out per request.
        ASSERT_TRUE(WriteAll(dirs->work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\nTIMEOUT=60\r\nRETRY=2\r\n"
                                                      "[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n"));
        mMain::SetProcessExit([](int) {});
        mMain::SetProgramFolder(dirs->program);
        ASSERT_TRUE(mMain::Main()) << answers->ReportsText();
        form = dynamic_cast<MainWindow*>(main_form());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(ZoneCount, 30);
        form->SetMainTab(TabOverview);
        QWidget* page = Overview().OverviewPage();
        ASSERT_NE(page, nullptr);
        overview = qobject_cast<ZoneOverview*>(page);
        if (!overview)
            overview = page->findChild<ZoneOverview*>();
        ASSERT_NE(overview, nullptr);
        pages = dynamic_cast<AlarmsPages*>(&Alarms());
        ASSERT_NE(pages, nullptr);
        for (int z = 1; z <= ZoneCount; ++z)
            zonesOf[Zones(z).GerAdr].push_back(z);
    }
    void TearDown() override {
        EndStation();
        answers.reset();
        sim.reset();
        dirs.reset();
    }

    static void Poll() {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(3);
    }

    // The simulator's alarm word of a zone.
    int SimAlarm(int address, int channel) {
        const std::string word = SimulatorProcess::Field(sim->Control("ZONE " + std::to_string(address) + " " +
                                                                      std::to_string(channel) + "\n"),
                                                         "alarm");
        return word.empty() ? -1 : std::stoi(word, nullptr, 16);
    }
    void Send(const std::string& line) { ASSERT_EQ(sim->Control(line + "\n").rfind("OK", 0), 0u) << line; }

    // The first value of a query on the event database, on a connection of
    // the test's own opened for each query: the station's compaction at its
    // first clock tick puts a new file in place. Nothing without a row.
    static std::optional<QVariant> Read(const QString& sql, const QVariantList& values) {
        const QString name = QStringLiteral("come-and-go");
        std::optional<QVariant> result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(kvzDatabase::DB_Path());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                if (q.exec() && q.next())
                    result = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }
    // The zone's last alarm row since then: -1 none, 0 open, 1 closed.
    static int RowState(int zone, double since) {
        const auto geht = Read(QStringLiteral("SELECT Geht FROM LOG WHERE Typ = 2 AND Adr = ? AND Kommt >= ? "
                                              "ORDER BY rowid DESC LIMIT 1"),
                               {zone, since});
        return !geht ? -1 : geht->isNull() ? 0 : 1;
    }
    // The alarm rows of this run that are open.
    static int OpenRows() {
        const auto n = Read(QStringLiteral("SELECT count(*) FROM LOG WHERE Typ = 2 AND Geht IS NULL AND Kommt >= ?"),
                            {kvzDatabase::DB_OpenTime().toDouble()});
        return n ? n->toInt() : -1;
    }

    // What the zone's tile shows in the phase in which an alarm code takes
    // the place of the value.
    QString TileInMarkerPhase(int zone) {
        const uint8_t phase = BlinkPhase;
        BlinkPhase = 3;
        Overview().RefreshValues();
        const QString shown = overview->TileOf(zone).x->caption();
        BlinkPhase = phase;
        return shown;
    }
    // The texts of the alarm pop-up's bars.
    static std::vector<std::string> PopUpBars() {
        AlarmPopUpModel popUp(StationAlarmSource());
        popUp.Draw(AlarmPopUpModel::WidthPx);
        std::vector<std::string> bars;
        for (const AlarmPopUpModel::Bar& b : popUp.Bars())
            bars.push_back(b.text.toStdString());
        return bars;
    }
    // The caption of the zone's row in the top ten, empty without one.
    QString TopTenRow(int zone) {
        pages->TopTenModel().Refresh(ZoneCount);
        for (const TopTen::Row& r : pages->TopTenModel().RowsShown())
            if (r.tag == zone)
                return r.caption;
        return {};
    }
    QString StatusBarAlarm() const { return form->statusBar()->ItemText(ItemAlarm); }

    std::unique_ptr<StationDirs> dirs;
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<Answers> answers;
    MainWindow* form = nullptr;
    ZoneOverview* overview = nullptr;
    AlarmsPages* pages = nullptr;
    std::map<int, std::vector<int>> zonesOf;  // bus address -> zone numbers
};

TEST_F(AlarmComeAndGo, AHundredFaultsAreEachSeenComingAndGoing) {
    const QString idle = AlarmLUT.back().Text;
    ASSERT_TRUE(WaitFor([&] { return OpenRows() == 0 && StatusBarAlarm() == idle; }, 15000))
        << OpenRows() << " rows open, status bar " << StatusBarAlarm().toStdString();

    // One fault on its way: the moments its alarm came and went at the
    // controller and were seen at the station.
    struct Live {
        int number = 0;
        Fault fault{};
        QString text, code;
        int zone = 0;
        std::vector<int> zones;  // whose rows it opens
        std::string where;       // "<address> <channel>"
        double since = 0;        // rows of this fault came after it
        double timeBefore = 0;
        qint64 sent = -1, came = -1, opened = -1, shown = -1, shownFrom = -1;
        qint64 ending = -1, ended = -1, closed = -1, hidden = -1;
        std::string Name() const {
            return "fault " + std::to_string(number) + " (" + text.toStdString() + " at controller " +
                   std::to_string(fault.address) + ", zone " + std::to_string(zone) + ")";
        }
    };
    auto begin = [&](int n) {
        Live f;
        f.number = n;
        f.fault = Plan(n);
        const int16_t i = f.fault.kind == Kind::Silent      ? int16_t(0)
                          : f.fault.kind == Kind::Deviation ? kvzAlarms::MostSignificantAlarmNo(0x0200, 2)
                                                            : kvzAlarms::MostSignificantAlarmNo(0x0008, 2);
        f.text = AlarmLUT[size_t(i)].Text;
        f.code = AlarmLUT[size_t(i)].Code;
        f.zone = zonesOf[f.fault.address][size_t(f.fault.channel - 1)];
        f.zones = f.fault.kind == Kind::Silent ? zonesOf[f.fault.address] : std::vector<int>{f.zone};
        f.where = std::to_string(f.fault.address) + " " + std::to_string(f.fault.channel);
        f.since = kvzDatabase::DayNumber(kvzDatabase::Now()) - 1.0 / 86400.0;
        f.timeBefore = Zones(f.zone).AlarmZeit;
        switch (f.fault.kind) {
        case Kind::SensorBreak: Send("FAULT " + f.where + " SENSORBREAK 1"); break;
        case Kind::Deviation: Send("SET " + f.where + " TEMP " + kForcedTemp); break;
        case Kind::Silent: Send("SILENT " + std::to_string(f.fault.address) + " 1"); break;
        }
        return f;
    };
    auto end = [&](Live& f, qint64 now) {
        switch (f.fault.kind) {
        case Kind::SensorBreak: Send("FAULT " + f.where + " SENSORBREAK 0"); break;
        case Kind::Deviation: Send("SET " + f.where + " TEMP 200"); break;  // released at its setpoint
        case Kind::Silent: Send("SILENT " + std::to_string(f.fault.address) + " 0"); break;
        }
        f.ending = now;
    };
    auto rowsAre = [](const Live& f, int state) {
        return std::all_of(f.zones.begin(), f.zones.end(), [&](int z) { return RowState(z, f.since) == state; });
    };

    qint64 worstCome = 0, worstGo = 0, sumCome = 0, sumGo = 0;
    struct Stopped {
        int zone;
        double time;
        QString topTen;
    };
    std::vector<Stopped> stopped;  // the zones whose alarm went last
    // The fault that comes, the one that goes meanwhile, and the one before
    // it while the status bar may still show it.
    std::optional<Live> coming, going, gone;
    // What the status bar showed of a fault, judged when it leaves.
    auto judgeStatusBar = [&](const Live& f) {
        EXPECT_TRUE(f.shown >= 0 && f.shown - f.shownFrom <= kSeenWithinMs)
            << f.Name() << ": shown in the status bar " << f.shown - f.shownFrom << " ms after it came";
        EXPECT_TRUE(f.hidden >= 0 && f.hidden - f.ended <= kSeenWithinMs)
            << f.Name() << ": still in the status bar " << f.hidden - f.ended << " ms after it went";
    };
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n <= 100; ++n) {
        // The fault that came now goes, and the next one comes; a controller
        // falls silent only once the other fault has gone, since every
        // request to it waits out its time-out and slows the whole bus.
        if (coming) {
            if (gone) {
                judgeStatusBar(*gone);
                gone.reset();
            }
            if (going && going->hidden < 0)
                gone = std::move(going);
            else if (going)
                judgeStatusBar(*going);
            end(*coming, clock.elapsed());
            going = std::move(coming);
            coming.reset();
        }
        bool startLater = n < 100 && Plan(n).kind == Kind::Silent && going;
        if (n < 100 && !startLater) {
            coming = begin(n);
            coming->sent = clock.elapsed();
        }
        ASSERT_FALSE(HasFatalFailure());
        for (;;) {
            Poll();
            const qint64 now = clock.elapsed();
            if (startLater && going->closed >= 0) {
                startLater = false;
                coming = begin(n);
                coming->sent = now;
                ASSERT_FALSE(HasFatalFailure());
            }
            const QString bar = StatusBarAlarm();
            if (coming) {
                Live& c = *coming;
                const Kind k = c.fault.kind;
                // Held while it stands: a sensor break at the setpoint's
                // temperature (it must not cool into a deviation), a
                // deviation below the band.
                if (k != Kind::Silent)
                    Send("SET " + c.where + " TEMP " + (k == Kind::Deviation ? kForcedTemp : "200"));
                if (c.came < 0 && (k == Kind::Silent || SimAlarm(c.fault.address, c.fault.channel) > 0))
                    c.came = c.shownFrom = now;
                if (c.came >= 0 && c.opened < 0 && rowsAre(c, 0)) {
                    c.opened = now;
                    SCOPED_TRACE(c.Name());
                    EXPECT_EQ(TileInMarkerPhase(c.zone), c.code);
                    if (k != Kind::Silent) {
                        // Switched-on zones only: a silent controller's zones count as off.
                        const auto bars = PopUpBars();
                        EXPECT_NE(std::find(bars.begin(), bars.end(), "(1x)  " + c.text.toStdString()), bars.end());
                        EXPECT_GT(Zones(c.zone).AlarmZeit, c.timeBefore);
                    }
                }
            }
            if (going) {
                Live& g = *going;
                if (g.ended < 0 && (g.fault.kind == Kind::Silent || SimAlarm(g.fault.address, g.fault.channel) == 0))
                    g.ended = now;
                if (g.ended >= 0 && g.closed < 0 && rowsAre(g, 1)) {
                    g.closed = now;
                    // The status bar shows the most significant alarm: the
                    // coming one may wait there for this one.
                    if (coming && coming->came >= 0)
                        coming->shownFrom = std::max(coming->came, now);
                    SCOPED_TRACE(g.Name());
                    EXPECT_NE(TileInMarkerPhase(g.zone), g.code);
                    for (const std::string& b : PopUpBars())
                        EXPECT_EQ(b.find(g.text.toStdString()), std::string::npos) << b;
                    // The zones before it stopped counting when their alarm went.
                    for (const Stopped& z : stopped) {
                        if (coming && std::find(coming->zones.begin(), coming->zones.end(), z.zone) != coming->zones.end())
                            continue;
                        EXPECT_EQ(Zones(z.zone).AlarmZeit, z.time) << "zone " << z.zone;
                        // A zone may have left the ten; one that stays shows the same time.
                        if (const QString row = TopTenRow(z.zone); !row.isEmpty() && !z.topTen.isEmpty())
                            EXPECT_EQ(row.toStdString(), z.topTen.toStdString()) << "zone " << z.zone;
                    }
                    stopped.clear();
                    for (int z : g.zones)
                        stopped.push_back({z, Zones(z).AlarmZeit, TopTenRow(z)});
                }
            }
            for (std::optional<Live>* f : {&coming, &going, &gone}) {
                if (!*f)
                    continue;
                Live& l = **f;
                if (l.came >= 0 && l.shown < 0 && bar == l.text)
                    l.shown = now;
                if (l.closed >= 0 && l.hidden < 0 && bar != l.text)
                    l.hidden = now;
            }
            // Done when the one came and the other went, or one of them is late.
            const bool cameSeen = !coming ? !startLater : coming->opened >= 0;
            const bool wentSeen = !going || going->closed >= 0;
            if (cameSeen && wentSeen)
                break;
            const bool comeLate = coming && (coming->came < 0 ? now - coming->sent > 3000
                                                              : now - coming->came > kSeenWithinMs);
            const bool goLate = going && (going->ended < 0 ? now - going->ending > 10000
                                                           : now - going->ended > kSeenWithinMs);
            if ((!cameSeen && comeLate) || (!wentSeen && goLate))
                break;
        }
        if (coming) {
            const Live& c = *coming;
            ASSERT_GE(c.came, 0) << c.Name() << ": the simulator never had it";
            ASSERT_GE(c.opened, 0) << c.Name() << ": no row open " << clock.elapsed() - c.came << " ms after it came";
            EXPECT_LE(c.opened - c.came, kSeenWithinMs) << c.Name();
            worstCome = std::max(worstCome, c.opened - c.came);
            sumCome += c.opened - c.came;
        }
        if (going) {
            const Live& g = *going;
            ASSERT_GE(g.ended, 0) << g.Name() << ": the simulator kept it";
            ASSERT_GE(g.closed, 0) << g.Name() << ": row still open " << clock.elapsed() - g.ended
                                   << " ms after it went";
            EXPECT_LE(g.closed - g.ended, kSeenWithinMs) << g.Name();
            worstGo = std::max(worstGo, g.closed - g.ended);
            sumGo += g.closed - g.ended;
        }
    }
    // The last ones leave the status bar.
    for (std::optional<Live>* f : {&going, &gone}) {
        if (!*f)
            continue;
        Live& l = **f;
        WaitFor([&] { return StatusBarAlarm() != l.text; }, int(kSeenWithinMs));
        if (l.hidden < 0 && StatusBarAlarm() != l.text)
            l.hidden = clock.elapsed();
        judgeStatusBar(l);
    }
    ASSERT_TRUE(WaitFor([&] { return StatusBarAlarm() == idle; }, int(kSeenWithinMs)));
    EXPECT_EQ(OpenRows(), 0);
    EXPECT_TRUE(PopUpBars().empty());
    EXPECT_TRUE(answers->reports.empty()) << answers->ReportsText();
    std::printf("100 faults in %.1f s; rows opened after %lld ms on average, %lld ms at most; closed after %lld ms "
                "on average, %lld ms at most\n",
                double(clock.elapsed()) / 1000.0, static_cast<long long>(sumCome / 100),
                static_cast<long long>(worstCome), static_cast<long long>(sumGo / 100),
                static_cast<long long>(worstGo));
}

}  // namespace
