/*
 * Declares the object that carries out the alarms interface by owning the alarm models and the
 * lazily built page widgets. Members are built in declaration order, and the constructor relies on
 * this: diagnosis_ is handed references to world_ and prompts_.
 */
#pragma once

#include <QPointer>

#include <memory>

#include "alarms/AlarmList.h"
#include "alarms/Prompts.h"
#include "alarms/TopTen.h"
#include "alarms/diagnosis/DiagnosisPageModel.h"
#include "alarms/diagnosis/StationWorld.h"
#include "mainwindow/AlarmsApi.h"

class AlarmPage;
class DiagnosisPage;

// The alarms folder behind its interface: the alarm page with its list and
// top ten, the alarm pop-up, the outputs switch and the diagnosis page.
class AlarmsPages final : public AlarmsApi {
public:
    AlarmsPages();
    ~AlarmsPages() override;

    QWidget* AlarmPage() override;
    QWidget* DiagnosisPage() override;
    void Init() override;

    void RefreshData(bool newFilter) override;
    void ApplyFilter() override;
    void RefreshTopTen() override;
    void OnZoneCount(int16_t zoneCount) override;
    void TrackUserLogin(int32_t kind) override;
    void OnGroupColors(int16_t first, int16_t last) override;
    void OnLanguage() override;
    void ShowAlarmPopUp() override;

    void SetOU(bool on) override;

    void SearchToolProtocollFiles() override;
    void ClearLstAblauf() override;
    int16_t DiagLeftTab() const override;
    void SetDiagLeftTab(int16_t tab) override;
    void CreateDiagnoseProtokollPreview() override;
    bool HasUnsavedRun() const override;
    void OfferToSaveRun() override;
    void OnDiagZoneChoice() override;
    void cmdPrint_Click(int16_t index) override;

    AlarmList& List() { return list_; }
    TopTen& TopTenModel() { return topTen_; }
    DiagnosisPageModel& Diagnosis() { return *diagnosis_; }

private:
    // Stands for the station in several diagnosis roles at once; both the diagnosis model and the
    // prompts it uses refer to it.
    kvzDiagnose::StationWorld world_;
    StationPrompts prompts_;
    AlarmList list_;
    TopTen topTen_;
    // Kept behind a pointer and built in the constructor's initializer list from the members above
    // it.
    std::unique_ptr<DiagnosisPageModel> diagnosis_;
    // A QPointer turns null when Qt destroys the widget, so code that tests it never touches a
    // destroyed page.
    QPointer<::AlarmPage> alarmPage_;
    QPointer<::DiagnosisPage> diagnosisPage_;
};
