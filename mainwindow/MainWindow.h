#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "mainwindow/MainForm.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/StatusSink.h"

class QTimer;
class HelpPages;
class HintList;
class MainCycle;
class StationClock;
class StatusBar;
class VerticalTabStrip;
class WispSearch;

// The operator's main window: a fixed 1024 x 768 tool window with the tab
// strip of the eight pages on its right, the page area beside it and the
// status bar below. It carries the start on (its load), runs the cycle, the
// clock, the hints and the help pages, handles the private messages first
// and ends the program in order (its unload). The pages reach it through
// Host(); it reaches them through their interfaces.
class MainWindow final : public QWidget, public MainWindowApi, private StatusSink {
    Q_OBJECT
public:
    static constexpr int Width = 1024;
    static constexpr int Height = 768;
    // tabMain: the page area and the tab column, above the status bar.
    static constexpr int TabMainHeight = 719;
    static constexpr int TabHeight = 48;

    MainWindow();
    ~MainWindow() override;

    // ---- MainFormApi ------------------------------------------------------------
    QWidget* Form() override { return this; }
    QTimer* mainTimer() override { return mainTimer_; }
    QTimer* TimerCheckHintList() override { return hintTimer_; }
    void CheckActiveToolRecipe() override;
    void LoadBild(const QString& number) override;
    void SearchToolProtocollFiles() override;
    void ClearLstAblauf() override;
    void SynchronizeZoneSelect(int16_t mode) override;
    void RefreshValues() override;
    void Load() override;
    void Unload() override;

    // ---- MainWindowApi ------------------------------------------------------------
    int16_t MainTab() const override;
    void SetMainTab(int16_t tab) override;
    void SetMainTabsEnabled(bool enabled) override;
    QString StatusText(int item) const override;
    void SetStatusText(int item, const QString& text) override;
    QRect StatusItemGeometry(int item) const override;
    void SetSB_OUTPUTS_State() override;
    bool SnapperVisible() const override;
    QString Caption() const override;
    void SetCaption(const QString& text) override;
    void Enable_tmrZoneFaceplateRefresh(bool on) override;
    bool FaceplateTimerEnabled() const override;
    void StartAnimation() override;
    void InitForms() override;
    void SendFullRefresh() override;
    QRect PageArea() const override;
    void cmdBack_Click() override;
    void cmdNewRecipe_Click() override;

    // ---- the parts, reachable for tests ------------------------------------------
    // The private messages: the main window's handler first.
    void HookMessages();
    void UnhookMessages();
    void WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam);
    void tabMain_Click(int16_t previousTab);
    void lblStatusbar_Click(int index);
    void cmdSnapper_Click();
    void UDPWispSearch();

    StatusBar* statusBar() const { return statusBar_; }
    VerticalTabStrip* tabMain() const { return tabMain_; }
    HelpPages* helpPages() const { return help_; }
    WispSearch* wispSearch() const { return wisp_; }
    MainCycle& cycle() { return *cycle_; }
    StationClock& clock() { return *clock_; }
    QTimer* TmrDate() const { return tmrDate_; }
    QTimer* TmrAnimate() const { return tmrAnimate_; }
    QTimer* tmrZoneFaceplateRefresh() const { return faceplateTimer_; }
    // The widget the page area shows (an empty page while a page's
    // interface has none).
    QWidget* CurrentPage() const;

    // Each step of the load reports its number (tests).
    static void SetLoadTrace(std::function<void(int step)> trace);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // StatusSink
    QString ItemText(int item) const override;
    void SetItemText(int item, const QString& text) override;
    int32_t ItemColour(int item) const override;
    void SetItemColour(int item, int32_t colour) override;
    void ShowLockIcon(bool shown) override;
    void ShowWatchdogIcon(bool shown) override;
    bool WatchdogIconShown() const override;
    void ToggleTimerMark() override;
    void StartHintTimer() override;

    void setCaptions();
    void showPage(int tab);
    QWidget* pageWidget(int tab);
    void onWispReply();
    void rebuildWispPage();
    void showWispPageWhenShown();

    void msgZoneColors();
    void msgGroupColors(int16_t first, int16_t last);
    void msgGroupNames(int16_t group);
    void msgGroupUse(int16_t group);
    void msgZoneNames();
    void msgUserLogin(int32_t kind);
    void msgZoneCount(int32_t zones);
    void msgToolChanged();

    VerticalTabStrip* tabMain_ = nullptr;
    QWidget* pageArea_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* shownPage_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    HelpPages* help_ = nullptr;
    WispSearch* wisp_ = nullptr;

    QTimer* mainTimer_ = nullptr;
    QTimer* tmrDate_ = nullptr;
    QTimer* hintTimer_ = nullptr;
    QTimer* faceplateTimer_ = nullptr;
    QTimer* tmrAnimate_ = nullptr;
    QTimer* wispRebuild_ = nullptr;
    QString lastShownDevicePage_;

    std::unique_ptr<MainCycle> cycle_;
    std::unique_ptr<StationClock> clock_;
    std::unique_ptr<HintList> hints_;

    int16_t switchGuard_ = 0;
    bool hooked_ = false;
    bool unloaded_ = false;
    bool mainBusy_ = false;
    bool dateBusy_ = false;
    bool faceplateBusy_ = false;
    bool animateBusy_ = false;
};
