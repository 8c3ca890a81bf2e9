/*
 * Builds and runs the parameter page. Four exclusive tab buttons on the left show one of four
 * stacked frames: recipe grids, global parameters, zone parameter table, and zone page. The
 * command row above the frames shows only the current tab's buttons. Grid work goes to RecipeGrids
 * (grid0_, grid1_), GlobalGrid (gridGlob_) and ZoneCommands, which call back into the page through
 * hooks to compare recipes and refill tables. The zone page borrows the overview's faceplate and
 * zone choice bar. Most handlers wrap their steps in ErrPtnr::Proc and stop when a step returns
 * false.
 */
#include "parameters/ParameterPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/OddnessLog.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/WrapButton.h"
#include "frame/modHinweis.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/ControllerCommands.h"
#include "parameters/FlagGuard.h"
#include "parameters/Ports.h"
#include "parameters/Printouts.h"
#include "parameters/RecipeFile.h"
#include "parameters/RecipeTransfer.h"
#include "platform/Dateisystem.h"
#include "touch/TouchUi.h"

namespace {

// The module name passed to every ErrPtnr::Proc on this page.
const QString kModule = QStringLiteral("main_form");

// Shared factory for the page's buttons. NoFocus keeps a touch from moving keyboard focus; the tab
// buttons switch back to StrongFocus so focusLeftMenu can reach them.
QPushButton* button(QWidget* parent, const QRect& r) {
    auto* b = new WrapButton(parent);
    b->setGeometry(r);
    b->setFont(touch::screenFont(QStringLiteral("Arial"), 9, true));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// The order matters. build() creates every widget the hooks and OnLanguage touch, the grid helpers
// need the GridAdapters that build() made, and OnLanguage sets the tab captions before
// SetLatestRecipeName reads tabCaption(0).
ParameterPage::ParameterPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ParameterPage"));
    commands_ = std::make_unique<ZoneCommands>(ZoneCommands::PageHooks{
        [this] { focusLeftMenu(); }, [this] { CompareRecipes(); }, [this] { FillValuesParameterTable(); }});
    build();
    recipeGrids_ = std::make_unique<RecipeGrids>(grid0_, grid1_);
    // The placeGrid hook sizes the global grid to the whole frame, taller than the kFrameHeight -
    // 64 that build() gives it.
    globalGrid_ = std::make_unique<GlobalGrid>(
        gridGlob_, GlobalGrid::Hooks{[this] { return int(leftTab_); }, [] { return int(Host().MainTab()); },
                                     [this] { CompareRecipes(); },
                                     [this] { gridGlob_->table()->setGeometry(0, 0, kFrameWidth, kFrameHeight); }});
    // The third hook is told whether a transfer runs and only ever disables the send button;
    // enabling it again is left to CompareRecipes.
    RecipeTransfer::SetHooks({[this] { CompareRecipes(); }, [this] { FillValuesParameterTable(); },
                              [this](bool running) {
                                  // No second transfer while one runs.
                                  if (running) cmdSend_->setEnabled(false);
                              }});
    boost_.onChange = [this] { syncBoostStandby(); };
    boost_.focusLeftMenu = [this] { focusLeftMenu(); };
    OnLanguage();
    SetLatestRecipeName(QString());
    syncBoostStandby();
}

// Clearing the hooks first leaves RecipeTransfer with no lambdas that capture this page. Detaching
// the faceplate keeps it from being deleted along with frames_[3].
ParameterPage::~ParameterPage() {
    RecipeTransfer::SetHooks({});
    // The faceplate and the zone choice bar belong to the overview: shown
    // here, not owned.
    if (faceplate_) faceplate_->setParent(nullptr);
}

void ParameterPage::build() {
    resize(kFrameLeft + kFrameWidth, kFrameTop + kFrameHeight);
    setAutoFillBackground(true);

    // Left menu: the title above four tabs stacked downwards.
    lblTabText_ = new QLabel(this);
    lblTabText_->setGeometry(6, 4, kFrameLeft - 12, 70);
    lblTabText_->setFont(touch::screenFont(QStringLiteral("Arial"), 12, true, true));
    lblTabText_->setWordWrap(true);
    lblTabText_->setAlignment(Qt::AlignCenter);
    tabGroup_ = new QButtonGroup(this);
    tabGroup_->setExclusive(true);
    for (int t = 0; t < 4; ++t) {
        // The button ids are the tab indexes 0 to 3, which idClicked passes straight to
        // SetLeftTab.
        QPushButton* b = button(this, QRect(6, kFrameTop + t * kTabStep, kFrameLeft - 12, kTabStep - 6));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFont(touch::screenFont(QStringLiteral("Arial"), 10, true));
        tabs_[size_t(t)] = b;
        tabGroup_->addButton(b, t);
    }
    tabs_[0]->setChecked(true);
    connect(tabGroup_, &QButtonGroup::idClicked, this, [this](int id) { SetLeftTab(int16_t(id)); });
    for (int i = 0; i < 2; ++i) {
        chkShow_[size_t(i)] = new QCheckBox(this);
        // Check box 1 sits one 44 px row above check box 0, both below the last tab.
        chkShow_[size_t(i)]->setGeometry(6, kFrameTop + 4 * kTabStep + 4 + (1 - i) * 44, kFrameLeft - 12, 40);
        chkShow_[size_t(i)]->setFont(touch::screenFont(QStringLiteral("Arial"), 8));
        connect(chkShow_[size_t(i)], &QCheckBox::clicked, this, [this, i] { chkShowRecipeTable_Click(i); });
    }
    // FormatTable(0) reads this check to decide whether grid1_ is shown, so the zone grid is
    // visible at first.
    chkShow_[1]->setChecked(true);
    cmdBack_ = button(this, QRect(6, kFrameTop + kFrameHeight - 60, kFrameLeft - 12, 56));
    connect(cmdBack_, &QPushButton::clicked, this, [] { Host().SetMainTab(PreviousMainTab); });

    // The command row above the frames.
    const int w = 126, h = 36, y = 4;
    int x = kFrameLeft;
    cmdNewRecipe_ = button(this, QRect(x, y, w, h));
    connect(cmdNewRecipe_, &QPushButton::clicked, this, [this] { SetLeftTab(2); });
    x += w + 4;
    cmdLoadSave_[0] = button(this, QRect(x, y, w, h));
    x += w + 4;
    // The transfer and the store button share one place.
    cmdSend_ = button(this, QRect(x, y, w, h));
    // Shares its rect with cmdSend_; the tab switch shows only one of them: send on tab 0, store
    // on tabs 1 and 2.
    cmdLoadSave_[1] = button(this, QRect(x, y, w, h));
    x += w + 4;
    cmdReload_ = button(this, QRect(x, y, w, h));
    x += w + 4;
    cmdPrint_ = button(this, QRect(x, y, w, h));
    // Starts disabled; CompareRecipes enables it once the loaded recipe differs.
    cmdSend_->setEnabled(false);
    connect(cmdLoadSave_[0], &QPushButton::clicked, this, [this] { cmdLoadSaveRecipe_Click(0); });
    connect(cmdLoadSave_[1], &QPushButton::clicked, this, [this] { cmdLoadSaveRecipe_Click(1); });
    connect(cmdSend_, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(cmdReload_, &QPushButton::clicked, this, [this] { cmdReload_Click(); });
    connect(cmdPrint_, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });

    // The four frames, one place.
    for (int i = 0; i < 4; ++i) {
        // All four frames share one rect; only frame 0 shows at first, and the tab handler later
        // shows the frame whose index equals the tab.
        frames_[size_t(i)] = new QWidget(this);
        frames_[size_t(i)]->setGeometry(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
        frames_[size_t(i)]->setVisible(i == 0);
    }

    // Recipe frame: the two recipe grids and the labels without a recipe.
    grid0_ = new GridAdapter(frames_[0]);
    // grid1_ is shared by the recipe frame and, through reparenting, the zone-table frame.
    grid1_ = new GridAdapter(frames_[0]);
    // grid0_ starts hidden and 20 px wide, so placeZoneGrid puts grid1_ at the left edge until
    // grid0_ is shown.
    grid0_->table()->setGeometry(0, 0, 20, kFrameHeight);
    grid0_->table()->setVisible(false);
    for (int i = 0; i < 2; ++i) {
        lblNoRecipe_[size_t(i)] = new QLabel(frames_[0]);
        lblNoRecipe_[size_t(i)]->setGeometry(40, 60 + i * 60, kFrameWidth - 80, i == 0 ? 40 : 80);
        lblNoRecipe_[size_t(i)]->setFont(touch::screenFont(QStringLiteral("Arial"), i == 0 ? 14 : 11, i == 0));
        lblNoRecipe_[size_t(i)]->setWordWrap(true);
    }
    // The row and column from the signal are dropped; Grid_Recipe_Click reads the current row
    // itself.
    connect(grid0_, &GridAdapter::rowClicked, this, [this](int, int) { Grid_Recipe_Click(0); });
    connect(grid1_, &GridAdapter::rowClicked, this, [this](int, int) { Grid_Recipe_Click(1); });

    // Global-parameter frame.
    gridGlob_ = new GridAdapter(frames_[1]);
    gridGlob_->table()->setGeometry(0, 0, kFrameWidth, kFrameHeight - 64);
    connect(gridGlob_, &GridAdapter::rowClicked, this, [this](int row, int col) { gridParaGlob_Click(row, col); });
    cmdFactory_ = button(frames_[1], QRect(kFrameWidth - 180, kFrameHeight - 56, 176, 52));
    connect(cmdFactory_, &QPushButton::clicked, this, [] { ControllerCommands::cmdFactorySettings_Click(); });

    // Zone page: the faceplate of the overview (hostOverviewParts) and, in a
    // column beside it, the faceplate's own tuning frame at the top, then
    // boost and standby, then the outputs and the restart side by side.
    fraBoostStdby_ = new QGroupBox(frames_[3]);
    // The boost/standby group and the restart button are shown or hidden by ZonePageControls after
    // each description-file check.
    fraBoostStdby_->setGeometry(kRightColumn, 230, 260, 176);
    fraBoostStdby_->setFont(touch::screenFont(QStringLiteral("Arial"), 9, true));
    cmdBoost_ = button(fraBoostStdby_, QRect(12, 28, 150, 60));
    cmdStandby_ = button(fraBoostStdby_, QRect(12, 100, 150, 60));
    lblBoostTime_ = new QLabel(fraBoostStdby_);
    lblBoostTime_->setGeometry(170, 40, 80, 36);
    lblBoostTime_->setFont(touch::screenFont(QStringLiteral("Arial"), 12, true));
    connect(cmdBoost_, &QPushButton::clicked, this, [this] { boost_.cmdBoost_Click(); });
    connect(cmdStandby_, &QPushButton::clicked, this, [this] { boost_.cmdStandby_Click(); });
    frame10_ = new QGroupBox(frames_[3]);
    frame10_->setGeometry(kRightColumn, 418, 160, 90);
    frame10_->setFont(touch::screenFont(QStringLiteral("Arial"), 9, true));
    cmdON_ = button(frame10_, QRect(10, 28, 140, 52));
    cmdON_->setIconSize(QSize(36, 36));
    connect(cmdON_, &QPushButton::clicked, this, [this] { SwitchOutputs(); });
    ShowOutputsState(outputsOn_);
    cmdReset_ = button(frames_[3], QRect(kRightColumn + 172, 446, 140, 52));
    cmdReset_->setVisible(false);
    connect(cmdReset_, &QPushButton::clicked, this, [] { ControllerCommands::cmdReset_Click(); });


    // A one-second tick for the boost countdown, started and stopped only by syncBoostStandby.
    tmrCountdown_ = new QTimer(this);
    tmrCountdown_->setInterval(1000);
    connect(tmrCountdown_, &QTimer::timeout, this, [this] { boost_.tmrCountdown_Timer(); });
    // Single-shot: ArmTimerRefresh defers the refresh to the event loop, and TimerRefresh_Timer
    // refreshes whatever tab is current when it fires.
    timerRefresh_ = new QTimer(this);
    timerRefresh_->setSingleShot(true);
    connect(timerRefresh_, &QTimer::timeout, this, [this] { TimerRefresh_Timer(); });

    // What the buttons show on the recipe tab at start.
    cmdReload_->setVisible(true);
    cmdLoadSave_[1]->setVisible(false);
    // Finds nothing while the overview has no faceplate yet; each tab switch tries again.
    hostOverviewParts();
}

// Each borrowed part is adopted only once; a part the overview does not return yet stays null and
// is asked for again on the next call.
void ParameterPage::hostOverviewParts() {
    // The overview's faceplate on the zone page, under the page's own controls.
    if (!faceplate_) {
        if (QWidget* fp = Overview().FaceplatePage()) {
            faceplate_ = fp;
            // Reparenting moves the faceplate into the zone frame; lower() puts it under the
            // frame's own group boxes and restart button.
            fp->setParent(frames_[3]);
            fp->setGeometry(0, 0, kFrameWidth, kFrameHeight);
            fp->show();
            fp->lower();
        }
    }
    // The zone page's choice, shown on every tab but the global one.
    if (!zoneChoiceBar_) {
        zoneChoiceBar_ = Overview().CreateZoneChoiceBar(ChoiceZonePage, this);
        if (zoneChoiceBar_) {
            // In the left column between the menu and the Back button, the
            // boxes in two columns.
            const int top = kFrameTop + 4 * kTabStep + 4 + 2 * 44 + 4;
            // The top is just below the two check boxes (tabs end at kFrameTop + 4 * kTabStep + 4,
            // then two 44 px rows and a 4 px gap); the height runs to 4 px above Back.
            zoneChoiceBar_->setGeometry(2, top, kFrameLeft - 4, cmdBack_->y() - 4 - top);
            zoneChoiceBar_->setVisible(leftTab_ != 1);
            zoneChoiceBar_->setEnabled(boost_.look().zoneChoiceEnabled);
        }
    }
}

namespace {

// The pictures of switched-off and switched-on outputs: a power sign.
QPixmap outputsPicture(bool on) {
    // Draws a power sign: an arc from 120° through 300° (Qt counts in sixteenths of a degree)
    // leaves a gap around the top, and a vertical stroke runs through the gap; dark green when on,
    // dark red when off.
    QPixmap pic(36, 36);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on ? QColor(0, 110, 0) : QColor(150, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(5, 6, 26, 26), 120 * 16, 300 * 16);
    p.drawLine(QPointF(18, 3), QPointF(18, 17));
    return pic;
}

}  // namespace

// The state is always stored, but the icon and style are rebuilt only once the button exists and
// the state differs from the one last drawn.
void ParameterPage::ShowOutputsState(bool on) {
    outputsOn_ = on;
    if (!cmdON_ || shownOutputs_ == int(on)) return;
    shownOutputs_ = int(on);
    cmdON_->setIcon(QIcon(outputsPicture(on)));
    const QColor back = touch::vbColor(on ? 0x0060C08Fu : 0x0090A0FFu);
    cmdON_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #606060; border-radius: 3px; }")
                              .arg(back.name()));
}

// Captions come from the tab buttons, so they follow OnLanguage; an index outside 0 to 3 gives an
// empty text.
QString ParameterPage::tabCaption(int tab) const { return tab >= 0 && tab < 4 ? tabs_[size_t(tab)]->text() : QString(); }

void ParameterPage::focusLeftMenu() { tabs_[size_t(leftTab_)]->setFocus(); }

void ParameterPage::setStatusAction(const QString& text) { ModelHooks::display().SetStatusText(text); }

namespace {

// The caption broken into lines that fit beside the check mark.
QString wrapped(const QString& text, const QFont& font, int width) {
    // Greedy wrap: words are added while the line fits the width, and a word that alone is wider
    // still gets a line of its own. If "Show zone" fits but "Show zone table" does not, the result
    // is "Show zone\ntable".
    const QFontMetrics m(font);
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && m.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void ParameterPage::OnLanguage() {
    for (int t = 0; t < 4; ++t) tabs_[size_t(t)]->setText(LNG_Main::GetText(1532 + t));
    for (int i = 0; i < 2; ++i)
        chkShow_[size_t(i)]->setText(
            wrapped(LNG_Main::GetText(i == 1 ? 1555 : 1556), chkShow_[size_t(i)]->font(), chkShow_[size_t(i)]->width() - 28));
    cmdSend_->setText(LNG_Main::GetText(1551));
    cmdLoadSave_[0]->setText(LNG_Main::GetText(1552));
    cmdReload_->setText(LNG_Main::GetText(1553));
    cmdLoadSave_[1]->setText(LNG_Main::GetText(1554));
    cmdFactory_->setText(LNG_Main::GetText(1558));
    cmdNewRecipe_->setText(LNG_Main::GetText(1559));
    cmdReset_->setText(LNG_Main::GetText(1435));
    cmdBack_->setText(LNG_Main::GetText(1453));
    cmdPrint_->setText(LNG_Main::GetText(1454));
    lblNoRecipe_[0]->setText(LNG_Main::GetText(1536));
    lblNoRecipe_[1]->setText(LNG_Main::GetText(1537));
    fraBoostStdby_->setTitle(LNG_Main::GetText(1436));
    frame10_->setTitle(LNG_Main::GetText(1434));
    // On the recipe tab the title carries the loaded recipe's name; on the others it is the tab
    // caption.
    if (leftTab_ == 0)
        lblTabText_->setText(RecipeTitle(latestRecipeName_, tabCaption(0)));
    else
        lblTabText_->setText(tabCaption(leftTab_));
}

// An empty name gives the caption. A name of up to 12 characters gets text 1321 in front. Longer
// names are shown alone, cut to 15 characters plus ".." when over 15: a 14-character name shows
// whole, a 20-character one as 15 characters and "..".
QString ParameterPage::RecipeTitle(const QString& name, const QString& tabCaption) {
    if (name.isEmpty()) return tabCaption;
    if (name.size() > 12) return name.left(15) + (name.size() > 15 ? QStringLiteral("..") : QString());
    return LNG_Main::GetText(1321) + name;
}

// The button is checked even for the current tab so the group matches leftTab_. leftTab_ changes
// before the handler runs, which gets the previous tab; choosing the same tab again does nothing.
void ParameterPage::SetLeftTab(int16_t tab) {
    if (tab < 0 || tab > 3) return;
    tabs_[size_t(tab)]->setChecked(true);
    if (tab == leftTab_) return;
    const int16_t previous = leftTab_;
    leftTab_ = tab;
    tabLeftMenuParameter_Click(previous);
}

// When the previous tab's caption is "-", it returns at once with leftTab_ already changed. When
// the new tab's caption is "-", it switches back, which runs this handler again with the roles
// swapped.
void ParameterPage::tabLeftMenuParameter_Click(int16_t previousTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("tabLeftMenuParameter_Click"));
    if (tabCaption(previousTab) == QStringLiteral("-")) return;
    if (tabCaption(leftTab_) == QStringLiteral("-")) {
        SetLeftTab(previousTab);
        return;
    }
    tag_ = QString::number(previousTab);
    hostOverviewParts();  // the overview may have come after the page
    // Tabs other than the recipe tab need the controllers online; offline it falls back to tab 0,
    // which runs this handler again for that tab.
    if (leftTab_ != 0) {
        bool online = false;
        if (!ep.Step(1, [&] { online = Functions::CheckOnline(); })) return;
        if (!online) {
            SetLeftTab(0);
            return;
        }
    }
    const int tab = leftTab_;
    if (!ep.Step(2, [&] {
            lblTabText_->setText(tab == 0 ? RecipeTitle(latestRecipeName_, tabCaption(0)) : tabCaption(tab));
        }))
        return;
    // Repainting of the whole window is held off; Resume turns it back on at every return below,
    // including those after a failed step.
    QWidget* window = this->window();
    window->setUpdatesEnabled(false);
    struct Resume {
        QWidget* w;
        ~Resume() { w->setUpdatesEnabled(true); }
    } resume{window};
    // Reload and print show on tabs 0 to 2, store on tabs 1 and 2, and load, send and new recipe
    // only on tab 0; the check boxes show only on tab 0 with a recipe loaded.
    if (!ep.Step(3, [&] {
            cmdReload_->setVisible(tab <= 2);
            cmdPrint_->setVisible(tab <= 2);
            cmdLoadSave_[1]->setVisible(tab == 1 || tab == 2);
            cmdLoadSave_[0]->setVisible(tab == 0);
            cmdSend_->setVisible(tab == 0);
            cmdNewRecipe_->setVisible(tab == 0);
            for (int i = 0; i < 2; ++i) chkShow_[size_t(i)]->setVisible(tab == 0 && showTables_);
            for (int i = 0; i < 4; ++i) frames_[size_t(i)]->setVisible(i == tab);
            if (zoneChoiceBar_) zoneChoiceBar_->setVisible(tab != 1);
        }))
        return;
    switch (tab) {
    case 0:
        if (!ep.Step(4, [&] {
                // grid1_'s table is moved into the frame of the tab being shown, then FormatTable
                // lays it out for that tab.
                grid1_->table()->setParent(frames_[0]);
                FormatTable(0);
                setStatusAction(LNG_Main::GetText(1207));
                FillValuesParameterTable();
                setStatusAction(QString());
            }))
            return;
        break;
    case 1:
        // The global grid is not read here; the 1 ms timer calls Aktualisize_gridParaGlob once the
        // event loop runs.
        ArmTimerRefresh(1);
        break;
    case 2:
        if (!ep.Step(5, [&] {
                grid1_->table()->setParent(frames_[2]);
                FormatTable(2);
                const KvzModel& m = KvzModel::Get();
                // Only the parameter sets not yet received are requested before the table is
                // filled.
                if (!m.GlobParamsReceived || !m.ZoneParamsReceived)
                    kvzAZDriver::ReceiveParameter(!m.GlobParamsReceived, !m.ZoneParamsReceived);
                setStatusAction(LNG_Main::GetText(1206));
                FillValuesParameterTable();
                setStatusAction(QString());
            }))
            return;
        break;
    case 3:
        ep.Step(6, [&] { Overview().tmrZoneFaceplateRefresh_Timer(); });
        break;
    default:
        break;
    }
}

// With grid0_ shown at x 0 and 300 px wide, grid1_ starts at 300 and is kFrameWidth - 300 wide;
// the width never goes below 0.
void ParameterPage::placeZoneGrid() {
    // Beside the global recipe grid while that one shows, never over it.
    QTableWidget* g0 = grid0_->table();
    const int left = g0->isHidden() ? 0 : g0->x() + g0->width();
    grid1_->table()->setGeometry(left, 0, std::max(kFrameWidth - left, 0), kFrameHeight);
}

// Layout 0 shows grid1_ only when its check is on and a recipe is loaded, beside grid0_; layout 2
// fills the frame. Any other layout only toggles redraw.
void ParameterPage::FormatTable(int layout) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("FormatTable"));
    QTableWidget* t = grid1_->table();
    ep.Step(1, [&] {
        grid1_->SetRedraw(false);
        if (layout == 0) {
            t->setVisible(chkShow_[1]->isChecked() && showTables_);
            placeZoneGrid();
            grid1_->SetForeColor(RecipeGrids::kRecipeFore);
        } else if (layout == 2) {
            t->setGeometry(0, 0, kFrameWidth, kFrameHeight);
            t->setVisible(true);
            grid1_->SetForeColor(RecipeGrids::kTableFore);
        }
        grid1_->SetRedraw(true);
    });
}

void ParameterPage::chkShowRecipeTable_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("chkShowRecipeTable_Click"));
    ep.Step(1, [&] {
        gridRecipe(index).table()->setVisible(chkShow_[size_t(index)]->isChecked());
        placeZoneGrid();
    });
}

// A negative delay becomes 0, and starting a pending timer again restarts it, so several arms
// within the delay give one refresh.
void ParameterPage::ArmTimerRefresh(int ms) { timerRefresh_->start(std::max(ms, 0)); }

void ParameterPage::TimerRefresh_Timer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("TimerRefresh_Timer"));
    timerRefresh_->stop();
    ep.Step(1, [&] {
        switch (leftTab_) {
        case 0:
        case 2: FillValuesParameterTable(); break;
        case 1: globalGrid_->Aktualisize_gridParaGlob(); break;
        case 3: Overview().tmrZoneFaceplateRefresh_Timer(); break;
        default: break;
        }
    });
}

// The recipe tab reloads both parameter sets, the zone table only the zone set, the global tab
// goes through the refresh timer, and the zone page does nothing.
void ParameterPage::cmdReload_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdReload_Click"));
    switch (leftTab_) {
    case 0:
        if (!ep.Step(1, [&] { kvzAZDriver::ReceiveParameter(true, true); })) return;
        if (!ep.Step(2, [&] { FillValuesParameterTable(); })) return;
        ep.Step(3, [&] { CompareRecipes(); });
        break;
    case 1: ArmTimerRefresh(1); break;
    case 2:
        if (!ep.Step(4, [&] { kvzAZDriver::ReceiveParameter(false, true); })) return;
        if (!ep.Step(5, [&] { FillValuesParameterTable(); })) return;
        ep.Step(6, [&] { CompareRecipes(); });
        break;
    default: break;
    }
}

void ParameterPage::FillValuesParameterTable() {
    setStatusAction(LNG_Main::GetText(1231));
    recipeGrids_->FillValuesParameterTable(leftTab_);
    // On the recipe tab grid1_ is placed again after the refill, beside grid0_ as it now stands.
    if (leftTab_ == 0) placeZoneGrid();
    setStatusAction(QString());
}

void ParameterPage::RefreshValues_ParameterTable() { recipeGrids_->RefreshValues_ParameterTable(leftTab_); }

void ParameterPage::InitParameterTables() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitParameterTables"));
    if (!ep.Step(1, [&] { recipeGrids_->InitGrid_GlobalParam(); })) return;
    ep.Step(2, [&] { recipeGrids_->InitGrid_ZonenParameter(); });
}

void ParameterPage::LoadGlobalParameter() { globalGrid_->LoadGlobalParameter(); }

// Appends the differ mark (text 1208) to the window caption or removes it. The mark is cut from
// the end when it sits there, otherwise its first occurrence is removed. Send is enabled only
// while the recipe differs and no transfer is running.
bool ParameterPage::CompareRecipes() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CompareRecipes"));
    bool differs = false;
    ep.Step(1, [&] {
        const QString mark = LNG_Main::GetText(1208);
        differs = RecipeTransfer::IsRecipeDiffer(latestRecipeName_);
        const QString caption = Host().Caption();
        if (differs && !caption.contains(mark)) {
            Host().SetCaption(caption + mark);
        } else if (!differs && caption.contains(mark)) {
            QString c = caption;
            if (c.endsWith(mark))
                c.chop(mark.size());
            else
                c.remove(c.indexOf(mark), mark.size());
            Host().SetCaption(c);
        }
        // A running transfer keeps its button disabled: no second one starts.
        cmdSend_->setEnabled(differs && !RecipeTransfer::Running());
    });
    return differs;
}

void ParameterPage::SetLatestRecipeName(const QString& name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LatestRecipeName [LET]"));
    QString plain = name;
    // A name PlainName refuses is only logged; the steps below still run with plain.
    if (!name.isEmpty() && !Recipe::PlainName(plain))
        Functions::OddnessLog(QStringLiteral("Recipe name refused: \"%1\"").arg(name));
    if (!ep.Step(1, [&] {
            latestRecipeName_ = plain;
            // MsgToolChanged is posted on every set, an empty name included.
            Messages().Post(MsgToolChanged, 0, 0);
        }))
        return;
    ep.Step(2, [&] {
        // An empty name hides the check boxes and shows the no-recipe labels; only a non-empty
        // name rewrites the window caption from text 1429.
        showTables_ = !plain.isEmpty();
        if (!plain.isEmpty()) {
            Host().SetCaption(StringFunctions::Sprintf(LNG_Main::GetText(1429), ActiveToolName, plain));
            if (leftTab_ == 0) lblTabText_->setText(RecipeTitle(plain, tabCaption(0)));
        } else if (leftTab_ == 0) {
            lblTabText_->setText(tabCaption(0));
        }
        for (int i = 0; i < 2; ++i) {
            chkShow_[size_t(i)]->setVisible(showTables_ && leftTab_ == 0);
            lblNoRecipe_[size_t(i)]->setVisible(!showTables_);
        }
    });
}

void ParameterPage::doLoadRecipe(const QString& name, const QString& path) { Recipe::doLoadRecipe(name, path); }

void ParameterPage::ClearRecipeValues() { Recipe::ClearRecipeValues(); }

void ParameterPage::cmdLoadSaveRecipe_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdLoadSaveRecipe_Click"));
    // Index 0 loads a recipe, index 1 stores one; any parameter set not yet received is fetched
    // first.
    if (index != 0 && index != 1) return;
    if (!ep.Step(1, [&] {
            const KvzModel& m = KvzModel::Get();
            if (!m.GlobParamsReceived || !m.ZoneParamsReceived)
                kvzAZDriver::ReceiveParameter(!m.GlobParamsReceived, !m.ZoneParamsReceived);
        }))
        return;
    QString name;
    if (index == 0) {
        if (!ep.Step(2, [&] { name = ParamPorts::ports().chooseRecipe(false); })) return;
        if (name.isEmpty() || !Recipe::PlainName(name)) return;
        if (!ep.Step(3, [&] { Recipe::doLoadRecipe(name, ParameterDir + name + QStringLiteral(".RZP")); })) return;
    } else {
        // For storing, answer 2 to the overwrite question opens the chooser again. With no
        // existing file the answer stays 1 and the save goes ahead; any other answer cancels.
        for (;;) {
            if (!ep.Step(4, [&] { name = ParamPorts::ports().chooseRecipe(true); })) return;
            if (name.isEmpty() || !Recipe::PlainName(name)) return;
            const QString path = ParameterDir + name + QStringLiteral(".RZP");
            int16_t answer = 1;
            if (!ep.Step(5, [&] {
                    if (Dateisystem::FileExists(path))
                        answer = modHinweis::ShowMsg(StringFunctions::Sprintf(LNG_Main::GetText(1288), name), TextYes,
                                                     TextNo, LNG_Main::GetText(1232), 1);
                }))
                return;
            if (answer == 2) continue;  // the chooser again
            if (answer != 1) return;
            bool saved = false;
            if (!ep.Step(6, [&] { saved = Recipe::doSaveRecipe(name, path); })) return;
            if (!saved) return;  // nothing changed: the old file and the current recipe stay
            // After a successful save the recipe is loaded back from the file just written.
            if (!ep.Step(7, [&] { Recipe::doLoadRecipe(name, path); })) return;
            break;
        }
    }
    // The name and its entry in the tool settings ini change only when a different recipe was
    // chosen.
    if (name != latestRecipeName_) {
        if (!ep.Step(8, [&] {
                SetLatestRecipeName(name);
                IniFile::SetIni(QStringLiteral("STANDARD"), QStringLiteral("REZEPT"), name, ToolSettingsIni);
            }))
            return;
    }
    if (!ep.Step(9, [&] {
            CompareRecipes();
            FillValuesParameterTable();
        }))
        return;
    ep.Step(10, [&] {
        for (int k = 0; k < 2; ++k) {
            // Both check boxes show on the recipe tab, and each recipe grid follows its own check.
            chkShow_[size_t(k)]->setVisible(leftTab_ == 0);
            gridRecipe(k).table()->setVisible(chkShow_[size_t(k)]->isChecked());
        }
        placeZoneGrid();
    });
}

void ParameterPage::cmdSend_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSend_Click"));
    // Sending works only from the recipe tab; the comparison afterwards updates the caption mark
    // and the send button.
    if (leftTab_ != 0) return;
    if (!ep.Step(1, [&] { RecipeTransfer::sendChangedParam(); })) return;
    ep.Step(2, [&] { CompareRecipes(); });
}

// The print button shares its handler with the diagnosis page's (by the
// left tab: a hint on the recipe page, else the table shown).
void ParameterPage::cmdPrint_Click() { Alarms().cmdPrint_Click(1); }

void ParameterPage::PrintGrid_GlobalParam() { Printouts::PrintGrid_GlobalParam(*gridGlob_); }

void ParameterPage::PrintGrid_ZonenParameter() {
    Printouts::PrintGrid_ZonenParameter(*grid1_, recipeGrids_->ColumnZones());
}

void ParameterPage::Grid_Recipe_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Grid_Recipe_Click"));
    // A touch let through while an entry still writes its zones is ignored.
    if (gridClickBusy_) return;
    // gridClickBusy_ stays set for this call, so a touch arriving while a command is still working
    // is turned away at the check above.
    FlagGuard busy(gridClickBusy_);
    // Only grid1_ acts, and only off the recipe tab.
    if (index != 1 || leftTab_ == 0) return;
    ep.Step(1, [&] {
        const int row = grid1_->CurrentRow();
        if (row < 1) return;
        bool ok = false;
        // The parameter number is read from column 0 of the current row; a cell that is not a
        // number is ignored.
        const int number = grid1_->TextMatrix(row, 0).toInt(&ok);
        if (ok) commands_->ClickGridParameter(number);
    });
}

void ParameterPage::gridParaGlob_Click(int row, int col) { globalGrid_->gridParaGlob_Click(row, col); }

// Tuning is ignored because the faceplate owns its tuning frame.
void ParameterPage::ZonePageControls(bool boostStdby, bool tuning, bool restart) {
    (void)tuning;  // the tuning frame belongs to the faceplate
    fraBoostStdby_->setVisible(boostStdby);
    cmdReset_->setVisible(restart);
}

void ParameterPage::syncBoostStandby() {
    // Applies one snapshot of the boost/standby look to the buttons, label and zone choice bar.
    const BoostStandby::Look& l = boost_.look();
    cmdBoost_->setText(boost_.BoostCaption());
    cmdBoost_->setEnabled(l.boostEnabled);
    cmdBoost_->setVisible(l.boostVisible);
    cmdStandby_->setText(boost_.StandbyCaption());
    cmdStandby_->setEnabled(l.standbyEnabled);
    cmdStandby_->setVisible(l.standbyVisible);
    lblBoostTime_->setText(l.countdown);
    lblBoostTime_->setVisible(l.countdownVisible);
    // The isActive checks keep a running countdown from being restarted, since start() on an
    // active timer resets its interval.
    if (l.countdownRunning && !tmrCountdown_->isActive()) tmrCountdown_->start();
    if (!l.countdownRunning && tmrCountdown_->isActive()) tmrCountdown_->stop();
    if (zoneChoiceBar_) zoneChoiceBar_->setEnabled(l.zoneChoiceEnabled);
}
