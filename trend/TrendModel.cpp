/*
 * Holds the trend page's state and logic. This covers which zone and kind each line shows, the
 * per-column values of every line, the time window (live or history), the value-axis scaling, the
 * zoom band on the time axis, and the command bar animation. Values come from per-day log files,
 * or for a single new point from the zones' live readings. TrendEnd == 0 is the shared signal that
 * the window must be rebuilt: the span, scroll and mode handlers set it, and the next
 * TimerTrend_Timer tick then calls FullDraw. Painting is delegated to View(). Each method runs its
 * work in numbered ErrPtnr steps, and a failed step ends the method, skipping the later ones.
 */
#include "trend/TrendModel.h"

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "mainwindow/OverviewApi.h"
#include "trend/DayFile.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trend {

namespace {

// Module name reported by every ErrPtnr::Proc in this file.
const QString kModule = QStringLiteral("main_form");

// One fixed colour per kind, used when lines are not coloured by group. An unknown kind gets 0.
int32_t KindLineColour(int16_t kind)
{
    switch (kind) {
    case KindActual: return ActualColour;
    case KindSetpoint: return SetpointColour;
    case KindOutput: return OutputLineColour;
    default: return 0;
    }
}

// Raises a subscript error for a zone outside 1..MaxLines before it is used as an index.
void CheckZone(int z)
{
    if (z < 1 || z > MaxLines) ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
}

}  // namespace

TrendModel::TrendModel()
{
    // Slot 0 is unused, so lines are indexed from 1 to TrendLineCount.
    TrendLines.resize(MaxLines + 1);
    // secondsClock gives the local seconds since midnight, which the timer compares with
    // LastTrendTick. programClock prefers the station's time when it is known.
    secondsClock = [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; };
    programClock = [] {
        return OaFromDateTime(StationNow.isValid() ? StationNow : QDateTime::currentDateTime());
    };
}

double TrendModel::Now() const { return programClock(); }

void TrendModel::Init(int chartInnerWidth, int chartInnerHeight)
{
    // Each line has TrendPointCount+1 values (indices 0..TrendPointCount), and the last index is
    // the newest point. For example, an inner width of 602 gives 600.
    TrendPointCount = int16_t(chartInnerWidth - 2);
    for (TrendLine& l : TrendLines) l.Values.assign(size_t(TrendPointCount) + 1, NoValue);
    TrendDrawPoints.Resize(TrendPointCount);
    Geometry = AxisGeometry::FromHeight(chartInnerHeight);
    TempAxis = ValueAxis{};
    OutputAxis = ValueAxis{};
    OutputAxis.sixteenBit = false;
    for (int i = 0; i < LegendRows; ++i) {
        // Three rows per column, filled downwards first.
        TrendLegend[size_t(i)].X = int16_t((i / 3) * 165 + 25);
        TrendLegend[size_t(i)].Y = int16_t((i % 3) * 15 + 5);
        TrendLegend[size_t(i)].Text.clear();
    }
    TrendLineCount = 0;
    TrendLegendCount = 0;
    TrendEnd = 0;
    LastTrendTick = 0;
    PendingPoints = 0;
    // For example, a 3600 s span over 600 points gives 6 s per point.
    TrendSecPerPoint = float(double(TrendSpan) / TrendPointCount);
}

// ---- lines and legend ---------------------------------------------------------

void TrendModel::AssignLines()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("AssignLines"));
    TrendSources src;
    if (!ep.Step(1, [&] {
            // The source count is 1 when a single zone is picked, otherwise the number of ticked
            // boxes.
            src = sources();
            if (src.singleDown) {
                TrendSourceCount = 1;
            } else {
                TrendSourceCount = 0;
                for (bool b : src.boxes) TrendSourceCount = int16_t(TrendSourceCount + (b ? 1 : 0));
            }
        }))
        return;
    const int16_t k = int16_t(kinds.Count());
    // With no source or no kind, every line is dropped.
    if (TrendSourceCount == 0 || k == 0) {
        TrendLineCount = 0;
        return;
    }
    int16_t n = 0;
    if (!ep.Step(2, [&] { n = CalcLines(k); })) return;
    ep.Step(3, [&] {
        // When one kind spans several sources, the lines are consecutive and each is coloured by
        // its zone's group.
        if (k == 1 && TrendSourceCount > 1) {
            const int16_t kind = kinds.actual ? KindActual : kinds.setpoint ? KindSetpoint : KindOutput;
            SetLines2(n, kind, 1, 1);
            return;
        }
        // Otherwise the kinds interleave: with step k, kind j takes lines j, j+k, and so on. With
        // actual and setpoint chosen, the order is zone A X, A W, B X, B W.
        int16_t pos = 1;
        if (kinds.actual) SetLines(n, KindActual, pos++, k);
        if (kinds.setpoint) SetLines(n, KindSetpoint, pos++, k);
        if (kinds.output) SetLines(n, KindOutput, pos++, k);
    });
}

int16_t TrendModel::CalcLines(int16_t kindCount)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("CalcLines"));
    int16_t z = 0;
    if (!ep.Step(1, [&] {
            Overview().CheckSelectedZones(ChoiceTrend);
            z = Overview().ZoneSelection(ChoiceTrend).Count;
        }))
        return z;
    ep.Step(2, [&] {
        // For example, 7 zones times 3 kinds asks for 21 lines. If that exceeds MaxLines, the
        // count is MaxLines and each kind gets MaxLines/3 zones, rounded down.
        const int32_t lines = int32_t(z) * kindCount;
        TrendLinesCapped = lines > MaxLines;
        TrendLineCount = int16_t(TrendLinesCapped ? MaxLines : lines);
        if (TrendLinesCapped) {
            z = int16_t(MaxLines / kindCount);
            View().ArmCapNote();
        }
    });
    // Returns the number of zones per kind, or 0 when the selection could not be read.
    return z;
}

void TrendModel::FillLines(int32_t count, int16_t kind, int16_t first, int16_t step,
                           const std::function<int32_t(int)>& colourOf)
{
    // Each line takes the next chosen zone after the previous line's; when
    // none is left the line stays as it was.
    const ZoneChoice& sel = Overview().ZoneSelection(ChoiceTrend);
    int last = 0;
    // count limits how many lines this kind gets. Once it reaches 0, the remaining positions are
    // skipped. A step of 0 or less would never advance, so it runs no iterations.
    for (int i = first; i <= TrendLineCount && step > 0; i += step) {
        if (count == 0) continue;
        // The search continues after the last assigned zone, so each chosen zone gets this kind at
        // most once.
        for (int z = last + 1; z <= ZoneCount; ++z) {
            if (!sel.IsSelected(z)) continue;
            CheckZone(z);
            TrendLine& l = TrendLines[size_t(i)];
            l.Zone = int16_t(z);
            l.Kind = kind;
            l.Colour = colourOf(z);
            last = z;
            --count;
            break;
        }
    }
}

void TrendModel::SetLines(int16_t count, int16_t kind, int16_t first, int16_t step)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetLines"));
    const int32_t colour = KindLineColour(kind);
    ep.Step(1, [&] { FillLines(count, kind, first, step, [colour](int) { return colour; }); });
}

void TrendModel::SetLines2(int32_t count, int16_t kind, int16_t first, int16_t step)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetLines2"));
    // Colour comes from the zone's group, not from the kind.
    ep.Step(1, [&] { FillLines(count, kind, first, step, [](int z) { return GroupInfos(Zones(z).GRUPPE()).Farbe; }); });
}

void TrendModel::AssignLegend()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("AssignLegend"));
    TrendLegendCount = 0;
    auto add = [&](const QString& text, int32_t colour, std::optional<int16_t> group) {
        // The legend holds at most LegendRows rows; one more raises a subscript error.
        if (TrendLegendCount >= LegendRows)
            ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
        TrendLegendRow& r = TrendLegend[size_t(TrendLegendCount)];
        r.Text = text;
        r.Colour = colour;
        // Rows added without a group leave the row's previous Group value in place.
        if (group) r.Group = *group;
        ++TrendLegendCount;
    };
    TrendSources src;
    if (!ep.Step(1, [&] { src = sources(); })) return;
    if (!ep.Step(2, [&] {
            // One row per ticked source, all with the same kind text. Groups 1..8 use their
            // captions, and boxes 0 and 9 use fixed texts. The row for box 9 gets colour 0.
            if (kinds.Count() == 1 && TrendSourceCount > 1) {
                const QString k = LNG_Main::GetText(kinds.actual ? 1250 : kinds.setpoint ? 1251 : 1252);
                for (int g = 1; g <= 8; ++g)
                    if (src.boxes[size_t(g)]) add(k + src.captions[size_t(g)], GroupInfos(g).Farbe, int16_t(g));
                if (src.boxes[0]) add(k + LNG_Main::GetText(1253), GroupInfos(0).Farbe, int16_t(0));
                if (src.boxes[9]) add(k + LNG_Main::GetText(1256), 0, int16_t(9));
                return;
            }
            QString s;
            // s names the source only when there is exactly one. With several sources, the kind
            // rows carry no source text.
            if (TrendSourceCount == 1) {
                if (src.singleDown) {
                    if (src.singleZone >= 1 && src.singleZone <= ZoneCount) s = Zones(src.singleZone).ZoneName;
                } else if (src.boxes[0]) {
                    s = LNG_Main::GetText(1255);
                } else if (src.boxes[9]) {
                    s = LNG_Main::GetText(1254);
                } else {
                    for (int g = 1; g <= 8; ++g)
                        if (src.boxes[size_t(g)]) {
                            s = GroupInfos(g).name;
                            break;
                        }
                }
            }
            if (kinds.actual) add(LNG_Main::GetText(1257) + s, 0xFF00, std::nullopt);
            if (kinds.setpoint) add(LNG_Main::GetText(1258) + s, 0xFFA000, std::nullopt);
            if (kinds.output) add(LNG_Main::GetText(1259) + s, 0xFF, std::nullopt);
        }))
        return;
    ep.Step(3, [&] {
        // Clears text left over from an earlier, longer legend.
        for (int i = TrendLegendCount; i <= 9; ++i) TrendLegend[size_t(i)].Text.clear();
    });
}

void TrendModel::UpdateLines()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("UpdateLines"));
    if (!ep.Step(1, [&] { AssignLines(); })) return;
    // Re-reads the whole window ending at TrendEnd, because the lines may now show other zones or
    // kinds.
    if (!ep.Step(2, [&] { ReadValBuffers(float(SecondsOfDay(TrendEnd)), TrendPointCount); })) return;
    if (!ep.Step(3, [&] {
            // Axes are rescaled before the legend and painting, so the repaint uses the new scale.
            if (TestRescale()) View().CheckScaleLeft();
        }))
        return;
    if (!ep.Step(4, [&] {
            if (TestRescale_Y()) View().CheckScaleRight();
        }))
        return;
    if (!ep.Step(5, [&] { AssignLegend(); })) return;
    ep.Step(6, [&] {
        View().PaintLines(-1);
        View().LupeRefresh();
    });
}

void TrendModel::ApplyGroupColours()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // Only applies when group colouring is on; otherwise lines keep their kind colours.
    if (!GroupColoured()) return;
    ep.Step(1, [&] {
        for (int i = 1; i <= TrendLineCount; ++i) {
            TrendLine& l = TrendLines[size_t(i)];
            CheckZone(l.Zone);
            l.Colour = GroupInfos(Zones(l.Zone).GRUPPE()).Farbe;
        }
        for (int i = 0; i < TrendLegendCount; ++i) {
            TrendLegendRow& r = TrendLegend[size_t(i)];
            // Rows with Group 9 or above keep their own colour.
            if (r.Group < 9) r.Colour = GroupInfos(r.Group).Farbe;
        }
        View().PaintLines(-1);
        View().LupeRefresh();
    });
}

// ---- data ------------------------------------------------------------------------

int32_t TrendModel::SetTime()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetTime"));
    int32_t s = 0;
    // In history mode the window ends at the chosen history time, otherwise at the current time.
    if (!ep.Step(1, [&] { TrendEnd = TrendHistoryMode ? HistoryEnd : Now(); })) return s;
    if (!ep.Step(2, [&] { s = SecondOfDay(TrendEnd); })) return s;
    ep.Step(3, [&] {
        const QString text = DateLabel(TrendEnd, TrendSpan);
        // The view is told only when the label text changes.
        if (text != DateText) {
            DateText = text;
            View().SetDateLabel(text);
        }
    });
    return s;
}

void TrendModel::ReadValBuffers(float e, int16_t count)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("ReadValBuffers"));
    // Only the newest count points are read, from index first onwards. count = TrendPointCount
    // reads all of them.
    const int16_t first = int16_t(TrendPointCount - count);
    const double T = TrendSecPerPoint;
    // The window fits in one day. With base = e - span + 1, point k is at second T*k + e - span.
    // For example, e = 36000, span 3600 and T = 6 give 32400 for k = 0 and 36000 for k = 600.
    if (e >= TrendSpan) {
        ep.Step(1, [&] {
            const QString file = DayFilePath(LogFilesDir, OaDay(TrendEnd));
            int16_t a = first, b = TrendPointCount;
            FillLineBuffer(a, b, file, CLng(double(e) - TrendSpan) + 1);
        });
        return;
    }
    // Across midnight: each day's points from that day's file. A point's
    // second is counted from the start of its day's segment, also when only
    // the newest points are read again.
    double start = TrendEnd - TrendSpan / 86400.0;
    const QDate firstDay = OaDay(start);
    const int d = int(firstDay.daysTo(OaDay(TrendEnd)));
    int32_t pos = 0;
    int32_t seg = 0;
    for (int i = 0; i <= d; ++i) {
        if (!ep.Step(2, [&] {
                start += seg / 86400.0;
                // The day by its number: start lands on midnight only up to
                // the rounding of the floating date.
                const QString file = DayFilePath(LogFilesDir, firstDay.addDays(i));
                if (i < d) {
                    // For a window ending at 00:30 with a 3600 s span and 600 points, the first
                    // day starts at 84600 s. That gives seg = 1800 and stop = 300, so points
                    // 0..300 are read from that day's file starting at second 84600.
                    seg = CLng(86400.0 - SecondsOfDay(start));
                    const int32_t segStart = pos;
                    const int32_t stop = CLng(double(TrendPointCount) / TrendSpan * seg) + pos;
                    // base is chosen so that point segStart maps to the second where this day's
                    // segment starts, that is, 86400 - seg.
                    const int32_t base = CLng((86401.0 - seg) - segStart * T);
                    int16_t a = int16_t(std::max<int32_t>(pos, first)), b = int16_t(stop);
                    FillLineBuffer(a, b, file, base);
                    pos = stop;
                } else {
                    // The last day's base maps point pos to second 0. In the example above, point
                    // 300 maps to 0 and point 600 to 1800.
                    const int32_t base = CLng(1.0 - pos * T);
                    int16_t a = int16_t(std::max<int32_t>(pos, first)), b = TrendPointCount;
                    FillLineBuffer(a, b, file, base);
                }
            }))
            return;
    }
}

void TrendModel::FillLineBuffer(int16_t& first, int16_t& last, const QString& file, int32_t base)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("FillLineBuffer"));
    if (TrendLineCount == 0) return;
    // The clamped bounds are written back through the references.
    if (first < 0) first = 0;
    if (last > TrendPointCount) last = TrendPointCount;
    if (first > last) return;
    ep.Step(1, [&] {
        const double T = TrendSecPerPoint;
        // Maps a point index to its second of day in the file, using the base the caller chose.
        auto secondOf = [&](int k) { return CLng(T * k + base) - 1; };
        DayFileReader reader(file);
        // The presence bytes of the whole stretch in one read; a missing
        // file reads as no records at all.
        const int32_t s0 = secondOf(first);
        const int32_t s1 = secondOf(last);
        reader.ReadPresence(s0, s1 - s0 + 1, presence_);
        // Lines whose zone lies beyond what the file holds get NoValue.
        const int zones = std::clamp<int>(ZoneCount, 0, DayFileZones);
        entries_.resize(size_t(DayRecordSize));
        for (int k = first; k <= last; ++k) {
            const int32_t s = secondOf(k);
            const size_t at = size_t(s - s0);
            // The at bound covers a presence read shorter than the stretch. Entries are read only
            // for seconds marked present.
            const bool present = at < presence_.size() && presence_[at] != 0 &&
                                 reader.ReadEntries(s, zones, entries_.data());
            for (int i = 1; i <= TrendLineCount; ++i) {
                TrendLine& l = TrendLines[size_t(i)];
                int16_t v = NoValue;
                if (present && l.Zone >= 1 && l.Zone <= zones)
                    v = EntryField(entries_.data() + size_t(l.Zone - 1) * DayEntrySize, l.Kind);
                l.Values[size_t(k)] = v;
            }
        }
    });
}

float TrendModel::FullDraw(float& pending, float& lastTick)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("FullDraw"));
    int32_t s = 0;
    if (!ep.Step(1, [&] {
            // The pending points are reset and the tick is set to the window end's second, so the
            // timer counts new points from this redraw on.
            s = SetTime();
            pending = 0;
            lastTick = float(s);
        }))
        return float(s);
    if (!ep.Step(2, [&] { ReadValBuffers(float(s), TrendPointCount); })) return float(s);
    if (!ep.Step(3, [&] {
            if (TestRescale()) View().CheckScaleLeft();
            if (TestRescale_Y()) View().CheckScaleRight();
        }))
        return float(s);
    ep.Step(4, [&] {
        View().PaintLines(-1);
        View().LupeRefresh();
        View().PaintTime(TrendEnd);
    });
    // Returns the window end's second of day, which the timer uses as its new now.
    return float(s);
}

void TrendModel::Enable_TimerTrend(bool on)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("Enable_TimerTrend"));
    ep.Step(1, [&] {
        // The timer is shown as off first. When switching on, one tick runs at once, before the
        // timer is re-enabled.
        TimerEnabled = false;
        View().TimerChanged();
        if (on) {
            TimerTrend_Timer();
            TimerEnabled = true;
            View().TimerChanged();
        }
    });
}

void TrendModel::TimerTrend_Timer()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("TimerTrend_Timer"));
    float now = 0;
    if (!ep.Step(1, [&] {
            // A zero TrendEnd means the window was invalidated, so it is rebuilt in full, together
            // with the energy chart.
            if (TrendEnd == 0) {
                now = FullDraw(PendingPoints, LastTrendTick);
                if (View().EnergyVisible()) View().DrawEnergy();
            } else {
                now = float(secondsClock());
            }
        }))
        return;
    // In history mode the window stays put, so no points accumulate.
    if (TrendHistoryMode) return;
    if (!ep.Step(2, [&] {
            // The clock wraps at midnight. For example, with the last tick at 86390 and now at 5,
            // 15 s have passed, which is 2.5 points at 6 s per point.
            if (now >= LastTrendTick)
                PendingPoints += (now - LastTrendTick) / TrendSecPerPoint;
            else
                PendingPoints += (now + 86400.0f - LastTrendTick) / TrendSecPerPoint;
            LastTrendTick = now;
        }))
        return;
    // Less than one whole point waiting means nothing to do yet.
    if (!(PendingPoints > 1)) return;
    // When a whole window's worth of points is waiting, shifting would lose everything, so a full
    // redraw is cheaper.
    if (PendingPoints >= TrendPointCount) {
        ep.Step(3, [&] { FullDraw(PendingPoints, LastTrendTick); });
        return;
    }
    int16_t n = 0;
    if (!ep.Step(4, [&] {
            SetTime();
            n = CInt(PendingPoints);
            View().PaintTime(TrendEnd);
        }))
        return;
    // Offline, the points are consumed without shifting or new values.
    if (!IsOnline) {
        PendingPoints -= n;
        return;
    }
    if (!ep.Step(5, [&] {
            // Moves indices n..TrendPointCount down to 0..TrendPointCount-n, freeing the newest n
            // slots for new values.
            const size_t keep = size_t(TrendPointCount - n + 1);
            for (int i = 1; i <= TrendLineCount; ++i) {
                std::vector<int16_t>& v = TrendLines[size_t(i)].Values;
                std::memmove(v.data(), v.data() + n, keep * sizeof(int16_t));
            }
        }))
        return;
    if (!ep.Step(6, [&] {
            // A single new point is taken from the zones' live readings, and anything outside
            // 0..999 is stored as NoValue. Several points are read from the day files, ending at
            // the TrendEnd that SetTime just set.
            if (n == 1) {
                for (int i = 1; i <= TrendLineCount; ++i) {
                    TrendLine& l = TrendLines[size_t(i)];
                    CheckZone(l.Zone);
                    clsKVZ_Zone& zone = Zones(l.Zone);
                    int16_t v = NoValue;
                    switch (l.Kind) {
                    case KindSetpoint: v = zone.Parameter(0); break;
                    case KindActual: v = zone.Istwert(); break;
                    case KindOutput: v = zone.Stellgrad(); break;
                    default: break;
                    }
                    l.Values[size_t(TrendPointCount)] = (v >= 0 && v <= 999) ? v : NoValue;
                }
            } else {
                ReadValBuffers(now, n);
            }
        }))
        return;
    // Any axis change needs a full repaint. Otherwise, when standardStyle() holds, only the n new
    // columns are drawn onto the shifted chart.
    if (!ep.Step(7, [&] {
            if (TestRescale()) {
                if (TestRescale_Y()) View().CheckScaleRight();
                View().CheckScaleLeft();
                View().PaintLines(-1);
            } else if (TestRescale_Y()) {
                View().CheckScaleRight();
                View().PaintLines(-1);
            } else if (standardStyle()) {
                View().PaintLines(n);
            } else {
                View().PaintLines(-1);
            }
        }))
        return;
    ep.Step(8, [&] {
        View().LupeRefresh();
        // Only the whole points drawn are subtracted, so the fraction carries over to the next
        // tick.
        PendingPoints -= n;
    });
}

// ---- span and history ------------------------------------------------------------

void TrendModel::optScaleTime_MouseUp(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("optScaleTime_MouseUp"));
    ep.Step(1, [&] {
        // A visible band means TrendSpan held an unapplied smaller span, so the shown span is
        // restored before the comparison.
        if (band.visible) TrendSpan = TrendPrevSpan;
        // The timer interval is zeroed here. ApplyLiveMode and cmdAssignTime_Click set it again.
        TimerInterval = 0;
        View().TimerChanged();
        TrendPrevSpan = TrendSpan;
        TrendSpan = SpanSeconds(index);
        if (!TrendHistoryMode) {
            cmdAssignTime_Click();
            return;
        }
        if (TrendSpan == TrendPrevSpan) {
            band.visible = false;
            acceptVisible = false;
            View().BandChanged();
            return;
        }
        // A smaller span in history mode is not applied yet. A band shows the part of the chart
        // the new span would cover, and the accept button applies it. For example, 600 points at
        // 3600 s narrowed to 900 s gives a band 150 points wide.
        if (TrendSpan < TrendPrevSpan) {
            band.tag = QString::number(band.width);
            const double oldWidth = band.width;
            const double width = double(TrendPointCount) / TrendPrevSpan * TrendSpan;
            if (band.visible) {
                // An existing band keeps its centre. A new band is centred on the time axis.
                band.left += CLng(oldWidth - width) / 2;
            } else {
                band.left = CLng(timeAxisWidth) / 2 - CLng(width) / 2;
                band.visible = true;
            }
            band.width = width;
            acceptVisible = true;
            View().BandChanged();
            return;
        }
        band.visible = false;
        acceptVisible = false;
        View().BandChanged();
        // A larger span keeps the old window centred. For example, going from 3600 to 7200 s moves
        // the end 1800 s later.
        HistoryEnd += (TrendSpan - TrendPrevSpan) / 2.0 / 86400.0;
        cmdAssignTime_Click();
    });
}

void TrendModel::cmdAssignTime_Click()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdAssignTime_Click"));
    if (!ep.Step(1, [&] {
            if (!band.visible) return;
            band.visible = false;
            acceptVisible = false;
            View().BandChanged();
            // Points between the band's right edge and the chart's right edge.
            const int32_t o = CLng(TrendPointCount - (band.left - 50 + band.width));
            // This uses the old seconds per point, since the band was measured on the old scale;
            // step 2 recomputes it afterwards.
            HistoryEnd -= o * double(TrendSecPerPoint) / 86400.0;
        }))
        return;
    if (!ep.Step(2, [&] {
            TrendSecPerPoint = float(double(TrendSpan) / TrendPointCount);
            const TimeGrid g = GridFor(TrendPointCount, TrendSecPerPoint);
            TrendGridPoints = g.points;
            TrendGridSeconds = g.seconds;
            TimerInterval = TrendTimerInterval(TrendSecPerPoint);
            View().TimerChanged();
        }))
        return;
    ep.Step(3, [&] {
        // Clearing TrendEnd makes the next tick rebuild the window with the new span.
        TrendEnd = 0;
        if (TimerEnabled) TimerTrend_Timer();
    });
}

void TrendModel::lblScrollTime_Click(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblScrollTime_Click"));
    ep.Step(1, [&] {
        // With TrendEnd cleared, the scroll is counted from the history end.
        if (TrendEnd == 0) TrendEnd = HistoryEnd;
        const double half = (TrendSpan / 2) / 86400.0;
        if (index == 1)
            HistoryEnd = std::min(TrendEnd + half, Now());
        else
            HistoryEnd = TrendEnd - half;
        TrendEnd = 0;
        if (TimerEnabled) TimerTrend_Timer();
    });
}

// Only sets the flag. Nothing is redrawn until the window is invalidated.
void TrendModel::SetHistoryMode(bool history) { TrendHistoryMode = history; }

void TrendModel::ApplyLiveMode()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("optMode_Click"));
    ep.Step(5, [&] {
        // Drops any pending band preview and restores the timer interval that a span change
        // zeroed.
        if (band.visible) TrendSpan = TrendPrevSpan;
        band.visible = false;
        acceptVisible = false;
        View().BandChanged();
        TimerInterval = TrendTimerInterval(TrendSecPerPoint);
        View().TimerChanged();
        TrendEnd = 0;
        if (TimerEnabled) TimerTrend_Timer();
    });
}

void TrendModel::lstHistory_Click(const QDate& day)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("lstHistory_Click"));
    ep.Step(1, [&] {
        if (!day.isValid()) return;
        if (TrendEnd == 0) TrendEnd = HistoryEnd;
        const qint64 d = OaDay(TrendEnd).daysTo(day);
        // Moves to the chosen day and keeps the time of day. An invalid date does nothing.
        HistoryEnd = TrendEnd + double(d);
        TrendEnd = 0;
        if (TimerEnabled) TimerTrend_Timer();
    });
}

void TrendModel::picTime_MouseDown(double x)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("picTime_MouseDown"));
    ep.Step(1, [&] {
        if (!band.visible) return;
        // grabX is the press point's offset inside the band. The accept button is hidden while the
        // band is held.
        grabX = CInt(x - band.left);
        grabbed = grabX >= 0 && grabX < band.width;
        acceptVisible = !grabbed;
        View().BandChanged();
    });
}

void TrendModel::picTime_MouseMove(double x, bool leftButton)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("picTime_MouseMove"));
    ep.Step(1, [&] {
        if (!leftButton || !grabbed || !band.visible) return;
        const double nx = x - grabX;
        // The band stays at least 50 px from both ends of the time axis.
        if (nx >= 50 && nx <= timeAxisWidth - band.width - 50) {
            band.left = nx;
            View().BandChanged();
        }
    });
}

void TrendModel::picTime_MouseUp()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("picTime_MouseUp"));
    ep.Step(1, [&] {
        grabbed = false;
        if (band.visible && !acceptVisible) {
            acceptVisible = true;
            View().BandChanged();
        }
    });
}

// ---- value axes --------------------------------------------------------------------

bool TrendModel::TestRescale(std::optional<double> lo, std::optional<double> hi)
{
    // An explicit range always rescales. Without one, only an axis in auto mode follows the lines'
    // values, and no values at all leave it unchanged.
    if (lo && hi) return TempAxis.RescaleTo(*lo, *hi, Geometry.AxisStep);
    if (TempAxis.Mode != AxisAuto) return false;
    const auto r = LineRange(TrendLines, TrendLineCount, KindActual, KindSetpoint);
    if (!r) return false;
    return TempAxis.Rescale(r->lo, r->hi, Geometry.AxisStep);
}

bool TrendModel::TestRescale_Y(std::optional<double> lo, std::optional<double> hi)
{
    if (lo && hi) return OutputAxis.RescaleTo(*lo, *hi, Geometry.AxisStep);
    if (OutputAxis.Mode != AxisAuto) return false;
    // The right axis covers only output lines; the left axis covers actual and setpoint lines.
    const auto r = LineRange(TrendLines, TrendLineCount, KindOutput, KindOutput);
    if (!r) return false;
    return OutputAxis.Rescale(r->lo, r->hi, Geometry.AxisStep);
}

}  // namespace trend

namespace trend {

bool CommandBar::AnimateTrendMenu(double axisRight)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("AnimateTrendMenu"));
    bool moved = false;
    ep.Step(1, [&] {
        const int16_t target = CInt(axisRight - left[0]);
        // The visible buttons take Size+Gap each, less one trailing Gap.
        const int32_t step = CLng(Size + Gap);
        int16_t width = 0;
        for (int i = 0; i < Count; ++i)
            if (visible[size_t(i)]) width = int16_t(width + step);
        width = int16_t(width - Gap);
        // Each call moves the bar half the remaining distance, so repeated calls ease it into
        // place. It stops once the offset is within 4. For example, a width of 200 against a
        // target of 100 moves every button 50 left.
        const int16_t d = int16_t((width - target) / 2);
        if (d > -5 && d < 5) return;
        for (int32_t& l : left) l -= d;
        moved = true;
    });
    return moved;
}

void CommandBar::MouseDown(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("imgTrendCommand_MouseDown"));
    ep.Step(1, [&] {
        if (index < 0 || index >= Count) ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
        // Pressing shifts a resting button 15 right and down for the pressed look. A button
        // already shifted is left alone.
        if (top[size_t(index)] != RestTop) return;
        left[size_t(index)] += 15;
        top[size_t(index)] += 15;
    });
}

void CommandBar::MouseUp(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("imgTrendCommand_MouseUp"));
    ep.Step(1, [&] {
        if (index < 0 || index >= Count) ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
        // Release undoes the shift only for a pressed button, so an unmatched release does
        // nothing.
        if (top[size_t(index)] == RestTop) return;
        left[size_t(index)] -= 15;
        top[size_t(index)] -= 15;
    });
}

}  // namespace trend
