// Showing a view, jumping between views, the live values, saving and the
// change check through the page's model.
#include "ViewsTestSupport.h"

#include <QSignalSpy>

namespace {

using namespace viewstest;

class ViewLoadTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        Zones(5).ZoneName = QString::fromUtf8("Düse1");
        Zones(5).SetGRUPPE(2);
        GroupInfos(2).UseGroup = true;
        GroupInfos(2).Farbe = 0x0000FF;      // red, as BGR
        GroupInfos(2).Textfarbe = 0xFFFFFF;
    }
};

TEST_F(ViewLoadTest, LoadBuildsLabelsTitlesAndTouchAreasAndCentresTheCanvas) {
    WriteView("001",
              "[INFO]\nANSICHT=Anlage\nSHOWTITLE=1\n"
              "[VALUE_001]\nZONE=5\nX=100\nY=50\nW=60\nH=24\nWHAT=1\n"
              "[TOUCH_001]\nBILD=002\nX=300\nY=200\nW=100\nH=80\n");
    editor.LoadBild("001");
    EXPECT_EQ(m.tag, file("BILD001.BMP"));
    EXPECT_EQ(m.name, "Anlage");
    EXPECT_EQ(m.title, "Anlage");
    EXPECT_EQ(m.canvasSize, QSize(600, 400));
    EXPECT_EQ(m.canvasLeft, 2812);
    EXPECT_EQ(m.canvasTop, 2762);
    ASSERT_EQ(m.ValueCount(), 1);
    const ValueLabel& v = m.Value(1);
    EXPECT_EQ(v.rect, QRectF(100, 50, 60, 24));
    EXPECT_EQ(v.binding.zone, 5);
    EXPECT_EQ(v.binding.what, 1);
    EXPECT_GE(v.fontSize, 7);
    EXPECT_EQ(v.caption, "");
    // A title 41 wide over a label 60 wide: 9 right of the label's left,
    // its lower edge on the label's upper edge, in the group's colours.
    EXPECT_EQ(v.title.caption, QString::fromUtf8("Düse1"));
    EXPECT_EQ(v.title.rect, QRectF(109, 34, 41, 16));
    EXPECT_EQ(v.title.back, QColor(255, 0, 0));
    EXPECT_EQ(v.title.fore, QColor(255, 255, 255));
    EXPECT_TRUE(v.title.visible);
    ASSERT_EQ(m.TouchCount(), 1);
    EXPECT_EQ(m.Touch(1).target, "002");
    EXPECT_EQ(m.Touch(1).shape, QRectF(300, 200, 95, 75));
    EXPECT_FALSE(m.Touch(1).shapeVisible);
    EXPECT_TRUE(reports.empty());

    // A canvas too high for the frame stands at 900 twips; edit mode names
    // the view with "-Setup"; hidden titles are built all the same.
    WriteView("002", "[INFO]\nANSICHT=Hoch\nSHOWTITLE=0\n[VALUE_001]\nZONE=5\n", QSize(600, 700));
    m.editMode = true;
    editor.LoadBild("002");
    EXPECT_EQ(m.canvasTop, 900);
    EXPECT_EQ(m.title, "Hoch-Setup");
    ASSERT_EQ(m.ValueCount(), 1);
    EXPECT_EQ(m.Value(1).title.caption, QString::fromUtf8("Düse1"));
    EXPECT_FALSE(m.Value(1).title.visible);
}

TEST_F(ViewLoadTest, WithoutBothFilesOrWithoutANumberThereIsNoView) {
    WriteView("001", "[INFO]\nANSICHT=Eins\n[VALUE_001]\nZONE=1\n");
    WriteBitmap("002");
    WriteIni("003", "[INFO]\nANSICHT=Drei\n");
    // A folder named like a view's prefix must not become a way to one.
    ASSERT_TRUE(QDir().mkpath(pics + "BILDx"));
    WriteBitmap("x/BILD001");
    WriteIni("x/BILD001", "[INFO]\nANSICHT=Versteckt\n[VALUE_001]\nZONE=1\n");
    const QByteArray hidden = kvztest::ReadAll(file("BILDx/BILD001.INI"));
    for (const char* number : {"002", "003", "004", "x/BILD001", "1", "", "-1"}) {
        editor.LoadBild("001");
        ASSERT_EQ(m.ValueCount(), 1);
        editor.LoadBild(QLatin1String(number));
        EXPECT_EQ(m.tag, "") << number;
        EXPECT_TRUE(m.picture.isNull()) << number;
        EXPECT_EQ(m.ValueCount(), 0) << number;
        EXPECT_EQ(m.title, "") << number;
        EXPECT_EQ(m.name, "") << number;
    }
    EXPECT_EQ(kvztest::ReadAll(file("BILDx/BILD001.INI")), hidden);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewLoadTest, TheSameViewAgainRebuildsTheElementsButKeepsItsPicture) {
    WriteView("001", "[INFO]\nANSICHT=Eins\n[VALUE_001]\nZONE=1\n");
    editor.LoadBild("001");
    const QRgb first = m.picture.pixel(0, 0);
    WriteBitmap("001", QSize(600, 400), QColor(10, 200, 10));
    WriteIni("001", "[INFO]\nANSICHT=Eins\n[VALUE_001]\nZONE=1\n[VALUE_002]\nZONE=2\n");
    editor.LoadBild("001");
    EXPECT_EQ(m.ValueCount(), 2);
    EXPECT_EQ(m.picture.pixel(0, 0), first);
}

TEST_F(ViewLoadTest, ANumberThatDoesNotConvertGoesToTheErrorDialog) {
    WriteView("001", "[INFO]\nANSICHT=Eins\n[VALUE_001]\nZONE=1\nX=links\n[VALUE_002]\nZONE=2\n");
    editor.LoadBild("001");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "main_form");
    EXPECT_EQ(reports[0].procedure, "LoadBild");
    EXPECT_EQ(reports[0].statement, 7);
    EXPECT_EQ(reports[0].number, 13);
}

TEST_F(ViewLoadTest, TouchAreasJumpByNumberOrByNameButNeverOutOfTheFolder) {
    WriteView("000", "[INFO]\nANSICHT=Haupt\n"
                     "[TOUCH_001]\nBILD=002\n[TOUCH_002]\nBILD=anlage b\n[TOUCH_003]\nBILD=Nirgends\n"
                     "[TOUCH_004]\nBILD=-1\n[TOUCH_005]\nBILD=x/BILD001\n[TOUCH_006]\nBILD=Notizen\n");
    WriteView("002", "[INFO]\nANSICHT=Zwei\n");
    WriteView("003", "[INFO]\nANSICHT=Anlage B\n");
    WriteIni("NOTES", "[INFO]\nANSICHT=Notizen\n");
    ASSERT_TRUE(QDir().mkpath(pics + "BILDx"));
    WriteBitmap("x/BILD001");
    WriteIni("x/BILD001", "[INFO]\nANSICHT=Versteckt\n");
    const struct {
        int area;
        const char* lands;  // the view shown after the touch, "" none
    } jumps[] = {{1, "Zwei"}, {2, "Anlage B"}, {3, ""}, {4, ""}, {5, ""}, {6, ""}};
    for (const auto& j : jumps) {
        editor.LoadBild("000");
        editor.lblGoto_Click(j.area);
        EXPECT_EQ(m.name, QLatin1String(j.lands)) << j.area;
        EXPECT_EQ(m.tag.isEmpty(), QLatin1String(j.lands).isEmpty()) << j.area;
    }
    // In the editor a touch does not jump.
    editor.LoadBild("000");
    m.editMode = true;
    editor.lblGoto_Click(1);
    EXPECT_EQ(m.name, "Haupt");
    // ... and a target that is no view number names no file for its caption.
    editor.showImageSetup();
    EXPECT_EQ(m.Touch(1).caption, " Zwei");
    EXPECT_EQ(m.Touch(2).caption, "");
    EXPECT_EQ(m.Touch(5).caption, "");
    EXPECT_TRUE(m.Touch(5).shapeVisible);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewLoadTest, LiveValuesOutsideTheEditorAndNotAvailableBeyondTheZoneCount) {
    WriteView("001", "[INFO]\n[VALUE_001]\nZONE=5\nWHAT=1\n[VALUE_002]\nZONE=12\n[VALUE_003]\nZONE=6\nWHAT=9\n");
    ZoneCount = 10;
    mainTab = 1;
    QSignalSpy dirty(&editor, &ViewEditor::canvasDirty);
    editor.LoadBild("001");
    ASSERT_EQ(m.ValueCount(), 3);
    EXPECT_EQ(m.Value(1).caption, QString::fromUtf8("0 °C"));
    EXPECT_EQ(m.Value(1).fore, QColor(255, 255, 0));
    EXPECT_EQ(m.Value(2).caption, "N/A");
    EXPECT_EQ(m.Value(2).back, QColor(0, 0, 0));
    EXPECT_EQ(m.Value(2).fore, QColor(128, 128, 128));
    EXPECT_FALSE(m.Value(2).bold);
    EXPECT_EQ(m.Value(3).caption, "");  // no such quantity: left as it is
    EXPECT_EQ(dirty.count(), 2);
    // Nothing changed: nothing to paint.
    dirty.clear();
    editor.RefreshValues();
    EXPECT_EQ(dirty.count(), 0);
    // The zone display writes into the label the page hands out.
    EXPECT_EQ(editor.DisplayLabel(1)->text(), QString::fromUtf8("0 °C"));
    EXPECT_EQ(editor.DisplayLabel(4), nullptr);
    // In the editor the labels keep their zone numbers.
    m.editMode = true;
    editor.showImageSetup();
    const int before = overview.displays;
    editor.RefreshValues();
    EXPECT_EQ(overview.displays, before);
    EXPECT_EQ(m.Value(1).caption, "5");
}

TEST_F(ViewLoadTest, PressesOnLabelsAndTitlesOpenTheirZoneOnlyOutsideTheEditor) {
    WriteView("001", "[INFO]\n[VALUE_001]\nZONE=25\n");
    editor.LoadBild("001");
    editor.lblMesswert_Click(1);
    editor.lblZoneTitle_Click(1);
    editor.Element_DblClick(Value(1));
    EXPECT_EQ(overview.opened, (std::vector<int>{25, 25, 25}));
    m.editMode = true;
    editor.lblMesswert_Click(1);
    editor.lblZoneTitle_Click(1);
    EXPECT_EQ(overview.opened.size(), 3u);
}

TEST_F(ViewLoadTest, SaveWritesWhatThePageShowsAndTheCheckFollowsIt) {
    WriteView("001", "[INFO]\nANSICHT=Eins\nSHOWTITLE=1\n"
                     "[VALUE_001]\nZONE=5\nX=10\nY=10\nW=60\nH=24\nWHAT=0\n"
                     "[VALUE_002]\nZONE=0\n"
                     "[VALUE_003]\nZONE=7\nX=100\nY=10\nW=60\nH=24\nWHAT=2\n");
    EditView("001");
    // The dropped unbound section makes the file differ from the page.
    EXPECT_TRUE(editor.NeedSaveChanges());
    editor.SaveBild();
    EXPECT_FALSE(editor.NeedSaveChanges());
    EXPECT_EQ(IniText("001"), "[INFO]\r\nANSICHT=Eins\r\nSHOWTITLE=1\r\n"
                              "[VALUE_001]\r\nZONE=5\r\nX=10\r\nY=10\r\nW=60\r\nH=24\r\nWHAT=0\r\n"
                              "[VALUE_002]\r\nZONE=7\r\nX=100\r\nY=10\r\nW=60\r\nH=24\r\nWHAT=2\r\n");
    // Moved away and back is no change; the titles box alone is one.
    editor.MoveObject(Value(1), 200, 100);
    EXPECT_TRUE(editor.NeedSaveChanges());
    editor.MoveObject(Value(1), 10, 10);
    EXPECT_FALSE(editor.NeedSaveChanges());
    editor.chkZonenameVisible_Click(0);
    EXPECT_TRUE(editor.NeedSaveChanges());
    editor.SaveBild();
    EXPECT_TRUE(IniText("001").contains("SHOWTITLE=0\r\n"));
    // A description gone from the disk: no question, and a save makes a new one.
    QFile::remove(file("BILD001.INI"));
    EXPECT_FALSE(editor.NeedSaveChanges());
    editor.SaveBild();
    EXPECT_TRUE(QFile::exists(file("BILD001.INI")));
    // No view: neither does anything.
    editor.LoadBild("404");
    EXPECT_FALSE(editor.NeedSaveChanges());
    editor.SaveBild();
    EXPECT_FALSE(QFile::exists(file("BILD404.INI")));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewLoadTest, TitlesFollowZoneNamesAndGroupColours) {
    WriteView("001", "[INFO]\n[VALUE_001]\nZONE=5\nX=100\nY=50\nW=60\nH=24\n[VALUE_002]\nZONE=5\n");
    editor.LoadBild("001");
    const QRectF place = m.Value(1).title.rect;
    GroupInfos(2).Farbe = 0x00FF00;
    Zones(5).ZoneName = QStringLiteral("Kanal");
    editor.RefreshTitles();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(m.Value(i).title.back, QColor(0, 255, 0)) << i;
        EXPECT_EQ(m.Value(i).title.caption, "Kanal") << i;
    }
    // The title is not moved by a new name.
    EXPECT_EQ(m.Value(1).title.rect.topLeft(), place.topLeft());
}

}  // namespace
