#include "ModelTestSupport.h"

namespace {

class ZoneTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        Controllers(1, {2});
        Devices(1).SetTemperaturEinheit(1);
        db = work.filePath("STOER.MDB");
        kvzDatabase::SetDB_Path(db);
        zone = &Zones(1);
    }

    // The controller's record of zone 1 as the library delivers it.
    void Cache(int16_t status, int16_t alarm, int16_t setpoint, int16_t actual = 200) {
        ZoneValueRecord& r = bus.Record(1, 1);
        r.ZoneStatus = status;
        r.Alarm = alarm;
        r.P[0] = setpoint;
        r.Actual = actual;
    }
    // One device phase, half a second after the last.
    void Phase() {
        clock += 0.5;
        zone->Refresh_DDE();
    }
    std::vector<LogRow> Rows() {
        PeekDb peek(db);
        return peek.Rows();
    }
    int16_t LastIndex() const { return int16_t(AlarmLUT.size() - 1); }

    QString db;
    clsKVZ_Zone* zone = nullptr;
};

TEST_F(ZoneTest, InitGivesIdentityNameAndEmptyValues) {
    clsKVZ_Zone& z = Zones(7);
    z.AlarmZeit = 12;
    z.Init(7, 3, 2);
    EXPECT_EQ(z.ZoneNumber, 7);
    EXPECT_EQ(z.GerAdr, 3);
    EXPECT_EQ(z.GerZon, 2);
    EXPECT_EQ(z.ZoneName, "Zone 007");
    EXPECT_EQ(z.AlarmZeit, 0);
    EXPECT_EQ(z.Sollwert(), NoValue);
    EXPECT_EQ(z.Istwert(), NoValue);
    EXPECT_EQ(z.Betriebsart(), 0);
    EXPECT_EQ(z.GRUPPE(), 0);
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneTest, StatusWordGivesModeAndTuningState) {
    struct Case {
        int16_t status;
        int mode, tuning;
    } cases[] = {{0x0003, 1, 0}, {0x00A2, 2, 10}, {0x0001, 1, 0}, {0x0010, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Cache(c.status, 0, 200);
        Phase();
        EXPECT_EQ(zone->Betriebsart(), c.mode);
        EXPECT_EQ(zone->AP_Status(), c.tuning);
    }
}

TEST_F(ZoneTest, OfflineGivesTheSubstituteRecordAndClosesTheAlarm) {
    Cache(0x0002, 0x0400, 200);
    bus.Record(1, 1).P[5] = 3;
    Phase();
    ASSERT_NE(zone->GetMaxAlarm(), LastIndex());
    ASSERT_EQ(Rows().size(), 1u);

    IsOnline = 0;
    Phase();
    EXPECT_EQ(zone->Istwert(), NoValue);
    EXPECT_EQ(zone->Sollwert(), NoValue);
    EXPECT_EQ(zone->Parameter(5), 0);
    EXPECT_EQ(zone->Betriebsart(), 0);
    // Entry 0 of the table reads zone words too: the zone shows the
    // communication error, and the open alarm was closed for it.
    EXPECT_EQ(zone->GetMaxAlarm(), 0);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].geht.isNull());
    EXPECT_EQ(rows[1].meldung, AlarmLUT[0].Text);
    Phase();
    EXPECT_EQ(Rows().size(), 2u);

    // With an entry 0 for controller words only, the zone ends without alarm.
    AlarmLUT[0].AlarmClass = 1;
    IsOnline = 255;
    Phase();
    IsOnline = 0;
    Phase();
    EXPECT_EQ(zone->GetMaxAlarm(), LastIndex());
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneTest, ControllerWithCommunicationErrorGivesTheSubstituteRecord) {
    Cache(0x0002, 0, 200);
    Devices(1).SetDeviceStatus(0x8000);
    Phase();
    EXPECT_EQ(zone->AlarmDetails(), int16_t(0x8000));
    EXPECT_EQ(zone->Istwert(), NoValue);
    EXPECT_TRUE(zone->IsCOMError());
}

TEST_F(ZoneTest, StatusNoValueShowsTheCommunicationEntry) {
    Cache(0x0002, 0x0400, 200);
    Phase();
    Phase();
    const double before = zone->AlarmZeit;
    Cache(NoValue, NoValue, 210);  // nothing known of the zone
    Phase();
    EXPECT_EQ(zone->GetMaxAlarm(), 0);
    EXPECT_EQ(zone->Betriebsart(), 2);  // kept
    EXPECT_EQ(zone->AlarmZeit, before);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);  // the deviation alarm, then the communication entry; no setpoint event
    EXPECT_EQ(rows[1].typ, 2);
    EXPECT_EQ(rows[1].meldung, AlarmLUT[0].Text);
}

TEST_F(ZoneTest, SetpointChangesAreLoggedOnlyForZonesThatCount) {
    struct Case {
        const char* name;
        int16_t status, from, to;
        bool logged;
    } cases[] = {
        {"active in mode 1", 0x0001, 200, 210, true},
        {"from NoValue", 0x0001, NoValue, 210, false},
        {"to NoValue", 0x0001, 200, NoValue, false},
        {"mode 0", 0x0000, 200, 210, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvzDatabase::Reset();
        QFile::remove(db);
        kvzDatabase::SetDB_Path(db);
        zone->Init(1, 1, 1);
        Cache(c.status, 0, c.from);
        Phase();
        Cache(c.status, 0, c.to);
        Phase();
        const auto rows = Rows();
        if (c.logged) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].typ, 1);
            EXPECT_EQ(rows[0].quelle, "Zone 001");
            EXPECT_EQ(rows[0].adr, 1);
            EXPECT_EQ(rows[0].meldung, QString::fromUtf8("Sollwertänderung von 200 °C auf 210 °C"));
        } else {
            EXPECT_TRUE(rows.empty());
        }
    }
}

TEST_F(ZoneTest, AlarmChangesAreLoggedOnce) {
    Cache(0x0002, 0x0400, 200);
    Phase();
    Phase();  // the same alarm word again
    Cache(0x0002, 0x0C00, 200);  // 0x0800 does not count in mode 2
    const int16_t index = zone->GetMaxAlarm();
    Phase();  // another word, the same most significant entry
    EXPECT_EQ(zone->GetMaxAlarm(), index);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].meldung, AlarmLUT[size_t(index)].Text);

    Cache(0x0000, 0x0C00, 200);  // mode 0: the alarm no longer counts
    Phase();
    EXPECT_EQ(zone->GetMaxAlarm(), LastIndex());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);  // closed only
    EXPECT_FALSE(rows[0].geht.isNull());
}

// A zone that is rebuilt (a new identification, the offline set) or leaves
// the model closes the row it opened, at that moment, under the name it had.
TEST_F(ZoneTest, ARebuiltZoneClosesItsOpenRowAtThatMoment) {
    struct Case {
        const char* name;
        bool online;
        int16_t alarm;
        const char* message;
    } cases[] = {
        {"an alarm of the controller", true, 0x0400, "Positive Temp.-Abweichung"},
        {"the communication error of the offline station", false, 0, "Kommunikationsfehler"},
    };
    const QDateTime came(QDate(2026, 3, 15), QTime(10, 0, 0));
    const QDateTime rebuilt = came.addSecs(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvzDatabase::Reset();
        QFile::remove(db);
        kvzDatabase::SetClock([&] { return came; });
        kvzDatabase::SetDB_Path(db);
        IsOnline = c.online ? 255 : 0;
        zone->Init(1, 1, 1);
        zone->ZoneName = QStringLiteral("Düse links");
        Cache(0x0002, c.alarm, 200);
        Phase();
        ASSERT_EQ(Rows().size(), 1u);
        ASSERT_TRUE(Rows()[0].geht.isNull());

        kvzDatabase::SetClock([&] { return rebuilt; });
        zone->Init(1, 1, 1);
        auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].quelle, QStringLiteral("Düse links"));
        EXPECT_EQ(rows[0].meldung, QString::fromUtf8(c.message));
        EXPECT_DOUBLE_EQ(rows[0].geht.toDouble(), kvzDatabase::DayNumber(rebuilt));

        // Rebuilt again without a row: nothing to write.
        NewLogData = false;
        zone->Init(1, 1, 1);
        EXPECT_FALSE(NewLogData);
        IsOnline = 255;
        Cache(0x0002, 0, 200);
        Phase();
        EXPECT_EQ(Rows().size(), 1u);
    }
    kvzDatabase::SetClock({});
    EXPECT_TRUE(NoReports());
}

// What the zone shows as its alarm is what its rows say, also when the mode
// changes under an alarm word that stays.
TEST_F(ZoneTest, AZoneSwitchedOnWithABrokenSensorOpensItsRow) {
    Cache(0x0000, 0x0808, 200);  // switched off: a broken sensor does not count
    Phase();
    Phase();
    EXPECT_EQ(zone->GetMaxAlarm(), LastIndex());
    EXPECT_TRUE(Rows().empty());

    Cache(0x0002, 0x0808, 200);  // switched on: the same word now is an alarm
    Phase();
    const int16_t index = zone->GetMaxAlarm();
    ASSERT_NE(index, LastIndex());
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].meldung, AlarmLUT[size_t(index)].Text);
    EXPECT_TRUE(rows[0].geht.isNull());
    Phase();
    EXPECT_GT(zone->AlarmZeit, 0);

    // The alarm of a zone that does not count (setpoint 0) writes nothing,
    // phase after phase.
    zone->Init(1, 1, 1);
    ASSERT_FALSE(Rows()[0].geht.isNull());
    Cache(0x0002, 0, 0);
    Phase();
    Cache(0x0002, 0x0400, 0);
    NewLogData = false;
    Phase();
    Phase();
    EXPECT_FALSE(NewLogData);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(ZoneTest, AlarmTimeGrowsByRealTimeOnlyWhileAnAlarmStands) {
    Cache(0x0002, 0, 200);
    Phase();
    Phase();
    EXPECT_EQ(zone->AlarmZeit, 0);  // switched on and active, but no alarm

    Cache(0x0002, 0x0400, 200);
    Phase();  // the alarm comes: the half second before it counts
    clock += 0.3;
    zone->Refresh_DDE();
    clock += 1.2;
    zone->Refresh_DDE();
    EXPECT_DOUBLE_EQ(zone->AlarmZeit, 0.5 + 0.3 + 1.2);

    clock += 3600;  // a stopped cycle is no alarm time
    zone->Refresh_DDE();
    EXPECT_DOUBLE_EQ(zone->AlarmZeit, 2.0 + 5.0);

    Cache(0x0002, 0, 200);
    Phase();
    Phase();
    EXPECT_DOUBLE_EQ(zone->AlarmZeit, 7.0);
}

TEST_F(ZoneTest, RelevanceFilterFollowsModeAndSetpoint) {
    struct Case {
        const char* name;
        int16_t status, setpoint, alarm, relevant;
        int unit;
    } cases[] = {
        {"switched-off setpoint", 0x0001, 0, 0x0808, 0x0000, 1},
        {"active, mode 1", 0x0001, 200, 0x0808, 0x0800, 1},
        {"active, mode 2", 0x0002, 200, 0x0808, 0x0008, 1},
        {"mode 0 keeps 0xA0D5", 0x0000, 200, int16_t(0xFFF7), int16_t(0xA0D5), 1},
        {"32 is off in degrees F", 0x0001, 32, 0x0808, 0x0000, 2},
        {"0 is on in degrees F", 0x0001, 0, 0x0808, 0x0800, 2},
        {"no alarm", 0x0002, 200, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHooks::SetTemperatureUnit(c.unit);
        zone->Init(1, 1, 1);
        Cache(c.status, c.alarm, c.setpoint);
        Phase();
        EXPECT_EQ(zone->AlarmDetails_Percolated(), c.relevant);
    }
}

TEST_F(ZoneTest, SmallProperties) {
    ZoneValueRecord& r = bus.Record(1, 1);
    r.ZoneStatus = 0x0004;
    r.P[9] = 0;
    r.HeaterCurrent = 125;
    r.P[0] = 200;
    Phase();
    EXPECT_TRUE(zone->IsMonitoringZone());
    EXPECT_FLOAT_EQ(zone->Heizstrom(), 12.5f);
    r.ZoneStatus = NoValue;
    r.HeaterCurrent = NoValue;
    Phase();
    EXPECT_FALSE(zone->IsMonitoringZone());
    EXPECT_FLOAT_EQ(zone->Heizstrom(), -10024.0f);
    r.ZoneStatus = 0x0300;
    Phase();
    EXPECT_TRUE(zone->IsStandbyEnable());
    EXPECT_TRUE(zone->IsBoostEnable());
    EXPECT_EQ(zone->TemperaturEinheitString(), QString::fromUtf8("°C"));

    zone->SetGRUPPE(9);
    EXPECT_EQ(zone->GRUPPE(), 0);
    zone->SetGRUPPE(3);
    EXPECT_EQ(zone->GRUPPE(), 0);  // group 3 not in use
    GroupInfos(3).UseGroup = true;
    GroupInfos(3).Standbyval = 150;
    EXPECT_EQ(zone->GRUPPE(), 3);
    EXPECT_TRUE(zone->StandbyValue());
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneTest, WritesGoToTheZonesOwnControllerAndChannel) {
    Zones(2).SetKVZValue(0, 230);
    Zones(2).SetBetriebsart(2);
    bus.Record(1, 2).P[9] = 0;
    Zones(2).Refresh_DDE();
    Zones(2).SetIsMonitoringZone(0);  // unchanged: nothing sent
    Zones(2).SetIsMonitoringZone(1);
    IsOnline = 0;
    Zones(2).SetIsMonitoringZone(0);  // offline: nothing sent
    const std::vector<ModelBus::Write> expected = {{1, 2, 0, 230}, {1, 2, 2001, 2}, {1, 2, 9, 1}};
    EXPECT_EQ(bus.writes, expected);
    EXPECT_EQ(Zones(2).Sollwert(), 230);  // from the cache, after the refresh
}

TEST_F(ZoneTest, ParameterSetSendsOnlyAChangedValue) {
    bus.Record(1, 1).P[4] = 80;
    zone->SetParameter(4, 80);
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_EQ(zone->Parameter(4), 80);  // copied from the cache
    zone->SetParameter(4, 90);
    ASSERT_EQ(bus.writes.size(), 1u);
    EXPECT_EQ(bus.writes[0], (ModelBus::Write{1, 1, 4, 90}));
    zone->SetParameter(4, NoValue);  // never sent
    EXPECT_EQ(bus.writes.size(), 1u);
}

TEST_F(ZoneTest, ParameterNumberOutsideTheRecordIsReported) {
    EXPECT_EQ(zone->Parameter(36), 0);
    zone->SetParameter(36, 5);
    zone->SetParameter(-1, 5);
    EXPECT_EQ(bus.getValExCalls, 0);
    EXPECT_TRUE(bus.writes.empty());
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].module, "clsKVZ_Zone");
    EXPECT_EQ(reports[0].procedure, "Parameter [GET]");
    EXPECT_EQ(reports[0].number, 9);
    EXPECT_EQ(reports[1].procedure, "Parameter [LET]");
}

TEST_F(ZoneTest, ZoneAndGroupIndexesAreChecked) {
    EXPECT_THROW(Zones(0), ErrPtnr::Failure);
    EXPECT_THROW(Zones(271), ErrPtnr::Failure);
    EXPECT_THROW(GroupInfos(9), ErrPtnr::Failure);
    // A zone of an address outside the controller table reports, it does not crash.
    Zones(3).Init(3, 9, 1);
    Zones(3).Refresh_DDE();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "Refresh_DDE");
    EXPECT_EQ(reports[0].number, 9);
}

}  // namespace
