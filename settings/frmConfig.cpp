/*
 * Builds the ten-page settings dialog as Qt widgets and ties them to page models (ports_,
 * printer_, groups_, maintenance_, online_, stats_, terminal_) that hold each page's state and
 * logic. Widget signals call model methods, and each model's changed signal triggers a show method
 * that copies the model back into the widgets. Signal blockers or showing flags keep that copy
 * from being read as operator input. Construction only builds the widgets; Form_Load must follow
 * to set the captions, fill the models and subscribe to the program's messages, which WindowProc
 * then routes, and Form_Unload ends the subscription. Touches on labels and key presses in the
 * command line arrive through eventFilter.
 */
#include "settings/frmConfig.h"

#include "devices/BusLibrary.h"
#include "devices/ModelNumbers.h"
#include "devices/PortSetup.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/ToolsApi.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/ViewsApi.h"
#include "settings/Grid.h"
#include "settings/SettingsHooks.h"
#include "touch/TouchUi.h"
#include "users/UserAccount.h"
#include "users/UserPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

namespace {

const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

QFont sans(double points, bool bold = false) {
    return touch::screenFont(QStringLiteral("Microsoft Sans Serif"), points, bold);
}

QPushButton* button(QWidget* parent, const char* name, const QRect& r) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFont(sans(9.75, true));
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QRect& r, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    l->setFont(sans(9.75));
    l->setWordWrap(true);
    return l;
}

QGroupBox* frame(QWidget* parent, const char* name, const QRect& r) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    g->setFont(sans(9.75, true));
    return g;
}

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setFont(sans(12));
    return c;
}

// Signals are blocked so that filling the box and selecting an entry is not taken as a choice; a
// selected index of -1 leaves no entry current.
void fillCombo(QComboBox* box, const ComboModel& m) {
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& e : m.entries)
        box->addItem(e.text, e.data);
    box->setCurrentIndex(m.selected);
    box->setEnabled(m.enabled);
    box->setVisible(m.visible);
}

}  // namespace

// The message ids WindowProc handles; MsgLanguage is among them but falls through to the default
// branch.
const std::array<int32_t, 11>& frmConfig::HookedMessages() {
    static const std::array<int32_t, 11> messages{MsgSearchPrinter, MsgGroupNames, MsgTempUnit,    MsgUserLogin,
                                                  MsgLanguage,      MsgGroupColors, MsgGroupUse,   MsgToolChanged,
                                                  DeviceWatcher::WmDeviceChange, MsgOnlineMode, MsgZoneCount};
    return messages;
}

// Frameless and hidden, so the main window can take the widget in and show it.
frmConfig::frmConfig() : QWidget(nullptr, Qt::FramelessWindowHint), online_(this), maintenance_(this) {
    setObjectName(QStringLiteral("frmConfig"));
    // The design size until the main window embeds the dialog: then it takes
    // the main window's page area, which is a few pixels smaller.
    resize(touch::px(14595), touch::px(10815));
    setAutoFillBackground(true);
    hide();

    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("ssConfigTab"));
    tabBar_->setFont(sans(9.75, true));
    tabBar_->setExpanding(true);
    stack_ = new QStackedWidget(this);
    layoutPages();
    // One empty tab and one page per page index; their captions are set only later, by setCaptions
    // during Form_Load.
    for (int i = 0; i < Pages; ++i) {
        tabBar_->addTab(QString());
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("fraTabContent%1").arg(i));
        pages_[size_t(i)] = page;
        stack_->addWidget(page);
    }

    // Page 0: the users page of the user administration.
    userPage_ = new UserPage(pages_[0]);
    userPage_->move(8, 8);
    buildPorts(pages_[1]);
    buildGroups(pages_[2]);
    // Page 3: the tools page of the tool management.
    if (QWidget* tools = Tools().ToolsPage()) {
        tools->setParent(pages_[3]);
        tools->move(8, 8);
        tools->show();
    }
    // Page 4: a placeholder that is never entered.
    int y = 30;
    for (const char* name : {"WIRING CHECK", "THERMODYNAMIC CHECK", "CONTINIOUS CHECK"}) {
        auto* c = new QCheckBox(QLatin1String(name), pages_[4]);
        c->setGeometry(30, y, 300, 30);
        c->setEnabled(false);
        // Only the first box, at y 30, is checked; all three stay disabled.
        c->setChecked(y == 30);
        y += 40;
    }
    buildSystem(pages_[5]);
    buildDatabase(pages_[6]);
    buildPrinter(pages_[7]);
    // Page 8: the trend options of the trend.
    if (QWidget* options = Trend().OptionsPage()) {
        options->setParent(pages_[8]);
        options->move(8, 8);
        options->show();
    }
    buildService(pages_[9]);

    // SetTab may refuse the index (the same page, a page marked "-", or the service page below
    // level 4) or move back. syncTabBar then puts the strip back on tab_, whatever was touched.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != tab_)
            SetTab(int16_t(index));
        syncTabBar();
    });
    // Device changes take the same route as the program's messages, under the id WindowProc
    // expects.
    connect(&watcher_, &DeviceWatcher::deviceChange, this,
            [this](intptr_t event, intptr_t type) { WindowProc(DeviceWatcher::WmDeviceChange, event, type); });
    syncTabBar();
}

frmConfig::~frmConfig() {
    // Only a dialog whose Form_Load reached the subscription step has anything to unsubscribe.
    if (hooked_)
        Messages().Unsubscribe(this);
}

void frmConfig::layoutPages() {
    // The page strip takes the top TabBarHeight pixels and the stack of pages the rest of the
    // dialog.
    tabBar_->setGeometry(0, 0, width(), TabBarHeight);
    stack_->setGeometry(0, TabBarHeight, width(), height() - TabBarHeight);
}

void frmConfig::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPages();
    // The group tables are placed from the stack's width, so they are placed again after every
    // resize; before buildGroups has run there are no tables to place.
    if (grids_[0])
        showGroups();
}

QWidget* frmConfig::Page(int page) const { return page >= 0 && page < Pages ? pages_[size_t(page)] : nullptr; }

QString frmConfig::TabCaption(int page) const { return page >= 0 && page < Pages ? captions_[size_t(page)] : QString(); }

void frmConfig::syncTabBar() {
    const QSignalBlocker block(tabBar_);
    // Blocked so that setting the index here does not come back as a tab click through
    // currentChanged.
    tabBar_->setCurrentIndex(tab_);
    stack_->setCurrentIndex(tab_);
}

// ---- building the pages -----------------------------------------------------------------

void frmConfig::buildPorts(QWidget* page) {
    // Holds the port frame: the master/slave strip, four explanation labels with combo boxes that
    // showPorts places, and the simulator's frame over the lower rows.
    fraConfig_ = frame(page, "fraConfig", QRect(8, 8, 440, 300));
    portTabs_ = new QTabBar(fraConfig_);
    portTabs_->setObjectName(QStringLiteral("TabStrip_ComPortSettings"));
    portTabs_->setGeometry(10, 24, 420, 30);
    portTabs_->addTab(QString());
    portTabs_->addTab(QString());
    fraComSettings_ = new QFrame(fraConfig_);
    fraComSettings_->setObjectName(QStringLiteral("fraComSettings"));
    fraComSettings_->setGeometry(touch::rectTw(285, 900, 6120, 3000));
    for (int i = 0; i < 4; ++i)
        lblexplain_[size_t(i)] = label(fraComSettings_, "lblexplain", QRect());
    cbAdrOffset_ = combo(fraComSettings_, "cbAdrOffset");
    cbComType_ = combo(fraComSettings_, "cbComType");
    cbComport_ = combo(fraComSettings_, "cbComport");
    cbBaudrate_ = combo(fraComSettings_, "cbBaudrate");
    fraSimulation_ = new QFrame(fraComSettings_);
    fraSimulation_->setObjectName(QStringLiteral("fraSimulation"));
    fraSimulation_->setGeometry(touch::rectTw(240, 1080, 5655, 1815));
    fraSimulation_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fraSimulation_->setAutoFillBackground(true);
    auto* simText = label(fraSimulation_, "lblSimulation", QRect(8, 8, touch::px(5655) - 16, touch::px(1815) - 16));
    simText->setAlignment(Qt::AlignCenter);
    fraSimulation_->hide();
    // Below the simulator's frame, which takes the place of the lower rows.
    cmdSetPortSettings_ = button(fraConfig_, "cmdSetPortSettings", QRect(300, 256, 130, 38));
    cmdCancelSettings_ = button(fraConfig_, "cmdCancelSettings", QRect(160, 256, 130, 38));

    fraCOM_Mode_ = frame(page, "fraCOM_Mode", QRect(8, 316, 440, 250));
    cmdOnlineMode_ = button(fraCOM_Mode_, "cmdOnlineMode", QRect(12, 30, 130, 60));
    lblLearn_ = label(fraCOM_Mode_, "lblLearn", QRect(152, 30, 276, 80));
    cmdOfflineMode_ = button(fraCOM_Mode_, "cmdOfflineMode", QRect(12, 130, 130, 60));
    lblOffline_ = label(fraCOM_Mode_, "lblOffline", QRect(152, 130, 276, 80));

    Frame3_ = frame(page, "Frame3", QRect(460, 8, 400, 400));
    GridBusStat_ = new GridView(stats_.GridBusStat, Frame3_);
    GridBusStat_->setGeometry(12, 28, 376, 310);
    cmdResetStat_ = button(Frame3_, "cmdResetStat", QRect(12, 346, 200, 44));
    lblAnzRetrys_ = label(Frame3_, "lblAnzRetrys", QRect(230, 346, 150, 44));
    Frame3_->resize(400, 400);
    lblAnzRetrys_->hide();

    connect(portTabs_, &QTabBar::currentChanged, this, [this](int index) {
        // showPorts sets the strip's index from the model, which fires currentChanged; the flag
        // keeps that from being taken as a click. Strip index 0 maps to MasterTab (1) and index 1
        // to SlaveTab (2).
        if (!showingPorts_)
            ports_.TabStrip_ComPortSettings_Click(index + 1);
    });
    connect(cbComType_, &QComboBox::activated, this, [this](int i) { ports_.ChooseComType(i); });
    connect(cbComport_, &QComboBox::activated, this, [this](int i) { ports_.ChooseComport(i); });
    connect(cbBaudrate_, &QComboBox::activated, this, [this](int i) { ports_.ChooseBaudrate(i); });
    connect(cbAdrOffset_, &QComboBox::activated, this, [this](int i) { ports_.ChooseAdrOffset(i); });
    connect(cmdSetPortSettings_, &QPushButton::clicked, this, [this] { ports_.cmdSetPortSettings_Click(); });
    connect(cmdCancelSettings_, &QPushButton::clicked, this, [this] { ports_.cmdCancelSettings_Click(); });
    connect(cmdOnlineMode_, &QPushButton::clicked, this, [this] { online_.cmdOnlineMode_Click(); });
    connect(cmdOfflineMode_, &QPushButton::clicked, this, [this] { online_.cmdOfflineMode_Click(); });
    connect(cmdResetStat_, &QPushButton::clicked, this, [this] { stats_.cmdResetStat_Click(); });
    // Every change of the port model redraws the whole port frame.
    connect(&ports_, &PortSettings::changed, this, [this] { showPorts(); });
    // The online frame's captions and enabled states are copied each time the online model
    // changes.
    connect(&online_, &OnlineModeFrame::changed, this, [this] {
        fraCOM_Mode_->setTitle(online_.FrameCaption());
        cmdOnlineMode_->setText(online_.OnlineCaption());
        lblLearn_->setText(online_.LearnText());
        cmdOfflineMode_->setEnabled(online_.OfflineEnabled());
        lblOffline_->setEnabled(online_.OfflineEnabled());
    });
}

void frmConfig::showPorts() {
    showingPorts_ = true;
    // SelectedTab is one-based, while the strip's index is zero-based.
    portTabs_->setCurrentIndex(ports_.SelectedTab() - 1);
    fillCombo(cbAdrOffset_, ports_.cbAdrOffset);
    fillCombo(cbComType_, ports_.cbComType);
    fillCombo(cbComport_, ports_.cbComport);
    fillCombo(cbBaudrate_, ports_.cbBaudrate);
    const bool slave = ports_.AddressRowVisible();
    lblexplain_[0]->setVisible(slave);
    cbAdrOffset_->setVisible(slave);
    // On the master tab the three lower rows move up by RowsRaised. Worked: the type row's label
    // moves from 990 to 990 - 350 = 640 twips and its box from 925 to 575. On the slave tab every
    // row keeps its design top.
    const int raise = ports_.RowsRaised();
    const int labelTops[4] = {315, 990, 1665, 2340};
    const int comboTops[4] = {255, 925, 1595, 2265};
    QComboBox* combos[4] = {cbAdrOffset_, cbComType_, cbComport_, cbBaudrate_};
    for (int i = 0; i < 4; ++i) {
        // The address row is never moved, and it is shown only on the slave tab.
        const int up = i == 0 ? 0 : raise;
        lblexplain_[size_t(i)]->setGeometry(touch::rectTw(465, labelTops[i] - up, 2200, 400));
        combos[i]->setGeometry(touch::rectTw(2685, comboTops[i] - up, 3225, 450));
    }
    // A row without its box (the simulator's frame stands there) shows no label.
    lblexplain_[2]->setVisible(ports_.cbComport.visible);
    lblexplain_[3]->setVisible(ports_.cbBaudrate.visible);
    fraSimulation_->setVisible(ports_.SimulationShown());
    // Raised so that it stays above the combo boxes it covers.
    fraSimulation_->raise();
    cmdSetPortSettings_->setText(ports_.SetButtonCaption());
    cmdCancelSettings_->setVisible(ports_.CancelVisible());
    cmdCancelSettings_->setEnabled(ports_.CancelVisible());
    showingPorts_ = false;
}

void frmConfig::buildGroups(QWidget* page) {
    for (int i = 0; i < 4; ++i) {
        // Each grid shows the group table with the same index, and a touched cell is passed on
        // together with that index.
        grids_[size_t(i)] = new GridView(groups_.Table(i), page);
        lblCaption_[size_t(i)] = label(page, "lblCaption", QRect());
        lblCaption_[size_t(i)]->setFont(touch::screenFont(QStringLiteral("Arial"), 14.25, true));
        connect(grids_[size_t(i)], &GridView::cellTouched, this,
                [this, i](int row, int col) { groups_.MSFlexGrid1_Click(i, row, col); });
    }
    cmdDefaultGrpSettings_ = button(page, "cmdDefaultGrpSettings", QRect());
    cmdBack_ = button(page, "cmdBack1", QRect(page->width() > 0 ? 840 : 840, 8, 120, 44));
    connect(cmdDefaultGrpSettings_, &QPushButton::clicked, this, [this] { groups_.cmdDefaultGrpSettings_Click(); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(&groups_, &GroupTables::changed, this, [this] { showGroups(); });
}

void frmConfig::showGroups() {
    // The design places the tables in twips from the page's top; the page
    // here starts below the page strip. The tables stand side by side in
    // whole pixels, each with its border, so that none covers the next.
    const int top = touch::px(GroupTables::TablesTop - 300);
    const int captionTop = touch::px(GroupTables::TablesTop - 300 - 540);
    // The page's own width is only known once the pages were laid out, long
    // after the load placed the captions; the stack that holds it is placed
    // with the dialog.
    const int pageWidth = stack_->width();
    int left = touch::px(groups_.TableLeft(GroupTables::General));
    for (int i = 0; i < 4; ++i) {
        Grid& g = groups_.Table(i);
        // Two pixels are added for the border, and the next table starts where this one ends.
        const int w = touch::px(g.Width()) + 2;
        grids_[size_t(i)]->setGeometry(left, top, w, touch::px(g.Height()));
        // A caption as wide as its table, or as its text where the table is
        // narrower, but never beyond the page.
        QLabel* caption = lblCaption_[size_t(i)];
        const int text = caption->fontMetrics().horizontalAdvance(caption->text()) + 4;
        // Worked: a table 120 pixels wide with a caption text of 150 gets a caption 150 wide,
        // unless only 100 pixels remain to the page's right edge, in which case it gets 100.
        caption->setGeometry(left, captionTop, std::min(std::max(w, text), pageWidth - left), 30);
        left += w;
    }
    // "Standard" right-aligned under the last table.
    const int buttonWidth = touch::px(GroupTables::ButtonWidth);
    // left is now the right edge of the last table, so the button ends flush with it.
    cmdDefaultGrpSettings_->setGeometry(left - buttonWidth, touch::px(groups_.ButtonTop() - 300), buttonWidth,
                                        touch::px(GroupTables::ButtonHeight));
    cmdDefaultGrpSettings_->setEnabled(groups_.DefaultEnabled());
}

void frmConfig::buildSystem(QWidget* page) {
    fraErrors_ = frame(page, "Programmstoerungen", QRect(8, 8, 600, 560));
    txtError_ = new QPlainTextEdit(fraErrors_);
    txtError_->setObjectName(QStringLiteral("txtError"));
    txtError_->setGeometry(12, 28, 576, 460);
    txtError_->setReadOnly(true);
    txtError_->setFont(touch::screenFont(QStringLiteral("Courier New"), 9));
    cmdDeleteErrLog_ = button(fraErrors_, "cmdDeleteErrLog", QRect(12, 500, 200, 48));
    fraLanguage_ = frame(page, "fraLanguage", QRect(624, 8, 330, 150));
    const char* languages[3] = {"Deutsch", "English", "Italiano"};
    for (int i = 0; i < 3; ++i) {
        optLanguage_[size_t(i)] = new QRadioButton(QLatin1String(languages[i]), fraLanguage_);
        optLanguage_[size_t(i)]->setObjectName(QStringLiteral("optLanguage%1").arg(i));
        optLanguage_[size_t(i)]->setGeometry(16, 30 + i * 36, 280, 30);
        optLanguage_[size_t(i)]->setFont(sans(12));
        // The filter takes the press itself, so the buttons never switch on their own; showService
        // checks the one the maintenance model reports.
        optLanguage_[size_t(i)]->installEventFilter(this);
    }
    // The third language is shown but cannot be chosen.
    optLanguage_[2]->setEnabled(false);
    Command4_ = button(page, "Command4", QRect(624, 180, 160, 60));
    Command2_ = button(page, "Command2", QRect(794, 180, 160, 60));
    Command2_->setText(QStringLiteral("Info"));
    cmdExplorer_ = button(page, "cmdExplorer", QRect(624, 260, 160, 60));
    cmdExplorer_->setText(QStringLiteral("Windows"));
    cmdAus_ = button(page, "cmdAus", QRect(624, 500, 330, 68));
    connect(cmdDeleteErrLog_, &QPushButton::clicked, this, [this] { maintenance_.cmdDeleteErrLog_Click(); });
    connect(Command4_, &QPushButton::clicked, this, [this] { maintenance_.Command4_Click(); });
    connect(Command2_, &QPushButton::clicked, this, [this] { maintenance_.Command2_Click(); });
    connect(cmdExplorer_, &QPushButton::clicked, this, [this] { maintenance_.cmdExplorer_Click(); });
    connect(cmdAus_, &QPushButton::clicked, this, [this] { maintenance_.cmdAus_Click(); });
    connect(&maintenance_, &Maintenance::changed, this, [this] { showService(); });
}

void frmConfig::buildDatabase(QWidget* page) {
    Label3_[1] = label(page, "Label3_1", QRect(30, 40, 260, 30));
    lblSizeofDB_ = label(page, "lblSizeofDB", QRect(300, 40, 300, 30));
    Label3_[2] = label(page, "Label3_2", QRect(30, 90, 260, 30));
    lblLastDate_ = label(page, "lblLastDate", QRect(300, 90, 300, 30));
    cmdDBCompact_ = button(page, "cmdDBCompact", QRect(30, 150, 200, 56));
    Label2_ = label(page, "Label2_0", QRect(30, 230, 400, 30));
    Label2_->hide();
    connect(cmdDBCompact_, &QPushButton::clicked, this, [this] { maintenance_.cmdDBCompact_Click(); });
}

void frmConfig::buildPrinter(QWidget* page) {
    Frame5_ = frame(page, "Frame5", QRect(8, 8, 560, 200));
    label(Frame5_, "Label1_1", QRect(16, 36, 80, 30), QStringLiteral("Name:"));
    Combo2_ = combo(Frame5_, "Combo2");
    Combo2_->setGeometry(100, 34, 440, 34);
    cmdPrinterSettings_ = button(Frame5_, "cmdPrinterSettings", QRect(380, 130, 160, 50));
    lblColorPrint_[0] = label(Frame5_, "lblColorPrint0", QRect(16, 90, 140, 30));
    lblColorPrint_[1] = label(Frame5_, "lblColorPrint1", QRect(160, 90, 160, 30));
    QFont colourFont = sans(9.75);
    colourFont.setUnderline(true);
    colourFont.setItalic(true);
    lblColorPrint_[1]->setFont(colourFont);
    lblColorPrint_[1]->setEnabled(false);
    // A touch on either colour label switches colour printing through eventFilter.
    for (QLabel* l : lblColorPrint_)
        l->installEventFilter(this);

    Frame4_ = frame(page, "Frame4", QRect(8, 220, 560, 300));
    // A touch on the frame outside the margin labels clears the margin selection.
    Frame4_->installEventFilter(this);
    picPageSettings_ = new QLabel(Frame4_);
    picPageSettings_->setObjectName(QStringLiteral("picPageSettings"));
    picPageSettings_->setGeometry(QRect(30, 36, touch::px(1545), touch::px(1965)));
    lblPaperSize_[0] = label(picPageSettings_, "lblPaperSize0", QRect(0, 40, touch::px(1545), 24), QStringLiteral("A4"));
    lblPaperSize_[1] = label(picPageSettings_, "lblPaperSize1", QRect(0, 64, touch::px(1545), 24));
    for (QLabel* l : lblPaperSize_) {
        l->setAlignment(Qt::AlignCenter);
        l->setEnabled(false);
        // The paper-size texts let mouse events pass through to the widgets underneath.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (int i = 0; i < 4; ++i) {
        lblText_[size_t(i)] = label(Frame4_, "lblText", QRect(200, 40 + i * 56, 120, 40));
        lblText_[size_t(i)]->setObjectName(QStringLiteral("lblText%1").arg(i));
        lblSeitenrand_[size_t(i)] = label(Frame4_, "lblSeitenrand", QRect(330, 40 + i * 56, 120, 40));
        lblSeitenrand_[size_t(i)]->setObjectName(QStringLiteral("lblSeitenrand%1").arg(i));
        // The name and the value of a margin act as one touch target.
        lblText_[size_t(i)]->installEventFilter(this);
        lblSeitenrand_[size_t(i)]->installEventFilter(this);
    }
    // Passes the combo box's text after the choice; PrinterPage matches it against the system's
    // printers.
    connect(Combo2_, &QComboBox::activated, this, [this](int) { printer_.Combo2_Click(Combo2_->currentText()); });
    connect(cmdPrinterSettings_, &QPushButton::clicked, this, [this] { printer_.cmdPrinterSettings_Click(); });
    connect(&printer_, &PrinterPage::changed, this, [this] { showPrinter(); });
}

void frmConfig::showPrinter() {
    // A redraw requested while one is running is skipped.
    if (showingPrinter_)
        return;
    showingPrinter_ = true;
    {
        const QSignalBlocker block(Combo2_);
        Combo2_->clear();
        Combo2_->addItems(printer_.Combo2);
        // A text that matches no listed printer, such as the no-printer text over an empty list,
        // is set while the box is briefly editable, and the box is then made non-editable again.
        const int at = Combo2_->findText(printer_.Combo2Text);
        if (at >= 0)
            Combo2_->setCurrentIndex(at);
        else {
            Combo2_->setEditable(true);
            Combo2_->setEditText(printer_.Combo2Text);
            Combo2_->setEditable(false);
        }
        Combo2_->setVisible(printer_.Combo2Visible);
    }
    cmdPrinterSettings_->setText(printer_.PrinterButtonCaption);
    cmdPrinterSettings_->setEnabled(printer_.PrinterButtonEnabled);
    lblColorPrint_[1]->setText(printer_.ColorCaption);
    lblColorPrint_[1]->setEnabled(printer_.ColorEnabled);
    for (int i = 0; i < 2; ++i)
        lblPaperSize_[size_t(i)]->setText(printer_.PaperSize[size_t(i)]);
    for (int i = 0; i < 4; ++i) {
        // The selected margin's name and value are drawn bold, the others plain.
        QFont f = sans(12, printer_.MarginBold(i));
        lblText_[size_t(i)]->setFont(f);
        lblSeitenrand_[size_t(i)]->setFont(f);
        lblSeitenrand_[size_t(i)]->setText(printer_.MarginText[size_t(i)]);
    }
    // The page sketch: white, with the red line at the margin being edited.
    const QSize s = picPageSettings_->size();
    QPixmap sketch(s);
    sketch.fill(Qt::white);
    QPainter p(&sketch);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, s.width() - 1, s.height() - 1);
    if (printer_.LineVisible) {
        p.setPen(QPen(Qt::red, 2));
        // The red line sits px(165) inside the sketch's edge: SelectedMargin 1 draws it on the
        // left, 2 on the top, 3 on the right and 4 on the bottom.
        const int d = touch::px(165);
        switch (printer_.SelectedMargin - 1) {
        case 0: p.drawLine(d, 0, d, s.height()); break;
        case 1: p.drawLine(0, d, s.width(), d); break;
        case 2: p.drawLine(s.width() - d, 0, s.width() - d, s.height()); break;
        case 3: p.drawLine(0, s.height() - d, s.width(), s.height() - d); break;
        default: break;
        }
    }
    p.end();
    picPageSettings_->setPixmap(sketch);
    showingPrinter_ = false;
}

void frmConfig::buildService(QWidget* page) {
    fraTerminal_ = frame(page, "fraTerminal", QRect(8, 8, 470, 330));
    Label15_[0] = label(fraTerminal_, "Label15_2", QRect(12, 30, 446, 24));
    Text1_ = new QLineEdit(fraTerminal_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setGeometry(12, 56, 446, 34);
    Text1_->setFont(touch::screenFont(QStringLiteral("Courier New"), 11));
    // The command line accepts no more than the terminal's line length.
    Text1_->setMaxLength(BusTerminal::MaxLine);
    // Key presses and touches on the command line go through eventFilter.
    Text1_->installEventFilter(this);
    Label15_[1] = label(fraTerminal_, "Label15_3", QRect(12, 100, 446, 24));
    Text2_ = new QPlainTextEdit(fraTerminal_);
    Text2_->setObjectName(QStringLiteral("Text2"));
    Text2_->setGeometry(12, 126, 446, 190);
    Text2_->setReadOnly(true);
    Text2_->setFont(touch::screenFont(QStringLiteral("Courier New"), 11));
    QPalette grey = Text2_->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    Text2_->setPalette(grey);
    // Typed and programmatic changes alike update the terminal's copy of the line.
    connect(Text1_, &QLineEdit::textChanged, this, [this](const QString& text) { terminal_.Text1 = text; });
    connect(&terminal_, &BusTerminal::changed, this, [this] {
        // Written back only when the text differs, so a redraw that leaves the line unchanged
        // keeps the cursor where it is.
        if (Text1_->text() != terminal_.Text1)
            Text1_->setText(terminal_.Text1);
        Text2_->setPlainText(terminal_.Text2);
        Text2_->repaint();
    });

    // The login strategy of the user administration.
    if (LoginStrategyFrame* strategy = userPage_->strategyFrame()) {
        // The login-strategy frame moves from the users page onto this page; without one, its
        // place stays empty.
        strategy->setParent(page);
        strategy->setGeometry(8, 350, 470, 200);
        strategy->show();
    }

    Frame1_ = frame(page, "Frame1", QRect(490, 8, 470, 130));
    imgStartCalibTouch_ = new QLabel(Frame1_);
    imgStartCalibTouch_->setObjectName(QStringLiteral("imgStartCalibTouch"));
    imgStartCalibTouch_->setGeometry(16, 36, 64, 64);
    QPixmap target(64, 64);
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.drawLine(32, 4, 32, 60);
        p.drawLine(4, 32, 60, 32);
    }
    imgStartCalibTouch_->setPixmap(target);
    lblStartCalibTouch_ = label(Frame1_, "lblStartCalibTouch", QRect(96, 50, 360, 40));
    // A press on the target or its text, and the release that follows, drive the calibration
    // through eventFilter.
    imgStartCalibTouch_->installEventFilter(this);
    lblStartCalibTouch_->installEventFilter(this);

    Frame7_ = frame(page, "Frame7", QRect(490, 150, 470, 420));
    Label11_[0] = label(Frame7_, "Label11_0", QRect(16, 28, 440, 24));
    for (int i = 0; i < 2; ++i) {
        optRestoreAll_[size_t(i)] = new QRadioButton(Frame7_);
        optRestoreAll_[size_t(i)]->setObjectName(QStringLiteral("optRestoreDistributeStateAll%1").arg(i));
        optRestoreAll_[size_t(i)]->setGeometry(24, 54 + i * 30, 430, 28);
        optRestoreAll_[size_t(i)]->setFont(sans(9.75));
        connect(optRestoreAll_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Only the button being switched on writes, so the one being switched off does not
            // overwrite the choice; nothing is written while showService runs. Button 1 means all
            // tools.
            if (on && !showingService_)
                maintenance_.AllTools = i == 1;
        });
    }
    Label11_[1] = label(Frame7_, "Label11_1", QRect(16, 122, 440, 24));
    for (int i = 0; i < 6; ++i) {
        chkRestore_[size_t(i)] = new QCheckBox(Frame7_);
        chkRestore_[size_t(i)]->setObjectName(QStringLiteral("chkRestore%1").arg(i));
        chkRestore_[size_t(i)]->setGeometry(24, 148 + i * 34, 430, 30);
        chkRestore_[size_t(i)]->setFont(sans(9.75));
        connect(chkRestore_[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
            // Written back only for the operator's changes, not for those showService makes.
            if (!showingService_)
                maintenance_.Restore[size_t(i)] = on;
        });
    }
    cmdAuslieferungsstand_ = button(Frame7_, "cmdAuslieferungsstand", QRect(270, 360, 186, 48));
    connect(cmdAuslieferungsstand_, &QPushButton::clicked, this, [this] { maintenance_.cmdAuslieferungsstand_Click(); });
    auto* help = button(page, "Command1", QRect(920, 580, 40, 40));
    help->setText(QStringLiteral("?"));
    help->hide();
}

void frmConfig::showService() {
    // The flag keeps the signals fired by the setChecked calls below from writing back into the
    // model.
    showingService_ = true;
    // Replaced only when the log text differs, so a redraw for another reason leaves the field
    // untouched.
    if (txtError_->toPlainText() != maintenance_.txtError)
        txtError_->setPlainText(maintenance_.txtError);
    for (int i = 0; i < 3; ++i) {
        // The language buttons have no write-back handler, so blocking each one's signals is
        // enough here.
        const QSignalBlocker block(optLanguage_[size_t(i)]);
        optLanguage_[size_t(i)]->setChecked(maintenance_.LanguageOption() == i);
    }
    lblSizeofDB_->setText(maintenance_.lblSizeofDB);
    lblLastDate_->setText(maintenance_.lblLastDate);
    // An empty tool caption keeps the first button's previous text.
    if (!maintenance_.CurrentToolCaption.isEmpty())
        optRestoreAll_[0]->setText(maintenance_.CurrentToolCaption);
    optRestoreAll_[0]->setChecked(!maintenance_.AllTools);
    optRestoreAll_[1]->setChecked(maintenance_.AllTools);
    for (int i = 0; i < 6; ++i)
        chkRestore_[size_t(i)]->setChecked(maintenance_.Restore[size_t(i)]);
    // The calibration target is framed while it is held down.
    imgStartCalibTouch_->setFrameStyle(maintenance_.CalibrationPressed ? QFrame::Box : QFrame::NoFrame);
    showingService_ = false;
}

void frmConfig::setCaptions() {
    // Page 4 gets the caption "-", which ssConfigTab_Click treats as a page that cannot be
    // entered.
    captions_ = {t(802), t(803), t(804), t(805), QStringLiteral("-"), QStringLiteral("Tolvex"),
                 t(806), t(807), t(808), QStringLiteral("Service")};
    for (int i = 0; i < Pages; ++i)
        tabBar_->setTabText(i, captions_[size_t(i)]);
    // page 1
    fraConfig_->setTitle(t(827));
    portTabs_->setTabText(0, t(834));
    portTabs_->setTabText(1, t(835));
    lblexplain_[0]->setText(t(831));
    lblexplain_[1]->setText(t(829));
    lblexplain_[2]->setText(t(830));
    lblexplain_[3]->setText(t(828));
    // The simulator's text label is found by the name buildPorts gave it.
    fraSimulation_->findChild<QLabel*>(QStringLiteral("lblSimulation"))->setText(t(698));
    cmdSetPortSettings_->setText(t(833));
    cmdCancelSettings_->setText(t(832));
    online_.SetLoadCaptions();
    cmdOfflineMode_->setText(t(825));
    lblOffline_->setText(t(826));
    Frame3_->setTitle(t(751));
    cmdResetStat_->setText(t(782));
    lblAnzRetrys_->setText(t(798));
    // page 2
    lblCaption_[0]->setText(t(822));
    lblCaption_[1]->setText(t(760));
    lblCaption_[2]->setText(QStringLiteral("Boost"));
    lblCaption_[3]->setText(QStringLiteral("Standby"));
    cmdDefaultGrpSettings_->setText(t(781));
    cmdBack_->setText(t(750));
    // pages 5 and 6
    fraErrors_->setTitle(t(743));
    cmdDeleteErrLog_->setText(t(744));
    fraLanguage_->setTitle(t(854));
    Command4_->setText(t(742));
    cmdAus_->setText(t(745));
    Label3_[1]->setText(t(754));
    Label3_[2]->setText(t(753));
    cmdDBCompact_->setText(t(741));
    Label2_->setText(t(746));
    // page 7
    Frame5_->setTitle(t(763));
    lblColorPrint_[0]->setText(t(762));
    lblColorPrint_[1]->setText(t(761));
    cmdPrinterSettings_->setText(t(764));
    Frame4_->setTitle(t(759));
    // The margin names come from PrinterPage, so both use the same texts.
    for (int i = 0; i < 4; ++i)
        lblText_[size_t(i)]->setText(PrinterPage::MarginName(i));
    // page 9
    fraTerminal_->setTitle(t(795));
    Label15_[0]->setText(t(797));
    Label15_[1]->setText(t(796));
    Frame1_->setTitle(t(809));
    lblStartCalibTouch_->setText(t(810));
    Frame7_->setTitle(t(811));
    Label11_[0]->setText(t(821));
    optRestoreAll_[0]->setText(t(819));
    optRestoreAll_[1]->setText(t(818));
    Label11_[1]->setText(t(820));
    // One text id per restore box, in the order of the boxes.
    const int restoreIds[6] = {815, 814, 817, 816, 813, 812};
    for (int i = 0; i < 6; ++i)
        chkRestore_[size_t(i)]->setText(t(restoreIds[i]));
    cmdAuslieferungsstand_->setText(t(801));
}

// ---- load and unload -----------------------------------------------------------------------

void frmConfig::Form_Load() {
    // A second load does nothing.
    if (loaded_)
        return;
    loaded_ = true;
    // The captions are set before any step, so even a load that stops early shows its texts.
    setCaptions();
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    if (!ep.Step(3, [&] { maintenance_.txtErrorTag = QStringLiteral("-1"); }))
        return;
    if (!ep.Step(4, [&] { maintenance_.SyncLanguageOption(); }))
        return;
    if (!ep.Step(5, [&] {
            // Passing through page 3 makes the move to page 0 a real change even when page 0 is
            // already current, so ssConfigTab_Click runs for page 0.
            SetTab(3);
            SetTab(0);
        }))
        return;
    if (!ep.Step(7, [&] { printer_.SearchPrinter(); }))
        return;
    if (!ep.Step(8, [&] {
            groups_.CreateGrpTables();
            groups_.RefreshGrpSettingsTable();
        }))
        return;
    if (!ep.Step(9, [&] {
            // The retry count from the ini's SERIAL section, 2 when unset, follows the label text;
            // the label itself is visible only at the highest user level.
            lblAnzRetrys_->setText(t(670) + IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("RETRY"),
                                                            QStringLiteral("2"), QString(), true));
        }))
        return;
    if (!ep.Step(12, [&] { Tools().SearchLogicalDrives(); }))
        return;
    if (!ep.Step(13, [&] { Tools().SetPreview(Views().CurrentPicture()); }))
        return;
    // The simulator draws into fraSimulation_; Form_Unload detaches it again.
    if (!ep.Step(14, [&] { Comport::AttachSimulationWnd(fraSimulation_); }))
        return;
    if (!ep.Step(16, [&] {
            // Cancelling first makes the port page start from the stored choice; then the master
            // tab is built.
            ports_.cmdCancelSettings_Click();
            ports_.TabStrip_ComPortSettings_Click(PortSettings::MasterTab);
        }))
        return;
    if (!ep.Step(17, [&] {
            // A non-zero ONLINE value in the SERIAL_2 section opens port 1 during the load.
            if (ModelNumbers::CIntStrict(IniFile::GetIni(QStringLiteral("SERIAL_2"), QStringLiteral("ONLINE"),
                                                         QStringLiteral("0"), QString(), true)) != 0)
                Comport::InitComPort(1);
        }))
        return;
    if (!ep.Step(18, [&] {
            stats_.InitRS485_StatGrid();
            online_.InitOnlinemodeDependingControls();
        }))
        return;
    ep.Step(19, [&] {
        // The subscription comes last, so messages reach only a fully loaded dialog; a load that
        // stopped early never subscribes, and hooked_ stays false.
        Messages().Subscribe(this, [this](int32_t msg, intptr_t w, intptr_t l) { WindowProc(msg, w, l); });
        hooked_ = true;
        watcher_.Start();
    });
}

void frmConfig::Form_Unload() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Unload"));
    if (!ep.Step(1, [&] {
            // The watcher stops before the unsubscribe, so no device change is routed after it.
            watcher_.Stop();
            Messages().Unsubscribe(this);
            hooked_ = false;
        }))
        return;
    ep.Step(2, [] { Comport::DettachSimulationWnd(); });
    // The statistics timer is stopped whatever the steps returned.
    stats_.timBusStatistic.stop();
}

// ---- pages -----------------------------------------------------------------------------------

void frmConfig::SetTab(int16_t tab) {
    // Indices outside 0..Pages-1, and the page already current, are ignored.
    if (tab < 0 || tab >= Pages || tab == tab_)
        return;
    const int16_t previous = tab_;
    // tab_ and the strip change before the page handler runs, and that handler may call SetTab
    // again to move back.
    tab_ = tab;
    syncTabBar();
    ssConfigTab_Click(previous);
}

void frmConfig::ssConfigTab_Click(int16_t previousTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ssConfigTab_Click"));
    // Worked: a touch on page 4 coming from page 2 sets tab_ to 4. Its caption is "-", so
    // SetTab(2) follows, and that handler sees the "-" page as the previous one and returns at
    // once, leaving page 2 current without refreshing it.
    if (TabCaption(previousTab) == QLatin1String("-"))
        return;
    if (TabCaption(tab_) == QLatin1String("-")) {
        ep.Step(2, [&] { SetTab(previousTab); });
        return;
    }
    // Leaving page 1 stops the bus statistics; if that step fails, the new page is not prepared.
    if (previousTab == 1 && !ep.Step(3, [&] { stats_.timBusStatistic.stop(); }))
        return;
    ep.Step(4, [&] {
        switch (tab_) {
        case 1: stats_.StartRefresh_RS485StatisticGrid(); break;
        case 5: maintenance_.ReadErrorFile(); break;
        case 6: maintenance_.Get_DBFileSizeInfo(); break;
        case 7: printer_.SearchPrinter(); break;
        // Below level 4 the service page sends the operator back; otherwise the page just left is
        // remembered for Check_UserLevel.
        case 9:
            if (!UserAccount::CheckLevel(4)) {
                SetTab(previousTab);
                break;
            }
            pageBeforeService_ = previousTab;
            break;
        default: break;
        }
    });
}

void frmConfig::cmdBack_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdBack_Click"));
    // Returns the main window to the tab recorded in PreviousMainTab.
    ep.Step(1, [] { Host().SetMainTab(PreviousMainTab); });
}

// ---- messages --------------------------------------------------------------------------------

void frmConfig::Check_UserLevel() {
    userPage_->Check_UserLevel();
    const int level = SettingsHooks::UserLevel();
    // The retry label is visible only at MaxUserLevel.
    lblAnzRetrys_->setVisible(level == UserAccount::MaxUserLevel);
    // A step-down leaves the pages it no longer opens.
    ports_.OnUserLevel(level);
    // Worked: a step-down to level 3 on the service page entered from page 7 goes back to page 7;
    // if it was entered from page 4 or 9, it goes to page 0.
    if (tab_ == 9 && level < 4)
        SetTab(pageBeforeService_ == 9 || pageBeforeService_ == 4 ? 0 : pageBeforeService_);
}

intptr_t frmConfig::WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    switch (msg) {
    case MsgGroupColors:
        ep.Step(1, [&] { groups_.RefreshGrpColors(int(wParam), int(lParam)); });
        break;
    case MsgGroupNames:
    case MsgGroupUse:
        ep.Step(2, [&] {
            const int first = int(wParam);
            // wParam 0 stands for every group, 0 to 8; any other value refreshes only that group,
            // so 3 gives 3..3.
            const int last = wParam == 0 ? int(wParam) + 8 : int(wParam);
            if (msg == MsgGroupNames)
                groups_.RefreshGrpNames(first, last);
            else
                groups_.RefreshGrpUse(first, last);
        });
        break;
    case MsgSearchPrinter:
        ep.Step(3, [&] { printer_.SearchPrinter(); });
        break;
    case MsgTempUnit:
        ep.Step(4, [&] { groups_.RefreshGrpUnit(); });
        break;
    case MsgUserLogin:
        ep.Step(5, [&] { Check_UserLevel(); });
        break;
    case MsgZoneCount:
        ep.Step(6, [&] { stats_.InitRS485_StatGrid(); });
        break;
    case MsgToolChanged:
        // The tools page is updated only after the caption step succeeded.
        if (!ep.Step(8, [&] { maintenance_.SetCurrentToolCaption(); }))
            break;
        ep.Step(9, [&] { Tools().ShowActiveTool(); });
        break;
    case MsgOnlineMode:
        ep.Step(10, [&] { online_.InitOnlinemodeDependingControls(); });
        break;
    case DeviceWatcher::WmDeviceChange:
        ep.Step(11, [&] {
            // Only arrivals and completed removals count; other device events are ignored.
            if (wParam != DeviceWatcher::DeviceArrival && wParam != DeviceWatcher::DeviceRemoveComplete)
                return;
            // A volume change searches the drives again, and an arriving port rebuilds the current
            // port tab even though the tab is unchanged. A removed port calls the bus library's
            // slave-port setter with all zeros.
            if (lParam == DeviceWatcher::TypeVolume)
                Tools().SearchLogicalDrives();
            else if (lParam == DeviceWatcher::TypePort && wParam == DeviceWatcher::DeviceArrival)
                ports_.TabStrip_ComPortSettings_Click(ports_.SelectedTab(), true);
            else if (lParam == DeviceWatcher::TypePort)
                Bus().KVZ485_SetSlavePortEx(0, 0, 0, 0, 0, 0);
        });
        break;
    default:
        break;  // MsgLanguage and everything else: nothing here
    }
    // The result is 0 for every message.
    return 0;
}

// ---- touches on labels, typing into the command line ---------------------------------------------

bool frmConfig::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == Text1_ && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter hands the line to the terminal as code 13 and is not typed into the
        // field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            terminal_.Text1 = Text1_->text();
            terminal_.Text1_KeyPress(13);
            return true;
        }
        const QString text = key->text();
        // A printable character goes through the terminal, which returns the character to insert;
        // other keys, such as backspace or the arrows, reach the line edit as usual.
        if (text.size() == 1 && text[0].unicode() >= 0x20) {
            const int c = terminal_.Text1_KeyPress(text[0].unicode());
            Text1_->insert(QString(QChar(char16_t(c))));
            return true;
        }
        return false;
    }
    if (watched == Text1_ && type == QEvent::MouseButtonRelease) {
        // A touch opens the on-screen keyboard, as on every text field.
        if (Text1_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            terminal_.Text1_Click();
        // Every release on the field is consumed, whether or not it lies inside the field.
        return true;
    }
    const bool press = type == QEvent::MouseButtonPress;
    const bool dbl = type == QEvent::MouseButtonDblClick;
    const bool release = type == QEvent::MouseButtonRelease;
    // Other event types of every watched widget take the default route.
    if (!press && !dbl && !release)
        return QWidget::eventFilter(watched, event);
    for (int i = 0; i < 3; ++i) {
        // The press is consumed, so the radio button never switches by itself; only an enabled one
        // reaches the model.
        if (watched == optLanguage_[size_t(i)] && press) {
            if (optLanguage_[size_t(i)]->isEnabled())
                maintenance_.optLanguage_MouseDown(i);
            return true;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (watched == lblSeitenrand_[size_t(i)] || watched == lblText_[size_t(i)]) {
            // A double touch arrives as press, release, double click: the press selects the margin
            // and the double click opens the keypad. Releases are consumed.
            if (press)
                printer_.lblSeitenrand_Click(i);
            else if (dbl)
                printer_.lblSeitenrand_DblClick(i);
            return true;
        }
    }
    if ((watched == lblColorPrint_[0] || watched == lblColorPrint_[1]) && press) {
        printer_.lblColorPrint_Click();
        return true;
    }
    if (watched == Frame4_ && (press || dbl)) {
        printer_.Frame4_Click();
        return true;
    }
    if (watched == imgStartCalibTouch_ || watched == lblStartCalibTouch_) {
        // The pressed state follows the touch: a press or double click sets it, the release clears
        // it, and the page is redrawn each time. Calibration starts only on the press.
        maintenance_.CalibrationPressed = press || dbl;
        showService();
        if (press)
            maintenance_.doCalibrateTouchSreen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
