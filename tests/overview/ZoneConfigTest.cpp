// The zone configuration panel: which buttons a touch or a drag reaches, what
// it paints in group and mark mode, the commit with its question, the
// renaming of marked zones, and the page's option boxes and name choice.

#include "OverviewTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "frame/IniFile.h"
#include "frame/modHinweis.h"
#include "overview/ZoneConfigModel.h"
#include "overview/ZoneConfigView.h"
#include "overview/uZoneSelect.h"
#include "touch/TouchUi.h"
#include "touch/frmKeyboard.h"
#include "touch/uOptionBox.h"

using namespace ZoneConfig;

namespace {

std::vector<int> Painted(const PanelModel& m, int group, int n = 270) {
    std::vector<int> zones;
    for (int z = 1; z <= n; ++z)
        if (m.Group(z) == group)
            zones.push_back(z);
    return zones;
}

std::vector<int> Marked(const PanelModel& m, int n = 270) {
    std::vector<int> zones;
    for (int z = 1; z <= n; ++z)
        if (m.Mark(z))
            zones.push_back(z);
    return zones;
}

// A left drag from one point to another in the model, with one move.
PanelModel Drag(int marker, QPoint from, QPoint to, int n = 270, const std::vector<int>& marked = {}) {
    PanelModel m;
    m.SetAktMarker(marker);
    for (int z : marked)
        m.SetMark(z, true);
    m.Press(1, from.x(), from.y());
    m.Move(1, to.x(), to.y());
    m.Release(n);
    return m;
}

TEST(ZoneConfigPanel, ButtonsAndWhatATouchReaches) {
    EXPECT_EQ(ButtonRect(1), (Rect{6, 6, 57, 39}));
    EXPECT_EQ(ButtonRect(15), (Rect{790, 6, 841, 39}));
    EXPECT_EQ(ButtonRect(270), (Rect{790, 669, 841, 702}));

    const struct {
        const char* name;
        QPoint from, to;
        std::vector<int> want;
    } cases[] = {
        {"a click on zone 1", {30, 20}, {30, 20}, {1}},
        {"one pixel right of the fill still zone 1", {57, 10}, {57, 10}, {1}},
        {"the gap between columns", {59, 10}, {59, 10}, {}},
        {"zone 2", {62, 10}, {62, 10}, {2}},
        {"the gap between rows", {30, 42}, {30, 42}, {}},
        {"from zone 1 to zone 17", {10, 10}, {70, 50}, {1, 2, 16, 17}},
        {"the same drawn backwards", {70, 50}, {10, 10}, {1, 2, 16, 17}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Painted(Drag(4, c.from, c.to), 4), c.want) << c.name;
}

TEST(ZoneConfigPanel, MarkModeDecidesOncePerDrag) {
    // Starting on a marked zone unmarks every touched zone ...
    EXPECT_EQ(Marked(Drag(kMarkMode, {10, 10}, {70, 50}, 270, {1, 3})), std::vector<int>{3});
    // ... starting on an unmarked one marks them all.
    EXPECT_EQ(Marked(Drag(kMarkMode, {10, 10}, {70, 50}, 270, {2})), (std::vector<int>{1, 2, 16, 17}));
    // A click toggles one mark; groups stay.
    const PanelModel click = Drag(kMarkMode, {30, 20}, {30, 20}, 270, {1});
    EXPECT_EQ(Marked(click), std::vector<int>{});
    EXPECT_EQ(Painted(click, 0).size(), 270u);

    // The preview decides; leaving the deciding zone keeps the decision.
    PanelModel m;
    m.SetAktMarker(kMarkMode);
    m.SetMark(1, true);
    m.Press(1, 10, 10);
    m.Move(1, 70, 10);
    m.PrepareRedraw(270);
    EXPECT_TRUE(m.MarkDecided());
    EXPECT_FALSE(m.NewMark());
    EXPECT_FALSE(m.ShownAt(2).mark);
    m.Move(1, 120, 10);
    m.Release(270);
    EXPECT_EQ(Marked(m), std::vector<int>{});
}

TEST(ZoneConfigPanel, PointerEdgeCases) {
    // A move of 2 pixels or less after the last taken corner is not taken.
    PanelModel m;
    m.SetAktMarker(5);
    m.Press(1, 10, 10);
    EXPECT_EQ(m.Move(1, 60, 10), MoveResult::StartTimer);
    EXPECT_EQ(m.Move(1, 62, 11), MoveResult::Nothing);
    m.Release(270);
    EXPECT_EQ(Painted(m, 5), std::vector<int>{1});

    // A second button during a left drag ends it as a release.
    PanelModel two;
    two.Press(1, 10, 10);
    EXPECT_EQ(two.Move(3, 70, 50), MoveResult::Release);

    // The right button starts no drag: its release changes nothing.
    PanelModel right;
    right.SetAktMarker(5);
    right.Press(2, 30, 20);
    EXPECT_EQ(right.Move(2, 300, 300), MoveResult::Nothing);
    right.Release(270);
    EXPECT_TRUE(Painted(right, 5).empty());

    // Buttons beyond the zone count stay as they were.
    const PanelModel hundred = Drag(6, {0, 0}, {849, 713}, 100);
    EXPECT_EQ(Painted(hundred, 6).size(), 100u);
    EXPECT_EQ(hundred.Group(101), 0);
}

TEST(ZoneConfigPanel, NamesOnTheButtons) {
    const Rect r = ButtonRect(1);  // 51 wide: 6 .. 57
    EXPECT_EQ(ButtonCaption(r, "Zone 001", 41), (Caption{11, 15, "Zone 001"}));
    EXPECT_EQ(ButtonCaption(r, "Zone 001", 52), (Caption{6, 15, "Zone 001"}));  // -1 halves to 0
    EXPECT_EQ(ButtonCaption(r, "Einspritzdüse 12", 80), (Caption{6, 15, "Einsprit."}));
    EXPECT_EQ(ButtonCaption(r, "Düse", 60), (Caption{6, 15, "Düse."}));
}

TEST(ZoneConfigPanel, RenameNumbering) {
    const struct {
        const char* entered;
        int count;
        QStringList want;
    } cases[] = {
        {"Düse 7", 3, {"Düse 7", "Düse 8", "Düse 9"}},
        {"Düse 07", 3, {"Düse 7", "Düse 8", "Düse 9"}},
        {"A12B", 2, {"A12B", "A13B"}},
        {"Heizung 0", 1, {"Heizung 0"}},
        {"Anguss", 2, {"Anguss", "Anguss"}},
        {"Z9", 2, {"Z09", "Z10"}},
        {"1234567890x", 1, {"12345678x"}},  // the run's first 8 digits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenameNames(QString::fromUtf8(c.entered), c.count), c.want) << c.entered;
    const QStringList k = RenameNames("K10", 95);
    EXPECT_EQ(k.first(), "K010");
    EXPECT_EQ(k.last(), "K104");
}

class ZoneConfigCommit : public kvztest::WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        station = std::make_unique<overviewtest::Station>(30);
        modHinweis::InitButtonTexts();
        ToolSettingsIni = root + "SETTINGS.INI";
        ASSERT_TRUE(kvztest::WriteAll(ToolSettingsIni, "[ZONE_001]\r\nNAME=Zone 001\r\n"));
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t, intptr_t) { posted.push_back(msg); });
        view = std::make_unique<ZoneConfigView>();
        panel = view->Panel();
        view->show();
        panel->Synchronize(1);
    }
    void TearDown() override {
        ToolSettingsIni.clear();
        view.reset();
        station.reset();
        WorkDirFixture::TearDown();
    }
    // A click on a zone's button.
    void Click(int zone) {
        const Rect r = ButtonRect(zone);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(r.left + 10, r.top + 10));
    }
    void Deliver() { QCoreApplication::processEvents(); }

    std::unique_ptr<overviewtest::Station> station;
    std::unique_ptr<ZoneConfigView> view;
    uZoneSelect* panel = nullptr;
    QObject listener;
    std::vector<int32_t> posted;
};

TEST_F(ZoneConfigCommit, LeavingWithoutChangesAsksNothing) {
    panel->Synchronize(0);
    Deliver();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(posted.empty());
}

TEST_F(ZoneConfigCommit, MarksAloneNeedNoLevel) {
    view->optSelGrp_Click(9);
    Click(4);
    answer = 1;
    panel->Synchronize(0);
    Deliver();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].buttons, (QStringList{"Ja", "Nein"}));
    EXPECT_TRUE(Zones(4).IsMarked);
    EXPECT_EQ(posted, std::vector<int32_t>{MsgZoneColors});
    EXPECT_EQ(IniFile::GetIni("ZONE_004", "GROUP", "<none>", ToolSettingsIni), "<none>");
}

TEST_F(ZoneConfigCommit, GroupsNeedLevelThreeAndAreStored) {
    view->optSelGrp_Click(3);
    Click(7);
    answer = 1;
    panel->Synchronize(0);
    Deliver();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].buttons, (QStringList{"Ja3", "Nein"}));
    EXPECT_EQ(Zones(7).GRUPPE(), 3);
    EXPECT_EQ(IniFile::GetIni("ZONE_007", "GROUP", "<none>", ToolSettingsIni), "3");
    EXPECT_EQ(posted, std::vector<int32_t>{MsgZoneColors});
}

TEST_F(ZoneConfigCommit, NoThrowsTheWorkingCopyAway) {
    view->optSelGrp_Click(3);
    Click(7);
    answer = 2;
    panel->Synchronize(0);
    Deliver();
    EXPECT_EQ(Zones(7).GRUPPE(), 0);
    EXPECT_EQ(panel->model().Group(7), 0);
    EXPECT_TRUE(posted.empty());
    // Asked again only after a new change.
    messages.clear();
    panel->Synchronize(0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ZoneConfigCommit, RenameNumbersTheMarkedZones) {
    view->optSelGrp_Click(9);
    for (int z : {2, 5, 9})
        Click(z);
    kvztest::OnNextModal<frmKeyboard>([](frmKeyboard* k) {
        EXPECT_EQ(k->Text1()->toPlainText(), "Zone 002");
        k->Text1()->setPlainText("Düse 7");
        static_cast<QDialog*>(k)->done(QDialog::Accepted);
    });
    panel->RenameMarkedZones();
    Deliver();
    EXPECT_EQ(Zones(2).ZoneName, "Düse 7");
    EXPECT_EQ(Zones(5).ZoneName, "Düse 8");
    EXPECT_EQ(Zones(9).ZoneName, "Düse 9");
    EXPECT_EQ(IniFile::GetIni("ZONE_009", "NAME", "?", ToolSettingsIni), "Düse 9");
    EXPECT_EQ(posted, std::vector<int32_t>{MsgZoneNames});
}

// An empty name would be kept in memory only (the settings file refuses
// an empty value), leaving zones without a name: it is taken as a cancel.
TEST_F(ZoneConfigCommit, ConfirmedEmptyNameChangesNothing) {
    view->optSelGrp_Click(9);
    Click(2);
    kvztest::OnNextModal<frmKeyboard>([](frmKeyboard* k) {
        k->Text1()->setPlainText("  ");
        static_cast<QDialog*>(k)->done(QDialog::Accepted);
    });
    panel->RenameMarkedZones();
    Deliver();
    EXPECT_EQ(Zones(2).ZoneName, "Zone 002");
    EXPECT_TRUE(posted.empty());
}

TEST_F(ZoneConfigCommit, RenameWithoutMarksOnlyTellsSo) {
    panel->RenameMarkedZones();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(66));
    EXPECT_EQ(messages[0].kind, 4);
    EXPECT_TRUE(posted.empty());
}

// The picture holds each button in its group's colour as the last redraw
// found it, marks in the pressed look.
TEST_F(ZoneConfigCommit, PictureShowsGroupsAndMarks) {
    Zones(2).SetGRUPPE(4);
    Zones(3).IsMarked = true;
    panel->Synchronize(1);
    panel->drawsspZones();
    const auto at = [this](int zone, int dx = 25, int dy = 28) {
        const Rect r = ButtonRect(zone);
        return panel->picture().toImage().pixelColor(r.left + dx, r.top + dy);
    };
    EXPECT_EQ(at(1), touch::vbColor(uint32_t(GroupInfos(0).Farbe)));
    EXPECT_EQ(at(2), touch::vbColor(uint32_t(GroupInfos(4).Farbe)));
    EXPECT_EQ(at(3, 0, 0), QColor(0x10, 0x10, 0x10));  // the dark rim of a marked button
    EXPECT_EQ(at(31), panel->palette().color(QPalette::Button));  // beyond the 30 zones

    GroupInfos(4).Farbe = 0x00FF00;
    panel->drawsspZones();
    EXPECT_EQ(at(2), QColor(0, 255, 0));
}

TEST_F(ZoneConfigCommit, OptionBoxesAndNameChoice) {
    view->optSelGrp_Click(9);
    view->optSelGrp_Click(3);
    EXPECT_EQ(panel->AktMarker(), 3);
    EXPECT_TRUE(view->Option(3)->value());
    EXPECT_FALSE(view->Option(9)->value());

    // Own names are selected at design; the setting says the controllers'.
    IniFile::SetIni("ALLGROUPS", "USERZONENAMES", "1", ToolSettingsIni);
    view->SelectZoneNameView(0);
    Deliver();
    EXPECT_EQ(Zones(1).ZoneName, "Zone 001");
    EXPECT_EQ(IniFile::GetIni("ALLGROUPS", "USERZONENAMES", "?", ToolSettingsIni), "0");
    EXPECT_TRUE(view->RenameButton()->isHidden());
    EXPECT_EQ(posted, std::vector<int32_t>{MsgZoneNames});
    view->SelectZoneNameView(1);
    Deliver();
    EXPECT_EQ(Zones(2).ZoneName, "ZONE 002");
    EXPECT_FALSE(view->RenameButton()->isHidden());
    EXPECT_EQ(posted.size(), 2u);
}

}  // namespace
