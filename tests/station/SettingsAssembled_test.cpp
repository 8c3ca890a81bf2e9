// The settings dialog and the tools page inside the assembled station: the
// program's own start with the real main window and every page, the bus
// library of the build and the simulator it starts. A temporary folder
// stands for a memory stick.

#include "support/StationSupport.h"

#include "EndStation.h"

#include "devices/Model.h"
#include "frame/MessageDispatcher.h"
#include "frame/StationHooks.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/SettingsApi.h"
#include "mainwindow/StatusSink.h"
#include "mainwindow/ToolsApi.h"
#include "platform/Volumes.h"
#include "settings/SettingsHooks.h"
#include "settings/frmConfig.h"
#include "station/mMain.h"
#include "tools/Drives.h"
#include "tools/ToolsModel.h"
#include "tools/ToolsPage.h"
#include "touch/uOptionBox.h"
#include "users/LoginMessages.h"
#include "users/TextEntry.h"
#include "users/UserAccount.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <deque>
#include <memory>

using namespace kvztest;

namespace {

// Passwords typed at the login, in order.
class TypedPasswords : public UserAccount::TextEntry {
public:
    // Always declines, so only password prompts are answered by this entry.
    bool Keyb(const QString&, const QString&, QString&, bool) override { return false; }
    // Hands out the queued passwords front first, one per prompt; with an empty queue it returns
    // false and leaves text untouched.
    bool KeybPW(const QString&, QString& text) override {
        if (typed.empty())
            return false;
        text = typed.front();
        typed.pop_front();
        return true;
    }
    std::deque<QString> typed;
};

// What an operator sees of a page: its visible controls, each with its
// place in the dialog. Containers (frames, plain widgets) are looked into,
// controls are not.
struct Control {
    QWidget* widget;
    QRect rect;  // in the dialog's co-ordinates
};

// Decides whether collect records a widget or looks inside it.
bool isControl(QWidget* w) {
    // A plain frame with a visible border is a control of its own (the
    // simulator's frame); without one it only holds others.
    if (auto* f = qobject_cast<QFrame*>(w); f && f->metaObject() == &QFrame::staticMetaObject)
        return f->frameShape() != QFrame::NoFrame;
    // QLabel and QAbstractScrollArea derive from QFrame, so they reach this list only because the
    // exact-class test above leaves them out. Any other widget kind, group boxes included, counts
    // as a container.
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QLabel*>(w) ||
           qobject_cast<uChoiceBox*>(w);
}

// Walks the children depth first, in child order, and appends each visible control with its
// rectangle in the dialog's co-ordinates.
void collect(QWidget* dialog, QWidget* parent, std::vector<Control>& out) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isVisible is false under any hidden ancestor as well, so a hidden container drops out
        // with everything beneath it.
        if (!w || !w->isVisible())
            continue;
        if (isControl(w)) {
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull())
                continue;  // an empty label draws nothing
            // mapTo gives the control's top left relative to the dialog, so controls from nested
            // containers can be compared with one another and with dialog->rect().
            out.push_back({w, QRect(w->mapTo(dialog, QPoint(0, 0)), w->size())});
            // A control's own children, such as a combo box's inner parts, are never visited;
            // otherwise they would be reported as overlapping their parent.
            continue;
        }
        collect(dialog, w, out);
    }
}

// Builds the name used in failure messages: the object name, or the class name when unset, plus
// the caption of a button or label in quotes, e.g. QPushButton "OK".
QString nameOf(const QWidget* w) {
    QString n = w->objectName();
    if (n.isEmpty())
        n = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        n += " \"" + b->text() + "\"";
    else if (auto* l = qobject_cast<const QLabel*>(w))
        n += " \"" + l->text() + "\"";
    return n;
}

// The caption of a control that does not fit it.
QString clippedCaption(QWidget* w) {
    // The text is measured without a width limit (the 10000 box), then the icon with a 4 px gap
    // and margins of 8 px across and 4 px down are added. Example: text 60 px wide with a 16 px
    // icon needs 60 + 20 + 8 = 88 px.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const QRect need = b->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignCenter, b->text());
        if (need.width() + icon + 8 > b->width() || need.height() + 4 > b->height())
            return nameOf(w);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // Check boxes and radio buttons go by their size hint, with 4 px of slack allowed on the
        // height only.
        if (w->sizeHint().width() > w->width() || w->sizeHint().height() > w->height() + 4)
            return nameOf(w);
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
        // A label is measured at its own width with its alignment and word wrap, so a wrapping
        // label fails only by height, a single-line one also by width.
        const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 10000),
                                                          int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0),
                                                          l->text());
        if (need.height() > l->height() || (!l->wordWrap() && need.width() > l->width()))
            return nameOf(w);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        // A group box title needs its text width plus 16 px.
        if (g->fontMetrics().horizontalAdvance(g->title()) + 16 > g->width())
            return nameOf(w);
    }
    // An empty result means the caption fits; widget kinds not handled above always pass.
    return {};
}

// One station is started for the whole suite and shared by every test through the static members.
// Each test therefore leaves it logged out, with no reports pending.
class AssembledStation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        App();
        // Created on the heap here and deleted in TearDownTestSuite, after EndStation has run.
        dirs = new StationDirs;
        stick = new QTemporaryDir;
        ResetProgramState();
        MainState::Reset();
        answers = new Answers;
        // Registered before Main, so every password prompt of the station is answered from the
        // queue.
        UserAccount::SetTextEntry(&passwords);
        // The program folder's workdir.ini points the station at the work folder, whose kvz.ini
        // and tool settings are written before the start.
        ASSERT_TRUE(WriteAll(dirs->program + "/workdir.ini",
                             ("[Options]\r\nWorkDirPath=" + dirs->work + "\r\n").toUtf8()));
        ASSERT_TRUE(WriteAll(dirs->work + "/kvz.ini",
                             "[SERIAL]\r\nCOMTYPE=3\r\n[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n"));
        // Zones 1 to 15 in group 1, so that the group's edits show on the zones.
        QByteArray settings;
        for (int z = 1; z <= 15; ++z)
            settings += QStringLiteral("[ZONE_%1]\r\nGROUP=1\r\n").arg(z, 3, 10, QLatin1Char('0')).toUtf8();
        ASSERT_TRUE(WriteAll(dirs->work + "/TOOLS/STANDARD/SETTINGS.INI", settings));
        // The work folder is listed as a fixed drive and the temporary folder as a removable one,
        // so the tools page offers both as drives.
        Volumes::SetTable(QList<Volume>{{dirs->work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed},
                                        {stick->path() + "/", "/dev/sdb1", "vfat", VolumeKind::Removable}});
        // Every drive reports the same space figures, whatever its path.
        Drives::SetSpaceSource([](const QString&) { return Drives::Space{250'000'000'000LL, 80'000'000'000LL}; });
        // Exit requests become no-ops, so an exit path of the program cannot end the test run.
        mMain::SetProcessExit([](int) {});
        mMain::SetProgramFolder(dirs->program);
        // On failure the collected reports are printed with the assertion.
        ASSERT_TRUE(mMain::Main()) << answers->ReportsText();
        form = dynamic_cast<MainWindow*>(main_form());
        ASSERT_NE(form, nullptr);
        form->show();
        // Waits up to 10000 ms until zone 1's value is no longer -10024, before any test runs.
        ASSERT_TRUE(WaitFor([] { return Zones(1).Istwert() != -10024; }, 10000));
    }
    // The station is ended first, while its hooks are still in place; the objects are deleted only
    // after every hook pointing at them is reset.
    static void TearDownTestSuite() {
        EndStation();
        SettingsHooks::Reset();
        UserAccount::SetTextEntry(nullptr);
        UserAccount::SetMessageHooks({}, {});
        Volumes::SetTable(std::nullopt);
        Drives::SetSpaceSource({});
        delete answers;
        delete stick;
        delete dirs;
    }
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        // Messages and the answer callback are per test; reports are checked and cleared in
        // TearDown.
        answers->messages.clear();
        answers->onMessage = {};
    }
    void TearDown() override {
        // A test must finish without reports. Logging in at level 0 queues no password and drops
        // the level for the next test.
        EXPECT_TRUE(answers->reports.empty()) << answers->ReportsText();
        answers->reports.clear();
        LogIn(0);
    }

    static frmConfig* Dialog() { return qobject_cast<frmConfig*>(Settings().Dialog()); }
    // Several passes of event processing, so events posted while handling others also run; nothing
    // here waits on time.
    static void Settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The level with its password typed at the login.
    static bool LogIn(int level) {
        // Level 4 gets one password, levels 2 and 3 another, lower levels none. Assigning replaces
        // the queue, so a password left unused by an earlier login never reaches a later prompt.
        if (level == 4)
            passwords.typed = {QStringLiteral("quorbel")};
        else if (level >= 2)
            passwords.typed = {QStringLiteral("47")};
        // Settle lets the status bar and the dialog react to the new level before the result is
        // returned.
        const bool done = UserAccount::TryChangeUserLevel(uint8_t(level));
        Settle();
        return done;
    }
    // Enters the settings from a main tab.
    static void EnterSettingsFrom(int16_t tab) {
        // Visiting the given tab first makes it the tab the settings are entered from, which picks
        // the page the dialog opens on: 8 from the trend tab, 6 from alarms, 5 from the overview.
        form->SetMainTab(tab);
        Settle();
        form->SetMainTab(TabSettings);
        Settle();
    }

    static inline StationDirs* dirs = nullptr;
    static inline QTemporaryDir* stick = nullptr;
    static inline Answers* answers = nullptr;
    static inline TypedPasswords passwords;
    static inline MainWindow* form = nullptr;
};

// Level 4 is needed so that the service page 9 can be shown.
TEST_F(AssembledStation, EveryPageFitsThePageAreaWithItsCaptionsWhole) {
    EnterSettingsFrom(TabTrend);
    frmConfig* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Tab(), 8);
    EXPECT_EQ(dialog->geometry(), form->PageArea());

    ASSERT_TRUE(LogIn(4));
    // The longest name a group takes, in wide letters.
    SettingsHooks::SetKeyboard([](const QString&, const QString&, QString& entered) {
        entered = QString(20, QLatin1Char('W'));
        return true;
    });
    // The rename goes through the keyboard hook set just above and stores 20 wide letters, the
    // longest name a group takes.
    dialog->Groups().changeGroupName(8);
    Settle();
    SettingsHooks::SetKeyboard({});
    ASSERT_EQ(GroupInfos(8).name, QString(20, QLatin1Char('W')));
    auto* tools = qobject_cast<ToolsPage*>(Tools().ToolsPage());
    ASSERT_NE(tools, nullptr);
    struct Shown {
        int page;
        bool toolContents;
    };
    // Page 3 is checked twice, once with the tool overview and once with the first tool's
    // contents; page 4 is left out.
    for (const Shown s : {Shown{0, false}, Shown{1, false}, Shown{2, false}, Shown{3, false}, Shown{3, true},
                          Shown{5, false}, Shown{6, false}, Shown{7, false}, Shown{8, false}, Shown{9, false}}) {
        Settings().SetConfigTab(int16_t(s.page));
        if (s.page == 3) {
            if (s.toolContents)
                tools->Model().lvwTools_ItemDblClick(tools->Model().lvwTools.At(0).key);
            else
                tools->Model().cmdToolOverview_Click();
        }
        Settle();
        ASSERT_EQ(dialog->Tab(), s.page);
        std::vector<Control> controls;
        collect(dialog, dialog->Page(s.page), controls);
        ASSERT_FALSE(controls.empty()) << s.page;
        // The dialog's own rectangle starts at 0,0, matching the co-ordinates collect stores.
        const QRect area = dialog->rect();
        // Each pair of controls is compared once (j > i), so one overlap is reported once.
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            EXPECT_TRUE(area.contains(a.rect)) << "page " << s.page << ": " << nameOf(a.widget).toStdString()
                                               << " outside the page area";
            EXPECT_EQ(clippedCaption(a.widget).toStdString(), "") << "page " << s.page;
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                EXPECT_FALSE(a.rect.intersects(b.rect))
                    << "page " << s.page << ": " << nameOf(a.widget).toStdString() << " overlaps "
                    << nameOf(b.widget).toStdString();
            }
        }
        // Group boxes are looked into by collect, never recorded, so their titles are checked here
        // on their own.
        for (QGroupBox* g : dialog->Page(s.page)->findChildren<QGroupBox*>())
            if (g->isVisible())
                EXPECT_EQ(clippedCaption(g).toStdString(), "") << "page " << s.page;
    }
    // Leaves the tools page on its overview.
    tools->Model().cmdToolOverview_Click();
    // The placeholder page is never shown.
    Settings().SetConfigTab(4);
    Settle();
    EXPECT_EQ(dialog->Tab(), 9);
}

TEST_F(AssembledStation, TheBackButtonReturnsToTheMainTabLeft) {
    EnterSettingsFrom(TabAlarms);
    frmConfig* dialog = Dialog();
    EXPECT_EQ(dialog->Tab(), 6);
    Settings().SetConfigTab(2);
    Settle();
    // The back button is looked up by its object name on page 2.
    auto* back = dialog->Page(2)->findChild<QPushButton*>("cmdBack1");
    ASSERT_NE(back, nullptr);
    back->click();
    Settle();
    EXPECT_EQ(form->MainTab(), TabAlarms);
    EXPECT_FALSE(dialog->isVisible());
    // The next entry chooses the page by the tab left again.
    EnterSettingsFrom(TabOverview);
    // A new entry from the overview opens on page 5.
    EXPECT_EQ(dialog->Tab(), 5);
    EXPECT_TRUE(dialog->isVisible());
    back = dialog->Page(2)->findChild<QPushButton*>("cmdBack1");
    // Page 2 is chosen again before the click, since the dialog has just opened on page 5.
    Settings().SetConfigTab(2);
    back->click();
    Settle();
    EXPECT_EQ(form->MainTab(), TabOverview);
}

TEST_F(AssembledStation, ALoginReachesTheStatusBarAndTheDialog) {
    EnterSettingsFrom(TabOverview);
    frmConfig* dialog = Dialog();
    // The service level shows in the status bar and shows the retry count on page 1.
    ASSERT_TRUE(LogIn(4));
    EXPECT_EQ(form->StatusText(ItemLevel).toStdString(), "SERVICE");
    EXPECT_TRUE(dialog->lblAnzRetrys()->isVisibleTo(dialog->Page(1)));
    dialog->Ports().cmdSetPortSettings_Click();  // unlocks the port page
    ASSERT_TRUE(dialog->Ports().Unlocked());
    Settings().SetConfigTab(9);
    Settle();
    ASSERT_EQ(dialog->Tab(), 9);
    // Stepping down leaves the service page, locks the port page and hides
    // the retry count.
    ASSERT_TRUE(LogIn(1));
    EXPECT_NE(dialog->Tab(), 9);
    EXPECT_FALSE(dialog->Ports().Unlocked());
    EXPECT_FALSE(dialog->lblAnzRetrys()->isVisibleTo(dialog->Page(1)));
    EXPECT_NE(form->StatusText(ItemLevel).toStdString(), "SERVICE");
    // Below level 4 the service page is refused (the login cancelled).
    Settings().SetConfigTab(0);
    Settings().SetConfigTab(9);
    Settle();
    EXPECT_EQ(dialog->Tab(), 0);
}

TEST_F(AssembledStation, GroupEditsReachTheZoneConfiguration) {
    // Level 2 is enough for the group edits.
    ASSERT_TRUE(LogIn(2));
    EnterSettingsFrom(TabZoneConfig);
    frmConfig* dialog = Dialog();
    EXPECT_EQ(dialog->Tab(), 2);
    SettingsHooks::SetKeyboard([](const QString&, const QString&, QString& entered) {
        entered = QStringLiteral("Heisskanal");
        return true;
    });
    SettingsHooks::SetColourChooser([](int32_t& colour) {
        colour = 0x00336699;
        return true;
    });
    // Row 2 of the general table is group 1: column 0 opens the keyboard hook, column 1 the colour
    // chooser.
    dialog->Groups().MSFlexGrid1_Click(GroupTables::General, 2, 0);  // group 1's name
    dialog->Groups().MSFlexGrid1_Click(GroupTables::General, 2, 1);  // and its colour
    Settle();
    SettingsHooks::SetKeyboard({});
    SettingsHooks::SetColourChooser({});
    EXPECT_EQ(GroupInfos(1).name, "Heisskanal");
    EXPECT_EQ(dialog->Groups().Table(GroupTables::General).Text(2, 0), "Heisskanal");

    // The zone configuration's group boxes show the new name and colour.
    bool shown = false;
    // The box carrying the new name must carry the new colour too; if several carry the name, the
    // last one found decides.
    for (uOptionBox* box : Overview().ZoneConfigPage()->findChildren<uOptionBox*>())
        if (box->caption() == "Heisskanal")
            shown = box->BackColor() == 0x00336699u;
    EXPECT_TRUE(shown);
    // The ini cache is cleared so the values are read from the file.
    IniFile::ClearCache();
    EXPECT_EQ(Ini(ToolSettingsIni, "GROUP_001", "NAME"), "Heisskanal");
    // The colour is stored as a decimal number.
    EXPECT_EQ(Ini(ToolSettingsIni, "GROUP_001", "COLOR"), QString::number(0x00336699));
}

TEST_F(AssembledStation, OfflineAndOnlineAgainWithLiveValues) {
    EnterSettingsFrom(TabOverview);
    frmConfig* dialog = Dialog();
    Settings().SetConfigTab(1);
    Settle();
    // Every question of the station is answered with 1.
    answers->onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    dialog->OnlineMode().cmdOfflineMode_Click();
    Settle();
    EXPECT_EQ(IsOnline, 0);
    // The zone count stays 270 offline and online.
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->mainTimer()->isActive());
    EXPECT_FALSE(dialog->OnlineMode().OfflineEnabled());

    dialog->OnlineMode().cmdOnlineMode_Click();
    Settle();
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->mainTimer()->isActive());
    EXPECT_TRUE(dialog->OnlineMode().OfflineEnabled());
    // Both the first and the last zone must have values other than -10024 again within 10000 ms.
    EXPECT_TRUE(WaitFor([] { return Zones(1).Istwert() != -10024 && Zones(270).Istwert() != -10024; }, 10000));
}

TEST_F(AssembledStation, ANewToolIsActivatedAndGoesToTheStickAndBack) {
    EnterSettingsFrom(TabViews);
    EXPECT_EQ(Dialog()->Tab(), 3);
    auto* page = qobject_cast<ToolsPage*>(Tools().ToolsPage());
    ToolsModel& tools = page->Model();
    std::deque<QString> typed{QStringLiteral("neu 1")};
    // The tools page has its own keyboard hook. The queue is captured by reference, so the
    // reassignment further down feeds the next name prompt.
    tools.SetKeyboard([&typed](const QString&, const QString&, QString& entered) {
        if (typed.empty())
            return false;
        entered = typed.front();
        typed.pop_front();
        return true;
    });
    // Returns the key of the first entry with the given text, or an empty string, which the test
    // treats as not found.
    auto keyOf = [](const TileList& list, const QString& text) {
        for (const TileEntry& e : list.Entries())
            if (e.text == text)
                return e.key;
        return QString();
    };
    ASSERT_TRUE(LogIn(3));
    const QString fixed = keyOf(tools.lvwDrives, dirs->work);
    const QString removable = keyOf(tools.lvwDrives, stick->path());
    ASSERT_FALSE(fixed.isEmpty());
    ASSERT_FALSE(removable.isEmpty());

    // Created on the drive of the work directory.
    tools.lvwDrives_ItemClick(fixed);
    tools.lvwDrives.Select(fixed);
    tools.cmdNewTool_Click();
    // The name typed as "neu 1" is listed and stored in upper case.
    const QString created = keyOf(tools.lvwTools, "NEU 1");
    ASSERT_FALSE(created.isEmpty()) << answers->ReportsText();
    EXPECT_TRUE(QFileInfo(dirs->work + "/TOOLS/NEU 1").isDir());

    // Activated: the station runs on it with live values again.
    tools.lvwTools.Select(created);
    tools.cmdChange_Click();
    Settle();
    EXPECT_EQ(ActiveToolName, "NEU 1");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->mainTimer()->isActive());
    const QString active = keyOf(tools.lvwDetailDrives, "NEU 1");
    ASSERT_FALSE(active.isEmpty());
    // The active tool carries its own icon in the detail list.
    EXPECT_EQ(tools.lvwDetailDrives.Find(active)->icon, ToolsModel::IconActiveTool);
    EXPECT_TRUE(WaitFor([] { return Zones(1).Istwert() != -10024; }, 10000));

    // Out to the stick.
    answers->onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    tools.lvwDrives_ItemClick(fixed);
    // The drag data is held in a unique_ptr, which deletes it after the drop.
    std::unique_ptr<QMimeData> out(tools.lvwTools.DragData(keyOf(tools.lvwTools, "NEU 1")));
    tools.lvwDrives_OLEDragDrop(out.get(), removable);
    // The copy on the stick holds the tool's settings, not its LOGFILES folder.
    EXPECT_TRUE(QFileInfo(stick->path() + "/Tolvex 2/Tools/NEU 1/SETTINGS.INI").isFile()) << answers->ReportsText();
    EXPECT_FALSE(QFileInfo::exists(stick->path() + "/Tolvex 2/Tools/NEU 1/LOGFILES"));

    // And back under another name: the tool of that name is there.
    tools.lvwDrives_ItemClick(removable);
    // The stick holds exactly one tool, the one just copied.
    ASSERT_EQ(tools.lvwTools.Count(), 1);
    // The name prompt of the drop back is answered with a new name, because a tool named NEU 1
    // already exists on the fixed drive.
    typed = {QStringLiteral("NEU 1 ZURUECK")};
    std::unique_ptr<QMimeData> in(tools.lvwTools.DragData(tools.lvwTools.At(0).key));
    tools.lvwDrives_OLEDragDrop(in.get(), fixed);
    EXPECT_TRUE(answers->Asked(563));
    EXPECT_TRUE(QFileInfo(dirs->work + "/TOOLS/NEU 1 ZURUECK/SETTINGS.INI").isFile());
    EXPECT_FALSE(keyOf(tools.lvwDetailDrives, "NEU 1 ZURUECK").isEmpty());
    // A tool on the stick is never activated.
    tools.lvwDrives_ItemClick(removable);
    tools.lvwTools.Select(tools.lvwTools.At(0).key);
    tools.cmdChange_Click();
    EXPECT_TRUE(answers->Asked(599));
    EXPECT_EQ(ActiveToolName, "NEU 1");
}

}  // namespace
