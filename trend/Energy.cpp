/*
 * Computes the energy chart from the day files. Read opens the end day's file and, when the window
 * crosses midnight, the day before, and takes their presence bytes in one read each. It then sums,
 * per chosen zone, current times power factor of each valid recorded second, and stores per bar
 * the sum of the zone means as watts per volt. Compute keeps that under a window key and scales it
 * by the voltage; the remaining functions shape the chart's scale and texts.
 */
#include "trend/Energy.h"

#include "trend/DayFile.h"
#include "trend/TrendTypes.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace trend {

const std::array<float, 101>& PowerFactors()
{
    // Built once on first use, indexed by the output level.
    static const std::array<float, 101> factors = {0.0f,
        0.00007092198f, 0.001408451f, 0.002f, 0.002702703f, 0.003278688f, 0.004f, 0.004761905f,
        0.005263158f, 0.006f, 0.006666667f, 0.007317073f, 0.008f, 0.008695652f, 0.009302325f, 0.01f,
        0.01086957f, 0.01162791f, 0.0122449f, 0.01304348f, 0.01372549f, 0.01458333f, 0.01538462f,
        0.01632653f, 0.01698113f, 0.01764706f, 0.01836735f, 0.01914894f, 0.02f, 0.02083333f, 0.02173913f,
        0.02244898f, 0.02222222f, 0.024f, 0.025f, 0.026f, 0.02653061f, 0.02745098f, 0.028f, 0.02916667f,
        0.03f, 0.03125f, 0.032f, 0.03333334f, 0.034f, 0.03529412f, 0.036f, 0.0372549f, 0.038f, 0.03921569f,
        0.04f, 0.04117647f, 0.042f, 0.04313726f, 0.044f, 0.04509804f, 0.046f, 0.04705882f, 0.048f,
        0.04901961f, 0.05f, 0.0509804f, 0.052f, 0.05294118f, 0.054f, 0.05490196f, 0.056f, 0.05686275f,
        0.058f, 0.05882353f, 0.06f, 0.06078432f, 0.062f, 0.0627451f, 0.064f, 0.06470589f, 0.066f,
        0.06666667f, 0.068f, 0.06862746f, 0.07f, 0.072f, 0.07254902f, 0.074f, 0.0745098f, 0.076f, 0.0761f,
        0.0773f, 0.0784f, 0.08f, 0.0816f, 0.083f, 0.0846f, 0.0863f, 0.088f, 0.09f, 0.092f, 0.094f, 0.096f,
        0.098f, 0.1f
    };
    return factors;
}

namespace {

// One day's part of the window: its file and its presence bytes.
struct DayPart {
    DayFileReader reader;
    bool exists = false;
    int32_t first = 0;  // first second of the day in the window
    std::vector<uint8_t> presence;
};

inline int16_t Le16(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

}  // namespace

bool EnergyCalculator::Read(const EnergyWindow& w, Cached& c)
{
    c.barSeconds = w.barMinutes * 60;
    if (c.barSeconds <= 0) return false;
    // Whole bars only: span 3,600 with 2-minute bars gives 30 bars, and each gets 700 / 3,600 x
    // 120 = 23.3 pixels before CLng.
    c.count = w.span / c.barSeconds;
    c.barWidth = CLng(700.0 / w.span * c.barSeconds);
    if (c.count == 0) return false;
    const int32_t total = c.count * c.barSeconds;
    const int zoneCount = std::min<int>(int(w.zones.size()) - 1, DayFileZones);
    std::vector<int> chosen;
    for (int z = 1; z <= zoneCount; ++z)
        if (w.zones[size_t(z)]) chosen.push_back(z);

    // The window relative to the day of its end; a window that reaches back
    // over midnight takes its first part from the day before.
    const int32_t startRel = CLng(SecondsOfDay(w.end) - w.span);
    const QDate endDay = OaDay(w.end);
    DayPart parts[2];  // 0 the day before, 1 the day of the end
    bool anyFile = false;
    for (int d = 0; d < 2; ++d) {
        const int32_t from = std::max<int32_t>(startRel + (1 - d) * DaySeconds, 0);
        const int32_t to = std::min<int32_t>(startRel + total + (1 - d) * DaySeconds, DaySeconds);
        if (from >= to) continue;
        DayPart& p = parts[d];
        p.exists = p.reader.Open(DayFilePath(w.folder, endDay.addDays(d - 1)));
        anyFile = anyFile || p.exists;
        p.first = from;
        p.reader.ReadPresence(from, to - from, p.presence);
        ++reads_;
    }
    if (!anyFile) return false;

    c.perVolt.assign(size_t(c.count) + 1, 0.0);
    c.hasData.assign(size_t(c.count) + 1, false);
    std::vector<float> sum(size_t(zoneCount) + 1, 0.0f);
    std::vector<int32_t> cnt(size_t(zoneCount) + 1, 0);
    const auto& factors = PowerFactors();
    // Whole records are read in chunks of up to 64 seconds only when all 270 zones are wanted;
    // otherwise each recorded second reads just its first zoneCount entries.
    const bool wholeRecords = zoneCount == DayFileZones;
    constexpr int kChunk = 64;
    std::vector<uint8_t> buffer(size_t(wholeRecords ? kChunk : 1) * DayRecordSize);

    // Bytes 8 and 10 of an entry hold output level and current; an invalid sample changes neither
    // sum nor count of its zone.
    auto account = [&](const uint8_t* entries) {
        for (int z : chosen) {
            const uint8_t* e = entries + size_t(z - 1) * DayEntrySize;
            const int16_t y = Le16(e + 8);
            const int16_t i = Le16(e + 10);
            if (!ValidSample(y, i)) continue;
            sum[size_t(z)] += float(i) * factors[size_t(y)];
            ++cnt[size_t(z)];
        }
    };

    // k counts window seconds across all bars; second k lies at startRel + k on the end day's
    // clock, in the day before when negative.
    int32_t k = 0;
    for (int32_t b = 1; b <= c.count; ++b) {
        const int32_t barEnd = k + c.barSeconds;
        while (k < barEnd) {
            const int32_t r = startRel + k;
            const int d = r < 0 ? 0 : 1;
            DayPart& p = parts[d];
            const int32_t sod = r + (1 - d) * DaySeconds;
            const size_t at = size_t(sod - p.first);
            if (!p.exists || at >= p.presence.size() || p.presence[at] == 0) {
                ++k;
                continue;
            }
            if (!wholeRecords) {
                if (p.reader.ReadEntries(sod, zoneCount, buffer.data())) account(buffer.data());
                ++reads_;
                ++k;
                continue;
            }
            // A run of recorded seconds of this day in one read.
            int32_t run = 1;
            // A run stops at an unrecorded second, the bar's end, the end of the presence range or
            // midnight (startRel + k + run == 0), so one read never spans two files or two bars.
            while (run < kChunk && k + run < barEnd && at + size_t(run) < p.presence.size() &&
                   p.presence[at + size_t(run)] != 0 && startRel + k + run != 0)
                ++run;
            // Seconds of a run that a short read did not return count as unrecorded.
            const int got = p.reader.ReadRecords(sod, run, buffer.data());
            ++reads_;
            for (int j = 0; j < got; ++j) account(buffer.data() + size_t(j) * DayRecordSize);
            k += run;
        }
        double bar = 0;
        bool data = false;
        // Zones without a valid sample add nothing to the bar; the sums reset for the next bar.
        for (int z : chosen) {
            if (cnt[size_t(z)] != 0) {
                bar += double(sum[size_t(z)] / float(cnt[size_t(z)]));
                data = true;
            }
            sum[size_t(z)] = 0;
            cnt[size_t(z)] = 0;
        }
        c.perVolt[size_t(b)] = bar;
        c.hasData[size_t(b)] = data;
        if (progress) progress(float(100.0 / c.count * b));
    }
    return true;
}

EnergyResult EnergyCalculator::Compute(const EnergyWindow& w, int16_t voltage, bool useCache)
{
    EnergyResult r;
    reads_ = 0;
    if (w.lineCount < 1) {
        cache_.reset();
        return r;
    }
    // The voltage stays out of the key: it only scales the cached per-volt values.
    QString key = QStringLiteral("%1|%2|%3|%4|%5|").arg(w.folder).arg(w.end, 0, 'f', 9).arg(w.span).arg(w.barMinutes).arg(w.zones.size());
    for (size_t z = 1; z < w.zones.size(); ++z) key += w.zones[z] ? QLatin1Char('1') : QLatin1Char('0');
    if (!useCache || !cache_ || cache_->key != key) {
        Cached c;
        c.key = key;
        const bool ok = Read(w, c);
        if (progress) progress(0);
        if (!ok) {
            cache_.reset();
            return r;
        }
        cache_ = std::move(c);
    }
    const Cached& c = *cache_;
    r.count = c.count;
    r.barWidth = c.barWidth;
    r.bars.assign(size_t(c.count) + 1, 0.0f);
    int32_t withData = 0;
    // meanPower divides the sum of all bars by the bars with data only; two such bars of 500 W at
    // 120 s give 500 x 240 / 3,600 = 33.3 Wh.
    for (int32_t b = 1; b <= c.count; ++b) {
        const float bar = float(c.perVolt[size_t(b)] * voltage);
        r.bars[size_t(b)] = bar;
        if (c.hasData[size_t(b)]) ++withData;
        if (bar > r.maxPower) r.maxPower = CLng(bar);
        r.meanPower += bar;
    }
    if (withData > 0) {
        r.meanPower /= withData;
        r.energy = r.meanPower * (double(withData) * c.barSeconds) / 3600.0;
    } else {
        r.meanPower = 0;
        r.energy = 0;
    }
    return r;
}

namespace {
// 10 to the power of the whole part of the decimal logarithm, computed as
// ln(x) / ln(10) (1000 gives 100: the quotient lies just below 3).
int32_t DecadeOf(double x) { return CLng(std::pow(10.0, std::floor(std::log(x) / std::log(10.0)))); }
}  // namespace

// From decade 10 up, the top rounds up to a multiple of 2.5 decades: 730 gives 250 x ((730 + 50) /
// 250 + 1) = 1,000; below that, it goes to the next multiple of 5 above, so 7 gives 10.
EnergyScale ScaleFor(int32_t maxPower)
{
    EnergyScale s;
    int32_t m = maxPower == 0 ? 1 : maxPower;
    const int32_t d = DecadeOf(m);
    if (d >= 2)
        m = CLng(2.5 * d * ((m + d / 2) / CLng(2.5 * d) + 1));
    else
        m = (m / 5 + 1) * 5;
    s.top = m;
    if (m >= 5000) {
        s.T = float(m / 1000.0);
        s.unit = QStringLiteral(" kW");
    } else {
        s.T = float(m);
        s.unit = QStringLiteral(" W");
    }
    // 20 steps when T is a whole multiple of its decade (1,000: steps of 50); otherwise 25 unless
    // T divides by 1.5 decades (250: 25 steps of 10; 75: 30 steps of 2.5).
    const int32_t e = DecadeOf(s.T);
    const int32_t tr = CLng(s.T);
    if (double(s.T) / e == double(tr / e))
        s.steps = 20;
    else if (tr % CLng(1.5 * e) != 0)
        s.steps = 25;
    else
        s.steps = 30;
    s.step = s.T / float(s.steps);
    return s;
}

QString GridLabel(float value)
{
    QString t = QString::number(double(value), 'g', 7);
    if (t.contains(QLatin1Char('e'))) t = QString::number(double(value), 'f', 0);
    if (t.startsWith(QStringLiteral("0."))) t.remove(0, 1);
    if (t.startsWith(QLatin1Char('-'))) return t;
    return QLatin1Char(' ') + t;
}

// One trailing zero goes: 12.50 gives 12.5, 12.00 gives 12.0.
QString FormatPower(double value)
{
    QString t = QString::number(value, 'f', 2);
    if (t.endsWith(QLatin1Char('0'))) t.chop(1);
    const QString point = QLocale::system().decimalPoint();
    t.replace(QLatin1Char('.'), point);
    return t;
}

// max turns to kW above 999, mean and energy from 1,000; the mean's text ends in two blanks.
EnergyTexts EnergyInfo(int32_t maxPower, double meanPower, double energy)
{
    EnergyTexts t;
    t.max = maxPower > 999 ? FormatPower(maxPower / 1000.0) + QStringLiteral(" kW")
                           : FormatPower(maxPower) + QStringLiteral(" W");
    t.mean = meanPower >= 1000 ? FormatPower(meanPower / 1000.0) + QStringLiteral(" kW  ")
                               : FormatPower(meanPower) + QStringLiteral(" W  ");
    t.energy = energy >= 1000 ? FormatPower(energy / 1000.0) + QStringLiteral(" kWh")
                              : FormatPower(energy) + QStringLiteral(" Wh");
    return t;
}

}  // namespace trend
