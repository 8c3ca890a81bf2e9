/*
 * Routes the model's display, window, unit, driver-choice and clock needs either to installed
 * overrides or to the frame's defaults. The default Display forwards to the splash window, the
 * please-wait window and the status bar. Each accessor checks its global override first. Reset
 * clears every override.
 */
#include "devices/ModelHooks.h"

#include <QCoreApplication>
#include <chrono>

#include "devices/DriverChooser.h"
#include "frame/PleaseWait.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/SplashWindow.h"

namespace ModelHooks {

bool Display::SplashVisible() { return frmSplash::IsLoaded() && frmSplash::Get().isVisible(); }

QString Display::SplashAction() { return frmSplash::IsLoaded() ? frmSplash::Get().Action() : QString(); }

void Display::SetSplashAction(const QString& text) { frmSplash::Get().SetAction(text); }

void Display::SetWaitText(const QString& text) {
    // An empty text on a window never shown has nothing to hide.
    if (text.isEmpty() && !frmMeldung::IsLoaded()) return;
    frmMeldung::Get().SetText(text);
}

void Display::SetWaitProgress(int16_t value, uint8_t mode) {
    // Hiding the bar (mode 2) on a window never loaded is skipped for the same reason.
    if (mode == 2 && !frmMeldung::IsLoaded()) return;
    frmMeldung::Get().setProgress(value, mode);
}

void Display::SetStatusText(const QString& text) { ProgramState::pnlWait().SetStatusText(text); }

void Display::SetProgressBar(float percent) { Functions::SetProgressBar(percent); }

void Display::LetInputThrough() {
    // Without an application object, processEvents is not called, so programs without Qt can run
    // the model.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

namespace {

Display g_default;
Display* g_display = nullptr;
MainWindow g_mainWindow;
int32_t g_unit = 0;
std::function<int32_t()> g_unitSource;
DriverSelector g_selector;
std::function<double()> g_clock;

}  // namespace

// g_default is used whenever no display is set or nullptr was set.
Display& display() { return g_display ? *g_display : g_default; }
void SetDisplay(Display* d) { g_display = d; }

void SetMainWindow(MainWindow hooks) { g_mainWindow = std::move(hooks); }
const MainWindow& mainWindow() { return g_mainWindow; }

// An installed source wins, so SetTemperatureUnit has no effect while a source is set.
int32_t TemperatureUnit() { return g_unitSource ? g_unitSource() : g_unit; }
void SetTemperatureUnit(int32_t unit) { g_unit = unit; }
void SetTemperatureUnitSource(std::function<int32_t()> source) { g_unitSource = std::move(source); }

QString SelectDriver(int16_t az) { return g_selector ? g_selector(az) : frmSelectAZDriver::UserSelect(az); }
void SetDriverSelector(DriverSelector selector) { g_selector = std::move(selector); }

// Steady-clock seconds since its own epoch; only differences between two calls carry meaning.
double Seconds() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
void SetClock(std::function<double()> clock) { g_clock = std::move(clock); }

// g_default is left as it is; only the overrides are cleared.
void Reset() {
    g_display = nullptr;
    g_mainWindow = MainWindow();
    g_unit = 0;
    g_unitSource = nullptr;
    g_selector = nullptr;
    g_clock = nullptr;
}

}  // namespace ModelHooks
