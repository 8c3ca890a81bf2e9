#pragma once

#include "mainwindow/TrendApi.h"
#include "trend/Energy.h"
#include "trend/TrendChart.h"
#include "trend/TrendModel.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTabBar;
class QTabWidget;
class QTimer;

namespace trend {

class PictureBox;
class TrendOptionsPage;

// The trend page (main tab 2): chart, axes, time axis, the side menu with
// scaling, span and history, the kind boxes, the command pictures, the
// magnifier and the energy view. It shows a TrendModel and forwards input.
class TrendPage : public QWidget, public TrendApi, public TrendView {
    Q_OBJECT
public:
    // Page geometry in pixels of the page.
    // The page fills the main window's page area (716 high): the chart's
    // height is a multiple of 12 that leaves room for the time axis and the
    // kind boxes below it.
    static constexpr int PageWidth = 971, PageHeight = 716;
    // The side menu right of the output axis, to the page's right edge.
    static constexpr int MenuLeft = 814;
    static constexpr int ChartLeft = 54, ChartTop = 50, ChartWidth = 706, ChartHeight = 588;
    static constexpr int AxisWidth = 50;
    static constexpr int TimeLeft = 4, TimeTop = ChartTop + ChartHeight + 2, TimeWidth = 806, TimeHeight = 24;
    // The energy picture is 804 x 620; while it is shown the time axis sits
    // right under it.
    static constexpr int EnergyLeft = 4, EnergyTop = 46, EnergyHeight = 620;
    static constexpr int EnergyTimeTop = EnergyTop + EnergyHeight;
    static constexpr int ScrollTimeHeight = 24;

    explicit TrendPage(QWidget* parent = nullptr);
    ~TrendPage() override;

    TrendModel& Model() { return model_; }
    TrendChart& Chart() { return chart_; }
    EnergyCalculator& EnergyCalc() { return energy_; }
    LensState& Lens() { return lens_; }
    CommandBar& Commands() { return commands_; }
    int16_t SupplyVoltage() const { return supplyVoltage_; }

    // ---- TrendApi ---------------------------------------------------------------
    QWidget* Page() override { return this; }
    QWidget* OptionsPage() override;
    void Init() override;
    void Unload() override;
    void AssignLines() override { model_.AssignLines(); }
    void UpdateLines() override { model_.UpdateLines(); }
    void LupeRefresh() override;
    void UpdateTrend(bool powerBars) override;
    void Enable_TimerTrend(bool on) override { model_.Enable_TimerTrend(on); }
    void InitEnergyFactors() override {}
    void SetTimeSpan(int16_t index) override { optScaleTime_MouseUp(index); }
    void OnGroupColors(int16_t first, int16_t last) override;
    void OnLanguage() override;
    bool Animate() override { return AnimateTrendMenu(); }
    void GroupBoxClicked(int16_t index) override;
    void OnTemperatureUnit() override;

    // ---- TrendView ----------------------------------------------------------------
    void PaintLines(int16_t n) override;
    void PaintTime(double end) override;
    void CheckScaleLeft() override;
    void CheckScaleRight() override;
    void SetDateLabel(const QString& text) override;
    bool EnergyVisible() override;
    void DrawEnergy() override { DrawEnergyDiagram_V4(false); }
    void ArmCapNote() override;
    void TimerChanged() override;
    void BandChanged() override;

    // ---- the page's procedures (also driven by tests) ------------------------------
    void optScaleTime_MouseUp(int index);
    void cmdAssignTime_Click() { model_.cmdAssignTime_Click(); }
    void optMode_Click(int index);
    void lstHistory_Click();
    void cmdScrollHistory_Click(int index);
    void cmdDellHistoryFile_Click();
    void lblScrollTime_Click(int index) { model_.lblScrollTime_Click(index); }
    void imgTrendCommand_Click(int index);
    bool AnimateTrendMenu();
    void picFore_MouseDown(QPointF at);
    void picFore_MouseMove(Qt::MouseButtons buttons, QPointF at);
    void TimerLupe_Timer();
    void optScalemode_Click(int index);
    void optScaleY_Click(int index);
    void ScaleMouseDown(bool left, Qt::MouseButton button, double y);
    void ScaleMouseMove(bool left, Qt::MouseButtons buttons, double y);
    void ScaleMouseUp(bool left);
    void KindBoxClicked();
    void TimerAuswahl_Timer();
    void TimerJob_Timer();
    void DrawEnergyDiagram_V4(bool useCache);
    void Text1_Click();
    void TabStripTrend_Click();
    // The time axis under the chart, or under the energy picture.
    void PlaceTimeAxis(bool energy);
    void tabTrendMenu_Click(int previousTab);
    void PrintTrend();
    void CreateXLS();

    // ---- controls (tests look at them) ----------------------------------------------
    PictureBox* picFore = nullptr;
    PictureBox* picScaleLeft = nullptr;
    PictureBox* picScaleRight = nullptr;
    PictureBox* picTime = nullptr;
    PictureBox* picEnergy = nullptr;
    QLabel* lblTrendCaption = nullptr;
    QLabel* lblTrendDate = nullptr;
    QTabBar* TabStripTrend = nullptr;
    QTabWidget* tabTrendMenu = nullptr;
    std::array<QRadioButton*, 8> optScaleTime{};
    std::array<QRadioButton*, 2> optMode{};
    std::array<QRadioButton*, 4> optScalemode{};
    std::array<QRadioButton*, 3> optScaleY{};
    QGroupBox* FrameScalemode = nullptr;
    QGroupBox* FrameScale_Y = nullptr;
    QGroupBox* FrameScaleTime = nullptr;
    QGroupBox* fraEnergy = nullptr;
    QWidget* fraSelOption = nullptr;
    std::array<QPushButton*, 2> chkScaleLeft{};
    QPushButton* chkScaleRight = nullptr;
    QListWidget* lstHistory = nullptr;
    QLabel* lblHistoryLogs = nullptr;
    std::array<QPushButton*, 2> cmdScrollHistory{};
    QPushButton* cmdDellHistoryFile = nullptr;
    std::array<QLabel*, 2> lblScrollTime{};
    QPushButton* cmdAssignTime = nullptr;
    std::array<PictureBox*, 4> imgTrendCommand{};
    QLabel* Text1 = nullptr;
    QLabel* lblUnit = nullptr;
    std::array<QLabel*, 3> lbl_P{};
    std::array<QLabel*, 3> lbl_Ptxt{};
    QWidget* zoneChoiceBar = nullptr;
    QTimer* TimerTrend = nullptr;
    QTimer* TimerAuswahl = nullptr;
    QTimer* TimerJob = nullptr;
    QTimer* TimerLupe = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetCaptions();
    void CentreTitle();
    void PlaceCommands();
    void lbl_P_Change(int index);
    void AxisModeClick(bool temperature, int index);
    void ShowEnergyPicture(const QImage& image);

    TrendModel model_;
    TrendChart chart_;
    EnergyCalculator energy_;
    LensState lens_;
    CommandBar commands_;
    int16_t supplyVoltage_ = 230;
    QPointer<TrendOptionsPage> options_;
    bool initialised_ = false;
    // Re-entry guards of the procedures that let input through.
    bool tickBusy_ = false;
    bool energyBusy_ = false;
    bool historyBusy_ = false;
    bool exportBusy_ = false;
    bool listing_ = false;  // the history list is being filled
    // The bands being marked on the value axes (top, height in rows).
    struct ScaleBand {
        bool visible = false;
        double top = 0;
        double height = 0;
    } scaleBand_[2];
    int previousMenuTab_ = 0;
    QWidget* choicePage_ = nullptr;  // tabTrendMenu page 3
    int32_t jobCode_ = 0;  // TimerJob's job
};

}  // namespace trend
