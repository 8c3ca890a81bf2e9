/*
 * Puts the alarm list, the top ten, the pop-up and the diagnosis model behind the alarms
 * interface. The models are built in the constructor and live as long as the object. The two page
 * widgets are built only on first request and held by QPointer, so each update tests whether a
 * page exists and otherwise updates the model alone. While the object lives, the event database's
 * SQL filter is read from the alarm list's current filter. InstallAlarmsPages makes one instance
 * and registers it.
 */
#include "alarms/AlarmsPages.h"

#include "alarms/AlarmPage.h"
#include "alarms/AlarmPopUp.h"
#include "alarms/Install.h"
#include "alarms/diagnosis/DiagnosisPage.h"
#include "devices/Model.h"
#include "devices/kvzDatabase.h"
#include "frame/ProgramState.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"

namespace {

// Each lambda reads the station's zone tables at the moment it is called, so every Refresh sees
// the current alarm times, names and group colours.
TopTen::ZoneSource StationZones() {
    return {[](int z) { return Zones(z).AlarmZeit; }, [](int z) { return Zones(z).ZoneName; },
            [](int z) { return GroupInfos(Zones(z).GRUPPE()).Farbe; }};
}

}  // namespace

// world_ serves the diagnosis in several roles and prompts_ answers its questions; both are
// declared before diagnosis_, so they are built before it is given references to them.
AlarmsPages::AlarmsPages()
    : topTen_(StationZones()),
      diagnosis_(std::make_unique<DiagnosisPageModel>(
          DiagnosisServices{world_, world_, prompts_, world_, world_, world_, world_})) {
    // The lambda reads the list's filter each time the database asks, so a new filter needs no new
    // registration; it captures this, which is why the destructor takes it away.
    kvzDatabase::SetSqlFilter([this] {
        const AlarmFilter::Sql where = list_.CurrentFilter().Where();
        return kvzDatabase::SqlFilter{where.text, where.values};
    });
}

AlarmsPages::~AlarmsPages() {
    // Cleared first, so the database can no longer call into a list that is being destroyed.
    kvzDatabase::SetSqlFilter({});
    // The pages refer to the models, which are members destroyed after this body, so the pages go
    // first; a QPointer that is null because a page was never built or was already destroyed
    // deletes nothing.
    delete alarmPage_.data();
    delete diagnosisPage_.data();
}

// Built on the first call; if Qt destroys the widget, the QPointer turns null and the next call
// builds a new page.
QWidget* AlarmsPages::AlarmPage() {
    if (!alarmPage_)
        alarmPage_ = new ::AlarmPage(list_, topTen_, prompts_);
    return alarmPage_;
}

QWidget* AlarmsPages::DiagnosisPage() {
    if (!diagnosisPage_)
        diagnosisPage_ = new ::DiagnosisPage(*diagnosis_);
    return diagnosisPage_;
}

// Resets the page state when the main window loads: the top ten is emptied and the captions of any
// existing pages are set again.
void AlarmsPages::Init() {
    topTen_.Clear();
    // The list starts with every zone chosen (the zones without a group and
    // every group; the group-use refresh of the load clears the boxes of the
    // groups not in use), so the standing alarms of all zones show at once.
    for (int box = 0; box <= 8; ++box)
        Overview().SetZoneChoiceBox(ChoiceAlarms, box, 1);
    if (alarmPage_)
        alarmPage_->SetCaptions();
    if (diagnosisPage_)
        diagnosisPage_->SetCaptions();
    // The overview checks its diagnosis zone choice first, and only then is the diagnosis model
    // told about that choice.
    Overview().CheckDiagZonesSelection();
    diagnosis_->OnDiagZoneChoice();
}

void AlarmsPages::RefreshData(bool newFilter) { list_.RefreshData(newFilter); }
void AlarmsPages::ApplyFilter() { list_.ApplyFilter(); }

// With a page, the page's own refresh is used; without one, the model is refreshed directly, so
// its rows are current when a page is built later.
void AlarmsPages::RefreshTopTen() {
    if (alarmPage_)
        alarmPage_->RefreshTopTen();
    else
        topTen_.Refresh(ZoneCount);
}

void AlarmsPages::OnZoneCount(int16_t zoneCount) { topTen_.OnZoneCount(zoneCount); }
void AlarmsPages::TrackUserLogin(int32_t kind) { list_.TrackUserLogin(kind); }

// The colour range is not used: any change refreshes the whole top ten, and only when the page
// exists.
void AlarmsPages::OnGroupColors(int16_t, int16_t) {
    if (alarmPage_)
        alarmPage_->RefreshTopTen();
}

void AlarmsPages::OnLanguage() {
    if (alarmPage_)
        alarmPage_->SetCaptions();
    if (diagnosisPage_)
        diagnosisPage_->SetCaptions();
}

// No pop-up while a diagnosis runs or while the snapper is hidden. Without a main form, a 1024 by
// 768 rectangle at the origin stands in for its frame, and the left edge of status item 2 is where
// the pop-up is anchored.
void AlarmsPages::ShowAlarmPopUp() {
    if (DiagnoseRunning || !Host().SnapperVisible())
        return;
    QWidget* form = Host().Form();
    const QRect main = form ? form->frameGeometry() : QRect(0, 0, 1024, 768);
    frmAlarmPopUp::Show(StationAlarmSource(), main, Host().StatusItemGeometry(2).left());
}

void AlarmsPages::SetOU(bool on) { diagnosis_->Engine().SetOU(on); }

void AlarmsPages::SearchToolProtocollFiles() { diagnosis_->SearchToolProtocollFiles(); }
void AlarmsPages::ClearLstAblauf() { diagnosis_->ClearLstAblauf(); }
int16_t AlarmsPages::DiagLeftTab() const { return diagnosis_->LeftTabShown(); }
void AlarmsPages::SetDiagLeftTab(int16_t tab) { diagnosis_->SetLeftTab(tab); }
void AlarmsPages::CreateDiagnoseProtokollPreview() { diagnosis_->CreateDiagnoseProtokollPreview(); }
// A run counts as unsaved only while saving is enabled and the page is not locked by a run in
// progress.
bool AlarmsPages::HasUnsavedRun() const { return diagnosis_->SaveEnabled() && !diagnosis_->Locked(); }
void AlarmsPages::OfferToSaveRun() { diagnosis_->OfferToSaveRun(); }
void AlarmsPages::OnDiagZoneChoice() { diagnosis_->OnDiagZoneChoice(); }
void AlarmsPages::cmdPrint_Click(int16_t index) { diagnosis_->PrintButton(index); }

// Builds the instance on the first call; later calls register the same instance again.
void InstallAlarmsPages() {
    static AlarmsPages* pages = nullptr;
    if (!pages)
        pages = new AlarmsPages();  // lives to the end of the program
    SetAlarms(pages);
}
