// The views page offscreen over the real bus library and the simulator as a
// separate process: pictures imported from a removable drive (a temporary
// folder) become views, get value labels and a touch area in the editor,
// are saved, show live values and jump between each other.
//
// With KVZ_VIEWS_SHOTS set to a folder, the test leaves screenshots of the
// live view, the overview and the editor there.
#include "ViewsTestSupport.h"
#include "support/StationSupport.h"

#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "platform/Volumes.h"
#include "views/PictureImport.h"
#include "views/ViewsPage.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QThread>

namespace {

using namespace viewstest;

const char* const kConfig =
    "[STATION]\nAmbient=21\n"
    "[DEVICE_01]\nType=KVZ III\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=220\n"
    "[DEVICE_02]\nType=KVZ III\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=235\n";
constexpr int kZones = 8;

// A picture of a mould: a plate, two heated halves and the hot runner.
QImage mouldPicture(const QString& caption, QColor plate) {
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(235, 240, 245));
    sky.setColorAt(1, QColor(190, 200, 210));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(plate);
    p.drawRect(60, 90, 520, 260);
    p.setBrush(QColor(200, 90, 60));
    p.drawRect(100, 130, 180, 180);
    p.drawRect(360, 130, 180, 180);
    p.setBrush(QColor(230, 180, 60));
    p.drawRect(290, 60, 60, 300);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 370, 640, 40), Qt::AlignCenter, caption);
    return image;
}

class ViewsSimTest : public ViewsFixture {
protected:
    static void SetUpTestSuite() {
        kvztest::App();
        rig = new ConfiguredSimulator();
        ASSERT_TRUE(rig->Start(kConfig));
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }

    void SetUp() override {
        ViewsFixture::SetUp();
        ASSERT_NE(rig, nullptr);
        DlBusLibrary* bus = &rig->bus;
        SetBus(bus);
        IsOnline = 255;
        ZoneCount = kZones;
        ASSERT_TRUE(AttachControllers(*bus, {{1, 1, 4}, {2, 1, 4}}));
        GroupInfos(0).Farbe = 0xC0C0C0;
        GroupInfos(0).Textfarbe = 0;
        Zones(5).SetGRUPPE(1);
        GroupInfos(1).UseGroup = true;
        GroupInfos(1).Farbe = 0x00A0FF;  // orange, as BGR
        GroupInfos(1).Textfarbe = 0;

        stick = root + "stick/";
        QDir().mkpath(stick);
        Volumes::SetTable(QList<Volume>{{stick, "/dev/sdb1", "vfat", VolumeKind::Removable}});
    }
    void TearDown() override {
        Volumes::SetTable(std::nullopt);
        SetBus(nullptr);
        IsOnline = 0;
        KvzModel::Reset();
        ViewsFixture::TearDown();
    }

    static void DevicePhase() {
        for (int z = 1; z <= kZones; ++z)
            Zones(z).Refresh_DDE();
    }
    static bool PhasesUntil(const std::function<bool()>& condition, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            DevicePhase();
            if (condition())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    void Shot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("KVZ_VIEWS_SHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }

    static ConfiguredSimulator* rig;
    QString stick;
};

ConfiguredSimulator* ViewsSimTest::rig = nullptr;

TEST_F(ViewsSimTest, AnImportedViewIsEditedSavedAndShownLiveAndItsTouchAreaJumps) {
    ASSERT_TRUE(mouldPicture("Werkzeug Halle", QColor(150, 160, 175)).save(stick + "Halle.bmp", "BMP"));
    ASSERT_TRUE(mouldPicture("Heisskanal Ofen", QColor(120, 150, 130)).save(stick + "Ofen.BMP", "BMP"));
    answer = 1;
    ViewsPage page;
    page.resize(ViewsPage::kWidth, ViewsPage::kHeight);
    ViewEditor& e = page.Editor();
    e.services.mainTab = [] { return 1; };
    e.services.startAnimation = [] {};
    e.services.letInputThrough = [] {};
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto settle = [&] {
        for (int i = 0; i < 20 && page.Animate(); ++i) {
        }
        QCoreApplication::processEvents();
    };
    page.Init();

    // The editor of a tool without views opens on the overview; the import
    // makes the pictures views 000 and 001.
    ASSERT_TRUE(page.SetConfig(true, false));
    ASSERT_TRUE(page.Model().overviewVisible);
    PictureImport import(e);
    ASSERT_TRUE(import.ShowDrives());
    for (auto& entry : import.entries)
        entry.checked = true;
    ASSERT_TRUE(import.Import());
    ViewModel& vm = page.Model();
    ASSERT_EQ(vm.thumbs.size(), 2u);
    const int halle = vm.thumbs[0].name == "Halle" ? 1 : 2;
    const int ofen = 3 - halle;
    settle();
    e.imgView_MouseDown(ofen, 1);
    Shot(&page, "views_overview.png");

    // Value labels for zones 1 and 5 and a touch area leading to the other view.
    e.imgView_MouseDown(halle, 1);
    e.cmdEditView_Click();
    ASSERT_EQ(vm.name, "Halle");
    const struct {
        int what;
        double x, y;
        int row;
    } labels[] = {{0, 130, 180, 0}, {1, 130, 240, 0}, {0, 390, 180, 4}, {2, 390, 240, 4}};
    for (const auto& l : labels) {
        e.CreateNewValue(l.what, l.x, l.y);
        e.lstZonename_Click(l.row);
    }
    e.CreateNewTouch(440, 20);
    e.imgPreview_Click(ofen);
    ASSERT_EQ(vm.Touch(1).target, vm.thumbs[size_t(ofen - 1)].number);
    e.Element_MouseDown(Value(3), 1, 150, 150);
    e.Element_MouseDown(Value(3), 1, 150, 150);
    settle();
    Shot(&page, "views_editor.png");

    // Leaving the editor stores the view.
    e.SetConfig(false, false);
    settle();
    EXPECT_FALSE(vm.editMode);
    const QString ini = ViewFile::DescriptionOfTag(vm.tag);
    EXPECT_TRUE(Cp1252::decode(kvztest::ReadAll(ini)).contains("[VALUE_004]\r\nZONE=5\r\n"));
    EXPECT_TRUE(Cp1252::decode(kvztest::ReadAll(ini)).contains("[TOUCH_001]\r\nBILD="));

    // Live values from the simulator.
    ASSERT_TRUE(PhasesUntil([] {
        return Zones(1).Istwert() > 0 && Zones(5).Istwert() > 0 && Zones(5).Sollwert() == 235;
    })) << Zones(1).Istwert();
    page.RefreshValues();
    EXPECT_EQ(vm.Value(1).caption, QString::number(Zones(1).Istwert()) + QString::fromUtf8(" °C"));
    EXPECT_EQ(vm.Value(2).caption, QString::fromUtf8("220 °C"));
    EXPECT_EQ(vm.Value(3).caption, QString::number(Zones(5).Istwert()) + QString::fromUtf8(" °C"));
    EXPECT_EQ(vm.Value(4).caption, QString::number(Zones(5).Stellgrad()) + " %");
    EXPECT_EQ(vm.Value(3).title.caption, "Zone 005");
    EXPECT_EQ(vm.Value(3).title.back, QColor(255, 160, 0));
    Shot(&page, "views_live.png");

    // The touch area leads to the other view, and the main view icon back.
    e.lblGoto_Click(1);
    EXPECT_EQ(vm.name, "Ofen");
    e.imgCmd_Click(0);
    EXPECT_EQ(ViewFile::NumberOfTag(vm.tag), "000");
    EXPECT_TRUE(reports.empty()) << reports.front().procedure.toStdString() << " " << reports.front().description.toStdString();
}

}  // namespace
