#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

#include "mainwindow/ParametersApi.h"
#include "parameters/BoostStandby.h"
#include "parameters/GlobalGrid.h"
#include "parameters/GridAdapter.h"
#include "parameters/RecipeGrids.h"
#include "parameters/ZoneCommands.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// The parameter page (main tab 4) with its left menu: 0 recipe, 1 global
// parameters, 2 zone parameter table, 3 the zone page (the faceplate with
// boost, standby and restart), and the zone commands, recipes and printouts
// behind it. The logic lives in the plain units of this folder; the page
// places the controls and forwards the operator's input.
class ParameterPage : public QWidget, public ParametersApi {
    Q_OBJECT
public:
    explicit ParameterPage(QWidget* parent = nullptr);
    ~ParameterPage() override;

    // Geometry of the page's parts (pixels of the page).
    static constexpr int kFrameLeft = 184;   // 2760 twips
    static constexpr int kFrameTop = 80;     // 1200 twips
    static constexpr int kFrameWidth = 783;  // 11745 twips
    static constexpr int kFrameHeight = 631; // 9465 twips
    static constexpr int kTabStep = 50;      // the left menu's tabs
    static constexpr int kRightColumn = 460; // beside the faceplate, in frame 3

    // ---- ParametersApi --------------------------------------------------------
    QWidget* Page() override { return this; }
    void sendparam(int16_t kind) override { commands_->sendparam(kind); }
    void SetZoneMode(int16_t mode) override { commands_->SetZoneMode(mode); }
    void SetTuning(int16_t on) override { commands_->SetTuning(on); }
    void AcknowledgeTuning() override { commands_->AcknowledgeTuning(); }
    void SwitchOutputs() override { commands_->SwitchOutputs(); }
    // cmdON's picture and colour follow the outputs (SetSB_OUTPUTS_State).
    void ShowOutputsState(bool on) override;
    int16_t LeftTab() const override { return leftTab_; }
    void SetLeftTab(int16_t tab) override;
    QString LeftTabTag() const override { return tag_; }
    void tabLeftMenuParameter_Click(int16_t previousTab) override;
    void ArmTimerRefresh(int ms) override;
    void FillValuesParameterTable() override;
    void RefreshValues_ParameterTable() override;
    bool CompareRecipes() override;
    void InitParameterTables() override;
    void LoadGlobalParameter() override;
    void OnZoneNames() override { FillValuesParameterTable(); }
    void OnLanguage() override;
    void OnUserLogin() override { globalGrid_->LevelCheck_gridParaGlob(); }
    QString LatestRecipeName() const override { return latestRecipeName_; }
    void SetLatestRecipeName(const QString& name) override;
    void doLoadRecipe(const QString& name, const QString& path) override;
    void ClearRecipeValues() override;
    void PrintGrid_GlobalParam() override;
    void PrintGrid_ZonenParameter() override;

    // ---- the page's own handlers --------------------------------------------
    void cmdLoadSaveRecipe_Click(int index);
    void cmdSend_Click();
    void cmdReload_Click();
    void cmdPrint_Click();
    void chkShowRecipeTable_Click(int index);
    void Grid_Recipe_Click(int index);
    void gridParaGlob_Click(int row, int col);
    void TimerRefresh_Timer();
    // The zone page's optional controls as the description files allow.
    void ZonePageControls(bool boostStdby, bool tuning, bool restart);

    // ---- what tests and the screenshots look at ------------------------------
    RecipeGrids& recipeGrids() { return *recipeGrids_; }
    GlobalGrid& globalGrid() { return *globalGrid_; }
    BoostStandby& boostStandby() { return boost_; }
    ZoneCommands& commands() { return *commands_; }
    GridAdapter& gridRecipe(int index) { return index == 0 ? *grid0_ : *grid1_; }
    GridAdapter& gridParaGlob() { return *gridGlob_; }
    QWidget* frameContent(int index) const { return frames_[size_t(index)]; }
    QLabel* lblTabText() const { return lblTabText_; }
    QPushButton* cmdSend() const { return cmdSend_; }
    QPushButton* cmdLoadSaveRecipe(int index) const { return cmdLoadSave_[size_t(index)]; }
    QPushButton* cmdReload() const { return cmdReload_; }
    QPushButton* cmdPrint() const { return cmdPrint_; }
    QPushButton* cmdNewRecipe() const { return cmdNewRecipe_; }
    QPushButton* cmdBoost() const { return cmdBoost_; }
    QPushButton* cmdStandby() const { return cmdStandby_; }
    QPushButton* cmdRESET() const { return cmdReset_; }
    QPushButton* cmdON() const { return cmdON_; }
    QPushButton* cmdFactorySettings() const { return cmdFactory_; }
    QCheckBox* chkShowRecipeTable(int index) const { return chkShow_[size_t(index)]; }
    QLabel* lblNoRecipe(int index) const { return lblNoRecipe_[size_t(index)]; }
    QLabel* lblBoostTime() const { return lblBoostTime_; }
    QTimer* timerRefresh() const { return timerRefresh_; }
    QTimer* tmrCountdown() const { return tmrCountdown_; }
    bool outputsOn() const { return outputsOn_; }

    // The title of the recipe tab for a recipe name.
    static QString RecipeTitle(const QString& name, const QString& tabCaption);

private:
    void build();
    // Hosts the overview's faceplate and zone choice bar once the overview is there.
    void hostOverviewParts();
    void FormatTable(int layout);
    void placeZoneGrid();
    void syncBoostStandby();
    void setStatusAction(const QString& text);
    QString tabCaption(int tab) const;
    void focusLeftMenu();

    std::unique_ptr<ZoneCommands> commands_;
    BoostStandby boost_;
    GridAdapter* grid0_ = nullptr;
    GridAdapter* grid1_ = nullptr;
    GridAdapter* gridGlob_ = nullptr;
    std::unique_ptr<RecipeGrids> recipeGrids_;
    std::unique_ptr<GlobalGrid> globalGrid_;

    std::array<QPushButton*, 4> tabs_{};
    QButtonGroup* tabGroup_ = nullptr;
    std::array<QWidget*, 4> frames_{};
    QLabel* lblTabText_ = nullptr;
    QPushButton* cmdNewRecipe_ = nullptr;
    std::array<QPushButton*, 2> cmdLoadSave_{};
    QPushButton* cmdSend_ = nullptr;
    QPushButton* cmdReload_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdFactory_ = nullptr;
    QPushButton* cmdReset_ = nullptr;
    QGroupBox* frame10_ = nullptr;
    QPushButton* cmdON_ = nullptr;
    std::array<QCheckBox*, 2> chkShow_{};
    std::array<QLabel*, 2> lblNoRecipe_{};
    QGroupBox* fraBoostStdby_ = nullptr;
    QPushButton* cmdBoost_ = nullptr;
    QPushButton* cmdStandby_ = nullptr;
    QLabel* lblBoostTime_ = nullptr;
    QTimer* tmrCountdown_ = nullptr;
    QTimer* timerRefresh_ = nullptr;
    QPointer<QWidget> zoneChoiceBar_;
    QPointer<QWidget> faceplate_;

    int16_t leftTab_ = 0;
    QString tag_;
    QString latestRecipeName_;
    bool showTables_ = false;  // chkShowRecipeTable visible (a recipe is named)
    bool gridClickBusy_ = false;
    bool outputsOn_ = false;
    int shownOutputs_ = -1;  // what cmdON shows: -1 nothing yet, 0 off, 1 on
};
