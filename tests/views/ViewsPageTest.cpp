// The page's widgets offscreen: pointer events on the canvas, the toolbar
// and the trash reach the editor as its handlers expect them, and the
// canvas paints what the model holds.
#include "ViewsTestSupport.h"

#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "platform/Volumes.h"
#include "views/ImportWindow.h"
#include "views/Install.h"
#include "views/PageControls.h"
#include "views/ViewsPage.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {

using namespace viewstest;

class ViewsPageTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        answer = 1;
        page = std::make_unique<ViewsPage>();
        page->Editor().services.letInputThrough = [] {};
        page->Editor().services.startAnimation = [] {};
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override {
        page.reset();
        ViewsFixture::TearDown();
    }
    ViewModel& pm() { return page->Model(); }
    void Settle() {
        for (int i = 0; i < 20 && page->Animate(); ++i) {
        }
        QCoreApplication::processEvents();
    }
    // The centre of an element of the canvas, in canvas pixels.
    QPoint At(const ElementRef& e) const { return page->Model().Bounds(e).center().toPoint(); }
    // Drags with the left button from one widget's point to another's.
    void DragFromTo(QWidget* from, QPoint a, QWidget* to, QPoint b) {
        QTest::mouseMove(from, a);
        QTest::mousePress(from, Qt::LeftButton, {}, a);
        QTest::mouseMove(from, a + QPoint(3, 3));
        QTest::mouseMove(to, b);
        QTest::mouseRelease(to, Qt::LeftButton, {}, b);
    }

    std::unique_ptr<ViewsPage> page;
};

TEST_F(ViewsPageTest, RunModeJumpsAndOpensZonesByTouch) {
    WriteView("000", "[INFO]\nANSICHT=Haupt\n[VALUE_001]\nZONE=12\nX=300\nY=300\nW=60\nH=24\n"
                     "[TOUCH_001]\nBILD=001\nX=20\nY=20\nW=200\nH=150\n");
    WriteView("001", "[INFO]\nANSICHT=Zwei\n", QSize(500, 300));
    page->Init();
    page->LoadBild("000");
    Settle();
    ViewCanvas* canvas = page->Canvas();
    EXPECT_EQ(canvas->geometry(), QRect(2812 / 15, 2762 / 15, 600, 400));
    EXPECT_EQ(page->Title()->text(), "Haupt");
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At(Value(1)));
    EXPECT_EQ(overview.opened, std::vector<int>{12});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(pm().name, "Zwei");
    EXPECT_EQ(canvas->size(), QSize(500, 300));
    // The views interface answers for the view on show.
    EXPECT_EQ(page->CurrentPicture().size(), QSize(500, 300));
}

TEST_F(ViewsPageTest, TheEditorByPointerCreatesBindsMovesAndDeletes) {
    WriteView("000", "[INFO]\nANSICHT=Haupt\n[TOUCH_001]\nBILD=-1\nX=400\nY=250\nW=150\nH=100\n");
    page->Init();
    page->LoadBild("000");
    Settle();
    // A press and release on the editor icon is its click.
    PageIconWidget* editIcon = page->Icon(1);
    QTest::mouseClick(editIcon, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(pm().editMode);
    Settle();
    EXPECT_TRUE(page->Icon(4)->isVisible());
    EXPECT_TRUE(page->Trash()->isVisible());
    EXPECT_EQ(page->Title()->text(), "Haupt-Setup");

    // The actual-value icon dragged onto the canvas: a new label where the
    // icon's corner was held, its panel open for the zone.
    ViewCanvas* canvas = page->Canvas();
    // (QTest reads the point 0, 0 as the widget's centre.)
    DragFromTo(page->Icon(4), QPoint(1, 1), canvas, QPoint(101, 81));
    ASSERT_EQ(pm().ValueCount(), 1);
    EXPECT_EQ(pm().Value(1).rect.topLeft(), QPointF(100, 80));
    ContextPanelWidget* panel = page->Panel();
    ASSERT_TRUE(panel->isVisible());
    QListWidget* zones = panel->ZoneList();
    ASSERT_TRUE(zones->isVisible());
    EXPECT_EQ(zones->count(), 270);
    EXPECT_EQ(page->PosReadout()->text(), "100, 80");
    zones->setCurrentRow(6);
    EXPECT_EQ(pm().Value(1).binding.zone, 7);
    EXPECT_EQ(pm().Value(1).caption, "7");

    // The chosen label shows inverted on the canvas.
    const QImage shot = canvas->grab().toImage();
    EXPECT_EQ(shot.pixelColor(105, 85), QColor(15, 15, 15));  // button face 240 inverted

    // Dragged by the pointer in move mode, it moves by the pointer's travel
    // from where the drag began.
    DragFromTo(canvas, QPoint(110, 90), canvas, QPoint(160, 130));
    EXPECT_EQ(pm().Value(1).rect.topLeft(), QPointF(147, 117));
    // Resize mode: the right band widens it by half the travel.
    QTest::mouseClick(page->SizeReadout(), Qt::LeftButton);
    EXPECT_EQ(pm().kindOfAction, 1);
    const QRectF r = pm().Value(1).rect;
    const QPoint edge(int(r.right()) - 2, int(r.center().y()));
    QTest::mouseMove(canvas, edge);
    QTest::mousePress(canvas, Qt::LeftButton, {}, edge);
    QTest::mouseMove(canvas, edge + QPoint(20, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, edge + QPoint(20, 0));
    EXPECT_EQ(pm().Value(1).rect.width(), r.width() + 10);
    QTest::mouseClick(page->PosReadout(), Qt::LeftButton);
    EXPECT_EQ(pm().kindOfAction, 0);

    // The titles box.
    page->TitlesBox()->click();
    EXPECT_EQ(pm().showTitle, 0);
    EXPECT_FALSE(pm().Value(1).title.visible);

    // Onto the trash can: deleted after the question.
    DragFromTo(canvas, At(Value(1)), page->Trash(), QPoint(16, 16));
    EXPECT_EQ(pm().ValueCount(), 0);
    EXPECT_EQ(messages.back().text, "Soll dieser Messwert wirklich gelöscht werden?");
    EXPECT_FALSE(pm().trash.border);

    // An alignment line pulled from the left strip shows over the picture.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(5, 200));
    QTest::mouseMove(canvas, QPoint(60, 200));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(60, 200));
    EXPECT_TRUE(pm().align.shown);
    EXPECT_EQ(pm().align.pos, 60);
    const QColor under = QColor(90, 140, 200);
    const QColor line = canvas->grab().toImage().pixelColor(60, 300);
    EXPECT_EQ(line, QColor(192 | (255 - under.red()), 255 - under.green(), 255 - under.blue()));

    // Leaving by the editor icon asks, and "Ja" stores.
    QTest::mouseClick(page->Icon(1), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(pm().editMode);
    EXPECT_EQ(IniText("000").count("[VALUE_"), 0);
    EXPECT_EQ(IniText("000").count("SHOWTITLE=0"), 1);
}

TEST_F(ViewsPageTest, ALoginBelowTheEditorsLevelLeavesTheEditor) {
    WriteView("000", "[INFO]\nANSICHT=Haupt\n");
    page->LoadBild("000");
    page->SetConfig(true, false);
    ASSERT_TRUE(page->ViewEditMode());
    // No login at all (level 0): the editor is left at the next login message.
    Messages().Send(MsgUserLogin, 1, 0);
    EXPECT_FALSE(page->ViewEditMode());
}

TEST_F(ViewsPageTest, TheImportWindowListsChecksPreviewsAndImports) {
    const QString stick = root + "stick/";
    QDir().mkpath(stick);
    for (const char* name : {"Halle.bmp", "Ofen.BMP"}) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(QColor(30, 160, 90));
        ASSERT_TRUE(image.save(stick + QLatin1String(name), "BMP"));
    }
    Volumes::SetTable(QList<Volume>{{stick, "/dev/sdb1", "vfat", VolumeKind::Removable}});
    page->SetConfig(true, false);
    bool seen = false;
    kvztest::OnNextModal<ImportWindow>([&](ImportWindow* w) {
        seen = true;
        // The drive scan runs on the timer's first tick, after the window shows.
        ASSERT_TRUE(kvztest::WaitFor([&] { return w->Drives()->count() == 1; }, 5000));
        EXPECT_EQ(w->Roots()->count(), 2);
        EXPECT_EQ(w->windowTitle(), "Bildimport");
        QTest::mouseClick(w->PreviewButton(), Qt::LeftButton);
        EXPECT_TRUE(kvztest::WaitFor([&] { return !w->PreviewButton()->icon().isNull(); }, 5000));
        w->Roots()->item(1)->setCheckState(Qt::Checked);
        if (const QString dir = qEnvironmentVariable("KVZ_VIEWS_SHOTS"); !dir.isEmpty())
            w->grab().save(dir + "/views_import.png");
        w->ImportButton()->click();
    });
    page->Editor().imgCmd_Click(8);
    EXPECT_TRUE(seen);
    EXPECT_EQ(pm().thumbs.size(), 1u);
    EXPECT_TRUE(QFile::exists(file("BILD000.INI")));

    // No drive with pictures: the window goes and says so.
    Volumes::SetTable(QList<Volume>{});
    page->Editor().imgCmd_Click(8);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Es wurden keine zu importierenden Bilder gefunden.");
    EXPECT_EQ(messages.back().buttons, (QStringList{"", "OK", ""}));
    Volumes::SetTable(std::nullopt);
}

// The overview's three view buttons speak the station's language and show
// their whole captions ("als Hauptansicht setzen" on two lines).
TEST_F(ViewsPageTest, TheViewButtonsSpeakTheLanguageAndShowTheirWholeCaptions) {
    const char* names[3] = {"cmdEditView", "cmdSetMainView", "cmdRenameView"};
    const std::pair<int, QStringList> languages[] = {
        {1, {"Bearbeiten", "als Hauptansicht setzen", "umbenennen"}},
        {2, {"Edit", "set for main view", "change name"}},
    };
    for (const auto& [language, captions] : languages) {
        LNG_Main::SetLngId(int16_t(language));
        page->OnLanguage();
        for (int i = 0; i < 3; ++i) {
            auto* b = page->findChild<QPushButton*>(QLatin1String(names[i]));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), captions[i]);
            const QRect room = b->rect().adjusted(4, 2, -4, -2);
            const QRect used = b->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, b->text());
            EXPECT_TRUE(room.contains(used)) << b->text().toStdString();
        }
    }
    LNG_Main::SetLngId(1);
}

TEST_F(ViewsPageTest, InstallMakesThePageTheViewsOfTheStation) {
    page.reset();
    InstallViewsPage();
    ASSERT_TRUE(PageSlot<ViewsApi>::Installed());
    QWidget* p = Views().Page();
    ASSERT_NE(p, nullptr);
    InstallViewsPage();
    EXPECT_EQ(Views().Page(), p);
    // The main window may own the page: its end takes the page out of use.
    delete p;
    EXPECT_FALSE(PageSlot<ViewsApi>::Installed());
}

}  // namespace
