#pragma once

// What the trend tests share: sparse day files written the way the bus
// library writes them, a zone choice that stands in for the overview's
// bar, a fixed program clock, and a model with its buffers.

#include "support/TestSupport.h"

#include "devices/Model.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "mainwindow/OverviewApi.h"
#include "trend/DayFile.h"
#include "trend/TrendModel.h"
#include "trend/TrendTypes.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace trendtest {

using trend::NoValue;

struct Entry {
    int16_t setpoint = NoValue;
    int16_t actual = NoValue;
    int16_t output = NoValue;
    int16_t current = NoValue;
};

// A day file of full size made by one truncate (sparse, as the library
// makes it), then the records of a few seconds.
class DayFileWriter {
public:
    DayFileWriter(const QString& folder, const QDate& date, int64_t size = 280022401)
        : path_(folder + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CDB"))
    {
        QDir().mkpath(folder);
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd_ >= 0 && ::ftruncate(fd_, size) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DayFileWriter()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

    // The record of second s: every zone without values but the given ones.
    void Put(int second, const std::map<int, Entry>& zones)
    {
        uint8_t record[trend::DayRecordSize];
        std::memset(record, 0xD8, sizeof record);
        for (const auto& [zone, e] : zones) {
            uint8_t* p = record + (zone - 1) * trend::DayEntrySize;
            put16(p, e.setpoint);
            put16(p + 2, e.actual);
            std::memset(p + 4, 0, 4);
            put16(p + 8, e.output);
            put16(p + 10, e.current);
        }
        ::pwrite(fd_, record, sizeof record, off_t(trend::DayRecordsOffset + int64_t(second) * trend::DayRecordSize));
        const uint8_t one = 1;
        ::pwrite(fd_, &one, 1, second);
    }
    // Every second of [from, to] with the same zone values.
    void Fill(int from, int to, const std::map<int, Entry>& zones)
    {
        for (int s = from; s <= to; ++s) Put(s, zones);
    }

private:
    static void put16(uint8_t* p, int16_t v)
    {
        p[0] = uint8_t(uint16_t(v) & 0xFF);
        p[1] = uint8_t(uint16_t(v) >> 8);
    }
    QString path_;
    int fd_ = -1;
};

// The overview's zone choice of the trend page: the boxes as a test sets
// them; ZoneSelection(0) holds the zones of the ticked groups (or the one
// zone of the single-zone box).
// The boxes as the tests set them.
struct TrendBoxes {
    std::array<bool, 10> Ticked{};
    std::array<QString, 10> Captions;
    bool SingleZoneDown = false;
    int16_t SingleZone = 0;
};

class ChoiceStandIn : public OverviewApi {
public:
    TrendBoxes boxes;
    ZoneChoice choice;
    int rebuilds = 0;

    ChoiceStandIn() { SetOverview(this); }
    ~ChoiceStandIn() override { SetOverview(nullptr); }

    const ZoneChoice& ZoneSelection(int page) override
    {
        static ZoneChoice none;
        return page == ChoiceTrend ? choice : none;
    }
    void CheckSelectedZones(int page) override
    {
        if (page != ChoiceTrend) return;
        ++rebuilds;
        choice.Selected.assign(size_t(ZoneCount) + 1, false);
        choice.Count = 0;
        for (int z = 1; z <= ZoneCount; ++z) {
            bool on = false;
            if (boxes.SingleZoneDown)
                on = z == boxes.SingleZone;
            else
                on = boxes.Ticked[Zones(z).GRUPPE()] || (boxes.Ticked[9] && Zones(z).IsMarked);
            choice.Selected[size_t(z)] = on;
            if (on) ++choice.Count;
        }
    }
    ZoneChoiceBoxes ZoneChoiceState(int page) const override
    {
        ZoneChoiceBoxes b;
        if (page != ChoiceTrend) return b;
        for (size_t i = 0; i < b.value.size(); ++i) {
            b.value[i] = boxes.Ticked[i] ? 1 : 0;
            b.visible[i] = true;
        }
        b.caption = boxes.Captions;
        b.single = boxes.SingleZoneDown;
        b.zone = boxes.SingleZone;
        return b;
    }
};

// A date and time as the program clock shows it.
inline double At(const QDate& d, int h, int m, int s, int ms = 0)
{
    return trend::OaFromDateTime(QDateTime(d, QTime(h, m, s, ms)));
}

// A model of the fixed chart (704 points) with a clock the test moves.
struct ModelRig {
    trend::TrendModel model;
    double clock = 0;  // automation date

    ModelRig()
    {
        model.programClock = [this] { return clock; };
        model.secondsClock = [this] { return trend::SecondsOfDay(clock); };
        model.Init(706, 612);
    }
    // Zones 1..n in group 0 ("without group"), named "Z<n>".
    static void Zones1To(int n)
    {
        for (int z = 1; z <= n; ++z) {
            Zones(z).ZoneName = QStringLiteral("Z%1").arg(z);
            Zones(z).SetGRUPPE(0);
        }
    }
};

}  // namespace trendtest
