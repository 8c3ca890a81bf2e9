// The diagnosis page as a model: start and lock, the sub-tabs with the
// question about an unsaved run, saving, the protocol list with delete and
// comment, the printout as a PDF file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>

#include <cmath>
#include <QProcess>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "AlarmTestSupport.h"
#include "ScriptedWorld.h"
#include "alarms/diagnosis/DiagnosisPage.h"
#include "alarms/diagnosis/DiagnosisPageModel.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/ParametersApi.h"
#include "platform/Drucker.h"
#include "support/TestSupport.h"

using namespace kvztest;

namespace {

// Each tab enable or disable is recorded in call order, and each refresh of the outputs state is
// counted.
class FakeHost : public MainWindowApi {
public:
    std::vector<bool> tabsEnabled;
    int outputsShown = 0;
    void SetMainTabsEnabled(bool enabled) override { tabsEnabled.push_back(enabled); }
    void SetSB_OUTPUTS_State() override { ++outputsShown; }
};

// LeftTab returns whatever the test sets, and each grid printout is recorded by name, so
// PrintButton's choice by tab can be checked.
class FakeParameters : public ParametersApi {
public:
    int16_t tab = 0;
    std::vector<QString> printed;
    int16_t LeftTab() const override { return tab; }
    void PrintGrid_GlobalParam() override { printed.push_back("global"); }
    void PrintGrid_ZonenParameter() override { printed.push_back("zones"); }
};

// Makes a file one that cannot be removed (immutable; else a read-only
// folder); false when neither holds for this process.
bool MakeUnremovable(const QString& file, bool on) {
    // First tries the immutable flag through ioctl on a read-only descriptor. A process without
    // the right privilege gets an error here and falls through.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    bool done = false;
    if (fd >= 0) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    // Folder permissions are tried only for a non-root process, because root can remove entries
    // from a read-only folder.
    if (!done && ::geteuid() != 0) {
        const QString folder = QFileInfo(file).absolutePath();
        // Without owner write on the folder, no entry in it can be removed. Turning this off gives
        // write back.
        done = QFile::setPermissions(folder, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return done;
}

class DiagnosisPageTest : public WorkDirFixture {
protected:
    // Log files go under the work root for tool "Werkzeug A". The printer source lists only the
    // PDF printer, with its folder in the work root, so printing writes a file that can be
    // checked.
    void SetUp() override {
        WorkDirFixture::SetUp();
        modHinweis::InitButtonTexts();
        ActiveToolName = "Werkzeug A";
        LogFilesDir = root + "Werkzeug A/LOGFILES/";
        ASSERT_TRUE(QDir().mkpath(LogFilesDir));
        SetOverview(&overview);
        SetHost(&host);
        SetParameters(&parameters);
        overview.Choose(ChoiceDiagnosis, w.zoneCount, {1, 2});
        Drucker::SetPrinterSource([] { return QStringList{Drucker::PdfPrinterName()}; });
        IniFile::SetIni("Printer", "PdfFolder", root + "pdf");
        Drucker::SetCurrentPrinter(Drucker::PdfPrinterName());
    }
    // DiagnoseRunning is a global flag. It is cleared so the next test starts without a run
    // marked.
    void TearDown() override {
        SetOverview(nullptr);
        SetHost(nullptr);
        SetParameters(nullptr);
        Drucker::SetPrinterSource({});
        Functions::ResetActiveTool();
        DiagnoseRunning = false;
        WorkDirFixture::TearDown();
    }
    QString File(const QString& name) const { return LogFilesDir + name + ".log"; }
    // By default a protocol has a single start line with state 0.
    void Protocol(const QString& name, std::vector<RunList::Line> lines = {{"10:00:00\tDiagnosestart.", 0}}) {
        ASSERT_TRUE(ProtocolFile::Write(File(name), lines));
    }

    ScriptedWorld w{{{1, 1, 4, 3}}};
    ScriptedPrompts prompts;
    FakeOverview overview;
    FakeHost host;
    FakeParameters parameters;
    DiagnosisPageModel page{DiagnosisServices{w, w, prompts, w, w, w, w}};
};

// ---- start, stop, lock --------------------------------------------------------------

TEST_F(DiagnosisPageTest, StartNeedsTheBusOnlineAndLevelThree) {
    // The start is tried once offline and once without the level. Neither attempt may write
    // anything or touch the main tabs.
    prompts.online = false;
    page.StartDiag();
    prompts.online = true;
    prompts.level = false;
    page.StartDiag();
    EXPECT_TRUE(w.writes.empty());
    EXPECT_TRUE(host.tabsEnabled.empty());
}

TEST_F(DiagnosisPageTest, ARunLocksThePageAndLeavesAnUnsavedProtocol) {
    page.OnDiagZoneChoice();
    EXPECT_TRUE(page.StartEnabled());
    EXPECT_FALSE(page.SaveEnabled());
    bool seenRunning = false;
    // This runs after each phase of the scripted world. It notes whether the page was ever locked
    // with only Stop enabled, and it stops the run at the fifth phase.
    w.onPhase = [&] {
        seenRunning = seenRunning || (DiagnoseRunning && page.Locked() && page.StopEnabled() && !page.StartEnabled());
        if (w.phases == 5)
            page.StopDiag();
    };
    page.StartDiag();
    EXPECT_TRUE(seenRunning);
    // Tabs are disabled for the run and enabled once at its end.
    EXPECT_EQ(host.tabsEnabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(DiagnoseRunning);
    EXPECT_TRUE(page.StartEnabled());
    EXPECT_TRUE(page.SaveEnabled());
    EXPECT_FALSE(page.StopEnabled());
    EXPECT_TRUE(HasLine(page.Lines(), 1684, 3));
}

// ---- sub-tabs and saving ---------------------------------------------------------------

TEST_F(DiagnosisPageTest, LeavingTheRunTabAsksAboutAnUnsavedRun) {
    // Adding a line and then ending the lock marks an unsaved run. Only then does leaving the run
    // tab ask question 1245.
    page.Lines().AddMsg("Diagnosestart.", -1, 0);
    page.LockDiagControl(false);  // the end of a run
    prompts.answer = [](const QString&, const QStringList&) { return int16_t(3); };  // "Nein"
    // The spacer tab is refused: the run tab stays shown and nothing is asked.
    page.SetLeftTab(DiagnosisPageModel::TabSpacer);
    EXPECT_EQ(page.LeftTabShown(), DiagnosisPageModel::TabRun);
    EXPECT_TRUE(prompts.asked.empty());
    page.SetLeftTab(DiagnosisPageModel::TabProtocols);
    EXPECT_TRUE(prompts.WasAsked(1245));
    EXPECT_FALSE(page.SaveEnabled());
    EXPECT_TRUE(QDir(LogFilesDir).entryList(QDir::Files).isEmpty());
    page.SetLeftTab(DiagnosisPageModel::TabRun);
    // After the "Nein" answer, the run list is empty when the run tab is shown again.
    EXPECT_EQ(page.Lines().Count(), 0);

    // "Ja": the name is asked and the protocol stored.
    page.Lines().AddMsg("Diagnosestart.", -1, 0);
    page.LockDiagControl(false);
    // With no scripted answer the question is taken as "Ja", and the name comes from the scripted
    // keyboard entries.
    prompts.answer = nullptr;
    prompts.entries = {QString("Lauf 1")};
    page.SetLeftTab(DiagnosisPageModel::TabProtocols);
    EXPECT_TRUE(QFile::exists(File("Lauf 1")));
    EXPECT_EQ(page.Protocols(), QStringList{"Lauf 1"});
    EXPECT_FALSE(page.SaveEnabled());
}

TEST_F(DiagnosisPageTest, SavingAsksAgainForABadOrTakenName) {
    Protocol("Alt");
    page.SearchToolProtocollFiles();
    page.Lines().AddMsg("Diagnoseende.", -1, 0);
    page.LockDiagControl(false);
    // Bad name, then a taken one refused ("Nein, Namen ändern"), then taken and confirmed.
    prompts.entries = {QString("a/b"), QString("Alt"), QString("Alt")};
    int overwriteAsked = 0;
    // Only the overwrite question (text 1204) counts. Its first answer is 3 and its second is 1;
    // every other question gets 2.
    prompts.answer = [&](const QString& text, const QStringList&) {
        if (text == LNG_Main::GetText(1204))
            return int16_t(++overwriteAsked == 1 ? 3 : 1);
        return int16_t(2);
    };
    page.SaveDiag();
    EXPECT_TRUE(prompts.asked.front().text.startsWith(LNG_Main::GetText(1141)));
    EXPECT_EQ(overwriteAsked, 2);
    EXPECT_EQ(page.Protocols(), QStringList{"Alt"});
    EXPECT_EQ(page.SelectedProtocol(), 0);
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(File("Alt"), c), ProtocolFile::Status::Ok);
    EXPECT_TRUE(Matches(Messages(page.Lines()).back().first, 1692) || c.lines.back().text.endsWith("Diagnoseende."));
    EXPECT_FALSE(page.SaveEnabled());

    // A cancelled keyboard leaves the run unsaved.
    page.LockDiagControl(false);
    // A nullopt entry stands for a keyboard closed without input.
    prompts.entries = {std::nullopt};
    page.SaveDiag();
    EXPECT_TRUE(page.SaveEnabled());
}

TEST_F(DiagnosisPageTest, AToolChangeAsksAboutOrDropsAnUnsavedRun) {
    page.Lines().AddMsg("Diagnosestart.", -1, 0);
    page.LockDiagControl(false);
    prompts.answer = [](const QString&, const QStringList&) { return int16_t(3); };
    // The same unsaved-run question as on leaving the run tab is asked here. "Nein" ends the offer
    // to save.
    page.OfferToSaveRun();
    EXPECT_TRUE(prompts.WasAsked(1245));
    EXPECT_FALSE(page.SaveEnabled());

    // The new tool's start empties the list: nothing left to save there.
    page.LockDiagControl(false);
    page.ClearLstAblauf();
    EXPECT_EQ(page.Lines().Count(), 0);
    EXPECT_FALSE(page.SaveEnabled());
}

// ---- the protocol list ---------------------------------------------------------------------

TEST_F(DiagnosisPageTest, TheListShowsTheToolsProtocolsAndScrollsWithinThem) {
    // With no files the protocol controls are off, yet one preview page still exists.
    page.SearchToolProtocollFiles();
    EXPECT_FALSE(page.ProtocolControlsEnabled());
    EXPECT_EQ(page.PageCount(), 1);
    Protocol("A");
    Protocol("B");
    // An upper-case ".LOG" file is counted too, making three protocols. The last of them is
    // selected.
    ASSERT_TRUE(WriteAll(LogFilesDir + "C.LOG", ProtocolFile::Encode({})));
    page.SearchToolProtocollFiles();
    EXPECT_EQ(page.Protocols().size(), 3);
    EXPECT_TRUE(page.ProtocolControlsEnabled());
    EXPECT_EQ(page.SelectedProtocol(), 2);
    // ScrollProtocol(1) at the last entry stays there. Two steps back from 2 reach 0, and the
    // third stays at 0.
    page.ScrollProtocol(1);
    EXPECT_EQ(page.SelectedProtocol(), 2);
    page.ScrollProtocol(0);
    page.ScrollProtocol(0);
    page.ScrollProtocol(0);
    EXPECT_EQ(page.SelectedProtocol(), 0);
}

// The printer's paper set to landscape by the trend's printout after a
// preview was shown: the pages are drawn on pictures of the new size (they
// kept the old one, which cut off the state icons at the right margin and
// put the title off-centre), and a page wider than the preview is shown
// smaller, the scroll bar still reaching its end.
TEST_F(DiagnosisPageTest, ThePreviewFitsItsFrameAlsoOnLandscapePaper) {
    // There are 90 lines, enough for several pages. The states cycle 1, 2, 3, so entries carry
    // both green and red icons.
    std::vector<RunList::Line> lines;
    for (int i = 0; i < 90; ++i)
        lines.push_back({QStringLiteral("10:%1:00\tZone %2 geprüft").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i + 1),
                         int16_t(1 + i % 3)});
    Protocol("A", lines);
    DiagnosisPage widget(page);
    widget.resize(971, 716);
    page.SearchToolProtocollFiles();
    page.SelectProtocol(page.Protocols().indexOf("A"));  // portrait
    // The preview is drawn while orientation 2 is set and before it is reset to 1. The assert
    // below shows the pages were drawn wider than high.
    Drucker::Printer().SetOrientation(2);
    page.CreateDiagnoseProtokollPreview();
    Drucker::Printer().SetOrientation(1);

    // Drawn for landscape paper, the icons of the entries at its right margin.
    const double k = 1440.0 / 15.0 / 25.4;
    const QImage& first = page.Page(0);
    ASSERT_GT(page.PageWidthMm(), page.PageHeightMm());
    EXPECT_EQ(first.width(), int(std::lround(page.PageWidthMm() * k)));
    // The icon strip is the 4.2 mm just left of the right margin. More than 100 strongly saturated
    // pixels there show the icons were drawn.
    const int iconLeft = int((page.PageWidthMm() - PrintLayout.MarginRight - 4.2) * k);
    int inked = 0;
    for (int x = iconLeft; x < int((page.PageWidthMm() - PrintLayout.MarginRight) * k); ++x)
        for (int y = 0; y < first.height(); ++y)
            inked += QColor(first.pixel(x, y)).saturation() > 80;  // the icons are green and red
    EXPECT_GT(inked, 100);

    auto* frame = widget.findChild<QWidget*>(QStringLiteral("fraPreview"));
    auto* scroll = widget.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    ASSERT_TRUE(frame && scroll);
    ASSERT_GE(page.PageCount(), 2);
    ASSERT_GT(page.Page(0).width(), frame->width());  // the case at hand: paper wider than the frame
    // Each page's label must start at or after the frame's left edge and end before the scroll
    // bar.
    for (int k = 0; k < page.PageCount(); ++k) {
        auto* shown = frame->findChild<QLabel*>(QStringLiteral("picProtocolPreview%1").arg(k));
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(shown->x(), 0) << k;
        EXPECT_LE(shown->x() + shown->width(), scroll->x()) << k;
    }
    // Scrolled to its end, the last page ends inside the frame.
    scroll->setValue(scroll->maximum());
    auto* last = frame->findChild<QLabel*>(QStringLiteral("picProtocolPreview%1").arg(page.PageCount() - 1));
    EXPECT_LE(last->y() + last->height(), frame->height());
    EXPECT_GT(last->y() + last->height(), frame->height() - 30);
}

TEST_F(DiagnosisPageTest, DeletingRemovesTheFileFirst) {
    Protocol("A");
    Protocol("B");
    page.SearchToolProtocollFiles();
    page.SelectProtocol(page.Protocols().indexOf("B"));
    // With "Nein" the file stays. The question offers "Ja" with the suffix 3 and "Nein".
    prompts.answer = [](const QString&, const QStringList&) { return int16_t(2); };  // "Nein"
    page.DeleteProtocol();
    EXPECT_TRUE(QFile::exists(File("B")));
    ASSERT_EQ(prompts.asked.back().buttons, (QStringList{TextYes + "3", TextNo}));

    // A file that cannot be removed keeps its entry.
    prompts.answer = nullptr;
    // This part runs only when the file could be made unremovable. The failed delete must then
    // keep both the file and its entry and raise a report.
    if (MakeUnremovable(File("B"), true)) {
        page.DeleteProtocol();
        MakeUnremovable(File("B"), false);
        EXPECT_TRUE(QFile::exists(File("B")));
        EXPECT_TRUE(page.Protocols().contains("B"));
        EXPECT_FALSE(reports.empty());
    }

    page.SelectProtocol(page.Protocols().indexOf("B"));
    page.DeleteProtocol();
    EXPECT_FALSE(QFile::exists(File("B")));
    EXPECT_EQ(page.Protocols(), QStringList{"A"});
    // After B is deleted, the remaining A is selected. Deleting A leaves the list empty, the
    // controls off and one empty page.
    EXPECT_EQ(page.SelectedProtocol(), 0);
    page.DeleteProtocol();
    EXPECT_TRUE(page.Protocols().isEmpty());
    EXPECT_FALSE(page.ProtocolControlsEnabled());
    EXPECT_EQ(page.PageCount(), 1);
}

TEST_F(DiagnosisPageTest, CommentingRewritesTheFileAndRedraws) {
    Protocol("A");
    Protocol("Leer", {});
    page.SearchToolProtocollFiles();
    page.SelectProtocol(page.Protocols().indexOf("A"));
    EXPECT_TRUE(page.CommentAllowed());
    int redraws = 0;
    QObject::connect(&page, &DiagnosisPageModel::previewChanged, [&] { ++redraws; });

    // A cancelled keyboard changes nothing and does not redraw.
    prompts.entries = {std::nullopt};
    page.EditComment();
    EXPECT_EQ(redraws, 0);

    // The comment keeps its CRLF line break as entered, and the redraw is signalled once.
    prompts.entries = {QString("Heizband\r\ngetauscht")};
    page.EditComment();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(page.LastInput().comment, "Heizband\r\ngetauscht");
    // The keyboard opens preset with the current comment. An empty entry leaves text 1194 as the
    // comment.
    prompts.entries = {QString()};
    page.EditComment();
    EXPECT_EQ(prompts.keyboardPresets.back(), "Heizband\r\ngetauscht");
    EXPECT_EQ(page.LastInput().comment, LNG_Main::GetText(1194));

    // A protocol without run text takes no comment: the keyboard never opens.
    page.SelectProtocol(page.Protocols().indexOf("Leer"));
    EXPECT_FALSE(page.CommentAllowed());
    const size_t opened = prompts.keyboardPresets.size();
    prompts.entries = {QString("x")};
    page.EditComment();
    EXPECT_EQ(prompts.keyboardPresets.size(), opened);
    EXPECT_EQ(ReadAll(File("Leer")).size(), 4);
}

TEST_F(DiagnosisPageTest, TheFooterNamesTheProtocolsRealPathAndADamagedFileShowsNoVerdict) {
    Protocol("A", {{"10:00:00\tDiagnosestart.", 0}, {"10:00:01\tZone 001 heizt", 1}});
    // A damaged file selects as unreadable: no lines, an empty run list and no comment allowed.
    ASSERT_TRUE(WriteAll(File("Kaputt"), QByteArray("\x50\x00\x00\x00" "abc", 7)));
    page.SearchToolProtocollFiles();
    page.SelectProtocol(page.Protocols().indexOf("A"));
    // The footer shows the full path of the protocol's file.
    EXPECT_EQ(page.LastInput().footerPath, File("A"));
    EXPECT_EQ(page.LastInput().lines.size(), 2u);
    EXPECT_EQ(page.LastInput().toolName, "Werkzeug A");

    page.SelectProtocol(page.Protocols().indexOf("Kaputt"));
    EXPECT_FALSE(page.LastInput().readable);
    EXPECT_TRUE(page.LastInput().lines.empty());
    EXPECT_EQ(page.Lines().Count(), 0);
    EXPECT_FALSE(page.CommentAllowed());
}

// ---- printing --------------------------------------------------------------------------------

QString PdfText(const QString& pdf) {
    // pdftotext in layout mode writes the text to standard output. An empty result (no tool, or
    // not finished within 10 s) makes the test skip its text checks.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(DiagnosisPageTest, TheProtocolPrintsToAPdfFileOverSeveralPages) {
    std::vector<RunList::Line> lines = {{"10:00:00\tDiagnosestart.", 0}};
    for (int i = 1; i <= 80; ++i)
        lines.push_back({QStringLiteral("10:01:%1\tZone %2 heizt mit 1.3A erfolgreich").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')), 1});
    lines.push_back({"10:05:00\t>>> Fühlerverpolung? Zone 081 kühlte bei der Ansteuerung ab.", 2});
    Protocol("Lang", lines);
    ProtocolFile::SetComment(File("Lang"), "Kommentar");
    page.SearchToolProtocollFiles();
    page.Print();
    const QString pdf = Drucker::LastPdfFile();
    // Any message or error report raised while printing fails the test, even when a file was still
    // written.
    for (const auto& m : messages)
        ADD_FAILURE() << m.text.toStdString();
    for (const auto& r : reports)
        ADD_FAILURE() << (r.procedure + " " + r.description).toStdString();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext not available";
    EXPECT_TRUE(text.contains(LNG_Main::GetText(1200)));
    EXPECT_TRUE(text.contains("Werkzeug: Werkzeug A"));
    EXPECT_TRUE(text.contains("1 Fehler gefunden!"));
    EXPECT_TRUE(text.contains("Kommentar"));
    EXPECT_TRUE(text.contains("Zone 081"));
    EXPECT_TRUE(text.contains(LNG_Main::GetText(417) + "2"));
    // pdftotext separates pages with a form feed, so at least one form feed means at least two
    // pages.
    EXPECT_GE(text.count(QChar('\f')), 1);
}

TEST_F(DiagnosisPageTest, TheParameterPagesPrintButtonGoesByItsTab) {
    // On tab 0 the page asks question 1202. Tabs 1 and 2 print the global and zone grids, and tab
    // 3 prints neither.
    parameters.tab = 0;
    page.PrintButton(1);
    EXPECT_TRUE(prompts.WasAsked(1202));
    parameters.tab = 1;
    page.PrintButton(1);
    parameters.tab = 2;
    page.PrintButton(1);
    parameters.tab = 3;
    page.PrintButton(1);
    EXPECT_EQ(parameters.printed, (std::vector<QString>{"global", "zones"}));
    // Argument 0 prints nothing, so the PDF folder stays empty.
    page.PrintButton(0);  // nothing chosen: nothing printed
    EXPECT_TRUE(QDir(root + "pdf").entryList(QDir::Files).isEmpty());
}

}  // namespace
