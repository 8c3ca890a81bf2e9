#pragma once

#include "trend/LineBuilders.h"
#include "trend/TimeAxis.h"
#include "trend/TrendTypes.h"
#include "trend/ValueAxes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The trend's state and what decides it, without any window: which lines
// exist and their colours, the legend, the value buffers and how they are
// read from the day files and kept moving live, the time span, the history
// window and the value axes. The page shows it through a TrendView.
namespace trend {

// What the model asks of the page that shows it.
class TrendView {
public:
    virtual ~TrendView() = default;
    // n < 0: full repaint from the background; else only the newest n points.
    virtual void PaintLines(int16_t /*n*/) {}
    virtual void LupeRefresh() {}
    virtual void PaintTime(double /*end*/) {}
    virtual void CheckScaleLeft() {}
    virtual void CheckScaleRight() {}
    // The date label's text changed (title and date are centred anew).
    virtual void SetDateLabel(const QString& /*text*/) {}
    virtual bool EnergyVisible() { return false; }
    virtual void DrawEnergy() {}
    // Arms the note that not all chosen zones are shown (one second later).
    virtual void ArmCapNote() {}
    // The live timer's interval or switch changed.
    virtual void TimerChanged() {}
    // The selection band and its accept button changed.
    virtual void BandChanged() {}
};

// The page's source and kind boxes as the model reads them.
struct TrendSources {
    std::array<bool, 10> boxes{};       // µchkGroupTrend(0..9)
    std::array<QString, 10> captions;   // their captions
    bool singleDown = false;            // chkSingleZone(0)
    int16_t singleZone = 0;             // its Tag
};
struct TrendKinds {
    bool actual = true;    // chkScaleLeft(0), ticked at start
    bool setpoint = false; // chkScaleLeft(1)
    bool output = false;   // chkScaleRight
    int Count() const { return int(actual) + int(setpoint) + int(output); }
};

class TrendModel {
public:
    TrendModel();

    void SetView(TrendView* view) { view_ = view ? view : &none_; }
    TrendView& View() { return *view_; }

    // The main window's load: buffers for the chart's inner size, axis rows,
    // legend places, the span of 30 minutes.
    void Init(int chartInnerWidth, int chartInnerHeight);

    // ---- inputs ---------------------------------------------------------------
    // Read by every line set-up; the page keeps them current.
    std::function<TrendSources()> sources = [] { return TrendSources{}; };
    TrendKinds kinds;
    // Seconds since midnight of the system clock (with fraction).
    std::function<double()> secondsClock;
    // The program clock (StationNow) as an automation date.
    std::function<double()> programClock;
    // The drawing style "Standard" (false: "Geglättet") in force.
    std::function<bool()> standardStyle = [] { return true; };

    // ---- lines and legend --------------------------------------------------------
    std::vector<TrendLine> TrendLines;  // 1..270, index 0 unused
    int16_t TrendLineCount = 0;
    int16_t TrendSourceCount = 0;
    bool TrendLinesCapped = false;
    std::array<TrendLegendRow, LegendRows> TrendLegend;
    int16_t TrendLegendCount = 0;

    void AssignLines();
    int16_t CalcLines(int16_t kinds);
    void SetLines(int16_t count, int16_t kind, int16_t first, int16_t step);
    void SetLines2(int32_t count, int16_t kind, int16_t first, int16_t step);
    void AssignLegend();
    void UpdateLines();
    // One kind box ticked and at least two sources: lines in group colours.
    bool GroupColoured() const { return kinds.Count() == 1 && TrendSourceCount >= 2; }
    // MsgGroupColors while group-coloured: line and legend colours anew.
    void ApplyGroupColours();

    // ---- time ---------------------------------------------------------------
    int16_t TrendPointCount = 0;
    int32_t TrendSpan = 1800;
    int32_t TrendPrevSpan = 1800;
    float TrendSecPerPoint = 0;
    int16_t TrendGridPoints = 0;
    int16_t TrendGridSeconds = 0;
    double TrendEnd = 0;
    double HistoryEnd = 0;
    bool TrendHistoryMode = false;
    float LastTrendTick = 0;
    float PendingPoints = 0;
    QString DateText;  // the date label as last set

    // The live timer: its interval (ms, 0 stops it until a span is applied)
    // and whether the trend tab lets it run.
    int32_t TimerInterval = 0;
    bool TimerEnabled = false;

    int32_t SetTime();
    void ReadValBuffers(float endSecond, int16_t count);
    void FillLineBuffer(int16_t& first, int16_t& last, const QString& file, int32_t base);
    float FullDraw(float& pending, float& lastTick);
    void Enable_TimerTrend(bool on);
    void TimerTrend_Timer();

    // ---- span, history, selection band ----------------------------------------
    // The band on the time axis (picTime pixels) and its twin over the chart.
    struct Band {
        bool visible = false;
        double left = 0;
        double width = 0;
        QString tag;
    } band;
    double timeAxisWidth = 0;  // picTime's inner width
    bool energyShown = false;  // the band's twin lies on the energy picture
    bool grabbed = false;      // TimeSelectGrabbed
    int16_t grabX = 0;         // TimeSelectGrabX
    bool acceptVisible = false;  // cmdAssignTime

    void optScaleTime_MouseUp(int index);
    void cmdAssignTime_Click();
    void lblScrollTime_Click(int index);
    // Live (0) or history (1); in history the caller has listed the days and
    // chooses one (lstHistory_Click).
    void SetHistoryMode(bool history);
    void ApplyLiveMode();
    void lstHistory_Click(const QDate& day);
    void picTime_MouseDown(double x);
    void picTime_MouseMove(double x, bool leftButton);
    void picTime_MouseUp();

    // ---- value axes ---------------------------------------------------------------
    AxisGeometry Geometry;
    ValueAxis TempAxis;
    ValueAxis OutputAxis;
    bool TestRescale(std::optional<double> lo = std::nullopt, std::optional<double> hi = std::nullopt);
    bool TestRescale_Y(std::optional<double> lo = std::nullopt, std::optional<double> hi = std::nullopt);

    // ---- scratch ------------------------------------------------------------------
    DrawPoints TrendDrawPoints;

private:
    void FillLines(int32_t count, int16_t kind, int16_t first, int16_t step, const std::function<int32_t(int)>& colourOf);
    TrendView none_;
    TrendView* view_ = &none_;
    std::vector<uint8_t> presence_;
    std::vector<uint8_t> entries_;
    double Now() const;
};

}  // namespace trend

namespace trend {

// The row of four command pictures at the top right of the trend page
// (live/history, magnifier, print, export), in twips of the page.
struct CommandBar {
    static constexpr int Count = 4;
    static constexpr int RestTop = 135;
    static constexpr int Size = 600;
    static constexpr int Gap = 140;
    std::array<int32_t, Count> left{};
    std::array<int32_t, Count> top{RestTop, RestTop, RestTop, RestTop};
    std::array<bool, Count> visible{true, true, false, false};

    // One step of the slide: the visible row's right end moves half the way
    // to the right edge (twips) of the right value axis; true while it moves.
    bool AnimateTrendMenu(double axisRight);
    void MouseDown(int index);
    void MouseUp(int index);
};

}  // namespace trend
