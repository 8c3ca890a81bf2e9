#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

#include "alarms/Prompts.h"
#include "alarms/diagnosis/Diagnose.h"
#include "alarms/diagnosis/ProtocolFile.h"
#include "alarms/diagnosis/ProtocolPreview.h"
#include "alarms/diagnosis/RunList.h"

// What the diagnosis page works with besides the operator.
struct DiagnosisServices {
    kvzDiagnose::DiagBus& bus;
    kvzDiagnose::DiagZones& zones;
    PagePrompts& prompts;
    kvzDiagnose::DiagClock& clock;
    kvzDiagnose::DiagPump& pump;
    kvzDiagnose::DiagEventLog& log;
    kvzDiagnose::DiagProgress& progress;
};

// The diagnosis page (main tab 6) as a plain model: the zone choice's start
// button, start and stop, the page lock, the two sub-tabs, saving the run,
// the list of stored protocols with scrolling, comment, delete and print,
// and the preview pages.
class DiagnosisPageModel : public QObject, public kvzDiagnose::DiagHost {
    Q_OBJECT
public:
    // Sub-tabs of sstDiagLeftMenuTab.
    enum LeftTab : int16_t { TabSpacer = 0, TabProtocols = 1, TabRun = 2 };

    explicit DiagnosisPageModel(DiagnosisServices services, QObject* parent = nullptr);
    ~DiagnosisPageModel() override;

    RunList& Lines() { return lines_; }
    kvzDiagnose::Diagnose& Engine() { return engine_; }

    // ---- the page's state ---------------------------------------------------
    int16_t LeftTabShown() const { return leftTab_; }
    bool StartEnabled() const { return startEnabled_; }
    bool StopEnabled() const { return running_; }
    // The page's only record of an unsaved run.
    bool SaveEnabled() const { return saveEnabled_; }
    bool Locked() const { return running_; }
    QString ZoneChoiceText() const { return zoneText_; }
    const QStringList& Protocols() const { return protocols_; }
    int SelectedProtocol() const { return selected_; }
    // Arrows, print, comment and delete.
    bool ProtocolControlsEnabled() const { return protocolCtrls_; }
    // The chosen protocol takes a comment (readable, with run text).
    bool CommentAllowed() const { return commentAllowed_; }

    // ---- handlers -------------------------------------------------------------
    // sstDiagLeftMenuTab_Click (the spacer never stays chosen).
    void SetLeftTab(int16_t tab);
    // The diagnosis zone choice was rebuilt: start button and description.
    void OnDiagZoneChoice();
    void StartDiag();
    void StopDiag();
    void SaveDiag() { DoSaveProtocoll(); }
    void DoSaveProtocoll();
    // SaveProtocoll: false (after its message) for a name to ask anew.
    bool SaveProtocoll(const QString& name);
    void SearchToolProtocollFiles();
    void SelectProtocol(int index);
    void ScrollProtocol(int index);
    void DeleteProtocol();
    void EditComment();
    void Print();
    // cmdPrint_Click: 0 this page's protocol, 1 the parameter page's button.
    void PrintButton(int16_t index);
    // A tool becomes active: the run list goes, and with it the unsaved run.
    void ClearLstAblauf();
    // Before another tool becomes active: an unsaved run is asked about
    // (text 1245) and saved on "Ja"; either way it is no longer pending.
    void OfferToSaveRun();

    // ---- preview ------------------------------------------------------------
    void CreateDiagnoseProtokollPreview();
    // The pages drawn by the last preview.
    int PageCount() const { return pageCount_; }
    const QImage& Page(int k) const;
    double PageWidthMm() const { return pageW_; }
    double PageHeightMm() const { return pageH_; }
    // What the last preview showed (tests, printout).
    const PreviewInput& LastInput() const { return input_; }
    // The protocol file of a name in the tool's log folder.
    static QString ProtocolPath(const QString& name);

    // ---- DiagHost -------------------------------------------------------------
    bool OutputsOn() const override;
    void SetOutputsOn(bool on) override;
    void ShowOutputsState() override;
    void LockDiagControl(bool lock) override;

signals:
    void changed();
    void previewChanged();
    void lockChanged(bool locked);

private:
    PreviewInput BuildInput();
    void EnableProtocolControls(bool enabled);

    DiagnosisServices s_;
    RunList lines_;
    kvzDiagnose::Diagnose engine_;
    int16_t leftTab_ = TabRun;
    bool startEnabled_ = false;
    bool saveEnabled_ = false;
    bool running_ = false;
    QString zoneText_;
    QStringList protocols_;
    int selected_ = -1;
    bool protocolCtrls_ = false;
    bool commentAllowed_ = false;
    std::vector<std::unique_ptr<ImageCanvas>> pages_;
    int pageCount_ = 0;
    double pageW_ = 0, pageH_ = 0;
    PreviewInput input_;
};
