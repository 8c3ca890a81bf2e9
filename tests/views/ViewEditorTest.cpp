// The editor as a controller over the model, driven with synthetic
// coordinates: element handlers take the pointer inside the element in
// twips (15 to a pixel), the canvas handlers canvas pixels.
#include "ViewsTestSupport.h"

#include "views/ViewGeometry.h"

namespace {

using namespace viewstest;

constexpr double T = 15;  // twips per pixel

class ViewEditorTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        answer = 1;  // questions answered with their first button
        WriteView("001", "[INFO]\nANSICHT=Eins\nSHOWTITLE=1\n"
                         "[VALUE_001]\nZONE=3\nX=10\nY=20\nW=65\nH=24\n"
                         "[VALUE_002]\nZONE=25\nX=200\nY=200\nW=60\nH=24\n"
                         "[TOUCH_001]\nBILD=-1\nX=0\nY=0\nW=180\nH=120\n"
                         "[TOUCH_002]\nBILD=003\nX=300\nY=100\nW=100\nH=80\n");
        EditView("001");
    }

    // A press, then left-button moves to the given pixels inside the element.
    void Press(const ElementRef& e, double x, double y) { editor.Element_MouseDown(e, 1, x * T, y * T); }
    void Hover(const ElementRef& e, double x, double y) { editor.Element_MouseMove(e, 0, x * T, y * T); }
    void Drag(const ElementRef& e, double x, double y) { editor.Element_MouseMove(e, 1, x * T, y * T); }

    void Views(int count) {
        for (int i = 0; i < count; ++i)
            WriteView(ViewFile::NumberText(i), QStringLiteral("[INFO]\nANSICHT=V%1\n").arg(i), QSize(60, 40));
        editor.CreateViewPreviews();
    }
};

TEST_F(ViewEditorTest, ChoosingShowsTheFrameAndTheReadouts) {
    EXPECT_TRUE(editor.SetFocus2(Value(1)));
    EXPECT_EQ(m.focusFrame, QRectF(10, 20, 67, 26));
    EXPECT_TRUE(m.focusVisible);
    EXPECT_EQ(m.lblPos, "10, 20");
    EXPECT_EQ(m.lblSize, "65 x 24");
    EXPECT_TRUE(editor.SetFocus2(Touch(1)));
    EXPECT_EQ(m.focusFrame, QRectF(0, 0, 178, 118));

    // The same element again: no change, readouts as they were, the frame
    // on the element's present bounds.
    m.lblPos = QStringLiteral("kept");
    m.Touch(1).rect.moveTo(5, 6);
    EXPECT_FALSE(editor.SetFocus2(Touch(1)));
    EXPECT_EQ(m.lblPos, "kept");
    EXPECT_EQ(m.focusFrame, QRectF(5, 6, 178, 118));

    // None, twice: the second is no change and still resets the readouts.
    EXPECT_TRUE(editor.SetFocus2({}));
    m.lblPos = QStringLiteral("x");
    EXPECT_FALSE(editor.SetFocus2({}));
    EXPECT_EQ(m.lblPos, "0, 0");
    EXPECT_EQ(m.lblSize, "600 x 400");
    EXPECT_FALSE(m.focusVisible);
    EXPECT_EQ(m.title, "Eins-Setup");  // on the canvas the title stays

    // A thumbnail: its own frame and its name above the picture.
    Views(1);
    m.thumbs[0].rect = QRectF(30, 40, 228, 175);
    editor.SwitchWorkingPic2(false);
    EXPECT_EQ(m.title, "Ansichten-Übersicht");
    editor.SetFocus2(Thumb(1));
    EXPECT_EQ(m.focusFrame, QRectF(29, 39, 231, 178));
    EXPECT_EQ(m.title, "V0");

    // Another element closes an open panel; the chosen one leaves it.
    editor.SetFocus2(Thumb(1));
    editor.ShowContextMenu(Thumb(1), false);
    EXPECT_TRUE(m.panel.visible);
    EXPECT_TRUE(editor.IsFocused(Thumb(1)));
    EXPECT_TRUE(m.panel.visible);
    EXPECT_FALSE(editor.IsFocused(Value(1)));
    EXPECT_FALSE(m.panel.visible);
}

TEST_F(ViewEditorTest, HoverBandsChooseTheCursorOfTheNextMove) {
    m.Touch(2).rect = QRectF(300, 100, 100, 80);
    m.Value(1).rect = QRectF(10, 20, 65, 24);
    m.kindOfAction = 1;
    const struct {
        ElementRef e;
        double x, y;
        CursorShape cursor;
    } cases[] = {
        {Touch(2), 10, 40, CursorShape::SizeWE},  {Touch(2), 90, 40, CursorShape::SizeWE},
        {Touch(2), 50, 10, CursorShape::SizeNS},  {Touch(2), 50, 70, CursorShape::SizeNS},
        {Touch(2), 50, 40, CursorShape::Arrow},   {Touch(2), 5, 5, CursorShape::SizeWE},
        {Touch(2), 15, 15, CursorShape::Arrow},   {Value(1), 4, 12, CursorShape::SizeWE},
        {Value(1), 10, 3, CursorShape::SizeNS},   {Value(1), 10, 12, CursorShape::Arrow},
        {Value(1), 61, 12, CursorShape::SizeWE},
    };
    for (const auto& c : cases) {
        Hover(c.e, c.x, c.y);
        const CursorShape got = c.e.kind == ElementKind::Touch ? m.Touch(c.e.index).cursor : m.Value(c.e.index).cursor;
        EXPECT_EQ(int(got), int(c.cursor)) << c.e.index << " at " << c.x << ", " << c.y;
    }
    m.kindOfAction = 0;
    Hover(Touch(2), 50, 40);
    EXPECT_EQ(int(m.Touch(2).cursor), int(CursorShape::SizeAll));
    m.editMode = false;
    Hover(Touch(2), 50, 40);
    EXPECT_EQ(int(m.Touch(2).cursor), int(CursorShape::Arrow));
}

TEST_F(ViewEditorTest, AResizeFollowsHalfThePointersTravelWithinItsLimits) {
    m.kindOfAction = 1;
    TouchArea& t = m.Touch(2);  // 300, 100, 100 x 80
    Hover(Touch(2), 95, 40);
    Press(Touch(2), 95, 40);
    Drag(Touch(2), 97, 40);
    EXPECT_EQ(t.rect.width(), 101);
    Drag(Touch(2), 98, 40);  // one pixel: nothing, the reference stays
    EXPECT_EQ(t.rect.width(), 101);
    Drag(Touch(2), 99, 40);
    EXPECT_EQ(t.rect.width(), 102);
    EXPECT_EQ(m.lblSize, "97 x 75");
    EXPECT_EQ(t.shape, QRectF(300, 100, 97, 75));
    EXPECT_EQ(m.focusFrame, t.shape);
    Drag(Touch(2), 95, 40);  // back to the left: narrower, whatever band
    EXPECT_EQ(t.rect.width(), 100);
    // Down to the smallest width and not below; refused travel is not kept.
    Drag(Touch(2), 15, 40);
    EXPECT_EQ(t.rect.width(), 60);
    Drag(Touch(2), 13, 40);
    EXPECT_EQ(t.rect.width(), 60);
    Drag(Touch(2), 15, 40);
    EXPECT_EQ(t.rect.width(), 61);
    // The right edge may not reach the canvas's edge.
    t.rect = QRectF(300, 100, 299, 80);
    Drag(Touch(2), 17, 40);
    EXPECT_EQ(t.rect.width(), 299);

    // A value label: 5-pixel bands, at least 45 x 20, its font refitted.
    ValueLabel& v = m.Value(2);  // 200, 200, 60 x 24
    const QRectF title = v.title.rect;
    Hover(Value(2), 30, 22);
    Press(Value(2), 30, 22);
    ASSERT_EQ(int(v.cursor), int(CursorShape::SizeNS));
    Drag(Value(2), 30, 40);
    EXPECT_EQ(v.rect.height(), 33);
    EXPECT_EQ(m.lblSize, "60 x 33");
    EXPECT_EQ(m.focusFrame, QRectF(200, 200, 62, 35));
    const int bigger = v.fontSize;
    Drag(Value(2), 30, 20);
    EXPECT_EQ(v.rect.height(), 23);
    Drag(Value(2), 30, 12);
    EXPECT_EQ(v.rect.height(), 23);  // 19 would be below 20
    Drag(Value(2), 30, 10);
    EXPECT_EQ(v.rect.height(), 22);
    EXPECT_LT(v.fontSize, bigger);
    // Its title stays where it was until the next move.
    EXPECT_EQ(v.title.rect, title);
}

TEST_F(ViewEditorTest, MoveObjectClampsSnapsAndCarriesTheCompanions) {
    const struct {
        double x, y;
        QPointF to;
    } moves[] = {{-20, 5, {0, 5}}, {590, 390, {535, 376}}, {100.4, 50.6, {100, 51}}};
    for (const auto& mv : moves) {
        editor.MoveObject(Value(1), mv.x, mv.y);
        EXPECT_EQ(m.Value(1).rect.topLeft(), mv.to) << mv.x;
    }
    EXPECT_EQ(m.lblPos, "100, 51");
    editor.MoveObject(Touch(2), 40, 50);
    EXPECT_EQ(m.Touch(2).shape, QRectF(40, 50, 95, 75));
    // An element wider than the canvas ends flush on the right.
    m.Touch(2).rect.setWidth(700);
    editor.MoveObject(Touch(2), 10, 10);
    EXPECT_EQ(m.Touch(2).rect.x(), -100);

    // Titles 30 and 31 pixels wider than the label stand 15 left of it.
    for (int wider : {30, 31}) {
        editor.services.titleSize = [wider](const QString&) { return QSizeF(65 + wider, 16); };
        editor.MoveObject(Value(1), 100, 100);
        EXPECT_EQ(m.Value(1).title.rect.topLeft(), QPointF(85, 84)) << wider;
    }

    // The snap rule against a line at 100 for an element 40 wide.
    const struct {
        long p, to;
    } snaps[] = {{90, 103}, {110, 103}, {111, 111}, {55, 63}, {85, 85}, {89, 89}, {50, 63}, {49, 49}};
    for (const auto& s : snaps)
        EXPECT_EQ(ViewEditor::SnapToLine(s.p, 40, 100), s.to) << s.p;
    // Snapped first, then clamped; the clamp wins.
    m.align = {true, false, 390};
    editor.MoveObject(Value(1), 100, 380);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(100, 376));
    m.align = {true, true, 100};
    editor.MoveObject(Value(1), 95, 300);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(103, 300));
}

TEST_F(ViewEditorTest, TheAlignmentLineIsPulledOutHeldAndPutAway) {
    editor.picZiroDidirov_MouseDown(1, 5, 200);
    EXPECT_TRUE(m.align.shown);
    EXPECT_TRUE(m.align.vertical);
    EXPECT_EQ(m.align.pos, 5);
    EXPECT_EQ(m.lblPos, "5,  -");
    editor.picZiroDidirov_MouseUp(1, 5, 200);
    EXPECT_FALSE(m.align.shown);

    editor.picZiroDidirov_MouseDown(1, 12, 200);
    editor.picZiroDidirov_MouseUp(1, 12, 200);
    EXPECT_TRUE(m.align.shown);
    EXPECT_EQ(m.align.pos, 12);
    editor.picZiroDidirov_MouseDown(1, 5, 5);  // the left strip wins the corner
    EXPECT_TRUE(m.align.vertical);

    m.align = {true, true, 100};
    const struct {
        double x;
        bool holds;
    } holds[] = {{91, true}, {90, false}, {109, true}, {110, false}};
    for (const auto& h : holds) {
        editor.picZiroDidirov_MouseDown(1, h.x, 200);
        EXPECT_EQ(m.alignGrabbed, h.holds) << h.x;
    }
    // Held, it follows the pointer up to 5 pixels before the far edge.
    editor.picZiroDidirov_MouseDown(1, 100, 200);
    editor.picZiroDidirov_MouseMove(1, 300, 200);
    EXPECT_EQ(m.align.pos, 300);
    EXPECT_EQ(m.lblPos, "300,  -");
    editor.picZiroDidirov_MouseMove(1, 595, 200);
    EXPECT_EQ(m.align.pos, 300);
    editor.picZiroDidirov_MouseMove(1, -30, 200);
    EXPECT_EQ(m.align.pos, -30);
    m.align = {true, false, 50};
    editor.picZiroDidirov_MouseDown(1, 200, 55);
    editor.picZiroDidirov_MouseMove(1, 200, 120);
    EXPECT_EQ(m.lblPos, " - , 120");

    // A right press never places it; a right release near the edge hides it.
    m.align = {};
    editor.picZiroDidirov_MouseDown(2, 5, 200);
    EXPECT_FALSE(m.align.shown);
    m.align = {true, true, 300};
    editor.picZiroDidirov_MouseUp(2, 8, 200);
    EXPECT_FALSE(m.align.shown);

    // A press on a touch area near the canvas's left edge moves the line
    // there and does not choose the area.
    m.align = {true, true, 300};
    editor.SetFocus2({});
    Press(Touch(1), 16, 60);
    EXPECT_TRUE(m.alignGrabbed);
    EXPECT_EQ(m.align.pos, 16);
    EXPECT_FALSE(m.focus);
    Drag(Touch(1), 40, 60);
    EXPECT_EQ(m.align.pos, 40);
}

TEST_F(ViewEditorTest, DropsOnElementsDependOnTheSourceAndTheMode) {
    // Resize mode: a touch area dropped on another gives it its size.
    m.kindOfAction = 1;
    editor.SetFocus2(Touch(2));
    editor.Element_DragDrop(Touch(2), Touch(1), 10 * T, 10 * T);
    EXPECT_EQ(m.Touch(2).rect, QRectF(300, 100, 180, 120));
    EXPECT_EQ(m.Touch(1).rect, QRectF(0, 0, 180, 120));
    EXPECT_EQ(m.lblSize, "180 x 120");
    EXPECT_EQ(m.Touch(2).shape, QRectF(300, 100, 175, 115));
    // ... and on the canvas or on a value label nothing.
    editor.picZiroDidirov_DragDrop(Touch(1), 400, 300);
    editor.Element_DragDrop(Value(1), Touch(1), 0, 0);
    EXPECT_EQ(m.Touch(1).rect, QRectF(0, 0, 180, 120));
    // A value label dropped on another: height, then width, font refitted.
    editor.Element_DragDrop(Value(1), Value(2), 0, 0);
    EXPECT_EQ(m.Value(1).rect, QRectF(10, 20, 60, 24));

    // The quantity icons set a label's quantity in either mode.
    for (int mode : {0, 1}) {
        m.kindOfAction = mode;
        editor.Element_DragDrop(Value(1), Icon(7), 0, 0);
        EXPECT_EQ(m.Value(1).binding.what, 3);
        EXPECT_EQ(m.Value(1).toolTip, "Heizstrom");
        m.Value(1).binding.what = 0;
    }
    // The touch-area icon on a label makes a touch area at that point.
    m.kindOfAction = 0;
    m.grabX = m.grabY = 0;
    editor.Element_DragDrop(Value(2), Icon(3), 5 * T, 6 * T);
    ASSERT_EQ(m.TouchCount(), 3);
    EXPECT_EQ(m.Touch(3).rect.topLeft(), QPointF(205, 206));

    // Move mode: a short drag that ends over the element itself moves it
    // by the pointer's travel.
    Press(Value(2), 10, 10);
    Drag(Value(2), 14, 13);
    EXPECT_EQ(m.dragging, Value(2));
    EXPECT_FALSE(m.panel.visible);
    editor.EndDrag();
    editor.Element_DragDrop(Value(2), Value(2), 20 * T, 18 * T);
    EXPECT_EQ(m.Value(2).rect.topLeft(), QPointF(206, 205));
}

TEST_F(ViewEditorTest, ReadoutsWhileSomethingIsDragged) {
    m.Value(1).rect = QRectF(100, 50, 65, 24);
    m.grabX = 4;
    m.grabY = 2;
    editor.Element_DragOver(Value(1), 150, 75);
    EXPECT_EQ(m.lblPos, "106, 53");
    editor.picZiroDidirov_DragOver(300.5, 20);
    EXPECT_EQ(m.lblPos, "296.5, 18");
    editor.imgHlp_DragOver(0, 0);
    EXPECT_TRUE(m.trash.border);
    editor.imgHlp_DragOver(0, 2);
    EXPECT_TRUE(m.trash.border);
    editor.imgHlp_DragOver(0, 1);
    EXPECT_FALSE(m.trash.border);
}

TEST_F(ViewEditorTest, IconsCreateElementsWhereTheirCornerWasHeld) {
    // Pressed at the icon's top-left pixel and dropped at (200, 100).
    editor.imgCmd_MouseDown(3, 1, 0, 0);
    EXPECT_EQ(m.dragging, Icon(3));
    editor.EndDrag();
    editor.picZiroDidirov_DragDrop(Icon(3), 200, 100);
    ASSERT_EQ(m.TouchCount(), 3);
    EXPECT_EQ(m.Touch(3).rect, QRectF(200, 100, 180, 120));
    EXPECT_EQ(m.Touch(3).target, "-1");
    EXPECT_TRUE(m.Touch(3).shapeVisible);
    EXPECT_EQ(m.focus, Touch(3));
    EXPECT_TRUE(m.panel.visible);
    EXPECT_EQ(m.panel.action, "Sprung zu:");

    // Pressed 10 pixels right and 5 down of it: the label lands at (190, 95).
    editor.imgCmd_MouseDown(5, 1, 150, 75);
    editor.picZiroDidirov_DragDrop(Icon(5), 200, 100);
    ASSERT_EQ(m.ValueCount(), 3);
    const ValueLabel& v = m.Value(3);
    EXPECT_EQ(v.rect, QRectF(190, 95, 65, 24));
    EXPECT_EQ(v.binding.zone, 0);
    EXPECT_EQ(v.binding.what, 1);
    EXPECT_EQ(v.caption, " ? ");
    EXPECT_EQ(v.back, ViewColors::kUnfinished);
    EXPECT_TRUE(v.title.visible);
    EXPECT_EQ(m.focus, Value(3));
    EXPECT_TRUE(m.panel.zoneListVisible);

    // The unfinished label blocks touch areas and is taken again for values.
    editor.picZiroDidirov_DragDrop(Icon(3), 50, 300);
    EXPECT_EQ(m.TouchCount(), 3);
    editor.picZiroDidirov_DragDrop(Icon(7), 300, 300);
    EXPECT_EQ(m.ValueCount(), 3);
    EXPECT_EQ(m.Value(3).rect.topLeft(), QPointF(290, 295));
    EXPECT_EQ(m.Value(3).binding.what, 3);
    EXPECT_EQ(m.Value(3).toolTip, "Heizstrom");
    // Once bound it is finished; then an unbound label that is not the last
    // blocks nothing.
    editor.lstZonename_Click(4);
    EXPECT_EQ(m.Value(3).binding.zone, 5);
    editor.picZiroDidirov_DragDrop(Icon(4), 400, 300);
    editor.lstZonename_Click(5);
    std::swap(m.values[2], m.values[3]);
    m.Value(3).back = ViewColors::kUnfinished;
    editor.picZiroDidirov_DragDrop(Icon(3), 10, 300);
    EXPECT_EQ(m.TouchCount(), 4);

    // Titles switched off: a new label's title is built hidden.
    editor.chkZonenameVisible_Click(0);
    editor.picZiroDidirov_DragDrop(Icon(4), 10, 10);
    EXPECT_FALSE(m.values.back().title.visible);
    // In resize mode nothing is created or moved by a drop.
    m.kindOfAction = 1;
    const int before = m.ValueCount();
    editor.picZiroDidirov_DragDrop(Value(1), 300, 300);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(10, 20));
    EXPECT_EQ(m.ValueCount(), before);
}

TEST_F(ViewEditorTest, ThirtyTouchAreasAtMost) {
    while (m.TouchCount() < 29)
        editor.CreateNewTouch(0, 0);
    editor.CreateNewTouch(10, 10);
    EXPECT_EQ(m.TouchCount(), 30);
    EXPECT_EQ(m.focus, Touch(30));
    EXPECT_TRUE(messages.empty());
    editor.CreateNewTouch(10, 10);
    EXPECT_EQ(m.TouchCount(), 30);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Maximale Anzahl der Touchbereiche erreicht");
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_EQ(messages[0].buttons, (QStringList{"", "", TextCancel}));
}

TEST_F(ViewEditorTest, DeletingMovesTheLastElementIntoTheFreedNumber) {
    for (int i = 3; i <= 4; ++i)
        editor.CreateNewValue(i - 3, 100.0 * i, 300), editor.lstZonename_Click(i * 10);
    ASSERT_EQ(m.ValueCount(), 4);
    const ValueLabel fourth = m.Value(4);
    const ValueLabel third = m.Value(3);
    editor.SetFocus2(Value(2));
    editor.imgHlp_DragDrop(0, Value(2));
    ASSERT_EQ(m.ValueCount(), 3);
    EXPECT_EQ(m.Value(2).rect, fourth.rect);
    EXPECT_EQ(m.Value(2).binding.zone, fourth.binding.zone);
    EXPECT_EQ(m.Value(2).binding.what, fourth.binding.what);
    EXPECT_EQ(m.Value(2).fontSize, fourth.fontSize);
    EXPECT_EQ(m.Value(2).caption, fourth.caption);
    EXPECT_EQ(m.Value(3).rect, third.rect);
    EXPECT_EQ(m.Value(1).binding.zone, 3);
    EXPECT_FALSE(m.focus);
    EXPECT_EQ(messages.back().text, "Soll dieser Messwert wirklich gelöscht werden?");
    editor.SaveBild();
    EXPECT_TRUE(IniText("001").contains(QStringLiteral("[VALUE_002]\r\nZONE=%1\r\n").arg(fourth.binding.zone)));

    // "Zurück": nothing deleted, the choice gone all the same.
    answer = 3;
    editor.SetFocus2(Touch(1));
    editor.imgHlp_DragDrop(0, Touch(1));
    EXPECT_EQ(m.TouchCount(), 2);
    EXPECT_FALSE(m.focus);
    answer = 1;
    editor.DeleteTouch(2);
    editor.DeleteTouch(1);
    EXPECT_EQ(m.TouchCount(), 0);
    // A toolbar icon on the trash deletes nothing.
    editor.imgHlp_DragDrop(0, Icon(4));
    EXPECT_EQ(m.ValueCount(), 3);
}

TEST_F(ViewEditorTest, TheZoneListShowsAndBindsTheLabelsZone) {
    editor.SetFocus2(Value(2));  // zone 25
    editor.ShowContextMenu(Value(2), false);
    EXPECT_EQ(m.panel.zoneRow, 24);
    EXPECT_EQ(m.panel.zoneTop, 16);
    EXPECT_TRUE(m.panel.zoneListVisible);
    EXPECT_EQ(m.panel.action, "Istwert");
    EXPECT_EQ(m.panel.zoneTag, "16");
    m.Value(2).binding.zone = 5;
    editor.SetFocus2({});
    editor.SetFocus2(Value(2));
    editor.ShowContextMenu(Value(2), false);
    EXPECT_EQ(m.panel.zoneRow, 4);
    EXPECT_EQ(m.panel.zoneTop, 0);

    // A new label starts at the row remembered from the last zone choice.
    editor.lstZonename_Click(29);
    editor.CreateNewValue(0, 300, 300);
    EXPECT_EQ(m.panel.zoneRow, -1);
    EXPECT_EQ(m.panel.zoneTop, 21);
    editor.lstZonename_Click(3);
    EXPECT_EQ(m.Value(3).caption, "4");
    EXPECT_EQ(m.Value(3).back, ViewColors::kButtonFace);
    editor.CreateNewValue(0, 400, 300);
    EXPECT_EQ(m.panel.zoneTop, 0);

    // The arrows walk the list; each step binds.
    editor.cmdScroll_Click(0);
    EXPECT_EQ(m.panel.zoneRow, -1);
    editor.cmdScroll_Click(1);
    EXPECT_EQ(m.panel.zoneRow, 0);
    EXPECT_EQ(m.Value(4).binding.zone, 1);
    editor.cmdScroll_Click(0);
    EXPECT_EQ(m.panel.zoneRow, 0);

    // Zone numbers in the editor.
    m.Value(1).binding.zone = 0;
    editor.ShowZoneNumbers(0);
    EXPECT_EQ(m.Value(1).caption, " ? ");
    EXPECT_EQ(m.Value(1).back, ViewColors::kUnfinished);
    EXPECT_EQ(m.Value(4).caption, "1");
    EXPECT_EQ(m.Value(4).fore, QColor(0, 0, 0));
}

TEST_F(ViewEditorTest, TheStripPagesThroughTheViewsAndSetsTheTarget) {
    Views(6);
    editor.SetFocus2(Touch(1));  // target "-1"
    editor.ShowContextMenu(Touch(1), false);
    auto shown = [&] {
        std::vector<int> v;
        for (size_t i = 0; i < m.strip.size(); ++i)
            if (m.strip[i].visible)
                v.push_back(int(i + 1));
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(m.panel.selectFrameVisible);
    EXPECT_EQ(m.panel.action, "Sprung zu:");
    EXPECT_FALSE(m.panel.zoneListVisible);

    // Nothing chosen: the down arrow chooses the first, which becomes the target.
    editor.cmdScroll_Click(0);
    EXPECT_EQ(m.panel.stripSelection, 0);
    editor.cmdScroll_Click(1);
    EXPECT_EQ(m.panel.stripSelection, 1);
    EXPECT_EQ(m.Touch(1).target, "000");
    EXPECT_EQ(m.Touch(1).caption, " V0");
    editor.cmdScroll_Click(0);
    EXPECT_EQ(m.panel.stripSelection, 1);
    editor.imgPreview_Click(2);
    EXPECT_EQ(m.Touch(1).target, "001");
    EXPECT_EQ(m.panel.selectFrameTop, 75 - 45 + 1230);

    // A target equal to the fifth: 3, 4 and 5 shown, the frame at the bottom.
    m.Touch(2).target = QStringLiteral("004");
    Press(Touch(2), 50, 40);  // chooses it (and closes the panel of the other)
    Press(Touch(2), 50, 40);  // opens its panel
    EXPECT_EQ(shown(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(m.panel.selectFrameTop, 75 - 45 + 2 * 1230);
    EXPECT_EQ(m.strip[4].rect.top(), 75 + 2 * 1230);
    editor.cmdScroll_Click(1);
    editor.cmdScroll_Click(1);
    EXPECT_EQ(m.panel.stripSelection, 6);
    EXPECT_EQ(m.Touch(2).target, "005");

    // The thumbnail of the main view cannot be made the main view again.
    editor.SwitchWorkingPic2(false);
    editor.imgView_MouseDown(1, 1);
    editor.imgView_MouseDown(1, 1);
    EXPECT_FALSE(m.panel.setMainEnabled);
    EXPECT_EQ(m.panel.action, "Hauptansicht:");
    editor.imgView_MouseDown(2, 1);
    EXPECT_FALSE(m.panel.visible);
    editor.imgView_MouseDown(2, 1);
    EXPECT_TRUE(m.panel.setMainEnabled);
    EXPECT_EQ(m.panel.action, "Ansicht:");
    // A second press while it is open keeps its content and places it again.
    m.panel.action = QStringLiteral("kept");
    editor.imgView_MouseDown(2, 1);
    EXPECT_EQ(m.panel.action, "kept");
}

TEST_F(ViewEditorTest, ThePanelStandsBesideItsElementWithinTheCanvas) {
    m.canvasLeft = 1320;
    m.canvasTop = 900;
    m.panel.height = 2550;
    m.Value(1).rect = QRectF(100, 150, 50, 24);
    editor.ContextMenuMove(Value(1));
    EXPECT_EQ(m.panel.left, 1320 + 15 * 230);
    EXPECT_EQ(m.panel.top, 900 + 15 * (150 + 12) - 1275);
    // Near the window's right edge it stands left of the element.
    m.canvasLeft = 5000;
    m.Value(1).rect = QRectF(560, 150, 40, 24);
    editor.ContextMenuMove(Value(1));
    EXPECT_EQ(m.panel.left, 5000 + 15 * 560 - 2055 - 1200);
    // A very wide element: at a fixed place from the window's right edge.
    m.Touch(1).rect = QRectF(0, 0, 1000, 24);
    editor.ContextMenuMove(Touch(1));
    EXPECT_EQ(m.panel.left, 15270 - 2055 - 1200);
    // At the top and the bottom the canvas bounds the panel.
    EXPECT_EQ(m.panel.top, 900);
    m.Value(1).rect = QRectF(100, 390, 50, 10);
    editor.ContextMenuMove(Value(1));
    EXPECT_EQ(m.panel.top, 900 + 400 * 15 - 2550);
}

TEST_F(ViewEditorTest, HoldingAnArrowRepeatsAfter400AndThenEvery70Milliseconds) {
    editor.SetFocus2(Value(1));
    editor.ShowContextMenu(Value(1), false);
    const int row = m.panel.zoneRow;
    editor.cmdScroll_MouseDown(1);
    EXPECT_TRUE(m.panel.repeatRunning);
    EXPECT_EQ(m.panel.repeatInterval, 400);
    editor.RepeatTimer_Timer();
    EXPECT_EQ(m.panel.repeatInterval, 70);
    EXPECT_EQ(m.panel.zoneRow, row + 1);
    editor.RepeatTimer_Timer();
    EXPECT_EQ(m.panel.zoneRow, row + 2);
    editor.cmdScroll_MouseUp();
    EXPECT_FALSE(m.panel.repeatRunning);
    EXPECT_EQ(m.panel.repeatInterval, 400);
    // Real time: the first step comes after the longer wait.
    editor.cmdScroll_MouseDown(1);
    EXPECT_TRUE(kvztest::WaitFor([&] { return m.panel.zoneRow == row + 3; }, 2000));
    EXPECT_TRUE(kvztest::WaitFor([&] { return m.panel.zoneRow >= row + 5; }, 2000));
    editor.cmdScroll_MouseUp();
}

}  // namespace
