#pragma once

#include <QString>
#include <cstdint>

#include "mainwindow/PageSlot.h"

class QWidget;

// The alarm and event list with its top ten (main tab 3), the alarm pop-up,
// the outputs switch and the diagnosis with its protocols (main tab 6).
// Installed by the alarms folder.
class AlarmsApi {
public:
    virtual ~AlarmsApi() = default;

    virtual QWidget* AlarmPage() { return nullptr; }      // main tab 3
    virtual QWidget* DiagnosisPage() { return nullptr; }  // main tab 6

    // The main window's load: list captions, top ten emptied, the diagnosis
    // page on its run tab.
    virtual void Init() {}

    // ---- alarm list ---------------------------------------------------------------
    // True: new filter and requery; false: requery while shown and not locked.
    virtual void RefreshData(bool /*newFilter*/) {}
    // The filter's record source anew, without a requery (group changes).
    virtual void ApplyFilter() {}
    virtual void RefreshTopTen() {}
    // The top ten's table re-dimensioned and emptied (MsgZoneCount).
    virtual void OnZoneCount(int16_t /*zoneCount*/) {}
    // "SYSTEM" event of a login change: 0 in, 1 out, 2 level, 3 nothing.
    virtual void TrackUserLogin(int32_t /*kind*/) {}
    virtual void OnGroupColors(int16_t /*first*/, int16_t /*last*/) {}
    virtual void OnLanguage() {}
    // frmAlarmPopUp, modeless.
    virtual void ShowAlarmPopUp() {}

    // ---- outputs --------------------------------------------------------------
    // kvzDiagnose.SetOU: switches every master's outputs; OutputsOn only when
    // every master acknowledged; then the outputs display.
    virtual void SetOU(bool /*on*/) {}

    // ---- diagnosis --------------------------------------------------------------
    virtual void SearchToolProtocollFiles() {}
    virtual void ClearLstAblauf() {}
    virtual int16_t DiagLeftTab() const { return 2; }
    virtual void SetDiagLeftTab(int16_t /*tab*/) {}
    virtual void CreateDiagnoseProtokollPreview() {}
    // A run is unsaved (asked about before a tool change).
    virtual bool HasUnsavedRun() const { return false; }
    // Before another tool becomes active: asks about an unsaved run (text
    // 1245) and saves it into the tool still active on "Ja".
    virtual void OfferToSaveRun() {}
    // The overview rebuilt the diagnosis zone choice (CheckDiagZonesSelection):
    // the start button and the choice's description follow it.
    virtual void OnDiagZoneChoice() {}
    // cmdPrint_Click: 0 the diagnosis protocol, 1 the parameter page's
    // "Drucken" (recipe hint, global or zone parameter printout by its tab).
    virtual void cmdPrint_Click(int16_t /*index*/) {}
};

inline AlarmsApi& Alarms() { return PageSlot<AlarmsApi>::Get(); }
inline void SetAlarms(AlarmsApi* api) { PageSlot<AlarmsApi>::Set(api); }
