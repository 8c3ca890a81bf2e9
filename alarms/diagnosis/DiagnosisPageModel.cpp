/*
 * Keeps the diagnosis page's state as plain fields and reports each change through the changed,
 * previewChanged and lockChanged signals for the view to redraw. The diagnosis engine is built
 * over the services, this model as its DiagHost and the shared run list, and it locks and unlocks
 * the page through LockDiagControl during a run. Protocols live as ".log" files in the active
 * tool's log folder. Saving writes the run list to such a file, and the protocol list names those
 * files. Selecting an entry rebuilds the preview, which reloads the run list from the chosen file,
 * so the run list and the preview follow the latest selection.
 */
#include "alarms/diagnosis/DiagnosisPageModel.h"

#include <QFile>

#include "alarms/diagnosis/ProtocolPrint.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/ViewsApi.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"

namespace {
const QString kModule = QStringLiteral("main_form");
}

// Members are built in declaration order (s_, lines_, engine_), so the engine receives an already
// constructed run list and services.
DiagnosisPageModel::DiagnosisPageModel(DiagnosisServices services, QObject* parent)
    : QObject(parent),
      s_(services),
      lines_(this),
      engine_(kvzDiagnose::DiagWorld{s_.bus, s_.zones, s_.prompts, s_.clock, s_.pump, s_.log, s_.progress, *this, lines_}) {}

DiagnosisPageModel::~DiagnosisPageModel() = default;

// The folder path and ".log" are joined first, then ResolveCase maps the result to the existing
// file's spelling, e.g. name "Test1" gives LogFilesDir + "Test1.log".
QString DiagnosisPageModel::ProtocolPath(const QString& name) {
    return PathMatch::ResolveCase(LogFilesDir + name + QStringLiteral(".log"));
}

// ---- outputs and the lock ------------------------------------------------------

bool DiagnosisPageModel::OutputsOn() const { return ::OutputsOn; }
void DiagnosisPageModel::SetOutputsOn(bool on) { ::OutputsOn = on; }
void DiagnosisPageModel::ShowOutputsState() { Host().SetSB_OUTPUTS_State(); }

// Locking disables the main tabs, Start and Save, and turns Stop on through running_. Unlocking at
// the end of a run re-enables Save, which marks the finished run as unsaved.
void DiagnosisPageModel::LockDiagControl(bool lock) {
    const bool enable = !lock;
    Host().SetMainTabsEnabled(enable);
    startEnabled_ = enable;
    saveEnabled_ = enable;
    DiagnoseRunning = lock;
    running_ = lock;
    emit lockChanged(lock);
    emit changed();
}

// ---- zone choice, start, stop ------------------------------------------------------

void DiagnosisPageModel::OnDiagZoneChoice() {
    // While a run is in progress Start stays as LockDiagControl left it. Otherwise it follows
    // whether any zone is chosen.
    const ZoneChoice& choice = Overview().ZoneSelection(ChoiceDiagnosis);
    zoneText_ = Overview().SelectionText(ChoiceDiagnosis);
    if (!running_)
        startEnabled_ = choice.Count > 0;
    emit changed();
}

void DiagnosisPageModel::StartDiag() {
    // Ignored during a run and whenever the online or level-3 check fails.
    if (running_ || !s_.prompts.CheckOnline() || !s_.prompts.CheckLevel(3))
        return;
    engine_.DoDiagnose(Overview().ZoneSelection(ChoiceDiagnosis).Selected);
}

void DiagnosisPageModel::StopDiag() { engine_.RequestStop(); }

// ---- sub-tabs ----------------------------------------------------------------------

void DiagnosisPageModel::SetLeftTab(int16_t tab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("sstDiagLeftMenuTab_Click"));
    const int16_t previous = leftTab_;
    // Choosing the current tab, the spacer or a value outside 0..TabRun changes nothing.
    if (tab == previous || tab == TabSpacer || tab < 0 || tab > TabRun)
        return;
    // Leaving the run tab with an unsaved run asks about saving it (text 1245). Whatever the
    // answer, the run is no longer pending afterwards. If this step fails, the tab stays
    // unchanged.
    if (!ep.Step(1, [&] {
            if (previous == TabRun && saveEnabled_) {
                if (s_.prompts.ShowMsg(LNG_Main::GetText(1245), TextYes, QString(), TextNo, 2) == 1)
                    DoSaveProtocoll();
                saveEnabled_ = false;
            }
        }))
        return;
    leftTab_ = tab;
    // Entering the run tab starts from an empty run list.
    if (tab == TabRun)
        lines_.Clear();
    emit changed();
    // The zone selection is rechecked so that the Start button and the description match the tab
    // now shown.
    ep.Step(2, [&] {
        Overview().CheckDiagZonesSelection();
        OnDiagZoneChoice();
    });
}

// ---- saving the run ------------------------------------------------------------------

bool DiagnosisPageModel::SaveProtocoll(const QString& name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SaveProtocoll"));
    bool saved = false;
    // An invalid name gets hint 3 and returns false, which makes DoSaveProtocoll ask for another
    // name.
    if (!Dateisystem::IsValidFileName(name)) {
        ep.Step(1, [&] { s_.prompts.ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 3); });
        return false;
    }
    const QString path = ProtocolPath(name);
    if (Dateisystem::FileExists(path)) {
        int16_t answer = 3;
        // For an existing file the operator chooses between overwriting (Yes) and the second
        // button (text 1205). Answer 3, or a failed prompt, returns false so a new name is asked
        // for.
        if (!ep.Step(2, [&] {
                answer = s_.prompts.ShowMsg(LNG_Main::GetText(1204), TextYes, QString(), LNG_Main::GetText(1205), 3);
            }))
            return false;
        if (answer == 3)
            return false;
    }
    ep.Step(3, [&] {
        if (LogFilesDir.isEmpty())
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("no tool is active"));
        QString error;
        // The new protocol replaces an old one of the name as a whole.
        if (!ProtocolFile::Write(path, lines_.Lines(), &error))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
        saved = true;
    });
    // True only when the write step reached its end.
    return saved;
}

void DiagnosisPageModel::DoSaveProtocoll() {
    // Save is disabled while the name prompt is open. It is restored only if the prompt is
    // cancelled, and after a successful save it stays off because the run is stored.
    const bool wasEnabled = saveEnabled_;
    saveEnabled_ = false;
    emit changed();
    QString name;
    // The prompt repeats until SaveProtocoll accepts a name or the keyboard is cancelled.
    for (;;) {
        name.clear();
        if (!s_.prompts.Keyb(LNG_Main::GetText(1203), QString(), name, false)) {
            saveEnabled_ = wasEnabled;
            emit changed();
            return;
        }
        if (SaveProtocoll(name))
            break;
    }
    // The first protocol ever saved turns on the arrows, print, comment and delete.
    if (protocols_.isEmpty())
        EnableProtocolControls(true);
    // Overwriting an existing protocol reuses its entry. A new name is appended at the end.
    // Selecting it then rebuilds the preview from the file just written.
    qsizetype at = protocols_.indexOf(name);
    if (at < 0) {
        protocols_ << name;
        at = protocols_.size() - 1;
    }
    emit changed();
    SelectProtocol(int(at));
}

void DiagnosisPageModel::ClearLstAblauf() {
    lines_.Clear();
    saveEnabled_ = false;
    emit changed();
}

void DiagnosisPageModel::OfferToSaveRun() {
    // Nothing is offered while no unsaved run exists, or while a run is still in progress.
    if (!saveEnabled_ || running_)
        return;
    if (s_.prompts.ShowMsg(LNG_Main::GetText(1245), TextYes, QString(), TextNo, 2) == 1)
        DoSaveProtocoll();
    saveEnabled_ = false;
    emit changed();
}

// ---- the protocol list ------------------------------------------------------------------

void DiagnosisPageModel::EnableProtocolControls(bool enabled) {
    // A repeated call with the same value emits nothing.
    if (protocolCtrls_ == enabled)
        return;
    protocolCtrls_ = enabled;
    emit changed();
}

void DiagnosisPageModel::SearchToolProtocollFiles() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SearchToolProtocollFiles"));
    QStringList names;
    // Without an active tool, names stays empty and the list ends up empty. If the step fails, the
    // old list is kept.
    if (!ep.Step(1, [&] {
            if (!LogFilesDir.isEmpty())
                names = Dateisystem::AllFiles(LogFilesDir + QStringLiteral("*.log"));
        }))
        return;
    protocols_.clear();
    // Each file name loses its last four characters, the ".log" ending, e.g. "Run7.log" becomes
    // "Run7".
    for (const QString& file : names)
        protocols_ << file.left(file.size() - 4);
    selected_ = -1;
    EnableProtocolControls(!protocols_.isEmpty());
    emit changed();
    // The newest entry, the last one, is selected. An empty list still rebuilds the preview,
    // showing nothing selected.
    if (!protocols_.isEmpty())
        SelectProtocol(int(protocols_.size()) - 1);
    else
        CreateDiagnoseProtokollPreview();
}

void DiagnosisPageModel::SelectProtocol(int index) {
    // Any out-of-range index, including -1, clears the selection. The preview is rebuilt either
    // way.
    selected_ = index >= 0 && index < protocols_.size() ? index : -1;
    emit changed();
    CreateDiagnoseProtokollPreview();
}

void DiagnosisPageModel::ScrollProtocol(int index) {
    // Index 1 moves down the list and index 0 moves up, and nothing happens at the ends. With no
    // selection (-1), index 1 selects entry 0.
    const int i = selected_;
    if (index == 1 && i + 1 < protocols_.size())
        SelectProtocol(i + 1);
    else if (index == 0 && i >= 1)
        SelectProtocol(i - 1);
}

void DiagnosisPageModel::DeleteProtocol() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDelProt_Click"));
    if (selected_ < 0)
        return;
    // A selected entry whose file no longer exists is left untouched.
    const QString path = ProtocolPath(protocols_[selected_]);
    if (!Dateisystem::FileExists(path))
        return;
    int16_t answer = 0;
    // Only answer 1, the first button, deletes the file. Any other answer, or a failed prompt,
    // keeps it.
    if (!ep.Step(1, [&] {
            answer = s_.prompts.ShowMsgEx(1, LNG_Main::GetText(1190), {TextYes + QStringLiteral("3"), TextNo});
        }))
        return;
    if (answer != 1)
        return;
    // The file goes first: an entry without its file would be worse than a
    // file whose entry stayed.
    if (!ep.Step(2, [&] {
            QFile file(path);
            if (!file.remove())
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, path + QStringLiteral(": ") + file.errorString());
        }))
        return;
    // After the removal the selection moves to the last remaining entry, or the controls are
    // turned off and an empty preview is drawn.
    protocols_.removeAt(selected_);
    selected_ = -1;
    emit changed();
    if (protocols_.isEmpty()) {
        EnableProtocolControls(false);
        CreateDiagnoseProtokollPreview();
    } else {
        SelectProtocol(int(protocols_.size()) - 1);
    }
}

void DiagnosisPageModel::EditComment() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdEdit_Click"));
    if (selected_ < 0)
        return;
    const QString path = ProtocolPath(protocols_[selected_]);
    ProtocolFile::Contents contents;
    // Unreadable files and protocols without run text take no comment. This matches
    // CommentAllowed.
    if (ProtocolFile::Read(path, contents) != ProtocolFile::Status::Ok || contents.runTextBytes == 0)
        return;
    QString text;
    // The keyboard is prefilled with the current comment. Cancelling leaves the file unchanged.
    if (!s_.prompts.Keyb(LNG_Main::GetText(1191), contents.hasComment ? contents.comment : QString(), text, true))
        return;
    // Only a Failed result raises an error. Missing, Damaged, NoRunText, Removed and Written all
    // fall through to the preview rebuild.
    if (!ep.Step(1, [&] {
            QString error;
            if (ProtocolFile::SetComment(path, text, &error) == ProtocolFile::CommentResult::Failed)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
        }))
        return;
    CreateDiagnoseProtokollPreview();
}

void DiagnosisPageModel::Print() {
    if (selected_ < 0)
        return;
    ProtocolPrint::PrintDiagnoseProtokoll(BuildInput());
}

// Only indexes 0 and 1 do anything. Index 1 prints what the parameter page's left tab shows: tab 0
// gets message 1202, tab 1 the global parameters and tab 2 the zone parameters.
void DiagnosisPageModel::PrintButton(int16_t index) {
    if (index == 0) {
        Print();
        return;
    }
    if (index != 1)
        return;
    switch (Parameters().LeftTab()) {
    case 0: s_.prompts.ShowMsg(LNG_Main::GetText(1202), QString(), QStringLiteral("OK"), QString(), 4); break;
    case 1: Parameters().PrintGrid_GlobalParam(); break;
    case 2: Parameters().PrintGrid_ZonenParameter(); break;
    default: break;
    }
}

// ---- preview ------------------------------------------------------------------------------

PreviewInput DiagnosisPageModel::BuildInput() {
    // Without a selection the input holds only the tool name and the default comment text 1194.
    PreviewInput in;
    in.toolName = ActiveToolName;
    in.comment = LNG_Main::GetText(1194);
    in.selected = selected_ >= 0;
    if (!in.selected)
        return in;
    const QString path = ProtocolPath(protocols_[selected_]);
    ProtocolFile::Contents contents;
    const ProtocolFile::Status status = ProtocolFile::Read(path, contents);
    // A file that cannot be read shows no lines and no verdict of "no fault".
    in.readable = status == ProtocolFile::Status::Ok;
    if (in.readable && contents.hasComment)
        in.comment = contents.comment;
    // The run list is replaced by the file's lines, or emptied when the file cannot be read.
    // Viewing a protocol therefore also changes what a later save would write.
    lines_.SetLines(in.readable ? contents.lines : std::vector<RunList::Line>{});
    in.lines = lines_.Lines();
    in.date = ProtocolFile::ProtokollDatum(path);
    in.createdText = ProtocolFile::CreationTime(path);
    in.footerPath = path;
    in.viewPicture = Views().CurrentPicture();
    // Same condition as the check in EditComment, so the comment button matches what EditComment
    // accepts.
    commentAllowed_ = in.readable && contents.runTextBytes > 0;
    return in;
}

const QImage& DiagnosisPageModel::Page(int k) const {
    static const QImage none;
    // Indexes outside the last preview's page count return one shared empty image instead of a
    // kept page.
    return k >= 0 && k < pageCount_ ? pages_[size_t(k)]->Image() : none;
}

void DiagnosisPageModel::CreateDiagnoseProtokollPreview() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateDiagnoseProtokollPreview"));
    ep.Step(1, [&] {
        // Cleared first so that a failing step leaves comments disallowed.
        commentAllowed_ = false;
        input_ = BuildInput();
        ProtocolPreview::PageSizeMm(pageW_, pageH_);
        // Pages kept from an earlier preview take the paper's size of now:
        // the printer may meanwhile be set to landscape (the trend's
        // printout) or back, and a page drawn for one size into a picture of
        // the other is cut off.
        if (!pages_.empty() && pages_.front()->Image().size() != ImageCanvas::SizeFor(pageW_, pageH_))
            pages_.clear();
        ProtocolPreview preview;
        // The renderer asks for page k, and pages are created on demand up to k at the current
        // paper size. Pages that already exist are drawn over.
        pageCount_ = preview.Render(input_, pageW_, pageH_, [this](int k) -> PreviewCanvas& {
            while (int(pages_.size()) <= k)
                pages_.push_back(std::make_unique<ImageCanvas>(pageW_, pageH_));
            return *pages_[size_t(k)];
        });
        // Only the pages in use stay; page 0 is never given up.
        if (int(pages_.size()) > std::max(pageCount_, 1))
            pages_.resize(size_t(std::max(pageCount_, 1)));
    });
    // Both signals go out even when the step failed, so the view redraws from whatever state
    // remains.
    emit changed();
    emit previewChanged();
}
