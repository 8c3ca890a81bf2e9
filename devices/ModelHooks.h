#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Where the controller model reaches windows and state that later parts of
// the program own (the main window, its pages, the zone display). Each hook
// has a neutral default so the model runs, and is tested, without them.
namespace ModelHooks {

// What the model shows while it works: the splash window's action line, the
// please-wait window with its bar, the status bar with its progress bar,
// and letting queued input through in long loops.
class Display {
public:
    virtual ~Display() = default;
    virtual bool SplashVisible();
    virtual QString SplashAction();
    virtual void SetSplashAction(const QString& text);
    // frmMeldung.lblText: a text shows the window, the empty text hides it.
    virtual void SetWaitText(const QString& text);
    // frmMeldung.setProgress(value, mode): 0 value only, 1 show bar, 2 hide bar.
    virtual void SetWaitProgress(int16_t value, uint8_t mode);
    // main_form.lblStatusbar(1)
    virtual void SetStatusText(const QString& text);
    // Functions.SetProgressBar
    virtual void SetProgressBar(float percent);
    // Queued window messages are let through (only when some are pending).
    virtual void LetInputThrough();
};

// Shows nothing and lets nothing through: for programs without windows
// (benchmarks, fuzz targets).
class SilentDisplay final : public Display {
public:
    bool SplashVisible() override { return false; }
    QString SplashAction() override { return QString(); }
    void SetSplashAction(const QString&) override {}
    void SetWaitText(const QString&) override {}
    void SetWaitProgress(int16_t, uint8_t) override {}
    void SetStatusText(const QString&) override {}
    void SetProgressBar(float) override {}
    void LetInputThrough() override {}
};

// The installed display; the windows of the frame until one is set.
Display& display();
// Not owned; nullptr puts the frame's windows back.
void SetDisplay(Display* display);

// The parameter page and the zone page of the main window.
struct MainWindow {
    std::function<void()> InitParameterTables;   // rebuild the recipe tables
    std::function<void()> LoadGlobalParameter;   // build and fill the global parameter grid
    // Which optional controls the zone page shows.
    std::function<void(bool boostStdby, bool tuning, bool restart)> ZonePageControls;
};
void SetMainWindow(MainWindow hooks);
const MainWindow& mainWindow();

// The station's temperature unit as the zone display keeps it
// (ZoneAppearance.TemperatureUnit: 1 degrees C, 2 degrees F). Until the zone
// display installs its source, the value last set here (0: unknown).
int32_t TemperatureUnit();
void SetTemperatureUnit(int32_t unit);
void SetTemperatureUnitSource(std::function<int32_t()> source);

// The operator's choice of a description file for an AZ number
// (frmSelectAZDriver.UserSelect); tests script it.
using DriverSelector = std::function<QString(int16_t az)>;
QString SelectDriver(int16_t az);
void SetDriverSelector(DriverSelector selector);  // empty: the chooser window

// Monotonic seconds for the alarm time of the zones.
double Seconds();
void SetClock(std::function<double()> clock);  // empty: the steady clock

// Everything back to the defaults (tests).
void Reset();

}  // namespace ModelHooks
