/*
 * Builds and runs the trend page: it creates every widget in code, serves as its TrendModel's
 * TrendView, and turns clicks, drags and timer ticks into model calls and repaints. The model
 * keeps the lines, span, history, axes and selection band; chart_ renders the chart, axes and time
 * axis into images that PictureBox widgets show, and energy_ computes the power bars. Init must
 * run once after construction, before any painting, because it sizes the model and chart buffers.
 * Bool flags held by Guard objects stop a handler from running again while a long step pumps
 * queued input. Every handler runs numbered ErrPtnr::Proc steps, and a failed step ends the
 * handler.
 */
#include "trend/TrendPage.h"

#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/PleaseWait.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "touch/Entry.h"
#include "trend/Magnifier.h"
#include "trend/PictureBox.h"
#include "trend/TrendExport.h"
#include "trend/TrendOptions.h"
#include "trend/TrendPrint.h"

#include "frame/AccessGate.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

namespace trend {

namespace {

const QString kModule = QStringLiteral("main_form");

QFont PageFont(int px, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Lets queued input through now and then while a long loop runs; the
// callers hold their re-entry guards.
void LetInputThrough()
{
    // One clock shared by every caller. It is invalid before the first call, so that call always
    // pumps events; after that, events are pumped at most once per 25 ms.
    static QElapsedTimer clock;
    if (!clock.isValid() || clock.elapsed() >= 25) {
        // Delivered input can reach handlers while the calling loop is still running, which is why
        // the callers hold their guards.
        QCoreApplication::processEvents();
        clock.restart();
    }
}

// Releases a re-entry guard on every way out.
class Guard {
public:
    // Only the Guard that finds the flag clear owns it. A nested attempt sets an already set flag
    // and, not owning it, leaves it set when it ends, so the outer run keeps its protection.
    explicit Guard(bool& flag) : flag_(flag), owner_(!flag) { flag_ = true; }
    ~Guard()
    {
        if (owner_) flag_ = false;
    }
    // False means another run holds the flag; the caller returns at once.
    bool Entered() const { return owner_; }

private:
    bool& flag_;
    bool owner_;
};

QString ButtonStyle(int32_t back, int32_t fore)
{
    // The checked state gets an inset border and bold text, so a ticked kind box stands out from
    // unticked ones.
    const QColor b = WinColor(back), f = WinColor(fore);
    return QStringLiteral("QPushButton{background:%1;color:%2;border:2px outset #808080;}"
                          "QPushButton:checked{border:3px inset #202020;font-weight:bold;}")
        .arg(b.name(), f.name());
}

// The command pictures: live/history, magnifier, print, export.
QImage CommandIcon(int index)
{
    // A 40 x 40 picture drawn in code. Any index outside 0..2 gets the grid sheet of the export
    // command.
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(QColor(230, 230, 230));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawRect(0, 0, 39, 39);
    switch (index) {
    case 0:  // a clock: live or history
        p.setPen(QPen(QColor(0, 70, 160), 3));
        p.drawEllipse(QPointF(20, 20), 13, 13);
        p.drawLine(QPointF(20, 20), QPointF(20, 11));
        p.drawLine(QPointF(20, 20), QPointF(27, 23));
        break;
    case 1:  // a magnifying glass
        p.setPen(QPen(QColor(60, 60, 60), 3));
        p.drawEllipse(QPointF(23, 16), 9, 9);
        p.setPen(QPen(QColor(60, 60, 60), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 23), QPointF(8, 32));
        break;
    case 2:  // a printer
        p.setPen(QPen(QColor(50, 50, 50), 2));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(7, 16, 26, 13);
        p.setBrush(Qt::white);
        p.drawRect(12, 7, 16, 9);
        p.drawRect(12, 25, 16, 9);
        break;
    default:  // a sheet with a grid
        p.setPen(QPen(QColor(20, 110, 40), 2));
        p.setBrush(Qt::white);
        p.drawRect(8, 7, 24, 26);
        for (int y = 14; y < 33; y += 6) p.drawLine(8, y, 32, y);
        p.drawLine(16, 7, 16, 33);
        break;
    }
    return img;
}

}  // namespace

TrendPage::TrendPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrendPage"));
    setFont(PageFont(13));
    resize(PageWidth, PageHeight);
    // From now on the model calls the TrendView overrides of this page instead of its own empty
    // view.
    model_.SetView(this);
    // These lambdas read the options and the overview's zone boxes anew each time the model asks,
    // so the model never holds a stale copy.
    model_.standardStyle = [] { return Options().standard; };
    model_.sources = [] {
        const ZoneChoiceBoxes b = Overview().ZoneChoiceState(ChoiceTrend);
        TrendSources s;
        for (size_t i = 0; i < s.boxes.size(); ++i)
            s.boxes[i] = b.value[i] != 0;
        s.captions = b.caption;
        s.singleDown = b.single;
        s.singleZone = int16_t(b.zone);
        return s;
    };
    BuildControls();
    SetCaptions();
}

TrendPage::~TrendPage()
{
    if (options_) delete options_.data();
}

QWidget* TrendPage::OptionsPage()
{
    if (!options_) options_ = new TrendOptionsPage();
    return options_;
}

void TrendPage::BuildControls()
{
    // ---- chart, axes, time axis ------------------------------------------------
    picScaleLeft = new PictureBox(this);
    // The left axis sits just left of the chart and the right one just right of it. All three
    // share ChartTop and ChartHeight, so axis rows and chart rows line up.
    picScaleLeft->setGeometry(ChartLeft - AxisWidth, ChartTop, AxisWidth, ChartHeight);
    picFore = new PictureBox(this);
    picFore->setObjectName(QStringLiteral("picFore"));
    picFore->setGeometry(ChartLeft, ChartTop, ChartWidth, ChartHeight);
    picScaleRight = new PictureBox(this);
    picScaleRight->setGeometry(ChartLeft + ChartWidth, ChartTop, AxisWidth, ChartHeight);
    picTime = new PictureBox(this);
    picTime->setGeometry(TimeLeft, TimeTop, TimeWidth, TimeHeight);
    // The model computes the band's pixel positions against this width.
    model_.timeAxisWidth = TimeWidth;
    picEnergy = new PictureBox(this);
    picEnergy->setObjectName(QStringLiteral("picEnergy"));
    // The energy picture is hidden until the power tab of TabStripTrend is chosen.
    picEnergy->setGeometry(EnergyLeft, EnergyTop, 804, EnergyHeight);
    picEnergy->hide();

    connect(picFore, &PictureBox::MouseDown, this, [this](Qt::MouseButton, Qt::MouseButtons, QPointF at) { picFore_MouseDown(at); });
    connect(picFore, &PictureBox::MouseMove, this, [this](Qt::MouseButtons b, QPointF at) { picFore_MouseMove(b, at); });
    // Only the x coordinate is passed on; a move also tells the model whether the left button is
    // held, so the band is dragged only while pressed.
    connect(picTime, &PictureBox::MouseDown, this, [this](Qt::MouseButton, Qt::MouseButtons, QPointF at) { model_.picTime_MouseDown(at.x()); });
    connect(picTime, &PictureBox::MouseMove, this,
            [this](Qt::MouseButtons b, QPointF at) { model_.picTime_MouseMove(at.x(), b & Qt::LeftButton); });
    connect(picTime, &PictureBox::MouseUp, this, [this](Qt::MouseButton, QPointF) { model_.picTime_MouseUp(); });
    // A click on the time axis brings the side menu back to its first tab.
    connect(picTime, &PictureBox::Clicked, this, [this] { tabTrendMenu->setCurrentIndex(0); });
    for (int side = 0; side < 2; ++side) {
        PictureBox* box = side == 0 ? picScaleLeft : picScaleRight;
        const bool left = side == 0;
        connect(box, &PictureBox::MouseDown, this,
                [this, left](Qt::MouseButton b, Qt::MouseButtons, QPointF at) { ScaleMouseDown(left, b, at.y()); });
        connect(box, &PictureBox::MouseMove, this,
                [this, left](Qt::MouseButtons b, QPointF at) { ScaleMouseMove(left, b, at.y()); });
        connect(box, &PictureBox::MouseUp, this, [this, left](Qt::MouseButton, QPointF) { ScaleMouseUp(left); });
        // Paints the band marked on a value axis. RasterOp_SourceAndDestination ANDs the colour
        // into the axis picture, so the scale text stays visible beneath it. The band is 6 pixels
        // wide, at x 40 on the left axis and at x 1 on the right one.
        box->overlay = [this, side](QPainter& p) {
            const ScaleBand& b = scaleBand_[side];
            if (!b.visible) return;
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.fillRect(QRectF(side == 0 ? 40 : 1, b.top, 6, b.height), WinColor(0xFF8080));
        };
    }
    picTime->overlay = [this](QPainter& p) {
        if (!model_.band.visible) return;
        p.setPen(QPen(Qt::blue, 1));
        p.setBrush(QColor(128, 128, 255, 90));
        p.drawRect(QRectF(model_.band.left, 0, model_.band.width, TimeHeight - 1));
    };
    // Draws the band's twin over a chart picture at the band's width and full chart height. Dashed
    // and fainter than the band on the time axis.
    auto bigBand = [this](QPainter& p, double x) {
        if (!model_.band.visible) return;
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        p.setBrush(QColor(128, 128, 255, 50));
        p.drawRect(QRectF(x, 0, model_.band.width, ChartHeight - 1));
    };
    picFore->overlay = [this, bigBand](QPainter& p) {
        // Only one twin is drawn, chosen by energyShown. Over the line chart it sits 50 pixels
        // left of the band's x on the time axis; over the energy picture it sits at the same x.
        if (!model_.energyShown) bigBand(p, model_.band.left - 50);
    };
    picEnergy->overlay = [this, bigBand](QPainter& p) {
        if (model_.energyShown) bigBand(p, model_.band.left);
    };

    for (int i = 0; i < 2; ++i) {
        // Labels have no click signal, so eventFilter turns their presses into clicks. They stay
        // hidden until history mode shows them.
        lblScrollTime[size_t(i)] = new QLabel(i == 0 ? QStringLiteral("\u25C4") : QStringLiteral("\u25BA"), this);
        lblScrollTime[size_t(i)]->setGeometry(i == 0 ? TimeLeft : TimeLeft + TimeWidth - 44, TimeTop + TimeHeight + 2, 44,
                                              ScrollTimeHeight);
        lblScrollTime[size_t(i)]->setAlignment(Qt::AlignCenter);
        lblScrollTime[size_t(i)]->setFont(PageFont(16));
        lblScrollTime[size_t(i)]->installEventFilter(this);
        lblScrollTime[size_t(i)]->hide();
    }
    // Hidden here; BandChanged places the button beside the band and shows it.
    cmdAssignTime = new QPushButton(QStringLiteral("\u2714"), this);
    cmdAssignTime->setFont(PageFont(18, true));
    cmdAssignTime->resize(32, 32);
    cmdAssignTime->hide();
    connect(cmdAssignTime, &QPushButton::clicked, this, [this] { cmdAssignTime_Click(); });

    // ---- title, tab strip, command pictures ------------------------------------------
    lblTrendCaption = new QLabel(this);
    lblTrendCaption->setFont(PageFont(18, true));
    lblTrendCaption->move(300, 14);
    lblTrendDate = new QLabel(this);
    lblTrendDate->setFont(PageFont(18, true));
    lblTrendDate->move(460, 14);
    TabStripTrend = new QTabBar(this);
    // Two tabs, the lines view and the power view (index 1). The strip is shown only in history
    // mode.
    TabStripTrend->addTab(QString());
    TabStripTrend->addTab(QString());
    TabStripTrend->setGeometry(4, 8, 250, 34);
    TabStripTrend->hide();
    connect(TabStripTrend, &QTabBar::currentChanged, this, [this](int) { TabStripTrend_Click(); });
    for (int i = 0; i < CommandBar::Count; ++i) {
        PictureBox* img = new PictureBox(this);
        img->SetImage(CommandIcon(i));
        img->resize(40, 40);
        // Press and release change the picture's place in commands_ (its pressed look);
        // PlaceCommands then moves the widget to match.
        connect(img, &PictureBox::MouseDown, this, [this, i](Qt::MouseButton, Qt::MouseButtons, QPointF) {
            commands_.MouseDown(i);
            PlaceCommands();
        });
        connect(img, &PictureBox::MouseUp, this, [this, i](Qt::MouseButton, QPointF) {
            commands_.MouseUp(i);
            PlaceCommands();
        });
        connect(img, &PictureBox::Clicked, this, [this, i] { imgTrendCommand_Click(i); });
        imgTrendCommand[size_t(i)] = img;
        // Positions are in twips: 9000 + i * 740 gives 9000, 9740, 10480 and 11220, which
        // PlaceCommands turns into pixels 600, 649, 699 and 748.
        commands_.left[size_t(i)] = 9000 + i * (CommandBar::Size + CommandBar::Gap);
    }
    PlaceCommands();

    // ---- kind boxes --------------------------------------------------------------------
    fraSelOption = new QWidget(this);
    fraSelOption->setGeometry(ChartLeft + 60, TimeTop + TimeHeight + 4, 590, 40);
    const int32_t backs[3] = {0xFF00, 0xFFA000, 0xFF};
    const int32_t fores[3] = {0, 0, 0xC0FFFF};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(fraSelOption);
        b->setCheckable(true);
        b->setGeometry(i * 196, 2, 188, 36);
        b->setStyleSheet(ButtonStyle(backs[i], fores[i]));
        // Each of the three boxes goes through KindBoxClicked, which defers the line rebuild.
        connect(b, &QPushButton::clicked, this, [this] { KindBoxClicked(); });
        // Buttons 0 and 1 are the actual and setpoint boxes of the left axis; button 2 is the
        // output box of the right axis.
        if (i < 2)
            chkScaleLeft[size_t(i)] = b;
        else
            chkScaleRight = b;
    }
    // Matches TrendKinds, where only the actual values start ticked.
    chkScaleLeft[0]->setChecked(true);

    // ---- side menu -----------------------------------------------------------------------
    tabTrendMenu = new QTabWidget(this);
    tabTrendMenu->setTabPosition(QTabWidget::West);
    tabTrendMenu->setGeometry(MenuLeft, 0, PageWidth - MenuLeft, PageHeight);
    QWidget* scaling = new QWidget;
    QWidget* timePage = new QWidget;
    QWidget* dash = new QWidget;
    QWidget* choice = new QWidget;
    tabTrendMenu->addTab(scaling, QString());
    tabTrendMenu->addTab(timePage, QString());
    tabTrendMenu->addTab(dash, QStringLiteral("-"));
    tabTrendMenu->addTab(choice, QString());
    // The "-" tab can't be chosen; tabTrendMenu_Click also sends the menu back if it ever becomes
    // current.
    tabTrendMenu->setTabEnabled(2, false);
    // The tab just left is saved before previousMenuTab_ is overwritten, so tabTrendMenu_Click can
    // return to it.
    connect(tabTrendMenu, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = previousMenuTab_;
        previousMenuTab_ = tabTrendMenu->currentIndex();
        tabTrendMenu_Click(previous);
    });

    FrameScalemode = new QGroupBox(scaling);
    FrameScalemode->setGeometry(2, 4, 98, 128);
    FrameScale_Y = new QGroupBox(scaling);
    FrameScale_Y->setGeometry(2, 140, 98, 128);
    FrameScale_Y->hide();
    for (int i = 0; i < 3; ++i) {
        optScalemode[size_t(i)] = new QRadioButton(FrameScalemode);
        optScalemode[size_t(i)]->setGeometry(6, 24 + i * 32, 90, 28);
        // Toggled fires for both the button turned off and the one turned on; only the one turned
        // on triggers the mode change.
        connect(optScalemode[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optScalemode_Click(i);
        });
        optScaleY[size_t(i)] = new QRadioButton(FrameScale_Y);
        optScaleY[size_t(i)]->setGeometry(6, 24 + i * 32, 90, 28);
        connect(optScaleY[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optScaleY_Click(i);
        });
    }
    // Each option set is a group of its own (the frames hold other options
    // further down).
    auto group = [this](std::initializer_list<QAbstractButton*> buttons) {
        auto* g = new QButtonGroup(this);
        for (QAbstractButton* b : buttons) g->addButton(b);
    };
    group({optScalemode[0], optScalemode[1], optScalemode[2]});
    group({optScaleY[0], optScaleY[1], optScaleY[2]});
    optScalemode[0]->setChecked(true);
    optScaleY[0]->setChecked(true);
    // Pressing the range button shows a hint (text 1278) before it toggles; setting it checked
    // from code gives no hint.
    connect(optScalemode[1], &QRadioButton::pressed, this, [this] {
        modHinweis::ShowMsg(LNG_Main::GetText(1278), QString(), QStringLiteral("OK"), QString(), 4);
    });
    connect(optScaleY[1], &QRadioButton::pressed, this, [this] {
        modHinweis::ShowMsg(LNG_Main::GetText(1279), QString(), QStringLiteral("OK"), QString(), 4);
    });
    fraEnergy = new QGroupBox(scaling);
    fraEnergy->setGeometry(2, 4, 98, 190);
    fraEnergy->hide();
    auto* label6 = new QLabel(fraEnergy);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setGeometry(6, 22, 88, 20);
    // The only option in the energy frame, always checked. It has no click handler.
    optScalemode[3] = new QRadioButton(QStringLiteral("Auto"), fraEnergy);
    optScalemode[3]->setGeometry(6, 44, 88, 28);
    optScalemode[3]->setChecked(true);
    auto* label5 = new QLabel(fraEnergy);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setGeometry(6, 90, 88, 20);
    Text1 = new QLabel(fraEnergy);
    Text1->setGeometry(6, 114, 86, 34);
    Text1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setAutoFillBackground(true);
    Text1->setStyleSheet(QStringLiteral("background:white;"));
    // A label serves as the voltage box; eventFilter turns a mouse release on it into Text1_Click.
    Text1->installEventFilter(this);

    FrameScaleTime = new QGroupBox(timePage);
    FrameScaleTime->setGeometry(2, 4, 98, 244);
    for (int i = 0; i < 8; ++i) {
        optScaleTime[size_t(i)] = new QRadioButton(FrameScaleTime);
        // (i - 1) * 31 puts button 1 at y 22. Button 0 would sit at y -9, and it is hidden below.
        optScaleTime[size_t(i)]->setGeometry(6, 22 + (i - 1) * 31, 90, 28);
        connect(optScaleTime[size_t(i)], &QRadioButton::clicked, this, [this, i] { optScaleTime_MouseUp(i); });
    }
    group({optScaleTime[0], optScaleTime[1], optScaleTime[2], optScaleTime[3], optScaleTime[4], optScaleTime[5],
           optScaleTime[6], optScaleTime[7]});
    optScaleTime[0]->hide();
    // Button 2 starts checked; Init applies it by calling optScaleTime_MouseUp(2).
    optScaleTime[2]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        optMode[size_t(i)] = new QRadioButton(timePage);
        optMode[size_t(i)]->setGeometry(6, 254 + i * 31, 94, 28);
    }
    group({optMode[0], optMode[1]});
    optMode[0]->setChecked(true);
    for (int i = 0; i < 2; ++i)
        connect(optMode[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optMode_Click(i);
        });
    lblHistoryLogs = new QLabel(timePage);
    lblHistoryLogs->setGeometry(4, 320, 96, 20);
    lstHistory = new QListWidget(timePage);
    lstHistory->setGeometry(2, 342, 98, 230);
    // The row also changes while code fills or trims the list; listing_ keeps those changes from
    // loading a day.
    connect(lstHistory, &QListWidget::currentRowChanged, this, [this](int) {
        if (!listing_) lstHistory_Click();
    });
    for (int i = 0; i < 2; ++i) {
        cmdScrollHistory[size_t(i)] = new QPushButton(i == 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"), timePage);
        cmdScrollHistory[size_t(i)]->setGeometry(2 + i * 50, 578, 48, 40);
        connect(cmdScrollHistory[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdScrollHistory_Click(i); });
    }
    cmdDellHistoryFile = new QPushButton(timePage);
    cmdDellHistoryFile->setGeometry(2, 624, 98, 40);
    connect(cmdDellHistoryFile, &QPushButton::clicked, this, [this] { cmdDellHistoryFile_Click(); });
    for (QWidget* w : std::initializer_list<QWidget*>{cmdScrollHistory[0], cmdScrollHistory[1], lstHistory, lblHistoryLogs})
        w->hide();
    cmdDellHistoryFile->hide();

    // Init puts the overview's zone choice bar on this page.
    choicePage_ = choice;

    // ---- energy labels ------------------------------------------------------------------
    lblUnit = new QLabel(picEnergy);
    lblUnit->setFont(PageFont(13, true));
    lblUnit->move(8, 25);
    // lbl_P[0] sits on the lowest row and lbl_P[2] on the top one. lbl_P_Change later aligns each
    // value and its caption from these rows.
    const int rows[3] = {62, 39, 16};
    for (int i = 0; i < 3; ++i) {
        lbl_P[size_t(i)] = new QLabel(picEnergy);
        lbl_Ptxt[size_t(i)] = new QLabel(picEnergy);
        lbl_P[size_t(i)]->setFont(PageFont(13, i == 0));
        lbl_Ptxt[size_t(i)]->setFont(PageFont(13, i == 0));
        lbl_P[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbl_P[size_t(i)]->move(759, rows[i]);
        lbl_Ptxt[size_t(i)]->move(600, rows[i]);
        lbl_P[size_t(i)]->hide();
        lbl_Ptxt[size_t(i)]->hide();
    }

    // ---- timers --------------------------------------------------------------------------
    TimerTrend = new QTimer(this);
    connect(TimerTrend, &QTimer::timeout, this, [this] {
        // A tick that arrives while the previous one is still running, reached through pumped
        // input, is dropped rather than nested.
        Guard g(tickBusy_);
        if (g.Entered()) model_.TimerTrend_Timer();
    });
    TimerAuswahl = new QTimer(this);
    // Single shot, 10 ms: KindBoxClicked restarts it on every click, so a quick series of clicks
    // rebuilds the lines only once.
    TimerAuswahl->setSingleShot(true);
    TimerAuswahl->setInterval(10);
    connect(TimerAuswahl, &QTimer::timeout, this, [this] { TimerAuswahl_Timer(); });
    TimerJob = new QTimer(this);
    connect(TimerJob, &QTimer::timeout, this, [this] { TimerJob_Timer(); });
    TimerLupe = new QTimer(this);
    // The magnifier hides 7 seconds after the last press or drag on the chart; each one restarts
    // the count.
    TimerLupe->setInterval(7000);
    connect(TimerLupe, &QTimer::timeout, this, [this] { TimerLupe_Timer(); });
}

void TrendPage::SetCaptions()
{
    auto T = [](int id) { return LNG_Main::GetText(id); };
    tabTrendMenu->setTabText(0, T(1478));
    tabTrendMenu->setTabText(1, T(1479));
    tabTrendMenu->setTabText(3, T(1403));
    TabStripTrend->setTabText(0, T(1476));
    TabStripTrend->setTabText(1, T(1477));
    // Without a unit text the title is text 1480; otherwise it is text 1937 followed by the unit
    // in brackets.
    FrameScalemode->setTitle(TemperatureUnitText.isEmpty() ? T(1480)
                                                            : T(1937) + QLatin1Char('[') + TemperatureUnitText + QLatin1Char(']'));
    FrameScale_Y->setTitle(T(1404));
    optScalemode[0]->setText(QStringLiteral("Auto"));
    optScalemode[1]->setText(T(1482));
    optScalemode[2]->setText(T(1481));
    optScaleY[0]->setText(QStringLiteral("Auto"));
    optScaleY[1]->setText(T(1496));
    optScaleY[2]->setText(T(1497));
    chkScaleLeft[0]->setText(T(1499));
    chkScaleLeft[1]->setText(T(1500));
    chkScaleRight->setText(T(1498));
    FrameScaleTime->setTitle(T(1484));
    // Text ids for span buttons 0..7 in button order, which isn't the ids' numeric order.
    const int spans[8] = {1486, 1485, 1487, 1488, 1489, 1490, 1491, 1492};
    for (int i = 0; i < 8; ++i) optScaleTime[size_t(i)]->setText(T(spans[i]));
    optMode[0]->setText(QStringLiteral("Live"));
    optMode[1]->setText(T(1483));
    lblHistoryLogs->setText(T(1504));
    cmdDellHistoryFile->setText(T(1493));
    fraEnergy->setTitle(T(1501));
    if (auto* l = fraEnergy->findChild<QLabel*>(QStringLiteral("Label6"))) l->setText(T(1502));
    if (auto* l = fraEnergy->findChild<QLabel*>(QStringLiteral("Label5"))) l->setText(T(1503));
    lbl_Ptxt[2]->setText(T(1451));
    lbl_Ptxt[0]->setText(T(1450));
    lbl_Ptxt[1]->setText(T(1449));
    // Sized to their text now, because lbl_P_Change places each caption by its width.
    for (QLabel* l : lbl_Ptxt) l->adjustSize();
    // Text 1275 in history mode and 1276 live; CentreTitle centres it again with the date.
    lblTrendCaption->setText(T(model_.TrendHistoryMode ? 1275 : 1276));
    CentreTitle();
}

void TrendPage::OnLanguage()
{
    SetCaptions();
    if (options_) options_->SetCaptions();
}

void TrendPage::Init()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    // The model is initialised first, because chart_.Init reads the model's Geometry.
    if (!ep.Step(1, [&] {
            model_.Init(ChartWidth, ChartHeight);
            chart_.Init(ChartWidth, ChartHeight, model_.Geometry);
            picFore->SetImage(chart_.Fore());
        }))
        return;
    // The empty chart goes to the work directory at every start.
    if (!ep.Step(2, [&] {
            QString error;
            // A failed write raises a path-access error with the writer's text, and the false step
            // ends Init before the page is set up.
            if (!chart_.WriteBackground(Functions::WorkDir(), &error)) ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
        }))
        return;
    ep.Step(3, [&] {
        // The zone choice bar of the overview, once the pages are installed.
        if (!zoneChoiceBar) {
            // Created only once; later Init calls keep the existing bar. Its height is capped at
            // PageHeight - 40.
            zoneChoiceBar = Overview().CreateZoneChoiceBar(ChoiceTrend, choicePage_);
            if (zoneChoiceBar) {
                zoneChoiceBar->setGeometry(2, 2, zoneChoiceBar->width(), std::min(zoneChoiceBar->height(), PageHeight - 40));
                zoneChoiceBar->show();
            }
        }
        // Each Init starts the energy view at 230 V and matches the box's text to it.
        supplyVoltage_ = 230;
        Text1->setText(QStringLiteral("230 V"));
        // Resets the magnifier, which starts hidden.
        lens_ = LensState{};
        SetCaptions();
        CheckScaleLeft();
        CheckScaleRight();
        optScaleTime_MouseUp(2);
        // Host().StartAnimation starts the command row sliding into place.
        initialised_ = true;
        Host().StartAnimation();
    });
}

void TrendPage::Unload()
{
    // Cleared first, so a later TimerChanged leaves the live timer stopped.
    model_.TimerEnabled = false;
    TimerTrend->stop();
    TimerLupe->stop();
    TimerJob->stop();
    TimerAuswahl->stop();
}

// ---- painting ------------------------------------------------------------------------

void TrendPage::PaintLines(int16_t n)
{
    // n < 0 repaints the whole chart, else only the newest n points. The finished image is handed
    // to picFore every time.
    chart_.PaintLines(model_, Options(), n);
    picFore->SetImage(chart_.Fore());
}

void TrendPage::LupeRefresh()
{
    chart_.LupeRefresh(model_, Options(), lens_);
    picFore->SetImage(chart_.Fore());
}

// True redraws only the energy bars. False repaints all lines first, then the magnifier, so the
// magnifier is drawn after the new lines.
void TrendPage::UpdateTrend(bool powerBars)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("UpdateTrend"));
    ep.Step(1, [&] {
        if (powerBars) {
            DrawEnergyDiagram_V4(false);
        } else {
            PaintLines(-1);
            LupeRefresh();
        }
    });
}

void TrendPage::PaintTime(double end)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("PaintTime"));
    // Rebuilds the whole time-axis picture for the window that ends at end.
    ep.Step(1, [&] { picTime->SetImage(TrendChart::TimeImage(TimeWidth, TimeHeight, end, model_, AxisBackground)); });
}

void TrendPage::CheckScaleLeft()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckScaleLeft"));
    ep.Step(1, [&] {
        // The left axis counts as in use only with at least one source and the actual or setpoint
        // box ticked. Its mode frame is hidden in the power view even then.
        const bool inUse = model_.TrendSourceCount >= 1 && (chkScaleLeft[0]->isChecked() || chkScaleLeft[1]->isChecked());
        picScaleLeft->SetImage(TrendChart::ScaleImage(model_.TempAxis, model_.Geometry, true, inUse, AxisBackground,
                                                      QLatin1Char('[') + TemperatureUnitText + QLatin1Char(']')));
        FrameScalemode->setVisible(inUse && !model_.energyShown);
    });
}

void TrendPage::CheckScaleRight()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckScaleRight"));
    ep.Step(1, [&] {
        FrameScale_Y->hide();
        // Same rule for the right axis, with only the output box.
        const bool inUse = model_.TrendSourceCount >= 1 && chkScaleRight->isChecked();
        picScaleRight->SetImage(TrendChart::ScaleImage(model_.OutputAxis, model_.Geometry, false, inUse,
                                                       AxisBackground, QStringLiteral("[ % ]")));
        FrameScale_Y->setVisible(inUse && !model_.energyShown);
    });
}

void TrendPage::SetDateLabel(const QString& text)
{
    lblTrendDate->setText(text);
    CentreTitle();
}

void TrendPage::CentreTitle()
{
    lblTrendCaption->adjustSize();
    lblTrendDate->adjustSize();
    // The pair's width runs from the caption's left to the date's right end, so it includes the
    // current gap between them. That gap is 10 after any earlier call. The caption moves so the
    // pair is centred over the chart, then the date follows 10 pixels after it. Example: caption
    // at 300 and 100 wide, date 80 wide and 10 after it, gives a pair of 190, so the caption goes
    // to the chart's centre minus 95.
    const int pair = lblTrendDate->x() + lblTrendDate->width() - lblTrendCaption->x();
    lblTrendCaption->move(ChartLeft + ChartWidth / 2 - pair / 2, lblTrendCaption->y());
    lblTrendDate->move(lblTrendCaption->x() + lblTrendCaption->width() + 10, lblTrendDate->y());
}

bool TrendPage::EnergyVisible() { return !picEnergy->isHidden(); }

void TrendPage::PlaceTimeAxis(bool energy)
{
    const int top = energy ? EnergyTimeTop : TimeTop;
    // Nothing moves if the axis already sits at the wanted top. Otherwise the scroll arrows
    // follow, 2 pixels under it.
    if (picTime->y() == top) return;
    picTime->move(TimeLeft, top);
    for (QLabel* l : lblScrollTime) l->move(l->x(), top + TimeHeight + 2);
}

void TrendPage::ArmCapNote()
{
    // Code 1000 marks the capped-zones note. Arming again within the second restarts the wait, so
    // a burst of calls shows one note.
    jobCode_ = 1000;
    TimerJob->start(1000);
}

void TrendPage::TimerJob_Timer()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("TimerJob_Timer"));
    ep.Step(1, [&] {
        // The code is cleared and the timer stopped before the message, so each arming shows the
        // note at most once.
        const int32_t code = jobCode_;
        jobCode_ = 0;
        TimerJob->stop();
        if (code == 1000)
            modHinweis::ShowMsg(LNG_Main::GetText(1331), QString(), QStringLiteral("OK"), QString(), 4);
    });
}

void TrendPage::TimerChanged()
{
    // The timer runs only when enabled with a positive interval. start() restarts the countdown,
    // so it is called only when the timer is off or its interval changed; restarting on every call
    // would keep pushing the next tick back.
    const bool run = model_.TimerEnabled && model_.TimerInterval > 0;
    if (!run) {
        TimerTrend->stop();
    } else if (!TimerTrend->isActive() || TimerTrend->interval() != model_.TimerInterval) {
        TimerTrend->start(model_.TimerInterval);
    }
}

void TrendPage::BandChanged()
{
    const bool show = model_.band.visible && model_.acceptVisible;
    if (show) {
        // The button goes just right of the band's right end: band x plus width, moved into page
        // coordinates by TimeLeft, plus half the button's width. Example: left 100, width 50, a
        // 32-pixel button gives TimeLeft + 166. It sits 2 pixels above the time axis, wherever
        // that axis is now.
        const int x = int(std::lround(model_.band.left + model_.band.width)) + TimeLeft + cmdAssignTime->width() / 2;
        cmdAssignTime->move(x, picTime->y() - cmdAssignTime->height() - 2);
        cmdAssignTime->raise();
    }
    cmdAssignTime->setVisible(show);
    // All three pictures repaint, because the band's twin may lie on either chart picture.
    picTime->update();
    picFore->update();
    picEnergy->update();
}

void TrendPage::PlaceCommands()
{
    for (int i = 0; i < CommandBar::Count; ++i) {
        PictureBox* img = imgTrendCommand[size_t(i)];
        // Twips to pixels at 15 per pixel: left 9740 gives 649 and top 135 gives 9.
        img->move(int(std::lround(commands_.left[size_t(i)] / 15.0)), int(std::lround(commands_.top[size_t(i)] / 15.0)));
        img->setVisible(commands_.visible[size_t(i)]);
    }
}

bool TrendPage::AnimateTrendMenu()
{
    // The axis's right edge is converted to twips, the unit the command bar works in.
    const bool moved = commands_.AnimateTrendMenu((ChartLeft + ChartWidth + AxisWidth) * 15.0);
    if (moved) PlaceCommands();
    return moved;
}

// ---- span, mode, history --------------------------------------------------------------

void TrendPage::optScaleTime_MouseUp(int index) { model_.optScaleTime_MouseUp(index); }

void TrendPage::optMode_Click(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("optMode_Click"));
    // Re-entry is refused while a mode switch or a file deletion is under way.
    Guard guard(historyBusy_);
    if (!guard.Entered()) return;
    const bool history = index != 0;
    if (!ep.Step(1, [&] {
            tabTrendMenu->setFocus();
            model_.SetHistoryMode(history);
        }))
        return;
    if (!ep.Step(2, [&] {
            for (QWidget* w : std::initializer_list<QWidget*>{cmdScrollHistory[0], cmdScrollHistory[1],
                                                              lblScrollTime[0], lblScrollTime[1], lstHistory,
                                                              lblHistoryLogs, TabStripTrend, cmdDellHistoryFile})
                w->setVisible(history);
            // The print and export pictures are offered only in history mode.
            commands_.visible[3] = history;
            commands_.visible[2] = history;
            PlaceCommands();
            // The visible set changed, so the row slides again to its new right end.
            Host().StartAnimation();
        }))
        return;
    if (!ep.Step(3, [&] {
            lblTrendCaption->setText(LNG_Main::GetText(history ? 1275 : 1276));
            CentreTitle();
        }))
        return;
    if (history) {
        bool empty = false;
        // An unreadable folder gives an empty or short list.
        ep.Step(4, [&] {
            // listing_ stops each added row from loading a day. It is reset again below the step
            // in case the step failed midway.
            listing_ = true;
            lstHistory->clear();
            for (const RecordedDay& d : RecordedDays(LogFilesDir)) {
                auto* item = new QListWidgetItem(d.Item());
                // The file name travels in the item's data; deletion uses it instead of the shown
                // text.
                item->setData(Qt::UserRole, d.fileName);
                lstHistory->addItem(item);
            }
            listing_ = false;
            empty = lstHistory->count() == 0;
        });
        listing_ = false;
        if (empty) {
            modHinweis::ShowMsg(LNG_Main::GetText(1277), QString(), QStringLiteral("OK"), QString(), 4);
            // The flag is released by hand, so the switch back to live, which setChecked triggers
            // through toggled, can enter and run the live path.
            historyBusy_ = false;
            optMode[0]->setChecked(true);
            return;
        }
        ep.Step(5, [&] {
            listing_ = true;
            // Selects the last row without loading through the signal, then loads it once
            // explicitly.
            lstHistory->setCurrentRow(lstHistory->count() - 1);
            listing_ = false;
            lstHistory_Click();
        });
        return;
    }
    ep.Step(6, [&] {
        if (EnergyVisible()) TabStripTrend->setCurrentIndex(0);
        model_.ApplyLiveMode();
        // Checks the span button that matches the model's span. A span without a button (negative
        // index) checks the hidden button 0.
        optScaleTime[size_t(std::max(0, SpanIndex(model_.TrendSpan)))]->setChecked(true);
    });
}

void TrendPage::lstHistory_Click()
{
    const QListWidgetItem* item = lstHistory->currentItem();
    if (!item) return;
    // The day is parsed from the item's shown text.
    model_.lstHistory_Click(ItemDate(item->text()));
}

void TrendPage::cmdScrollHistory_Click(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdScrollHistory_Click"));
    ep.Step(1, [&] {
        const int row = lstHistory->currentRow();
        // Index 1 moves down a row and index 0 up, stopping at either end. The row change loads
        // the new day through currentRowChanged.
        if (index == 1 && row + 1 < lstHistory->count()) lstHistory->setCurrentRow(row + 1);
        if (index == 0 && row > 0) lstHistory->setCurrentRow(row - 1);
    });
}

void TrendPage::cmdDellHistoryFile_Click()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDellHistoryFile_Click"));
    Guard guard(historyBusy_);
    if (!guard.Entered()) return;
    if (lstHistory->count() == 0 || !lstHistory->currentItem()) return;
    const int row = lstHistory->currentRow();
    const QDate day = ItemDate(lstHistory->item(row)->text());
    const QString name = lstHistory->item(row)->data(Qt::UserRole).toString();
    // The library writes today's file: it is never deleted.
    if (day == OaDay(model_.programClock())) {
        ep.Step(1, [&] { modHinweis::ShowMsg(LNG_Main::GetText(1260), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    int16_t answer = 0;
    // Answer 1 is yes. The user level is checked only after a yes.
    if (!ep.Step(2, [&] { answer = modHinweis::ShowMsgEx(2, LNG_Main::GetText(1190), TextYes + QLatin1Char('3'), TextNo); }))
        return;
    if (answer != 1 || !UserAccount::CheckLevel(3)) return;
    ep.Step(3, [&] {
        // The list may have changed while the question waited.
        const int now = lstHistory->currentRow();
        // Gives up if the selection moved to another file while the question was open.
        if (now < 0 || lstHistory->item(now)->data(Qt::UserRole).toString() != name) return;
        // Selects a neighbour before removal, which loads that day: the next row, or the previous
        // one when deleting the last. Example: of rows 0..4, deleting 4 selects 3 and deleting 2
        // selects 3, which becomes row 2 after the removal.
        const int next = now + 1 < lstHistory->count() ? now + 1 : now - 1;
        if (next >= 0) lstHistory->setCurrentRow(next);
        listing_ = true;
        // listing_ keeps the removal's row change from loading a day a second time.
        delete lstHistory->takeItem(now);
        listing_ = false;
        const QString path = LogFilesDir + name;
        // The row is already gone when the file is removed, so a failed removal leaves the file on
        // disk but not in the list.
        if (!QFile::remove(path))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("%1: could not be deleted").arg(path));
    });
}

// ---- command pictures and magnifier ----------------------------------------------------

void TrendPage::imgTrendCommand_Click(int index)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("imgTrendCommand_Click"));
    ep.Step(1, [&] {
        switch (index) {
        case 0:
            // Only flips the mode buttons; their toggled handler does the switch.
            if (optMode[0]->isChecked())
                optMode[1]->setChecked(true);
            else
                optMode[0]->setChecked(true);
            break;
        case 1:
            // The magnifier's picture toggles it. When shown from here, it opens at the fixed
            // place 562, 30 and hides after 7 seconds.
            if (lens_.visible) {
                TimerLupe->stop();
                lens_.visible = false;
                LupeRefresh();
            } else {
                lens_.visible = true;
                lens_.left = 562;
                lens_.top = 30;
                LupeRefresh();
                TimerLupe->stop();
                TimerLupe->start();
            }
            break;
        case 2: PrintTrend(); break;
        case 3: CreateXLS(); break;
        default: break;
        }
    });
}

void TrendPage::picFore_MouseDown(QPointF at)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("picFore_MouseDown"));
    ep.Step(1, [&] {
        // A press while the first menu tab is open switches to the zone choice tab.
        if (tabTrendMenu->currentIndex() == 0) tabTrendMenu->setCurrentIndex(3);
        lens_.visible = true;
        lens_.left = LensLeftFor(at.x());
        lens_.top = LensTopFor(at.y());
        LupeRefresh();
        TimerLupe->stop();
        TimerLupe->start();
    });
}

void TrendPage::picFore_MouseMove(Qt::MouseButtons buttons, QPointF at)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("picfore_MouseMove"));
    // Only a drag with exactly the left button moves the magnifier.
    if (buttons != Qt::LeftButton) return;
    ep.Step(1, [&] {
        const int32_t left = LensLeftFor(at.x()), top = LensTopFor(at.y());
        bool moved = false;
        // The magnifier moves only when a coordinate changed by more than 2 pixels, to save
        // repaints; the hide timer restarts on every move, so it stays while dragged.
        if (std::abs(left - lens_.left) > 2) {
            lens_.left = left;
            moved = true;
        }
        if (std::abs(top - lens_.top) > 2) {
            lens_.top = top;
            moved = true;
        }
        if (moved) LupeRefresh();
        TimerLupe->stop();
        TimerLupe->start();
    });
}

void TrendPage::TimerLupe_Timer()
{
    lens_.visible = false;
    LupeRefresh();
}

// ---- value axes --------------------------------------------------------------------------

void TrendPage::optScalemode_Click(int index) { AxisModeClick(true, index); }

void TrendPage::optScaleY_Click(int index) { AxisModeClick(false, index); }

// The mode buttons of one value axis: Auto, Bereich (the range stays until
// one is marked), Voll (0..1000 or 0..100).
void TrendPage::AxisModeClick(bool temperature, int index)
{
    ErrPtnr::Proc ep(kModule, temperature ? QStringLiteral("optScalemode_Click") : QStringLiteral("optScaleY_Click"));
    ep.Step(1, [&] {
        // Only Auto, range and full (0..2) reach an axis; any other index does nothing.
        if (index < 0 || index > 2) return;
        ValueAxis& axis = temperature ? model_.TempAxis : model_.OutputAxis;
        axis.Mode = index;
        // Range mode only records the mode; its bounds come when a band is marked on the axis
        // (ScaleMouseUp).
        if (index == AxisSection) return;
        // Auto rescales with no bounds given. Full uses 0..1000 for the temperature axis and
        // 0..100 for the output axis.
        const bool changed = temperature
                                 ? (index == AxisAuto ? model_.TestRescale() : model_.TestRescale(0, 1000))
                                 : (index == AxisAuto ? model_.TestRescale_Y() : model_.TestRescale_Y(0, 100));
        // Axis and lines are repainted only when the rescale reports a change.
        if (!changed) return;
        if (temperature)
            CheckScaleLeft();
        else
            CheckScaleRight();
        UpdateTrend(false);
    });
}

namespace {
bool AxisInUseForMarking(bool left, QPushButton* a, QPushButton* s, QPushButton* o)
{
    return left ? (a->isChecked() || s->isChecked()) : o->isChecked();
}
}  // namespace

void TrendPage::ScaleMouseDown(bool left, Qt::MouseButton button, double y)
{
    ErrPtnr::Proc ep(kModule, left ? QStringLiteral("picScaleLeft_MouseDown") : QStringLiteral("picScaleRight_MouseDown"));
    // Marking starts only with the left button and only on an axis whose kind boxes are ticked.
    if (button != Qt::LeftButton || !AxisInUseForMarking(left, chkScaleLeft[0], chkScaleLeft[1], chkScaleRight)) return;
    ep.Step(1, [&] {
        tabTrendMenu->setCurrentIndex(0);
        ScaleBand& b = scaleBand_[left ? 0 : 1];
        // The band starts 1 pixel high at the pressed row.
        b.top = y;
        b.height = 1;
        b.visible = true;
        (left ? picScaleLeft : picScaleRight)->update();
    });
}

void TrendPage::ScaleMouseMove(bool left, Qt::MouseButtons buttons, double y)
{
    ErrPtnr::Proc ep(kModule, left ? QStringLiteral("picScaleLeft_MouseMove") : QStringLiteral("picScaleRight_MouseMove"));
    if (!(buttons & Qt::LeftButton) || !AxisInUseForMarking(left, chkScaleLeft[0], chkScaleLeft[1], chkScaleRight)) return;
    ep.Step(1, [&] {
        ScaleBand& b = scaleBand_[left ? 0 : 1];
        if (!b.visible) return;
        // Dragging above the band grows it upwards and keeps its bottom. Dragging below its end
        // grows it downwards. Example: top 100, height 20; y 90 gives top 90, height 30; then y
        // 140 gives height 50.
        if (y < b.top) {
            b.height += b.top - y;
            b.top = y;
        } else if (y > double(float(b.top + b.height))) {
            b.height = y - b.top;
        }
        (left ? picScaleLeft : picScaleRight)->update();
    });
}

void TrendPage::ScaleMouseUp(bool left)
{
    ErrPtnr::Proc ep(kModule, left ? QStringLiteral("picScaleLeft_MouseUp") : QStringLiteral("picScaleRight_MouseUp"));
    ScaleBand& b = scaleBand_[left ? 0 : 1];
    // Without a band from a press on this axis there is nothing to apply.
    if (!AxisInUseForMarking(left, chkScaleLeft[0], chkScaleLeft[1], chkScaleRight) || !b.visible) return;
    ValueAxis& axis = left ? model_.TempAxis : model_.OutputAxis;
    ep.Step(1, [&] {
        // Turns the band's pixel rows into axis values against the axis's bottom row. With no
        // range the step ends, and the band is still hidden below.
        const auto range = MarkedRange(b.top, b.height, axis, model_.Geometry.AxisBottomRow);
        if (!range) return;
        // Marking exactly the range already shown gives a note instead of the question.
        if (range->lo == axis.Min && range->hi == axis.Max) {
            modHinweis::ShowMsg(LNG_Main::GetText(left ? 1280 : 1282), QString(), QStringLiteral("OK"), QString(), 4);
            return;
        }
        const QString question = left ? StringFunctions::Sprintf(LNG_Main::GetText(1281), range->lo, range->hi, TemperatureUnitText)
                                      : StringFunctions::Sprintf(LNG_Main::GetText(1283), range->lo, range->hi);
        if (modHinweis::ShowMsg(question, TextYes, QString(), TextNo, 0) != 1) return;
        if (left) {
            // Checking the range button also reaches AxisModeClick, which only stores the range
            // mode; the rescale to the marked bounds follows here.
            optScalemode[1]->setChecked(true);
            model_.TempAxis.Mode = AxisSection;
            if (model_.TestRescale(range->lo, range->hi)) {
                CheckScaleLeft();
                UpdateTrend(false);
            }
        } else {
            optScaleY[1]->setChecked(true);
            model_.OutputAxis.Mode = AxisSection;
            if (model_.TestRescale_Y(range->lo, range->hi)) {
                CheckScaleRight();
                UpdateTrend(false);
            }
        }
    });
    // The band disappears on every way past the first check, whether or not a range was applied.
    b.visible = false;
    (left ? picScaleLeft : picScaleRight)->update();
}

void TrendPage::KindBoxClicked()
{
    // Copied at once, so the model sees the boxes right away; the lines are rebuilt 10 ms later by
    // TimerAuswahl_Timer.
    model_.kinds.actual = chkScaleLeft[0]->isChecked();
    model_.kinds.setpoint = chkScaleLeft[1]->isChecked();
    model_.kinds.output = chkScaleRight->isChecked();
    tabTrendMenu->setFocus();
    TimerAuswahl->stop();
    TimerAuswahl->start();
}

void TrendPage::TimerAuswahl_Timer()
{
    TimerAuswahl->stop();
    // Copied again when the timer fires, so the rebuild uses the boxes' latest state.
    model_.kinds.actual = chkScaleLeft[0]->isChecked();
    model_.kinds.setpoint = chkScaleLeft[1]->isChecked();
    model_.kinds.output = chkScaleRight->isChecked();
    model_.UpdateLines();
}

void TrendPage::GroupBoxClicked(int16_t)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("\u00B5chkGroupTrend_Click"));
    // The energy bars are redrawn only if the lines were updated and the power tab is open.
    if (!ep.Step(2, [&] { model_.UpdateLines(); })) return;
    ep.Step(3, [&] {
        if (TabStripTrend->currentIndex() == 1) DrawEnergyDiagram_V4(false);
    });
}

void TrendPage::OnGroupColors(int16_t, int16_t) { model_.ApplyGroupColours(); }

void TrendPage::OnTemperatureUnit()
{
    // Unlike SetCaptions, always uses text 1937 with the unit in brackets.
    FrameScalemode->setTitle(LNG_Main::GetText(1937) + QLatin1Char('[') + TemperatureUnitText + QLatin1Char(']'));
    CheckScaleLeft();
}

// ---- energy view -------------------------------------------------------------------------

void TrendPage::DrawEnergyDiagram_V4(bool useCache)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("DrawEnergyDiagram_V4"));
    // The computation pumps input through its progress callback, so a second request arriving
    // meanwhile is dropped.
    Guard guard(energyBusy_);
    if (!guard.Entered()) return;
    EnergyResult r;
    if (!ep.Step(1, [&] {
            EnergyWindow w;
            w.folder = LogFilesDir;
            w.end = model_.TrendEnd;
            w.span = model_.TrendSpan;
            w.barMinutes = Options().barMinutes;
            w.lineCount = model_.TrendLineCount;
            const ZoneChoice& sel = Overview().ZoneSelection(ChoiceTrend);
            // Index 0 is unused and zones 1..ZoneCount hold the selection; the max keeps a
            // negative ZoneCount from sizing the vector below 1.
            w.zones.assign(size_t(std::max<int>(ZoneCount, 0)) + 1, false);
            for (int z = 1; z <= ZoneCount; ++z) w.zones[size_t(z)] = sel.IsSelected(z);
            // Each progress report moves the progress bar and lets queued input through.
            energy_.progress = [](float percent) {
                Functions::SetProgressBar(percent);
                LetInputThrough();
            };
            r = energy_.Compute(w, supplyVoltage_, useCache);
        }))
        return;
    ep.Step(2, [&] {
        if (r.count > 0) {
            // EnergyInfo formats the maximum and mean power and the energy; lbl_P[2] shows the
            // maximum on the top row and lbl_P[0] the energy on the lowest.
            const EnergyTexts t = EnergyInfo(r.maxPower, r.meanPower, r.energy);
            lbl_P[2]->setText(t.max);
            lbl_P[1]->setText(t.mean);
            lbl_P[0]->setText(t.energy);
        } else {
            lbl_P[0]->setText(QString());
            lbl_P[1]->setText(QString());
        }
        const TrendChart::EnergyPicture pic = TrendChart::EnergyImage(r);
        lblUnit->setText(pic.unit);
        lblUnit->adjustSize();
        picEnergy->SetImage(pic.image);
        // Realigns every value and caption, and hides those whose value is empty.
        for (int i = 0; i < 3; ++i) lbl_P_Change(i);
    });
}

void TrendPage::lbl_P_Change(int index)
{
    QLabel* value = lbl_P[size_t(index)];
    QLabel* caption = lbl_Ptxt[size_t(index)];
    const bool shown = !value->text().isEmpty();
    value->adjustSize();
    // The value ends at the picture's right edge; its caption 10 pixels
    // before it.
    value->move(std::min(759, picEnergy->width() - 4 - value->width()), value->y());
    caption->adjustSize();
    caption->move(value->x() - 10 - caption->width(), value->y());
    value->setVisible(shown);
    caption->setVisible(shown);
}

void TrendPage::Text1_Click()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("Text1_Click"));
    tabTrendMenu->setFocus();
    int16_t value = supplyVoltage_;
    int16_t result = 0;
    // Asks for a voltage from 80 to 265, starting from the current one; a result of 0 means
    // cancelled and keeps everything as it was.
    if (!ep.Step(2, [&] { result = Functions::NUM_Eingabe(80, 265, value, LNG_Main::GetText(1330), false, 1); })) return;
    if (result == 0) return;
    ep.Step(3, [&] {
        Text1->setText(QString::number(value) + QStringLiteral(" V"));
        supplyVoltage_ = value;
        // The power is linear in the voltage: the bars of the same window
        // need no new read.
        DrawEnergyDiagram_V4(true);
    });
}

void TrendPage::TabStripTrend_Click()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("TabStripTrend_Click"));
    // Tab 1 is the power view, tab 0 the lines view.
    const bool power = TabStripTrend->currentIndex() == 1;
    if (!ep.Step(1, [&] {
            if (!power) {
                model_.energyShown = false;
                const bool history = optMode[1]->isChecked();
                // The lines view's title is text 1327 in history mode and 1328 live; the magnifier
                // is offered again, and print and export only in history.
                lblTrendCaption->setText(LNG_Main::GetText(history ? 1327 : 1328));
                commands_.visible[1] = true;
                commands_.visible[2] = history;
                commands_.visible[3] = history;
                PlaceCommands();
                Host().StartAnimation();
                FrameScale_Y->setVisible(chkScaleRight->isChecked());
                FrameScalemode->setVisible(chkScaleLeft[0]->isChecked() || chkScaleLeft[1]->isChecked());
                fraEnergy->hide();
            } else {
                model_.energyShown = true;
                lblTrendCaption->setText(LNG_Main::GetText(1329));
                commands_.visible[1] = commands_.visible[2] = commands_.visible[3] = false;
                PlaceCommands();
                Host().StartAnimation();
                FrameScale_Y->hide();
                FrameScalemode->hide();
                fraEnergy->show();
            }
        }))
        return;
    // Step 2 runs only for the power view: the picture is shown and raised before the bars are
    // drawn into it.
    if (power && !ep.Step(2, [&] {
            picEnergy->show();
            picEnergy->raise();
            DrawEnergyDiagram_V4(false);
        }))
        return;
    ep.Step(3, [&] {
        CentreTitle();
        // In the power view the time axis moves to EnergyTimeTop and the line chart and kind boxes
        // hide. BandChanged then places the accept button against the moved axis and repaints the
        // band's twin.
        PlaceTimeAxis(power);
        picEnergy->setVisible(power);
        if (power) picEnergy->raise();
        picFore->setVisible(!power);
        fraSelOption->setVisible(!power);
        BandChanged();
    });
}

void TrendPage::tabTrendMenu_Click(int previousTab)
{
    // If the "-" tab ever becomes current, the menu returns to the tab that was open before.
    if (tabTrendMenu->tabText(tabTrendMenu->currentIndex()) == QStringLiteral("-"))
        tabTrendMenu->setCurrentIndex(previousTab);
}

bool TrendPage::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the voltage box opens the voltage entry and is consumed.
    if (watched == Text1 && event->type() == QEvent::MouseButtonRelease) {
        Text1_Click();
        return true;
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != lblScrollTime[size_t(i)]) continue;
        QLabel* l = lblScrollTime[size_t(i)];
        if (event->type() == QEvent::MouseButtonPress) {
            // A frame gives the pressed look. A release inside the label scrolls; a release
            // outside it only removes the frame.
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            l->setFrameStyle(QFrame::NoFrame);
            if (l->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) lblScrollTime_Click(i);
        }
    }
    // Every other event takes the default path.
    return QWidget::eventFilter(watched, event);
}

// ---- printout and export ---------------------------------------------------------------------

void TrendPage::PrintTrend()
{
    TrendPrintout t;
    t.lineCount = model_.TrendLineCount;
    // The printout takes an axis only while its kind boxes are ticked. The axis pictures are built
    // again on a white background by these lambdas when the printout asks for them.
    t.tempAxis = chkScaleLeft[0]->isChecked() || chkScaleLeft[1]->isChecked();
    t.outputAxis = chkScaleRight->isChecked();
    t.fore = picFore->geometry();
    t.left = picScaleLeft->geometry();
    t.right = picScaleRight->geometry();
    t.time = picTime->geometry();
    t.caption = lblTrendCaption->geometry();
    t.foreImage = chart_.Fore();
    t.timeImage = picTime->Image();
    t.leftImage = [this] {
        const bool inUse = model_.TrendSourceCount >= 1 && (chkScaleLeft[0]->isChecked() || chkScaleLeft[1]->isChecked());
        return TrendChart::ScaleImage(model_.TempAxis, model_.Geometry, true, inUse, 0xFFFFFFFF,
                                      QLatin1Char('[') + TemperatureUnitText + QLatin1Char(']'));
    };
    t.rightImage = [this] {
        const bool inUse = model_.TrendSourceCount >= 1 && chkScaleRight->isChecked();
        return TrendChart::ScaleImage(model_.OutputAxis, model_.Geometry, false, inUse, 0xFFFFFFFF, QStringLiteral("[ % ]"));
    };
    t.captionText = lblTrendCaption->text();
    t.dateText = lblTrendDate->text();
    t.toolName = ActiveToolName;
    trend::PrintTrend(t);
}

void TrendPage::CreateXLS()
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateXLS"));
    // With no lines, the note is text 1267 when zones are chosen but no kind box is ticked, and
    // text 1266 otherwise.
    if (model_.TrendLineCount == 0) {
        ep.Step(1, [&] {
            const bool anyZone = Overview().ZoneSelection(ChoiceTrend).Count > 0;
            const bool anyKind = model_.kinds.Count() > 0;
            const int text = !anyZone ? 1266 : !anyKind ? 1267 : 1266;
            modHinweis::ShowMsg(LNG_Main::GetText(text), QString(), QStringLiteral("OK"), QString(), 4);
        });
        return;
    }
    // More than 255 lines aren't exported; text 1268 explains why.
    if (model_.TrendLineCount > 255) {
        ep.Step(2, [&] {
            QString text = LNG_Main::GetText(1268);
            modHinweis::ShowMsg(StringFunctions::TreatBackSlash(text), QString(), QStringLiteral("OK"), QString(), 1);
        });
        return;
    }
    Guard guard(exportBusy_);
    if (!guard.Entered()) return;
    QString root;
    // Searches for an export drive until one is found; any answer but 1 ends the export.
    for (;;) {
        root = FindExportDrive();
        if (!root.isEmpty()) break;
        const int16_t answer = modHinweis::ShowMsg(LNG_Main::GetText(1269), LNG_Main::GetText(1270), QString(),
                                                   LNG_Main::GetText(1271), 3);
        if (answer != 1) return;
    }
    // The file name is built from the drive's root and the program clock's time.
    const QString path = ExportFileName(root, DateTimeFromOa(model_.programClock()));
    frmMeldung::Get().SetText(LNG_Main::GetText(1272));
    QString error;
    // The writer reads the model's lines and lets queued input through as it goes; exportBusy_
    // keeps a second export from starting meanwhile.
    const bool ok = WriteTrendSheet(model_, path, &error, [] { LetInputThrough(); });
    // The progress bar and the message are cleared whether or not the write succeeded.
    Functions::SetProgressBar(0);
    frmMeldung::Get().SetText(QString());
    if (!ok) {
        // The failure message names the path and adds the writer's error text on a new line.
        modHinweis::ShowMsg(LNG_Main::GetText(385) + path + LNG_Main::GetText(386) + QStringLiteral("\r\n") + error,
                            QString(), QStringLiteral("OK"), QString(), 3);
        return;
    }
    modHinweis::ShowMsg(LNG_Main::GetText(1274) + QStringLiteral("\r\n") + path, QString(), QStringLiteral("OK"),
                        QString(), 0);
}

}  // namespace trend
