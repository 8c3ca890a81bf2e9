/*
 * Builds the main window: a vertical strip of eight tabs on the right, one page area whose pages
 * are widgets taken from the page objects, a status bar, an embedded caption line and a hidden
 * help page. Load runs the start-up as numbered ErrPtnr steps, stops at the first step that fails,
 * and only its last step starts the main, clock and animation timers; Unload tears down once, in
 * its own fixed order. Every tab change runs tabMain_Click, which first settles the tab that was
 * left and then prepares the one entered. Broadcast messages reach WindowProc once HookMessages
 * has subscribed, and fan out to the pages in a fixed order. The timer handlers of the main cycle,
 * the clock, the faceplates and the animation each run under a ReentryGuard, so a tick that
 * arrives while the previous one is still inside is skipped.
 */
#include "mainwindow/MainWindow.h"

#include "devices/GroupInfos.h"
#include "devices/ModelNumbers.h"
#include "devices/OnlineMode.h"
#include "devices/PortSetup.h"
#include "devices/TemperatureUnit.h"
#include "frame/CaptionLine.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StationHooks.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/HelpPages.h"
#include "mainwindow/HintList.h"
#include "mainwindow/MainCycle.h"
#include "mainwindow/MainIcons.h"
#include "mainwindow/MainState.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/PageUpdateLock.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/RecipeCheck.h"
#include "mainwindow/ReentryGuard.h"
#include "mainwindow/SettingsApi.h"
#include "mainwindow/StationClock.h"
#include "mainwindow/StatusBar.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/VerticalTabStrip.h"
#include "mainwindow/ViewsApi.h"
#include "mainwindow/WispSearch.h"
#include "platform/Dateisystem.h"
#include "platform/Drucker.h"
#include "touch/frmDateTimeSettings.h"
#include "touch/frmSnapper3.h"
#include "users/UserAccount.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Module name given to every ErrPtnr::Proc in this file, so failures are reported against
// main_form.
const QString kModule = QStringLiteral("main_form");
// Optional observer of the load's step numbers; it stays empty unless SetLoadTrace installs one.
std::function<void(int)> g_loadTrace;

// Reports a step only when an observer is installed; otherwise it does nothing.
void trace(int step) {
    if (g_loadTrace)
        g_loadTrace(step);
}

// True only when the running application is a QApplication, so widget-only calls such as the
// splash window can be skipped in a core or GUI-only application.
bool widgetApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Shows the text with this id as the splash window's current action; nothing happens when no
// splash is loaded.
void splashAction(int textId) {
    if (frmSplash::IsLoaded())
        frmSplash::Get().SetAction(LNG_Main::GetText(textId));
}

// The settings page chosen on entering the settings tab, by the tab left.
int16_t settingsPageFor(int16_t tabLeft) {
    // Indexed by the tab left, 0 to 6: leaving the trend (2) opens settings page 8, leaving
    // parameters (4) opens page 5. The settings tab itself (7) or any other number gives -1, and
    // tabMain_Click then keeps the settings page as it was.
    static const int16_t pages[7] = {5, 3, 8, 6, 5, 2, 2};
    return tabLeft >= 0 && tabLeft <= 6 ? pages[tabLeft] : -1;
}

}  // namespace

// The observer is a file-level variable, so it is shared by every MainWindow.
void MainWindow::SetLoadTrace(std::function<void(int)> trace) { g_loadTrace = std::move(trace); }

// The customize hint drops the default title-bar buttons, leaving only the title.
MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("main_form"));
    setWindowTitle(QStringLiteral("."));
    setFixedSize(Width, Height);
    setAutoFillBackground(true);

    // Every tab page becomes a child of this area, which leaves the strip's column on the right
    // free.
    pageArea_ = new QWidget(this);
    pageArea_->setObjectName(QStringLiteral("tabMainPages"));
    pageArea_->setGeometry(PageArea());
    // Stands in for tabs without a page widget, such as settings, whose dialog InitForms places
    // directly on the window.
    emptyPage_ = new QWidget(pageArea_);
    emptyPage_->setObjectName(QStringLiteral("emptyPage"));
    emptyPage_->setGeometry(pageArea_->rect());
    // From here shownPage_ is never null: showPage only ever swaps it for another page.
    shownPage_ = emptyPage_;

    tabMain_ = new VerticalTabStrip(8, VerticalTabStrip::Side::PageLeft, this);
    tabMain_->setObjectName(QStringLiteral("tabMain"));
    tabMain_->setGeometry(Width - TabHeight, 0, TabHeight, TabMainHeight);
    // Each tab gets a 36-pixel picture for the enabled and one for the disabled state.
    for (int t = 0; t < 8; ++t)
        tabMain_->SetPicture(t, MainIcons::Tab(t, 36), MainIcons::Tab(t, 36, false));
    // The strip reports the tab it left. The frame is repainted first because its opening follows
    // the selected tab, then the page is swapped, then the leave and enter work runs.
    connect(tabMain_, &VerticalTabStrip::tabClicked, this, [this](int previous) {
        update(0, 0, Width, TabMainHeight);
        showPage(tabMain_->Tab());
        tabMain_Click(static_cast<int16_t>(previous));
    });

    statusBar_ = new StatusBar(this);
    // The title (tool, recipe, the mark that the recipe differs) in the strip
    // below the status bar, where a window manager's title bar would push the
    // window off a 1024 x 768 screen and a panel without one shows none.
    const int captionTop = StatusBar::Top + StatusBar::Height;
    CaptionLine::Embed(this, QRect(0, captionTop, Width, Height - captionTop));
    connect(statusBar_, &StatusBar::itemClicked, this, [this](int item) { lblStatusbar_Click(item); });
    connect(statusBar_, &StatusBar::snapperClicked, this, [this] { cmdSnapper_Click(); });

    // Made without a parent and then taken in as a hidden child, so it shows only when asked for.
    help_ = new HelpPages();
    help_->setParent(this);
    help_->hide();
    connect(help_, &HelpPages::searchClicked, this, [this] { UDPWispSearch(); });
    wisp_ = new WispSearch(this);
    connect(wisp_, &WispSearch::replyArrived, this, [this](bool) { onWispReply(); });
    // Single-shot timer that gathers bursts of device replies into one page rebuild; see
    // onWispReply.
    wispRebuild_ = new QTimer(this);
    wispRebuild_->setSingleShot(true);
    connect(wispRebuild_, &QTimer::timeout, this, [this] { rebuildWispPage(); });

    // The timers as designed: all off until the load.
    auto makeTimer = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        // A zero interval keeps Qt's default of 0, so TmrAnimate would fire on every pass of the
        // event loop until Load or StartAnimation sets 45 ms.
        if (interval > 0)
            t->setInterval(interval);
        return t;
    };
    // Main cycle every 250 ms, clock every 500 ms, hint list every 100 ms, faceplates every
    // second; none of them is started here.
    mainTimer_ = makeTimer("mainTimer", 250);
    tmrDate_ = makeTimer("TmrDate", 500);
    hintTimer_ = makeTimer("TimerCheckHintList", 100);
    faceplateTimer_ = makeTimer("tmrZoneFaceplateRefresh", 1000);
    tmrAnimate_ = makeTimer("TmrAnimate", 0);

    // The cycle and the clock reach the status bar only through the StatusSink interface that this
    // window implements.
    cycle_ = std::make_unique<MainCycle>(static_cast<StatusSink&>(*this));
    clock_ = std::make_unique<StationClock>(static_cast<StatusSink&>(*this));
    hints_ = std::make_unique<HintList>(hintTimer_, [this] { Functions::LearnKVZ(this); });

    // mainBusy_ skips a tick that arrives while the previous one is still inside, which can only
    // happen when a cycle step runs a nested event loop.
    connect(mainTimer_, &QTimer::timeout, this, [this] {
        ReentryGuard guard(mainBusy_);
        if (guard.Entered())
            cycle_->Tick();
    });
    connect(tmrDate_, &QTimer::timeout, this, [this] {
        ReentryGuard guard(dateBusy_);
        if (guard.Entered())
            clock_->Tick();
    });
    connect(hintTimer_, &QTimer::timeout, this, [this] { hints_->Tick(); });
    // Same guard as in Enable_tmrZoneFaceplateRefresh, so a timer tick and a direct refresh never
    // run inside each other.
    connect(faceplateTimer_, &QTimer::timeout, this, [this] {
        ReentryGuard guard(faceplateBusy_);
        if (guard.Entered())
            Overview().tmrZoneFaceplateRefresh_Timer();
    });
    connect(tmrAnimate_, &QTimer::timeout, this, [this] {
        ReentryGuard guard(animateBusy_);
        if (!guard.Entered())
            return;
        ErrPtnr::Proc ep(kModule, QStringLiteral("TmrAnimate_Timer"));
        bool moving = false;
        ep.Step(1, [&] {
            moving = Trend().Animate();
            // Both pages animate on every tick: the trend's result is kept and Views().Animate()
            // is called first in the expression, so it runs even when the trend still moves.
            moving = Views().Animate() || moving;
        });
        // Nothing moves: no tick until a page starts an animation again.
        if (!moving)
            tmrAnimate_->stop();
    });
}

// Clears the host only when it still points at this window, so destroying another window does not
// detach the live one.
MainWindow::~MainWindow() {
    if (main_form() == this)
        SetHost(nullptr);
}

// ---- MainFormApi ----------------------------------------------------------------

void MainWindow::CheckActiveToolRecipe() { RecipeCheck::CheckActiveToolRecipe(); }
void MainWindow::LoadBild(const QString& number) { Views().LoadBild(number); }
void MainWindow::SearchToolProtocollFiles() { Alarms().SearchToolProtocollFiles(); }
void MainWindow::ClearLstAblauf() { Alarms().ClearLstAblauf(); }
void MainWindow::SynchronizeZoneSelect(int16_t mode) { Overview().Synchronize(mode); }

// The lock covers the page on view, or the visible settings dialog, for the whole refresh and is
// released at the end of the scope.
void MainWindow::RefreshValues() {
    PageUpdateLock lock(CurrentPage());
    Overview().RefreshValues();
}

// ---- the load ---------------------------------------------------------------------

void MainWindow::setCaptions() {
    // Only the alarm, outputs and user items get fixed captions; the clock and level items are
    // filled by the clock and by msgUserLogin.
    statusBar_->SetItemText(ItemAlarm, LNG_Main::GetText(1431));
    statusBar_->SetItemText(ItemOutputs, LNG_Main::GetText(1432));
    statusBar_->SetItemText(ItemUser, LNG_Main::GetText(1433));
    help_->SetCaptions();
}

void MainWindow::Load() {
    // Registered as host before anything else, so main_form() returns this window to all code
    // called during the load.
    SetHost(this);
    // Captions first, before the load's own failure handling: a failure here
    // goes to the code that showed the window.
    trace(1);
    setCaptions();

    // From here each step runs under ErrPtnr with its number; a false return means the step
    // failed, and the load stops there, leaving every later step, the timer start included,
    // undone.
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    trace(2);
    if (!ep.Step(3, [&] {
            trace(3);
            // Without a primary screen the window stays where it is.
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Centred; on a smaller screen the place becomes negative.
                const QRect r = screen->geometry();
                move(r.x() + (r.width() - Width) / 2, r.y() + (r.height() - Height) / 2);
            }
        }))
        return;
    trace(4);  // the spare controls of the pages are hidden by the pages themselves
    // Before the identification: it sends MsgZoneCount during the load.
    if (!ep.Step(5, [&] {
            trace(5);
            // Subscribing is idempotent through hooked_, so a second Load does not subscribe
            // twice.
            HookMessages();
        }))
        return;
    if (!ep.Step(6, [&] {
            trace(6);
            // Margins of the shared print layout, applied to every printout from the program.
            PrintLayout.MarginTop = 10;
            PrintLayout.MarginLeft = 20;
            PrintLayout.MarginBottom = 10;
            PrintLayout.MarginRight = 15;
        }))
        return;
    if (!ep.Step(7, [&] {
            trace(7);
            Alarms().Init();
        }))
        return;
    if (!ep.Step(8, [&] {
            trace(8);
            splashAction(1399);
            Overview().Init();
            Overview().SetHelpPage(help_);
        }))
        return;
    if (!ep.Step(9, [&] {
            trace(9);
            // HTML page 1 is set only when a ServiceCD folder lies beside the program and the ini
            // names a page; otherwise it stays empty.
            HtmlPages(1).clear();
            if (Dateisystem::DirExists(Functions::AppPath() + QStringLiteral("/ServiceCD"))) {
                const QString page = IniFile::GetIni(QStringLiteral("HTML"), QStringLiteral("PAGE1"), QString(), QString(), true);
                if (!page.isEmpty())
                    HtmlPages(1) = Functions::AppPath() + page;
            }
        }))
        return;
    if (!ep.Step(10, [&] {
            trace(10);
            // Replies arriving after the processEvents below go through onWispReply and rebuild
            // page 3 later.
            UDPWispSearch();
            // Replies that are there already are stored before the first page.
            QCoreApplication::processEvents();
            // Built from whatever devices answered during that one pass of the event loop; with
            // none it is the overview of an empty list.
            HtmlPages(3) = HelpPages::BuildWispOverviewPage(wisp_->List());
            // The start shows the page of the tab selected, without the
            // message about a missing page: nobody has asked for it yet.
            help_->Show_HTML_Page(help_->SSTab2()->Tabs() - help_->SSTab2()->Tab(), false);
        }))
        return;
    if (!ep.Step(11, [&] {
            trace(11);
            splashAction(1400);
        }))
        return;
    if (!ep.Step(12, [&] {
            trace(12);
            // Views starts before the trend, whose legend and lines step 17 and the zone count
            // depend on.
            Views().Init();
            Views().SetConfig(false, true);
        }))
        return;
    if (!ep.Step(13, [&] {
            trace(13);
            splashAction(1401);
            // The trend's state and geometry, BACK.BMP, the legend and the
            // 30-minute span (steps 13 to 16 of the trend).
            Trend().Init();
        }))
        return;
    if (!ep.Step(17, [&] {
            trace(17);
            // Only missing group records are made; the tool load fills them.
            // The trend starts with the zones without a group and the groups
            // in use as they stand now (before the tool's groups are loaded).
            for (int g = 1; g <= 8; ++g)
                Overview().SetZoneChoiceBox(ChoiceTrend, g, GroupInfos(g).UseGroup ? 1 : 0);
            Overview().SetZoneChoiceBox(ChoiceTrend, 0, 1);
        }))
        return;
    if (!ep.Step(18, [&] {
            trace(18);
            splashAction(1405);
            Alarms().SetDiagLeftTab(2);
        }))
        return;
    if (!ep.Step(19, [&] {
            trace(19);
            splashAction(1408);
        }))
        return;
    if (!ep.Step(20, [&] {
            trace(20);
            Functions::SetActiveToolDirectorys();
        }))
        return;
    if (!ep.Step(21, [&] {
            trace(21);
            // ONLINE defaults to "1"; a value outside 0..255 raises an overflow, so this step
            // fails and the load stops instead of truncating into the uint8_t.
            const int32_t online = ModelNumbers::CLngStrict(
                IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("ONLINE"), QStringLiteral("1"), QString(), true));
            if (online < 0 || online > 255)
                ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
            IsOnline = static_cast<uint8_t>(online);
        }))
        return;
    // Opening the port is retried as long as it fails and the operator's answer is 3; any other
    // answer leaves the loop with PortOpened false, and SetOnlineBetrieb(false) then runs the
    // program offline.
    if (IsOnline) {
        trace(22);
        for (;;) {
            int16_t answer = 0;
            if (!ep.Step(22, [&] {
                    // On success the lambda returns at once, no message is shown and answer stays
                    // 0.
                    PortOpened = Comport::InitComPort(0);
                    if (PortOpened)
                        return;
                    const QString type = IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("COMTYPE"),
                                                         QStringLiteral("0"), QString(), true);
                    // COMTYPE 0 to 3 selects the line that names the port kind; any other value
                    // drops that line, and the message starts with the line break and text 1415.
                    const int id = type == QStringLiteral("0")   ? 1411
                                   : type == QStringLiteral("1") ? 1412
                                   : type == QStringLiteral("2") ? 1413
                                   : type == QStringLiteral("3") ? 1414
                                                                 : 0;
                    const QString text =
                        (id ? LNG_Main::GetText(id) : QString()) + QStringLiteral("\r\n") + LNG_Main::GetText(1415);
                    answer = modHinweis::ShowMsg(text, QStringLiteral("OK"), QString(), LNG_Main::GetText(1416), 3);
                }))
                return;
            if (PortOpened || answer != 3)
                break;
        }
        // Step number 22 is used again, so a failure here reports like one in the port loop.
        if (!ep.Step(22, [&] { Functions::SetOnlineBetrieb(PortOpened); }))
            return;
    } else {
        trace(22);
        if (!ep.Step(22, [&] {
                // Offline, the port is marked closed without any attempt to open it.
                PortOpened = false;
                Functions::SetOnlineBetrieb(false);
            }))
            return;
    }
    // The identification may have ended the program.
    if (StationHooks::Ending())
        return;
    if (!ep.Step(23, [&] {
            trace(23);
            // The tool load fills the group records that step 17 found missing and sets
            // ToolSettingsIni, which step 25 reads.
            Functions::LoadActiveTool();
        }))
        return;
    if (!ep.Step(24, [&] {
            trace(24);
            // The strip's captions are cleared and the settings dialog is embedded before any tab
            // change can show it.
            InitForms();
        }))
        return;
    if (!ep.Step(25, [&] {
            trace(25);
            splashAction(1417);
            int32_t view = 1;
            // USERZONENAMES is read only when a tool settings ini is known; a parsed value other
            // than 0 or 1 falls back to 1.
            if (!ToolSettingsIni.isEmpty())
                view = ModelNumbers::CLngStrict(IniFile::GetIni(QStringLiteral("ALLGROUPS"), QStringLiteral("USERZONENAMES"),
                                                                QStringLiteral("1"), ToolSettingsIni, true));
            if (view < 0 || view > 1)
                view = 1;
            Overview().SelectZoneNameView(static_cast<int16_t>(view));
        }))
        return;
    if (!ep.Step(26, [&] {
            trace(26);
            Overview().SetAktMarker(9);
        }))
        return;
    if (!ep.Step(27, [&] {
            trace(27);
            splashAction(1420);
            // Every page receives group use, zone names, group names and the colours of groups 0
            // to 8 through the subscription of step 5.
            SendFullRefresh();
            // Fills the user and level items of the status bar through msgUserLogin.
            Messages().Send(MsgUserLogin, 3, 0);
        }))
        return;
    if (!ep.Step(28, [&] {
            trace(28);
            // Lets the pages finish the work queued by the messages before the splash closes.
            QCoreApplication::processEvents();
        }))
        return;
    if (!ep.Step(29, [&] {
            trace(29);
            frmSplash::Unload();
        }))
        return;
    ep.Step(30, [&] {
        trace(30);
        // The first picture shows the clock, the alarm state, the outputs and
        // the zones as they are, not the captions of the design: the clock
        // and both phases of the cycle run once before the window shows.
        clock_->Tick();
        cycle_->Tick();
        cycle_->Tick();
        // 45 ms is the same period StartAnimation restores later.
        tmrAnimate_->setInterval(45);
        tmrAnimate_->start();
        tmrDate_->start();
        mainTimer_->start();
    });
}

// ---- settings embedding and the end ---------------------------------------------

void MainWindow::InitForms() {
    // Clears every tab caption, so the strip shows only its pictures, and embeds the settings
    // dialog as a hidden child of the window.
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitForms"));
    if (!ep.Step(1, [&] {
            for (int t = 0; t < tabMain_->Tabs(); ++t)
                tabMain_->SetCaption(t, QString());
        }))
        return;
    QWidget* dialog = nullptr;
    if (!ep.Step(2, [&] {
            dialog = Settings().Dialog();
            // Embedding an embedded dialog again changes nothing.
            if (dialog && dialog->parentWidget() != this) {
                // A child is shown with its window unless hidden itself: the
                // dialog appears only on the settings tab.
                dialog->setParent(this, Qt::Widget);
                dialog->hide();
            }
        }))
        return;
    ep.Step(3, [&] {
        // Same left and top inset as PageArea, with the width derived from the strip's own tab
        // height.
        if (dialog)
            dialog->setGeometry(2, 1, width() - (tabMain_->TabHeight() + 5), tabMain_->height() - 3);
    });
}

void MainWindow::Unload() {
    // unloaded_ is set before the first step, so a second call returns at once, also after a step
    // failed halfway.
    if (unloaded_)
        return;
    unloaded_ = true;
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Unload"));
    // The device search closes first, so no reply arrives while the pages are taken down.
    if (!ep.Step(1, [&] { wisp_->Close(); }))
        return;
    if (!ep.Step(2, [&] {
            Functions::Stop_Tool(true);
            Settings().Unload();
        }))
        return;
    if (!ep.Step(3, [&] { UserAccount::CloseUserAccounts(); }))
        return;
    if (!ep.Step(4, [&] {
            Trend().Enable_TimerTrend(false);
            // findChildren searches recursively, so timers of the embedded settings dialog and of
            // the pages in the page area stop as well.
            for (QTimer* t : findChildren<QTimer*>())
                t->stop();
        }))
        return;
    if (!ep.Step(5, [&] { Comport::StartSimulationModul(false); }))
        return;
    // After this no broadcast reaches WindowProc while the views and the trend unload.
    if (!ep.Step(6, [&] { UnhookMessages(); }))
        return;
    if (!ep.Step(7, [&] {
            Views().Unload();
            wisp_->List().Clear();
        }))
        return;
    if (!ep.Step(8, [&] { Trend().Unload(); }))
        return;
    if (!ep.Step(9, [&] { frmSplash::Unload(); }))
        return;
    // The window hides, leaves the host slot and is deleted by the event loop after this returns,
    // so callers further up the stack may still use it.
    ep.Step(10, [&] {
        hide();
        SetHost(nullptr);
        deleteLater();
    });
}

// A close after Unload, or once the end is under way, goes through; any other close is refused and
// turned into the program end.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (unloaded_ || StationHooks::Ending()) {
        event->accept();
        return;
    }
    // Closing the window is the program's orderly end; it never cancels.
    event->ignore();
    // Queued so that the end runs after the close event has returned, not inside it.
    QTimer::singleShot(0, [] { ErrPtnr::ProgramEnd(); });
}

// ---- tab strip and pages ------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The tab control's page frame; open towards the selected tab.
    QPainter p(this);
    const QRect frame(0, 0, Width - TabHeight, TabMainHeight);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    p.setPen(light);
    p.drawLine(frame.topLeft(), QPoint(frame.right(), frame.top()));
    p.drawLine(frame.topLeft(), QPoint(frame.left(), frame.bottom()));
    p.setPen(dark);
    p.drawLine(QPoint(frame.left(), frame.bottom()), QPoint(frame.right(), frame.bottom()));
    const int n = tabMain_->Tabs();
    const int t = tabMain_->Tab();
    // For tab t of n, the gap on the right edge runs from TabMainHeight*t/n+1 to
    // TabMainHeight*(t+1)/n-2; for the first tab the upper piece is the single pixel 0 to 1, for
    // the last the lower piece runs from TabMainHeight-2 to TabMainHeight-1.
    const int openFrom = TabMainHeight * t / n + 1, openTo = TabMainHeight * (t + 1) / n - 2;
    if (openFrom > frame.top())
        p.drawLine(QPoint(frame.right(), frame.top()), QPoint(frame.right(), openFrom));
    if (openTo < frame.bottom())
        p.drawLine(QPoint(frame.right(), openTo), QPoint(frame.right(), frame.bottom()));
}

// Inset 2 pixels left and 1 at the top, leaving 5 pixels before the strip and 3 at the bottom;
// InitForms gives the settings dialog the same place.
QRect MainWindow::PageArea() const { return QRect(2, 1, Width - TabHeight - 5, TabMainHeight - 3); }

int16_t MainWindow::MainTab() const { return static_cast<int16_t>(tabMain_->Tab()); }

void MainWindow::SetMainTab(int16_t tab) { tabMain_->SetTab(tab); }

void MainWindow::SetMainTabsEnabled(bool enabled) { tabMain_->setEnabled(enabled); }

// The overview object serves the overview and zone configuration tabs, the alarms object the alarm
// and diagnosis tabs.
QWidget* MainWindow::pageWidget(int tab) {
    switch (tab) {
    case TabOverview: return Overview().OverviewPage();
    case TabViews: return Views().Page();
    case TabTrend: return Trend().Page();
    case TabAlarms: return Alarms().AlarmPage();
    case TabParameters: return Parameters().Page();
    case TabZoneConfig: return Overview().ZoneConfigPage();
    case TabDiagnosis: return Alarms().DiagnosisPage();
    default: return nullptr;  // the settings dialog is embedded by InitForms
    }
}

// A page is taken into pageArea_ and sized to it the first time it is shown; later shows keep its
// geometry.
void MainWindow::showPage(int tab) {
    QWidget* page = pageWidget(tab);
    if (!page)
        page = emptyPage_;
    if (page->parentWidget() != pageArea_) {
        page->setParent(pageArea_, Qt::Widget);
        page->setGeometry(pageArea_->rect());
    }
    // Selecting the page already shown only makes sure it is visible.
    if (page == shownPage_) {
        page->show();
        return;
    }
    // The new page shows before the old one hides, so the area is never blank in between.
    page->show();
    if (shownPage_)
        shownPage_->hide();
    shownPage_ = page;
}

// On the settings tab a visible settings dialog counts as the page; otherwise, also with the
// dialog hidden, it is shownPage_.
QWidget* MainWindow::CurrentPage() const {
    if (MainTab() == TabSettings)
        if (QWidget* dialog = Settings().Dialog(); dialog && dialog->isVisible())
            return dialog;
    return shownPage_;
}

void MainWindow::tabMain_Click(int16_t previousTab) {
    // The strip's own switches back and forth while a page asks its question.
    if (switchGuard_ != 0)
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("tabMain_Click"));
    // Released on every way out, also when the operator leaves after an error.
    struct Release {
        int16_t& guard;
        ~Release() { guard = 0; }
    } release{switchGuard_};

    // Recorded first, so the Back buttons know the tab left even when a later step fails.
    if (!ep.Step(1, [&] { PreviousMainTab = previousTab; }))
        return;
    switch (previousTab) {
    case TabViews:
        if (!ep.Step(2, [&] {
                // The target is kept as tab plus 1, so tab 0 gives 1 and not the 0 that means no
                // switch runs; the strip goes back to views while its configuration closes, any
                // click it reports meanwhile returns at once, and step 4 restores the target.
                switchGuard_ = static_cast<int16_t>(MainTab() + 1);
                tabMain_->SetTab(TabViews);
            }))
            return;
        if (!ep.Step(3, [&] { Views().SetConfig(false, false); }))
            return;
        if (!ep.Step(4, [&] { tabMain_->SetTab(switchGuard_ - 1); }))
            return;
        break;
    case TabTrend:
        // The trend's refresh timer runs only while the trend is shown.
        if (!ep.Step(5, [&] { Trend().Enable_TimerTrend(false); }))
            return;
        break;
    case TabParameters:
        // The faceplates refresh only while the parameters tab is shown.
        if (!ep.Step(6, [&] { Enable_tmrZoneFaceplateRefresh(false); }))
            return;
        break;
    case TabZoneConfig:
        if (!ep.Step(7, [&] {
                // Same pattern as for views: the strip returns to the zone configuration while
                // Synchronize(0) runs, then goes on to the target.
                switchGuard_ = static_cast<int16_t>(MainTab() + 1);
                tabMain_->SetTab(TabZoneConfig);
            }))
            return;
        if (!ep.Step(8, [&] { Overview().Synchronize(0); }))
            return;
        if (!ep.Step(9, [&] { tabMain_->SetTab(switchGuard_ - 1); }))
            return;
        break;
    case TabSettings:
        if (!ep.Step(10, [&] {
                // The dialog is hidden by hand because it is not part of the page area that
                // showPage swaps.
                if (QWidget* dialog = Settings().Dialog())
                    dialog->hide();
            }))
            return;
        break;
    default:
        break;
    }
    // The guard is released before the entered tab's work, which may switch tabs itself.
    if (!ep.Step(11, [&] { switchGuard_ = 0; }))
        return;

    switch (MainTab()) {
    case TabOverview:
    case TabViews:
        if (!ep.Step(12, [&] { RefreshValues(); }))
            return;
        break;
    case TabTrend:
        if (!ep.Step(13, [&] { Trend().Enable_TimerTrend(true); }))
            return;
        break;
    case TabAlarms:
        if (!ep.Step(14, [&] { Alarms().RefreshData(false); }))
            return;
        break;
    case TabParameters:
        if (IsOnline) {
            if (!ep.Step(15, [&] {
                    // Online, the parameters page lands on left tab 3 unless a tag already chose a
                    // tab; when tab 3 is already selected, its click handler runs directly instead
                    // of setting the same tab again.
                    if (Parameters().LeftTabTag().isEmpty()) {
                        if (Parameters().LeftTab() == 3)
                            Parameters().tabLeftMenuParameter_Click(3);
                        else
                            Parameters().SetLeftTab(3);
                    }
                }))
                return;
            if (!ep.Step(16, [&] { Parameters().ArmTimerRefresh(1); }))
                return;
            if (!ep.Step(17, [&] { Enable_tmrZoneFaceplateRefresh(true); }))
                return;
        } else if (!ep.Step(18, [&] { Parameters().SetLeftTab(0); })) {
            return;
        }
        break;
    case TabZoneConfig:
        if (!ep.Step(19, [&] {
                Overview().Synchronize(1);
                Overview().drawsspZones();
            }))
            return;
        break;
    case TabDiagnosis:
        if (!ep.Step(20, [&] {
                // The protocol preview is built only when left tab 1 of the diagnosis is the one
                // shown.
                if (Alarms().DiagLeftTab() == 1)
                    Alarms().CreateDiagnoseProtokollPreview();
            }))
            return;
        break;
    case TabSettings:
        if (!ep.Step(21, [&] {
                // Settings opens at the page chosen for the tab left, then the dialog is shown and
                // raised over the empty page.
                if (const int16_t page = settingsPageFor(previousTab); page >= 0)
                    Settings().SetConfigTab(page);
                if (QWidget* dialog = Settings().Dialog()) {
                    dialog->show();
                    dialog->raise();
                }
            }))
            return;
        break;
    default:
        break;
    }
    // Reached only when every earlier step succeeded, so the hint list resumes after each
    // completed tab change.
    ep.Step(22, [&] { hintTimer_->start(); });
}

void MainWindow::cmdBack_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdBack_Click"));
    // Goes to the tab that the last completed tab change left.
    ep.Step(1, [&] { SetMainTab(PreviousMainTab); });
}

void MainWindow::cmdNewRecipe_Click() { Parameters().SetLeftTab(2); }

// ---- status bar ----------------------------------------------------------------------

QString MainWindow::StatusText(int item) const {
    // The action item belongs to the wait panel, not the status bar; every other item is read from
    // the bar.
    if (item == ItemAction)
        return ProgramState::pnlWait().StatusText();
    return statusBar_->ItemText(item);
}

void MainWindow::SetStatusText(int item, const QString& text) {
    if (item == ItemAction)
        ProgramState::pnlWait().SetStatusText(text);
    else
        statusBar_->SetItemText(item, text);
}

QRect MainWindow::StatusItemGeometry(int item) const {
    const QRect local = statusBar_->ItemGeometry(item);
    // Mapped to screen coordinates, so a popup can be placed at the item.
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

void MainWindow::SetSB_OUTPUTS_State() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetSB_OUTPUTS_State"));
    // OutputsDisplay reads and writes the outputs item through this window.
    ep.Step(1, [&] { OutputsDisplay::Show(*this); });
}

// Asks about the button itself relative to the bar, so the result holds even while the window is
// hidden.
bool MainWindow::SnapperVisible() const { return statusBar_->cmdSnapper()->isVisibleTo(statusBar_); }

void MainWindow::lblStatusbar_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblStatusbar_Click"));
    // No item reacts while a diagnosis runs.
    if (DiagnoseRunning)
        return;
    switch (index) {
    case ItemClock:
        ep.Step(1, [&] {
            // Date and time open only for user level 4.
            if (UserAccount::CheckLevel(4))
                frmDateTimeSettings::ShowModal(this);
        });
        break;
    case ItemAlarm:
        ep.Step(2, [&] {
            if (SnapperVisible())
                Alarms().ShowAlarmPopUp();
        });
        break;
    case ItemOutputs:
        // The outputs item leads to the parameters' left tab 3 only when online; offline a click
        // does nothing.
        if (IsOnline)
            ep.Step(3, [&] {
                Parameters().SetLeftTab(3);
                SetMainTab(TabParameters);
            });
        break;
    case ItemLevel:
    case ItemUser:
        ep.Step(4, [&] {
            SetMainTab(TabSettings);
            Settings().SetConfigTab(0);
        });
        break;
    default:
        break;
    }
}

void MainWindow::cmdSnapper_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSnapper_Click"));
    ep.Step(1, [&] { frmSnapper3::Open(statusBar_->cmdSnapper(), this); });
}

QString MainWindow::Caption() const { return windowTitle(); }

void MainWindow::SetCaption(const QString& text) {
    // Setting only a changed title avoids a title-change event for the same text.
    if (windowTitle() != text)
        setWindowTitle(text);
}

// ---- timers -------------------------------------------------------------------------

void MainWindow::Enable_tmrZoneFaceplateRefresh(bool on) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Enable_tmrZoneFaceplateRefresh"));
    // Switching on while stopped refreshes the faceplates at once instead of a second later, under
    // the timer's guard; if that refresh fails, the timer stays off.
    if (on && !faceplateTimer_->isActive() && !ep.Step(1, [&] {
            ReentryGuard guard(faceplateBusy_);
            if (guard.Entered())
                Overview().tmrZoneFaceplateRefresh_Timer();
        }))
        return;
    ep.Step(2, [&] {
        if (on)
            faceplateTimer_->start();
        else
            faceplateTimer_->stop();
    });
}

bool MainWindow::FaceplateTimerEnabled() const { return faceplateTimer_->isActive(); }

// Pages call this to restart the animation that the timer stops when nothing moves; the interval
// is set again because it is 0 until Load.
void MainWindow::StartAnimation() {
    if (tmrAnimate_->interval() != 45)
        tmrAnimate_->setInterval(45);
    if (!tmrAnimate_->isActive())
        tmrAnimate_->start();
}

// ---- StatusSink -----------------------------------------------------------------------

QString MainWindow::ItemText(int item) const { return StatusText(item); }
// The StatusSink methods forward to the status bar, with the action item going to the wait panel
// through SetStatusText.
void MainWindow::SetItemText(int item, const QString& text) { SetStatusText(item, text); }
int32_t MainWindow::ItemColour(int item) const { return statusBar_->ItemColour(item); }
void MainWindow::SetItemColour(int item, int32_t colour) { statusBar_->SetItemColour(item, colour); }
void MainWindow::ShowLockIcon(bool shown) { statusBar_->ShowLockIcon(shown); }
void MainWindow::ShowWatchdogIcon(bool shown) { statusBar_->ShowWatchdogIcon(shown); }
bool MainWindow::WatchdogIconShown() const { return statusBar_->WatchdogIconShown(); }
void MainWindow::ToggleTimerMark() { statusBar_->ToggleTimerMark(); }
void MainWindow::StartHintTimer() { hintTimer_->start(); }

// ---- mould devices and help pages -------------------------------------------------------

void MainWindow::UDPWispSearch() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("UDPWispSearch"));
    ep.Step(1, [&] {
        // A new search cancels a pending rebuild and forgets the last opened device page, so a
        // lone device found again opens again.
        wispRebuild_->stop();
        lastShownDevicePage_.clear();
        wisp_->Search();
    });
}

void MainWindow::onWispReply() {
    // Replies come in bursts: the page follows them at most once in 500 ms,
    // and a device that merely answered first is not taken for the only one.
    if (!wispRebuild_->isActive())
        wispRebuild_->start(500);
}

void MainWindow::rebuildWispPage() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("wsckUDPWispSearch_DataArrival"));
    if (!ep.Step(3, [&] {
            // Exactly one device: page 3 becomes its address; none or several: the generated
            // overview page, and the remembered device page is forgotten.
            if (wisp_->List().Count() == 1) {
                // One device: its own page, at its checked address.
                HtmlPages(3) = QStringLiteral("http://%1/").arg(wisp_->List().Devices().front().IPAddress);
            } else {
                HtmlPages(3) = HelpPages::BuildWispOverviewPage(wisp_->List());
                lastShownDevicePage_.clear();
            }
        }))
        return;
    ep.Step(5, [&] { showWispPageWhenShown(); });
}

void MainWindow::showWispPageWhenShown() {
    // Only while the help's first tab is selected; otherwise page 3 waits until it is shown.
    if (help_->SSTab2()->Tab() != 0)
        return;
    const QString page = HtmlPages(3);
    // A device's page opens in the system's browser once, and only while the
    // operator looks at the help page, not on every repeated reply.
    if (page.startsWith(QStringLiteral("http://"))) {
        // A device page already opened, or a hidden help window, leaves the page as it is; the
        // overview page is shown every time.
        if (page == lastShownDevicePage_ || !help_->isVisible())
            return;
        lastShownDevicePage_ = page;
    }
    help_->Show_HTML_Page(3);
}

// ---- private messages --------------------------------------------------------------------

void MainWindow::HookMessages() {
    // The flag keeps the subscription single when Load or HookMessages runs twice; UnhookMessages
    // clears it.
    if (hooked_)
        return;
    hooked_ = true;
    Messages().SubscribeFirst(this, [this](int32_t msg, intptr_t w, intptr_t l) { WindowProc(msg, w, l); });
}

void MainWindow::UnhookMessages() {
    hooked_ = false;
    Messages().Unsubscribe(this);
}

void MainWindow::SendFullRefresh() {
    // Group colours 0 to 8 travel as first and last group in wParam and lParam.
    Messages().Send(MsgGroupUse, 0, 0);
    Messages().Send(MsgZoneNames, 0, 0);
    Messages().Send(MsgGroupNames, 0, 0);
    Messages().Send(MsgGroupColors, 0, 8);
}

// Each handled message runs its own ErrPtnr steps; a failure in one handler stops only that
// handler.
void MainWindow::WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case MsgZoneColors: msgZoneColors(); break;
    case MsgGroupColors: msgGroupColors(static_cast<int16_t>(wParam), static_cast<int16_t>(lParam)); break;
    case MsgGroupNames: msgGroupNames(static_cast<int16_t>(wParam)); break;
    case MsgGroupUse: msgGroupUse(static_cast<int16_t>(wParam)); break;
    case MsgZoneNames: msgZoneNames(); break;
    case MsgTempUnit: {
        ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
        ep.Step(1, [&] {
            ZoneAppearance::SetTemperatureUnit(static_cast<int32_t>(wParam));
            Overview().OnTemperatureUnit(static_cast<int32_t>(wParam));
        });
        break;
    }
    case MsgUserLogin: msgUserLogin(static_cast<int32_t>(wParam)); break;
    case MsgZoneCount: msgZoneCount(static_cast<int32_t>(wParam)); break;
    case MsgLanguage: {
        ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
        ep.Step(1, [&] { modHinweis::InitButtonTexts(); });
        break;
    }
    case MsgToolChanged: msgToolChanged(); break;
    default:
        // 1029, 1030, 1031, 1034, 1035, 1040 and every other number: the
        // settings dialog's or nobody's.
        break;
    }
}

void MainWindow::msgZoneColors() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    if (!ep.Step(1, [&] {
            // Colours reach the views and the overview first, then positions, trend lines, the
            // alarm filter and the diagnosis zone selection.
            Views().OnZoneColors();
            Overview().OnZoneColors();
        }))
        return;
    if (!ep.Step(2, [&] { Overview().SetZonesPosition(0); }))
        return;
    if (!ep.Step(3, [&] { Trend().UpdateLines(); }))
        return;
    if (!ep.Step(4, [&] { Alarms().ApplyFilter(); }))
        return;
    ep.Step(5, [&] { Overview().CheckDiagZonesSelection(); });
}

void MainWindow::msgGroupColors(int16_t first, int16_t last) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // Group boxes, tiles and plates; view titles; the top ten's bars; last
    // the trend lines when the trend colours them by group.
    if (!ep.Step(1, [&] { Overview().OnGroupColors(first, last); }))
        return;
    if (!ep.Step(2, [&] { Views().OnGroupColors(first, last); }))
        return;
    if (!ep.Step(3, [&] { Alarms().OnGroupColors(first, last); }))
        return;
    ep.Step(4, [&] { Trend().OnGroupColors(first, last); });
}

void MainWindow::msgGroupNames(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // The magnifier of the trend refreshes after the overview has the new names.
    if (!ep.Step(1, [&] { Overview().OnGroupNames(group); }))
        return;
    ep.Step(2, [&] { Trend().LupeRefresh(); });
}

void MainWindow::msgGroupUse(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    if (!ep.Step(1, [&] {
            // The configuration panel stops painting a group that goes out of use.
            const int from = group != 0 ? group : 1;
            const int to = group != 0 ? group : 8;
            for (int g = from; g <= to; ++g)
                if (!GroupInfos(g).UseGroup && Overview().AktMarker() == g)
                    Overview().SetAktMarker(0);
            Overview().OnGroupUse(group);
        }))
        return;
    // Each later step rebuilds from the changed use: alarm filter, zone positions, trend lines,
    // then the zone selections.
    if (!ep.Step(2, [&] { Alarms().ApplyFilter(); }))
        return;
    if (!ep.Step(3, [&] { Overview().SetZonesPosition(0); }))
        return;
    if (!ep.Step(4, [&] { Trend().UpdateLines(); }))
        return;
    if (!ep.Step(5, [&] { Overview().CheckDiagZonesSelection(); }))
        return;
    ep.Step(6, [&] { Overview().CheckSelectedZones(ChoiceZonePage); });
}

void MainWindow::msgZoneNames() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // The zone table redraws before the views, the overview and the parameters take the new names.
    if (!ep.Step(1, [&] { Overview().drawsspZones(); }))
        return;
    if (!ep.Step(2, [&] {
            Views().OnZoneNames();
            Overview().OnZoneNames();
        }))
        return;
    ep.Step(3, [&] { Parameters().OnZoneNames(); });
}

void MainWindow::msgUserLogin(int32_t kind) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // The alarms record the login before the parameters and the status bar change.
    if (!ep.Step(1, [&] { Alarms().TrackUserLogin(kind); }))
        return;
    if (!ep.Step(2, [&] { Parameters().OnUserLogin(); }))
        return;
    ep.Step(3, [&] {
        const auto& names = UserAccount::UserLevelNames();
        // A level outside 0 to 4 shows an empty level item.
        auto levelName = [&](int level) { return level >= 0 && level <= 4 ? names[size_t(level)] : QString(); };
        // With login strategy 1 the user item shows the fixed text 1311 and the level of the
        // current user; otherwise the user's name and the highest level allowed to that name.
        if (UserAccount::LoginStrategy() == 1) {
            SetStatusText(ItemUser, LNG_Main::GetText(1311));
            SetStatusText(ItemLevel, levelName(UserAccount::GetUserLevel()));
        } else {
            const QString user = UserAccount::GetUserName();
            SetStatusText(ItemUser, user);
            SetStatusText(ItemLevel, levelName(UserAccount::GetMaxLevelAllowed(user)));
        }
    });
}

void MainWindow::msgZoneCount(int32_t zones) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // The window hides while the zone tables are rebuilt.
    if (!ep.Step(1, [&] { hide(); }))
        return;
    if (!ep.Step(2, [&] {
            // The splash call needs a widget application; without one this step does nothing.
            if (widgetApp())
                frmSplash::Get().SetAction(LNG_Main::GetText(1189));
        }))
        return;
    // No zones (or a count out of range) gives empty tables, never a failure.
    if (!ep.Step(3, [&] { ZoneCount = static_cast<int16_t>(std::clamp(zones, 0, 270)); }))
        return;
    // ZoneCount is already clamped here: 300 became 270 and -1 became 0.
    if (!ep.Step(4, [&] { Alarms().OnZoneCount(ZoneCount); }))
        return;
    // Each choice page from the trend's to the zone page's is checked; the first failure stops the
    // rest.
    for (int page = ChoiceTrend; page <= ChoiceZonePage; ++page)
        if (!ep.Step(5, [&] { Overview().CheckSelectedZones(page); }))
            return;
    if (!ep.Step(6, [&] { Overview().OnZoneCount(ZoneCount); }))
        return;
    if (!ep.Step(8, [&] { Trend().AssignLines(); }))
        return;
    // Not on the overview, the strip switches there; already on it, tabMain_Click runs as if views
    // had been left, closing the views' configuration and refreshing the overview.
    if (!ep.Step(9, [&] {
            if (MainTab() != TabOverview)
                SetMainTab(TabOverview);
            else
                tabMain_Click(TabViews);
        }))
        return;
    ep.Step(10, [&] { Functions::CheckBiggerIniZone(ZoneCount); });
}

void MainWindow::msgToolChanged() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    QString text;
    if (!ep.Step(1, [&] {
            const QString recipe = Parameters().LatestRecipeName();
            // Text 1334 holds the tool name, text 1337 the tool and the latest recipe; an empty
            // recipe name picks 1334.
            text = recipe.isEmpty() ? StringFunctions::Sprintf(LNG_Main::GetText(1334), ActiveToolName)
                                    : StringFunctions::Sprintf(LNG_Main::GetText(1337), ActiveToolName, recipe);
        }))
        return;
    ep.Step(2, [&] {
        // Kept only when it says the same, with or without the mark that
        // the recipe differs; a title that merely contains the text (a
        // recipe removed, tool "AB" become "A") is replaced.
        const QString title = windowTitle();
        // For example, a title equal to the new text followed by the mark of text 1208 stays, so
        // the mark that the recipe differs is not lost.
        if (title != text && title != text + LNG_Main::GetText(1208))
            setWindowTitle(text);
    });
}
