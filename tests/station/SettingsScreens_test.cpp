// The settings dialog as the operator sees it, with the tools page of the
// tool management and live data of the simulator: every page is drawn. With
// KVZ_SCREENSHOTS naming a folder, the pages are saved there as PNG files.

#include "PageStation.h"

#include "devices/Model.h"
#include "frame/MessageDispatcher.h"
#include "platform/Volumes.h"
#include "settings/frmConfig.h"
#include "tools/Drives.h"
#include "tools/Install.h"
#include "tools/TileListView.h"

#include <QMouseEvent>
#include "mainwindow/ToolsApi.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>

using namespace kvztest;

namespace {

TEST_F(PageStation, EveryPageIsDrawnWithLiveData) {
    // The serial section gives port type 3 with port and baud rate zero; SettingsStation's
    // new-port test expects these same three values in kvz.ini after an apply.
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\nCOMPORT=0\r\nBAUDRATE=0\r\n"));
    const QString stick = dirs.work + "/stick/";
    // Three tools go in the work folder and one export folder goes on the stick, so the list and
    // detail panes of the tools page have entries to draw.
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/STANDARD/parameter/Anfahren.rzp", "[x]"));
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/STANDARD/parameter/Produktion.rzp", "[x]"));
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/STANDARD/Wartung/index.htm", "<html/>"));
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/DECKEL 4-FACH/parameter/Deckel.rzp", "[x]"));
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/GEHAEUSE/SETTINGS.INI", "[ALLGROUPS]\r\n"));
    ASSERT_TRUE(WriteAll(stick + "Tolvex 2/Tools/EXPORT 2024/parameter/x.rzp", "[x]"));
    Volumes::SetTable(QList<Volume>{{dirs.work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed},
                                    {stick, "/dev/sdb1", "vfat", VolumeKind::Removable}});
    Drives::SetSpaceSource([](const QString&) { return Drives::Space{250'000'000'000LL, 78'000'000'000LL}; });
    Simulate();
    GoOnline();
    ASSERT_EQ(ZoneCount, 270);
    // All groups but group 6 are in use, so the groups page shows one group out of use.
    for (int g = 1; g <= 8; ++g)
        GroupInfos(g).UseGroup = g != 6;
    InstallToolsPage();

    frmConfig dialog;
    dialog.Form_Load();
    host->SendFullRefresh();
    dialog.show();
    QCoreApplication::processEvents();

    const QString folder = qEnvironmentVariable("KVZ_SCREENSHOTS");
    // The page size is checked for every tab. A PNG is written only when KVZ_SCREENSHOTS is set,
    // and the folder is created first.
    auto shoot = [&](int page, const QString& name) {
        dialog.SetTab(int16_t(page));
        // Five rounds of the event loop let posted updates reach the page before it is grabbed.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QImage image = dialog.grab().toImage();
        EXPECT_EQ(image.size(), QSize(973, 721)) << name.toStdString();
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
        }
    };
    shoot(0, "users");
    shoot(3, "tools");
    // A double touch on a tool shows its contents.
    auto* list = dialog.Page(3)->findChild<TileListView*>("lvwTools");
    ASSERT_TRUE(list);
    QString standard;
    // The key stays empty if no tile reads STANDARD; TileRect then gets an empty key.
    for (const TileEntry& e : list->List().Entries())
        if (e.text == "STANDARD")
            standard = e.key;
    const QPoint at = list->TileRect(standard).center();
    // The event carries the point both in viewport coordinates and in screen coordinates, as a
    // real double click would.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &dbl);
    // The tab leaves page 3 and comes back through shoot, so the picture shows the page after the
    // double click.
    dialog.SetTab(0);
    shoot(3, "tool-contents");
    EXPECT_TRUE(dialog.Page(3)->findChild<QWidget*>("fraToolDetail")->isVisible());
    dialog.Statistics().timBusStatistic.stop();
    shoot(1, "port");
    EXPECT_GT(dialog.Statistics().GridBusStat.Text(1, 1).toInt(), 0);
    shoot(2, "groups");
    dialog.Terminal().Text1 = "G01?KAN=";
    // The command goes into the terminal's text and into the visible field of page 9, so the
    // picture shows the line that was sent.
    dialog.Page(9)->findChild<QLineEdit*>("Text1")->setText("G01?KAN=");
    dialog.Terminal().doSendUserCmd();
    shoot(9, "service");
    EXPECT_FALSE(dialog.Terminal().Text2.isEmpty());
    shoot(7, "printer");
    shoot(5, "system");

    dialog.Form_Unload();
    // The hooks this test set are process-wide, so they are put back before the next test runs.
    SetTools(nullptr);
    Drives::SetSpaceSource({});
    Volumes::SetTable(std::nullopt);
}

}  // namespace
