// The assembled station as the operator meets it: the start sequence shows
// the main window with the real pages on the real bus library and the
// simulator as a separate process. What the screen alone cannot drive (a
// removable drive, faults injected on the simulator) is driven here; touches
// go to the widget under the given point of the main window.

#include "support/StationSupport.h"

#include "EndStation.h"

#include "alarms/AlarmPage.h"
#include "devices/kvzDatabase.h"
#include "frame/AccessGate.h"
#include "frame/MessageDispatcher.h"
#include "frame/StationHooks.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/ViewsApi.h"
#include "platform/Volumes.h"
#include "station/mMain.h"
#include "touch/frmKeyboardNUM.h"
#include "trend/TrendPage.h"
#include "views/ImportWindow.h"
#include "views/ViewEditor.h"
#include "views/ViewsPage.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace kvztest;

namespace {

QByteArray LocalSearch() { return "[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n"; }

class AssembledStation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        App();
        dirs = new StationDirs;
        // The station finds the simulator answering in its runtime folder and
        // uses it; the test keeps its control channel.
        sim = new SimulatorProcess;
        ASSERT_TRUE(sim->Start());
        ResetProgramState();
        MainState::Reset();
        answers = new Answers;
        ASSERT_TRUE(WriteAll(dirs->program + "/workdir.ini", ("[Options]\r\nWorkDirPath=" + dirs->work + "\r\n").toUtf8()));
        ASSERT_TRUE(WriteAll(dirs->work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\n" + LocalSearch()));
        mMain::SetProcessExit([](int) {});
        mMain::SetProgramFolder(dirs->program);
        ASSERT_TRUE(mMain::Main()) << answers->ReportsText();
        form = dynamic_cast<MainWindow*>(main_form());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(ZoneCount, 270);
        ASSERT_TRUE(WaitFor([] { return Zones(1).Istwert() > 0 && Zones(270).Istwert() > 0; }, 15000));
        // The operator has logged in with every level.
        UserAccount::SetAccessGate(nullptr);
    }
    static void TearDownTestSuite() {
        EndStation();
        delete answers;
        delete sim;
        delete dirs;
        answers = nullptr;
        sim = nullptr;
        dirs = nullptr;
        form = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        answers->messages.clear();
    }
    void TearDown() override { EXPECT_TRUE(answers->reports.empty()) << answers->ReportsText(); }

    // A touch at a point of the main window: press and release on the
    // widget that is shown there.
    static void Touch(QPoint at) {
        QWidget* w = form->childAt(at);
        ASSERT_NE(w, nullptr) << at.x() << "," << at.y();
        const QPoint local = w->mapFrom(form, at);
        QTest::mouseClick(w, Qt::LeftButton, {}, local);
        QCoreApplication::processEvents();
    }
    static void ShowTab(int tab) {
        form->SetMainTab(int16_t(tab));
        QCoreApplication::processEvents();
    }
    static QWidget* ShownPage() {
        for (QWidget* p : {Overview().OverviewPage(), Views().Page(), Trend().Page(), Alarms().AlarmPage(),
                           Parameters().Page(), Overview().ZoneConfigPage(), Alarms().DiagnosisPage()})
            if (p && p->isVisible())
                return p;
        return nullptr;
    }
    // Every control the page shows lies inside the page area (contents of
    // scrolling lists excepted).
    static std::vector<std::string> CutOff(QWidget* page) {
        std::vector<std::string> cut;
        const QRect area(QPoint(0, 0), page->size());
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(page) || w->isWindow())
                continue;
            bool scrolled = false;
            for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
                if (auto* s = qobject_cast<QAbstractScrollArea*>(p); s && s->viewport()->isAncestorOf(w))
                    scrolled = true;
            if (scrolled)
                continue;
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            if (!area.contains(r))
                cut.push_back((w->metaObject()->className() + QStringLiteral(" ") + w->objectName() +
                               QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()))
                                  .toStdString());
        }
        return cut;
    }

    static StationDirs* dirs;
    static SimulatorProcess* sim;
    static Answers* answers;
    static MainWindow* form;
};

StationDirs* AssembledStation::dirs = nullptr;
SimulatorProcess* AssembledStation::sim = nullptr;
Answers* AssembledStation::answers = nullptr;
MainWindow* AssembledStation::form = nullptr;

TEST_F(AssembledStation, EveryPageFitsThePageAreaBesideTheTabStrip) {
    const QRect area = form->PageArea();
    for (int tab = 0; tab <= 6; ++tab) {
        ShowTab(tab);
        QWidget* page = ShownPage();
        ASSERT_NE(page, nullptr) << "tab " << tab;
        EXPECT_EQ(page->size(), area.size()) << "tab " << tab;
        const auto cut = CutOff(page);
        EXPECT_TRUE(cut.empty()) << "tab " << tab << ": " << cut.size() << " controls cut off, first " << cut.front();
    }
    // The parameter page's zone page: its group boxes and its frames side by
    // side, none over another.
    ShowTab(4);
    ASSERT_EQ(Parameters().LeftTab(), 3);
    QWidget* page = Parameters().Page();
    std::vector<QRect> frames;
    for (const char* name : {"fraTuning", "sspZoneFaceplate"})
        if (QWidget* w = page->findChild<QWidget*>(name))
            frames.push_back(QRect(w->mapTo(page, QPoint(0, 0)), w->size()));
    for (QGroupBox* g : page->findChildren<QGroupBox*>())
        if (g->isVisibleTo(page) && g->objectName() != "fraTuning")
            frames.push_back(QRect(g->mapTo(page, QPoint(0, 0)), g->size()));
    ASSERT_GE(frames.size(), 4u);  // faceplate, tuning, boost and standby, outputs
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " and " << j;
    QWidget* bar = page->findChild<QWidget*>("ZoneChoiceBar3");
    ASSERT_NE(bar, nullptr);
    for (int box = 0; box <= 9; ++box) {
        QWidget* b = bar->findChild<QWidget*>(QStringLiteral("chkGroup%1").arg(box));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << "box " << box;
        EXPECT_GE(b->width(), 80) << "box " << box;
    }
    ShowTab(0);
}

TEST_F(AssembledStation, TheTrendDrawsLiveLinesOfTheZonesWithoutAGroupFromTheStart) {
    // The load ticks the box of the zones without a group.
    const ZoneChoiceBoxes boxes = Overview().ZoneChoiceState(ChoiceTrend);
    EXPECT_EQ(boxes.value[0], 1);
    ShowTab(2);
    auto* trend = dynamic_cast<trend::TrendPage*>(Trend().Page());
    ASSERT_NE(trend, nullptr);
    EXPECT_GT(trend->Model().TrendLineCount, 0);
    // Scaling offered for the lines shown.
    EXPECT_TRUE(trend->FrameScalemode->isVisibleTo(trend));
    // New points of the lines come in at the right edge of the chart.
    auto linePixels = [trend] {
        const QImage img = trend->Chart().Fore();
        int n = 0;
        for (int x = img.width() - 20; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                n += c.green() > 150 && c.red() < 100 && c.blue() < 100;
            }
        return n;
    };
    EXPECT_TRUE(WaitFor([&] { return linePixels() > 10; }, 15000)) << linePixels();
    ShowTab(0);
}

TEST_F(AssembledStation, TheTrendOfOneZoneIsExportedToARemovableDrive) {
    QTemporaryDir stick;
    Volumes::SetTable(QList<Volume>{{QDir::rootPath(), "/dev/sda1", "ext4", VolumeKind::Fixed},
                                    {stick.path(), "/dev/sdb1", "vfat", VolumeKind::Removable}});
    ShowTab(2);
    auto* trend = dynamic_cast<trend::TrendPage*>(Trend().Page());
    ASSERT_NE(trend, nullptr);
    // One zone through the single-zone box of the trend's zone choice.
    auto* single = trend->findChild<QPushButton*>("chkSingleZone0");
    ASSERT_NE(single, nullptr);
    OnNextModal<frmKeyboardNUM>([](frmKeyboardNUM* k) {
        for (int i = 0; i < 3; ++i)
            k->cmdBackSpace()->click();
        k->NumerischeTaste(5)->click();
        k->cmdOK()->click();
    });
    QTest::mouseClick(single, Qt::LeftButton);
    EXPECT_EQ(Overview().ZoneSelection(ChoiceTrend).Count, 1);
    EXPECT_EQ(trend->Model().TrendLineCount, 1);
    trend->optMode[1]->setChecked(true);
    QString told;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    trend->imgTrendCommand_Click(3);
    const QStringList sheets = QDir(stick.path()).entryList({"*.xls"}, QDir::Files);
    ASSERT_EQ(sheets.size(), 1) << told.toStdString();
    EXPECT_GT(QFileInfo(stick.filePath(sheets[0])).size(), 100);
    // Back to live and to the zones without a group.
    trend->optMode[0]->setChecked(true);
    QTest::mouseClick(single, Qt::LeftButton);
    EXPECT_GT(trend->Model().TrendLineCount, 1);
    Volumes::SetTable(std::nullopt);
    ShowTab(0);
}

TEST_F(AssembledStation, TheAlarmListShowsTheAlarmsOfEveryZoneAsTheyCome) {
    ShowTab(3);
    const ZoneChoice& all = Overview().ZoneSelection(ChoiceAlarms);
    EXPECT_EQ(all.Count, ZoneCount);
    ASSERT_EQ(sim->Control("FAULT 13 15 SENSORBREAK\n").rfind("OK", 0), 0u);
    auto* page = dynamic_cast<AlarmPage*>(Alarms().AlarmPage());
    ASSERT_NE(page, nullptr);
    QAbstractItemModel* rows = page->Grid()->model();
    auto shows = [rows](const QString& source) {
        for (int r = 0; r < rows->rowCount(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->index(r, c).data().toString() == source)
                    return true;
        return false;
    };
    // Controller 13 is the third cabinet's master: its channel 15 is zone 195.
    EXPECT_TRUE(WaitFor([&] { return shows(Zones(195).ZoneName); }, 10000));
    ASSERT_EQ(sim->Control("FAULT 13 15 SENSORBREAK 0\n").rfind("OK", 0), 0u);
    ShowTab(0);
}

TEST_F(AssembledStation, ATouchOnAPlateOpensTheFaceplateWhereATypedSetpointReachesTheZone) {
    ShowTab(0);
    // The detail view in zone order: zone 3 is the third plate of the first row.
    QWidget* overview = Overview().OverviewPage();
    const QPoint plate = overview->mapTo(form, QPoint(overview->width() - 925 + 46 + 2 * 56 + 20, 40));
    Touch(plate);
    ASSERT_EQ(form->MainTab(), 4);
    EXPECT_EQ(Parameters().LeftTab(), 3);
    EXPECT_EQ(Overview().FaceplateTitle(), Zones(3).ZoneName);

    bool typed = false;
    OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* k) {
        typed = true;
        k->cmdBackSpace()->click();
        k->cmdBackSpace()->click();
        k->cmdBackSpace()->click();
        for (int digit : {2, 3, 3})
            k->NumerischeTaste(digit)->click();
        k->cmdOK()->click();
    });
    QWidget* setpoint = Parameters().Page()->findChild<QWidget*>("lblZoneVal1");
    ASSERT_NE(setpoint, nullptr);
    Touch(setpoint->mapTo(form, setpoint->rect().center()));
    EXPECT_TRUE(typed);
    EXPECT_EQ(SimulatorProcess::Field(sim->Control("ZONE 1 3\n"), "setpoint"), "233");
    EXPECT_EQ(SimulatorProcess::Field(sim->Control("ZONE 1 4\n"), "setpoint"), "220");
    // The faceplate shows it once the cycle has read it back.
    EXPECT_TRUE(WaitFor([&] { return Zones(3).Sollwert() == 233; }, 5000));
    ShowTab(0);
}

TEST_F(AssembledStation, AViewImportedFromARemovableDriveGetsValueLabelsAndShowsThemLive) {
    QTemporaryDir stick;
    QImage picture(640, 420, QImage::Format_RGB32);
    picture.fill(QColor(150, 160, 175));
    ASSERT_TRUE(picture.save(stick.filePath("Halle.bmp"), "BMP"));
    picture.fill(QColor(120, 150, 130));
    ASSERT_TRUE(picture.save(stick.filePath("Ofen.BMP"), "BMP"));
    Volumes::SetTable(QList<Volume>{{stick.path(), "/dev/sdb1", "vfat", VolumeKind::Removable}});
    ShowTab(1);
    auto* page = dynamic_cast<ViewsPage*>(Views().Page());
    ASSERT_NE(page, nullptr);
    ViewEditor& e = page->Editor();
    ASSERT_TRUE(Views().SetConfig(true, false));
    bool imported = false;
    OnNextModal<ImportWindow>([&](ImportWindow* w) {
        ASSERT_TRUE(WaitFor([&] { return w->Drives()->count() == 1 && w->Roots()->count() == 2; }, 5000));
        w->Roots()->item(0)->setCheckState(Qt::Checked);
        w->Roots()->item(1)->setCheckState(Qt::Checked);
        w->ImportButton()->click();
        imported = true;
    });
    e.imgCmd_Click(8);
    ASSERT_TRUE(imported);
    ViewModel& vm = page->Model();
    ASSERT_EQ(vm.thumbs.size(), 2u);
    const int halle = vm.thumbs[0].name == "Halle" ? 1 : 2;
    const int ofen = 3 - halle;
    e.imgView_MouseDown(halle, 1);
    e.cmdEditView_Click();
    ASSERT_EQ(vm.name, "Halle");
    // Actual value and setpoint of zone 7, and a touch area to the other view.
    e.CreateNewValue(0, 130, 180);
    e.lstZonename_Click(6);
    e.CreateNewValue(1, 130, 240);
    e.lstZonename_Click(6);
    e.CreateNewTouch(440, 20);
    e.imgPreview_Click(ofen);
    ASSERT_EQ(vm.Touch(1).target, vm.thumbs[size_t(ofen - 1)].number);
    // Leaving the editor saves the view; the main window's cycle fills it.
    // "Ja" to storing the changes.
    answers->messageAnswer = 1;
    const bool left = Views().SetConfig(false, false);
    answers->messageAnswer = 2;
    ASSERT_TRUE(left);
    ASSERT_EQ(Views().ViewValueCount(), 2);
    EXPECT_EQ(Views().Binding(1).zone, 7);
    // What the canvas shows of the two labels.
    auto caption = [&vm](int k) { return vm.Value(k).caption; };
    const QString unit = QString::fromUtf8(" °C");
    EXPECT_TRUE(WaitFor([&] {
        return caption(2) == QString::number(Zones(7).Sollwert()) + unit && caption(1).endsWith(unit) &&
               caption(1).chopped(unit.size()).toInt() > 0;
    }, 5000)) << caption(1).toStdString() << " / " << caption(2).toStdString();
    const QString before = caption(1);
    EXPECT_TRUE(WaitFor([&] { return caption(1) != before; }, 10000)) << "the actual value follows the heating zone";
    // A touch on the area shows the other view.
    QWidget* canvas = page->Canvas();
    Touch(canvas->mapTo(form, vm.Touch(1).rect.center().toPoint()));
    EXPECT_EQ(vm.name, "Ofen");
    Volumes::SetTable(std::nullopt);
    ShowTab(0);
}

}  // namespace
