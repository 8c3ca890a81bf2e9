#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The energy view's computation: the electrical power the heaters of the
// chosen zones drew, in bars of a few minutes over the trend's window, from
// the output levels and heater currents of the day files; and its scale.
namespace trend {

// Power factor per output level 0..100 percent, divided by ten (the current
// is logged in tenths of an ampere): watts = current x factor x voltage.
const std::array<float, 101>& PowerFactors();

// A logged sample counts only when 0 <= output <= 100 and current >= 0
// (NoValue in either fails).
inline bool ValidSample(int16_t output, int16_t current) { return output >= 0 && output <= 100 && current >= 0; }

struct EnergyWindow {
    QString folder;             // LogFilesDir
    double end = 0;             // TrendEnd
    int32_t span = 0;           // TrendSpan
    std::vector<bool> zones;    // chosen zones, index 1..ZoneCount
    int32_t barMinutes = 2;     // the settings' bar length
    int16_t lineCount = 0;      // TrendLineCount: no lines, no bars
};

struct EnergyResult {
    int32_t count = 0;            // bars; 0: nothing to show
    std::vector<float> bars;      // watts, index 1..count
    int32_t maxPower = 0;         // the largest bar, rounded
    double meanPower = 0;         // over the bars with data
    double energy = 0;            // watt-hours
    int32_t barWidth = 0;         // pixels
};

// Reads the window once per (files, window, zones, bar length) and keeps
// each bar's power per volt, so that a change of the supply voltage needs
// no read: the power is linear in it.
class EnergyCalculator {
public:
    // Called after each bar with the percentage done; the view shows it and
    // lets queued input through.
    std::function<void(float percent)> progress;

    // useCache: a result of the same window may be used again.
    EnergyResult Compute(const EnergyWindow& w, int16_t voltage, bool useCache);
    void Forget() { cache_.reset(); }
    // Reads of day files the last Compute made (tests).
    int reads() const { return reads_; }

private:
    struct Cached {
        QString key;
        int32_t count = 0;
        int32_t barWidth = 0;
        int32_t barSeconds = 0;
        std::vector<double> perVolt;   // index 1..count
        std::vector<bool> hasData;     // index 1..count
    };
    bool Read(const EnergyWindow& w, Cached& c);
    std::optional<Cached> cache_;
    int reads_ = 0;
};

// The scale of the energy chart.
struct EnergyScale {
    int32_t top = 0;    // maxPower rounded up to the scale's top (watts)
    float T = 0;        // the top in the unit shown
    QString unit;       // " W" or " kW"
    int32_t steps = 20;
    float step = 0;     // T / steps
};
EnergyScale ScaleFor(int32_t maxPower);
// The label of grid line i: i x step as text with a leading blank, at most
// seven significant digits, no 0 before the point of a value below 1.
QString GridLabel(float value);
// "#0.0#" with the system's decimal separator.
QString FormatPower(double value);
struct EnergyTexts {
    QString max, mean, energy;
};
EnergyTexts EnergyInfo(int32_t maxPower, double meanPower, double energy);

}  // namespace trend
