/*
 * Joins the overview page, the zone faceplate, the zone configuration view and every zone-choice
 * bar. For each of four pages it keeps a choice model (choice_) and the selection built from it
 * (selection_). A bar's clicks change the model; syncBars then copies the model's boxes back to
 * all of that page's bars, and the page that uses the choice is refreshed. Group, zone, unit and
 * language messages fan out to the configuration view, the bars and the overview. Handlers run
 * their steps through ErrPtnr::Proc and skip the remaining steps once one reports failure.
 */
#include "overview/OverviewModule.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/ViewsApi.h"
#include "overview/ZoneAppearance.h"
#include "overview/ZoneChoiceBar.h"
#include "overview/ZoneConfigView.h"
#include "overview/ZoneFaceplate.h"
#include "overview/ZoneOverview.h"
#include "overview/uZoneSelect.h"
#include "touch/Entry.h"
#include "touch/uCheckBox.h"
#include "touch/uOptionBox.h"

using namespace ZoneAppearance;

namespace {

// The module name given to every error frame together with its procedure name.
const QString kModule = QStringLiteral("main_form");

// These adapt Zones() for ZoneChoiceModel::Rebuild in CheckSelectedZones.
int groupOf(int z) { return Zones(z).GRUPPE(); }
bool markedOf(int z) { return Zones(z).IsMarked; }

// Guards every index into the four-entry per-page arrays.
bool validPage(int page) { return page >= 0 && page < 4; }

// The group boxes' handlers are named after each page's boxes.
QString GroupBoxProcedure(int page, const char* event) {
    static const char* const boxes[4] = {"Trend", "Alarm", "Diag", "Param"};
    // Page 0 with "Click" names "µchkGroupTrend_Click".
    return QStringLiteral("\u00B5chkGroup") + QLatin1String(boxes[page]) + QLatin1Char('_') + QLatin1String(event);
}

// The groups a message covers: the one named, or 1 to 8 for 0.
std::vector<int> groupsOf(int16_t group) {
    // Group 0 stands for all eight groups.
    if (group != 0)
        return {group};
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

}  // namespace

OverviewModule::OverviewModule() {
    // The three pages are created without a parent here and are deleted by the destructor.
    overview_ = new ZoneOverview();
    faceplate_ = new ZoneFaceplate();
    config_ = new ZoneConfigView();
    overview_->SetRefreshAll([this] { RefreshValues(); });
    connect(overview_, &ZoneOverview::zoneClicked, this, [this](int z) { ShowSingleZone(int16_t(z)); });
    connect(overview_, &ZoneOverview::groupClicked, this, [this](int g) { ShowSingleGroup(uint8_t(g)); });
    connect(faceplate_, &ZoneFaceplate::arrowClicked, this, [this](int i) { cmdScrZone_Click(i); });
    for (int p = 0; p < 4; ++p)
        selection_[size_t(p)].Selected.assign(1, false);
}

OverviewModule::~OverviewModule() {
    // Bars are held by QPointer, so bars their parents already destroyed read as null, and
    // deleting null does nothing.
    for (auto& list : bars_)
        for (QPointer<ZoneChoiceBar>& b : list)
            delete b.data();
    delete overview_;
    delete faceplate_;
    delete config_;
}

QWidget* OverviewModule::OverviewPage() { return overview_; }
QWidget* OverviewModule::ZoneConfigPage() { return config_; }
QWidget* OverviewModule::FaceplatePage() { return faceplate_; }

void OverviewModule::SetHelpPage(QWidget* pages) { overview_->SetHelpPage(pages); }

QWidget* OverviewModule::CreateZoneChoiceBar(int page, QWidget* parent) {
    if (!validPage(page))
        return nullptr;
    auto* bar = new ZoneChoiceBar(page, parent);
    for (int g = 0; g <= 8; ++g) {
        const clsGroupInfo& info = GroupInfos(g);
        // Box 0 gets colours but no caption.
        if (g > 0)
            bar->SetGroupCaption(g, info.name);
        bar->SetGroupColours(g, uint32_t(info.Farbe), uint32_t(info.Textfarbe));
    }
    bar->Show(choice_[size_t(page)].boxes());
    connect(bar, &ZoneChoiceBar::boxClicked, this,
            [this, bar, page](int box) { GroupBoxClick(page, box, bar->Box(box)->value()); });
    connect(bar, &ZoneChoiceBar::boxDoubleClicked, this, [this, page](int box) { GroupBoxDoubleClick(page, box); });
    connect(bar, &ZoneChoiceBar::singleZoneReleased, this, [this, page](bool on) { SingleZoneRelease(page, on); });
    // Kept so that syncBars and the message handlers reach the bar; a bar destroyed elsewhere is
    // then skipped.
    bars_[size_t(page)].emplace_back(bar);
    return bar;
}

void OverviewModule::syncBars(int page) {
    for (const QPointer<ZoneChoiceBar>& b : bars_[size_t(page)])
        if (b)
            b->Show(choice_[size_t(page)].boxes());
    if (page == ChoiceZonePage)
        faceplate_->SetArrowsVisible(choice_[3].arrows());
}

// ---- values ------------------------------------------------------------------------

void OverviewModule::showValueOnLabel(int16_t zone, int16_t what, QLabel* label) {
    if (!label)
        return;
    // Zones outside 1..ZoneCount get the not-available look. For kinds other than 0–3 the label is
    // left unchanged.
    if (zone < 1 || zone > ZoneCount) {
        Apply(label, LookNotAvailable());
        return;
    }
    clsKVZ_Zone& z = Zones(zone);
    switch (what) {
    case 0: DispX(z, label, QLatin1Char(' ') + z.TemperaturEinheitString()); break;
    case 1: DispW(z, label, kYellow, QLatin1Char(' ') + z.TemperaturEinheitString()); break;
    case 2: DispY(z, label, QStringLiteral(" %")); break;
    case 3: DispI(z, label, QStringLiteral(" A")); break;
    default: break;
    }
}

void OverviewModule::DisplayZoneValue(int16_t zone, int16_t what, QLabel* label) {
    // Runs under the RefreshValues frame, so errors from a views-page label are reported as part
    // of RefreshValues.
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues"));
    ep.Step(6, [&] { showValueOnLabel(zone, what, label); });
}

void OverviewModule::RefreshValues() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues"));
    int16_t tab = 0;
    // If the main tab cannot be read, nothing is refreshed.
    if (!ep.Step(1, [&] { tab = Host().MainTab(); }))
        return;
    switch (tab) {
    case TabOverview:
        ep.Step(2, [&] { overview_->RefreshValues(); });
        break;
    case TabViews:
        // The views page writes each value label through DisplayZoneValue
        // and repaints only what changed on its canvas.
        if (!Views().ViewEditMode())
            ep.Step(6, [] { Views().RefreshValues(); });
        break;
    case TabParameters:
        if (!ep.Step(1, [] { Parameters().RefreshValues_ParameterTable(); }))
            return;
        // Recipes are compared only after the table refresh succeeded.
        ep.Step(1, [] { Parameters().CompareRecipes(); });
        break;
    default:
        break;
    }
}

// ---- faceplate -----------------------------------------------------------------------

void OverviewModule::tmrZoneFaceplateRefresh_Timer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("tmrZoneFaceplateRefresh_Timer"));
    // No tick starts while a refresh runs, and a direct call leaves the
    // timer as it found it.
    if (faceplateRefreshing_)
        return;
    faceplateRefreshing_ = true;
    // The guard clears the flag on every way out, so a failed refresh does not block later ticks.
    const auto release = qScopeGuard([this] { faceplateRefreshing_ = false; });
    ep.Step(3, [&] { RefreshZoneFaceplate(); });
}

void OverviewModule::RefreshZoneFaceplate() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshZoneFaceplate"));
    // The zone page's selection is rebuilt first, so the faceplate shows the current choice.
    if (!ep.Step(1, [&] { CheckSelectedZones(ChoiceZonePage); }))
        return;
    ep.Step(2, [&] { faceplate_->Show(selection_[3], SelectionText(ChoiceZonePage)); });
}

void OverviewModule::SetFaceplateEnabled(bool enabled) { faceplate_->Panel()->setEnabled(enabled); }
QString OverviewModule::FaceplateTitle() const { return faceplate_->Title()->text(); }
void OverviewModule::SetTuningVisible(bool visible) { faceplate_->TuningFrame()->setVisible(visible); }

void OverviewModule::cmdScrZone_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdScrZone_Click"));
    const int tag = choice_[3].boxes().zone;
    int z = tag;
    // Index 1 steps forward and 0 back, stopping at 1 and ZoneCount; with no zone (0), forward
    // goes to zone 1.
    if (index == 1 && z < ZoneCount)
        ++z;
    else if (index == 0 && z > 1)
        --z;
    if (z < 1 || z == tag)
        return;
    if (!ep.Step(5, [&] { choice_[3].StepTo(z); }))
        return;
    // The refresh runs through the guarded timer handler, so it never overlaps a running one.
    ep.Step(5, [&] { tmrZoneFaceplateRefresh_Timer(); });
}

// ---- construction ----------------------------------------------------------------------

void OverviewModule::OnZoneCount(int16_t zoneCount) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // A single zone beyond the new count is no choice any more: its box is
    // cleared and the group boxes it had replaced come back.
    for (int p = 0; p < 4; ++p)
        if (!ep.Step(5, [&] {
                // Bars are redrawn only when the model reports a change, but every page's
                // selection is rebuilt.
                if (choice_[size_t(p)].ZoneCountChanged(zoneCount))
                    syncBars(p);
                CheckSelectedZones(p);
            }))
            return;
    ep.Step(7, [&] { overview_->OnZoneCount(zoneCount); });
}

void OverviewModule::SortZonesByGroups() { overview_->SortZonesByGroups(); }
void OverviewModule::SetZonesPosition(int16_t previousTab) { overview_->SetZonesPosition(previousTab); }

// ---- zone choice ---------------------------------------------------------------------------

const ZoneChoice& OverviewModule::ZoneSelection(int page) {
    // An invalid page gets a static empty choice, so the returned reference stays valid.
    static const ZoneChoice none;
    return validPage(page) ? selection_[size_t(page)] : none;
}

void OverviewModule::CheckSelectedZones(int page) {
    if (!validPage(page))
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetZoneSel"));
    // Combines the model's boxes with the current zone count, zone groups and zone marks.
    ep.Step(1, [&] { selection_[size_t(page)] = choice_[size_t(page)].Rebuild(ZoneCount, groupOf, markedOf); });
}

void OverviewModule::CheckDiagZonesSelection() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckDiagZonesSelection"));
    if (!ep.Step(1, [&] { CheckSelectedZones(ChoiceDiagnosis); }))
        return;
    // Alarms hear of the new diagnosis choice only after it was rebuilt.
    ep.Step(2, [] { Alarms().OnDiagZoneChoice(); });
}

QString OverviewModule::SelectionText(int page) {
    if (!validPage(page))
        return {};
    return choice_[size_t(page)].Text(selection_[size_t(page)].Count);
}

ZoneChoiceBoxes OverviewModule::ZoneChoiceState(int page) const {
    if (!validPage(page))
        return {};
    // Captions come from the first live bar; without one the model's captions stay.
    ZoneChoiceBoxes b = choice_[size_t(page)].boxes();
    for (const QPointer<ZoneChoiceBar>& bar : bars_[size_t(page)]) {
        if (!bar)
            continue;
        for (size_t box = 0; box < b.caption.size(); ++box)
            b.caption[box] = bar->GroupCaption(int(box));
        break;
    }
    return b;
}

void OverviewModule::SetZoneChoiceBox(int page, int box, int32_t value) {
    // Only boxes 0 to 9 exist.
    if (!validPage(page) || box < 0 || box > 9)
        return;
    choice_[size_t(page)].SetBoxValue(box, value);
    syncBars(page);
}

// The zone page after its choice changed: the faceplate's title and, by the
// left menu's page, the zone table or the faceplate.
void OverviewModule::refreshZonePageChoice() {
    CheckSelectedZones(ChoiceZonePage);
    const QString title = SelectionText(ChoiceZonePage);
    // The title is only set when it differs.
    if (faceplate_->Title()->text() != title)
        faceplate_->Title()->setText(title);
    // Left tabs 0 and 2 show the zone table; tab 3 shows the faceplate.
    switch (Parameters().LeftTab()) {
    case 0:
    case 2:
        Parameters().FillValuesParameterTable();
        break;
    case 3:
        tmrZoneFaceplateRefresh_Timer();
        break;
    default:
        break;
    }
}

void OverviewModule::refreshAfterGroupBox(int page, int box) {
    switch (page) {
    // Each page reacts in its own way to a group box: trend is given the box number, alarms reload
    // their data, diagnosis rebuilds its choice, and the zone page refreshes.
    case ChoiceTrend: Trend().GroupBoxClicked(int16_t(box)); break;
    case ChoiceAlarms: Alarms().RefreshData(true); break;
    case ChoiceDiagnosis: CheckDiagZonesSelection(); break;
    default: refreshZonePageChoice(); break;
    }
}

void OverviewModule::GroupBoxClick(int page, int box, int32_t newValue) {
    if (!validPage(page))
        return;
    ErrPtnr::Proc ep(kModule, GroupBoxProcedure(page, "Click"));
    if (!ep.Step(1, [&] {
            // The new value is stored before the click logic runs, so the model acts on it.
            choice_[size_t(page)].SetBoxValue(box, newValue);
            choice_[size_t(page)].GroupBoxClicked(box);
            syncBars(page);
        }))
        return;
    ep.Step(2, [&] { refreshAfterGroupBox(page, box); });
}

void OverviewModule::GroupBoxDoubleClick(int page, int box) {
    if (!validPage(page))
        return;
    ErrPtnr::Proc ep(kModule, GroupBoxProcedure(page, "DblClick"));
    if (!ep.Step(1, [&] {
            // Bars are redrawn before the page is refreshed, so both show the same choice.
            choice_[size_t(page)].GroupBoxDoubleClicked(box);
            syncBars(page);
        }))
        return;
    ep.Step(2, [&] { refreshAfterGroupBox(page, box); });
}

void OverviewModule::SingleZoneRelease(int page, bool checked) {
    if (!validPage(page))
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("chkSingleZone_MouseUp"));
    ZoneChoiceModel& m = choice_[size_t(page)];
    if (!ep.Step(1, [&] {
            // The checked state is stored first, because whether a zone number is asked for
            // depends on the box's state afterwards.
            m.SetSingleChecked(checked);
            syncBars(page);
        }))
        return;
    std::optional<int> entered;
    if (m.boxes().single) {
        if (!ep.Step(1, [&] {
                int16_t zone = 1;
                // The user is asked for a zone between 1 and ZoneCount, starting at 1; a zero
                // return leaves entered empty.
                if (Functions::NUM_Eingabe(1, ZoneCount, zone, LNG_Main::GetText(1249), false, 1.0f) != 0)
                    entered = zone;
            }))
            return;
    }
    bool refresh = false;
    if (!ep.Step(1, [&] {
            // The model decides from the entered zone whether the page needs refreshing.
            refresh = m.SingleZoneReleased(entered);
            syncBars(page);
        }))
        return;
    if (!refresh)
        return;
    ep.Step(2, [&] {
        switch (page) {
        case ChoiceTrend: Trend().UpdateLines(); break;
        case ChoiceAlarms: Alarms().RefreshData(true); break;
        case ChoiceDiagnosis: CheckDiagZonesSelection(); break;
        default: refreshZonePageChoice(); break;
        }
    });
}

void OverviewModule::ShowSingleZone(int16_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ShowSingleZone"));
    // A zone below 1 becomes 1. One beyond ZoneCount shows a hint and leaves the choice as it was.
    if (zone < 1)
        zone = 1;
    if (zone > ZoneCount) {
        ep.Step(2, [] { modHinweis::ShowMsg(Functions::GetHintText(0), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    if (!ep.Step(3, [&] {
            choice_[3].ChooseSingleZone(zone);
            syncBars(ChoiceZonePage);
        }))
        return;
    if (!ep.Step(6, [&] {
            CheckSelectedZones(ChoiceZonePage);
            faceplate_->Title()->setText(SelectionText(ChoiceZonePage));
        }))
        return;
    bool online = false;
    if (!ep.Step(7, [&] { online = Functions::CheckOnline(); }) || !online)
        return;
    // Only when online: the left tab is set to the faceplate (3) before the main tab changes to
    // the parameters.
    ep.Step(8, [] {
        Parameters().SetLeftTab(3);
        Host().SetMainTab(TabParameters);
    });
}

void OverviewModule::ShowSingleGroup(uint8_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ShowSingleGroup"));
    // The group is passed on unchecked, so its range is up to ChooseSingleGroup.
    if (!ep.Step(1, [&] {
            choice_[3].ChooseSingleGroup(group);
            syncBars(ChoiceZonePage);
        }))
        return;
    if (!ep.Step(3, [&] {
            CheckSelectedZones(ChoiceZonePage);
            faceplate_->Title()->setText(SelectionText(ChoiceZonePage));
        }))
        return;
    bool online = false;
    if (!ep.Step(4, [&] { online = Functions::CheckOnline(); }) || !online)
        return;
    ep.Step(5, [] {
        Parameters().SetLeftTab(3);
        Host().SetMainTab(TabParameters);
    });
}

// ---- zone configuration -----------------------------------------------------------------

void OverviewModule::Synchronize(int16_t mode) { config_->Panel()->Synchronize(mode); }
void OverviewModule::drawsspZones() { config_->Panel()->drawsspZones(); }
int16_t OverviewModule::AktMarker() const { return int16_t(config_->Panel()->AktMarker()); }

void OverviewModule::SetAktMarker(int16_t marker) {
    config_->Panel()->SetAktMarker(marker);
    // Option i is set only for i equal to the marker; a marker outside 0..9 clears all ten.
    for (int i = 0; i < 10; ++i)
        config_->Option(i)->setValue(i == marker);
}

void OverviewModule::SelectZoneNameView(int16_t view) { config_->SelectZoneNameView(view); }

// ---- messages ----------------------------------------------------------------------------

void OverviewModule::OnZoneColors() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    if (!ep.Step(1, [&] { overview_->OnZoneColors(); }))
        return;
    // Changed zone colours can change the diagnosis choice, so it is rebuilt.
    ep.Step(5, [&] { CheckDiagZonesSelection(); });
}

void OverviewModule::OnGroupColors(int16_t first, int16_t last) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // Stops at the first group that fails; the overview is updated only after every group
    // succeeded.
    for (int g = first; g <= last; ++g) {
        if (!ep.Step(1, [&] {
                const clsGroupInfo& info = GroupInfos(g);
                uOptionBox* o = config_->Option(g);
                o->setBackColor(uint32_t(info.Farbe));
                o->setForeColor(uint32_t(info.Textfarbe));
                for (auto& list : bars_)
                    for (const QPointer<ZoneChoiceBar>& b : list)
                        if (b)
                            b->SetGroupColours(g, uint32_t(info.Farbe), uint32_t(info.Textfarbe));
            }))
            return;
    }
    ep.Step(2, [&] { overview_->OnGroupColors(first, last); });
}

void OverviewModule::OnGroupNames(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    for (int g : groupsOf(group)) {
        // The same name goes to the configuration view's option and to the box of every page's
        // bars.
        if (!ep.Step(1, [&] {
                const QString name = GroupInfos(g).name;
                config_->Option(g)->setCaption(name);
                for (auto& list : bars_)
                    for (const QPointer<ZoneChoiceBar>& b : list)
                        if (b)
                            b->SetGroupCaption(g, name);
            }))
            return;
    }
}

void OverviewModule::OnGroupUse(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    for (int g : groupsOf(group)) {
        if (!ep.Step(1, [&] {
                const bool inUse = GroupInfos(g).UseGroup;
                uOptionBox* o = config_->Option(g);
                // A group going out of use gives up the marker (back to 0) and its option.
                if (!inUse) {
                    if (config_->Panel()->AktMarker() == g)
                        config_->Panel()->SetAktMarker(0);
                    o->setValue(false);
                }
                o->setVisible(inUse);
                for (int p = 0; p < 4; ++p) {
                    choice_[size_t(p)].SetBoxVisible(g, inUse);
                    syncBars(p);
                }
            }))
            return;
    }
    // Sets the marker's option again, which may now be option 0.
    if (!ep.Step(3, [&] {
            const int marker = config_->Panel()->AktMarker();
            if (marker >= 0 && marker <= 9)
                config_->Option(marker)->setValue(true);
        }))
        return;
    // The overview, diagnosis choice, zone-page selection and faceplate title are then brought up
    // to date in turn.
    if (!ep.Step(4, [&] { overview_->OnGroupUse(); }))
        return;
    if (!ep.Step(5, [&] { CheckDiagZonesSelection(); }))
        return;
    if (!ep.Step(6, [&] { CheckSelectedZones(ChoiceZonePage); }))
        return;
    ep.Step(7, [&] { faceplate_->Title()->setText(SelectionText(ChoiceZonePage)); });
}

void OverviewModule::OnZoneNames() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // Zone names are redrawn in the configuration view before the overview.
    if (!ep.Step(1, [&] { config_->Panel()->drawsspZones(); }))
        return;
    ep.Step(2, [&] { overview_->OnZoneNames(); });
}

void OverviewModule::OnTemperatureUnit(int32_t unit) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    if (!ep.Step(4, [&] { overview_->OnTemperatureUnit(unit); }))
        return;
    // Trend is told of the new unit only after the overview took it.
    ep.Step(4, [] { Trend().OnTemperatureUnit(); });
}

void OverviewModule::OnLanguage() {
    // Runs without an error frame; each page and live bar renews its own texts.
    overview_->OnLanguage();
    faceplate_->OnLanguage();
    config_->OnLanguage();
    for (auto& list : bars_)
        for (const QPointer<ZoneChoiceBar>& b : list)
            if (b)
                b->OnLanguage();
}
