/*
 * Stubs for the six page interfaces that append a text form of each logged call to one shared
 * PageLog, so a test can check the main window's calls across all pages in the order they
 * happened. RecordingPages builds the stubs over its own log, registers them through the Set...
 * functions in its constructor and sets them back to null in its destructor, so they stay in
 * effect exactly as long as that object lives. Some stubs keep state that the window reads back,
 * such as the marker, tabs, recipe name and comparison result. Hook functions let a test run code
 * from inside a call.
 */
#pragma once

// Page stubs that record every call the main window makes into one shared
// log, installed through the pages' Set... functions and removed again.

#include <QString>
#include <QStringList>

#include <functional>

#include "mainwindow/AlarmsApi.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/SettingsApi.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/ViewsApi.h"

namespace kvztest {

struct PageLog {
    QStringList calls;
    void Add(const QString& call) { calls << call; }
    // The calls that start with one of the prefixes, in order.
    QStringList Only(const QStringList& prefixes) const {
        QStringList out;
        for (const QString& c : calls)
            for (const QString& p : prefixes)
                if (c.startsWith(p)) {
                    out << c;
                    break;
                }
        return out;
    }
    void Clear() { calls.clear(); }
};

// With no arguments the result is just the name, without parentheses.
inline QString Call(const char* name) { return QString::fromLatin1(name); }
template <class... A>
QString Call(const char* name, A... args) {
    QStringList parts;
    (parts << ... << QString::number(args));
    return QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

class RecordingOverview final : public OverviewApi {
public:
    explicit RecordingOverview(PageLog& log) : log_(log) {}
    // Returns null unless the test sets page.
    QWidget* OverviewPage() override { return page; }
    void Init() override { log_.Add("Overview.Init"); }
    void SetHelpPage(QWidget*) override { log_.Add("Overview.SetHelpPage"); }
    // The call is logged before the hook runs, so its entry comes ahead of anything the hook does
    // or logs.
    void RefreshValues() override {
        log_.Add("Overview.RefreshValues");
        if (onRefresh)
            onRefresh();
    }
    void tmrZoneFaceplateRefresh_Timer() override { log_.Add("Overview.tmrZoneFaceplateRefresh_Timer"); }
    void OnZoneCount(int16_t n) override { log_.Add(Call("Overview.OnZoneCount", n)); }
    void SetZonesPosition(int16_t t) override { log_.Add(Call("Overview.SetZonesPosition", t)); }
    void CheckSelectedZones(int page) override { log_.Add(Call("Overview.CheckSelectedZones", page)); }
    void CheckDiagZonesSelection() override { log_.Add("Overview.CheckDiagZonesSelection"); }
    void Synchronize(int16_t mode) override {
        log_.Add(Call("Overview.Synchronize", mode));
        if (onSynchronize)
            onSynchronize(mode);
    }
    void drawsspZones() override { log_.Add("Overview.drawsspZones"); }
    // Reading the marker is not logged. SetAktMarker both stores and logs, so a later read sees
    // the new value.
    int16_t AktMarker() const override { return marker; }
    void SetAktMarker(int16_t m) override {
        marker = m;
        log_.Add(Call("Overview.SetAktMarker", m));
    }
    void SelectZoneNameView(int16_t v) override { log_.Add(Call("Overview.SelectZoneNameView", v)); }
    void OnZoneColors() override { log_.Add("Overview.OnZoneColors"); }
    void OnGroupColors(int16_t f, int16_t l) override { log_.Add(Call("Overview.OnGroupColors", f, l)); }
    void OnGroupNames(int16_t g) override { log_.Add(Call("Overview.OnGroupNames", g)); }
    void OnGroupUse(int16_t g) override { log_.Add(Call("Overview.OnGroupUse", g)); }
    void OnZoneNames() override { log_.Add("Overview.OnZoneNames"); }
    void OnTemperatureUnit(int32_t u) override { log_.Add(Call("Overview.OnTemperatureUnit", u)); }

    // The marker starts at 9, so a test can tell whether the window moved it at all.
    int16_t marker = 9;
    QWidget* page = nullptr;
    std::function<void(int16_t)> onSynchronize;
    std::function<void()> onRefresh;

private:
    PageLog& log_;
};

class RecordingViews final : public ViewsApi {
public:
    explicit RecordingViews(PageLog& log) : log_(log) {}
    QWidget* Page() override { return page; }
    void Init() override { log_.Add("Views.Init"); }
    void Unload() override { log_.Add("Views.Unload"); }
    void LoadBild(const QString& n) override { log_.Add("Views.LoadBild(" + n + ")"); }
    // Logs, then runs the hook while the call is still in progress, and always returns true.
    bool SetConfig(bool on, bool force) override {
        log_.Add(Call("Views.SetConfig", int(on), int(force)));
        if (onSetConfig)
            onSetConfig();
        return true;
    }
    void OnZoneColors() override { log_.Add("Views.OnZoneColors"); }
    void OnGroupColors(int16_t f, int16_t l) override { log_.Add(Call("Views.OnGroupColors", f, l)); }
    void OnZoneNames() override { log_.Add("Views.OnZoneNames"); }
    bool Animate() override {
        log_.Add("Views.Animate");
        // Returns true while moving is above 0, lowering it by one each time: starting at 2, the
        // calls return true, true, then false.
        return moving > 0 && moving--;
    }

    int moving = 0;
    QWidget* page = nullptr;
    std::function<void()> onSetConfig;

private:
    PageLog& log_;
};

class RecordingTrend final : public TrendApi {
public:
    explicit RecordingTrend(PageLog& log) : log_(log) {}
    void Init() override { log_.Add("Trend.Init"); }
    void Unload() override { log_.Add("Trend.Unload"); }
    void AssignLines() override { log_.Add("Trend.AssignLines"); }
    void UpdateLines() override { log_.Add("Trend.UpdateLines"); }
    void LupeRefresh() override { log_.Add("Trend.LupeRefresh"); }
    void Enable_TimerTrend(bool on) override { log_.Add(Call("Trend.Enable_TimerTrend", int(on))); }
    void OnGroupColors(int16_t f, int16_t l) override { log_.Add(Call("Trend.OnGroupColors", f, l)); }
    // Never animates, and this call is not logged.
    bool Animate() override { return false; }

private:
    PageLog& log_;
};

class RecordingAlarms final : public AlarmsApi {
public:
    explicit RecordingAlarms(PageLog& log) : log_(log) {}
    void Init() override { log_.Add("Alarms.Init"); }
    void RefreshData(bool f) override { log_.Add(Call("Alarms.RefreshData", int(f))); }
    void ApplyFilter() override { log_.Add("Alarms.ApplyFilter"); }
    void RefreshTopTen() override { log_.Add("Alarms.RefreshTopTen"); }
    void OnZoneCount(int16_t n) override { log_.Add(Call("Alarms.OnZoneCount", n)); }
    void TrackUserLogin(int32_t k) override { log_.Add(Call("Alarms.TrackUserLogin", k)); }
    void OnGroupColors(int16_t f, int16_t l) override { log_.Add(Call("Alarms.OnGroupColors", f, l)); }
    void ShowAlarmPopUp() override { log_.Add("Alarms.ShowAlarmPopUp"); }
    void SearchToolProtocollFiles() override { log_.Add("Alarms.SearchToolProtocollFiles"); }
    void ClearLstAblauf() override { log_.Add("Alarms.ClearLstAblauf"); }
    int16_t DiagLeftTab() const override { return diagTab; }
    // Stores the new tab as well as logging it, so DiagLeftTab reads back the value set.
    void SetDiagLeftTab(int16_t t) override {
        diagTab = t;
        log_.Add(Call("Alarms.SetDiagLeftTab", t));
    }
    void CreateDiagnoseProtokollPreview() override { log_.Add("Alarms.CreateDiagnoseProtokollPreview"); }

    int16_t diagTab = 2;

private:
    PageLog& log_;
};

class RecordingParameters final : public ParametersApi {
public:
    explicit RecordingParameters(PageLog& log) : log_(log) {}
    void ShowOutputsState(bool on) override { log_.Add(Call("Parameters.ShowOutputsState", int(on))); }
    int16_t LeftTab() const override { return leftTab; }
    // Every call is logged, but only a real change moves the previous tab number into tag: from 0,
    // SetLeftTab(2) makes tag "0", and a second SetLeftTab(2) leaves it as it was.
    void SetLeftTab(int16_t t) override {
        log_.Add(Call("Parameters.SetLeftTab", t));
        if (t != leftTab) {
            tag = QString::number(leftTab);
            leftTab = t;
        }
    }
    QString LeftTabTag() const override { return tag; }
    void tabLeftMenuParameter_Click(int16_t p) override { log_.Add(Call("Parameters.tabLeftMenuParameter_Click", p)); }
    void ArmTimerRefresh(int ms) override { log_.Add(Call("Parameters.ArmTimerRefresh", ms)); }
    // Returns whatever the test put in differs.
    bool CompareRecipes() override {
        log_.Add("Parameters.CompareRecipes");
        return differs;
    }
    void OnZoneNames() override { log_.Add("Parameters.OnZoneNames"); }
    void OnUserLogin() override { log_.Add("Parameters.OnUserLogin"); }
    QString LatestRecipeName() const override { return recipe; }
    // Stores the name so LatestRecipeName returns it. An empty name logs as
    // "Parameters.SetLatestRecipeName()".
    void SetLatestRecipeName(const QString& n) override {
        recipe = n;
        log_.Add("Parameters.SetLatestRecipeName(" + n + ")");
    }
    // Only logs the name and path; nothing is loaded.
    void doLoadRecipe(const QString& n, const QString& path) override {
        log_.Add("Parameters.doLoadRecipe(" + n + "," + path + ")");
    }

    int16_t leftTab = 0;
    QString tag;
    QString recipe;
    bool differs = false;

private:
    PageLog& log_;
};

class RecordingSettings final : public SettingsApi {
public:
    explicit RecordingSettings(PageLog& log) : log_(log) {}
    // Returns null unless the test sets dialog.
    QWidget* Dialog() override { return dialog; }
    void Unload() override { log_.Add("Settings.Unload"); }
    int16_t ConfigTab() const override { return tab; }
    void SetConfigTab(int16_t t) override {
        tab = t;
        log_.Add(Call("Settings.SetConfigTab", t));
    }

    QWidget* dialog = nullptr;
    int16_t tab = 0;

private:
    PageLog& log_;
};

// All six installed for the lifetime of the object.
struct RecordingPages {
    // Declared first, so it is constructed before the six stubs that keep a reference to it, and
    // destroyed after them.
    PageLog log;
    RecordingOverview overview{log};
    RecordingViews views{log};
    RecordingTrend trend{log};
    RecordingAlarms alarms{log};
    RecordingParameters parameters{log};
    RecordingSettings settings{log};

    // Registers all six stubs, so any window code that runs while this object lives calls the
    // recording stubs.
    RecordingPages() {
        SetOverview(&overview);
        SetViews(&views);
        SetTrend(&trend);
        SetAlarms(&alarms);
        SetParameters(&parameters);
        SetSettings(&settings);
    }
    // Clears all six registrations before the stubs themselves are destroyed, so none of the
    // registrations is left pointing at a destroyed stub.
    ~RecordingPages() {
        SetOverview(nullptr);
        SetViews(nullptr);
        SetTrend(nullptr);
        SetAlarms(nullptr);
        SetParameters(nullptr);
        SetSettings(nullptr);
    }
};

}  // namespace kvztest
