/*
 * Tests the shared helper procedures: block trimming, singular/plural counts, fixed-width binary
 * text, hint texts, one-line summaries of a zone choice, the online check, the wait panel's
 * progress bar and the colour dialog, which is centred on the screen. Most tests run in a
 * work-directory fixture. The tests read its reports and messages collections to see what went to
 * the error dialog and to message boxes. TearDown resets ProgramState before the base teardown.
 * The last test checks the dialog host's geometry table and its positions in twips without that
 * fixture.
 */
#include "support/TestSupport.h"

#include "frame/CommonDialog.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"

#include <QCheckBox>

using namespace Functions;

namespace {

class SharedProceduresTest : public kvztest::WorkDirFixture {
protected:
    void TearDown() override {
        ProgramState::Reset();
        kvztest::WorkDirFixture::TearDown();
    }
};

// Trim strips whole copies of chars, not single characters from a set. For example, "xyxy1xy"
// loses two "xy" on the left and one on the right, leaving "1". In "xyx" the final "x" stays,
// because it is not a full block. An empty block leaves the text as it is.
TEST_F(SharedProceduresTest, TrimRemovesWholeBlocksFromEachEnd) {
    const struct {
        const char* text;
        const char* chars;
        const char* result;
    } rows[] = {
        {"  a  ", " ", "a"}, {"a ", " ", "a"},       {" a ", " ", "a"},         {"   ", " ", ""},
        {"..ab..", ".", "ab"}, {"x", "xy", "x"},     {"xyxy1xy", "xy", "1"},    {"xyx", "xy", "x"},
        {"abc", "", "abc"},  {"", " ", ""},          {"Xab", "ab", "X"},        {"rzp.", ".", "rzp"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Trim(r.text, r.chars), QString(r.result)) << '"' << r.text << "\" by \"" << r.chars << '"';
}

// The singular is used for 1 and -1, and the plural for 0.
TEST_F(SharedProceduresTest, CountedWordsAndBits) {
    EXPECT_EQ(SingularPlural(1, " Datei", " Dateien"), "1 Datei");
    EXPECT_EQ(SingularPlural(-1, " Datei", " Dateien"), "-1 Datei");
    EXPECT_EQ(SingularPlural(0, " Datei", " Dateien"), "0 Dateien");
    // Only the lowest width bits are written, padded with zeros. 37 is 100101 in binary, so width
    // 5 gives 00101, the same as for 5.
    EXPECT_EQ(Val2Bin(5, 5), "00101");
    EXPECT_EQ(Val2Bin(37, 5), "00101");
    EXPECT_EQ(Val2Bin(0, 3), "000");
    EXPECT_EQ(Val2Bin(-1, 4), "0001");
    EXPECT_TRUE(reports.empty());
    // A width of 0 raises one report, with module Functions and procedure Val2Bin, which the
    // fixture's reports collection receives.
    Val2Bin(1, 0);  // no room for the first digit
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "Functions");
    EXPECT_EQ(reports[0].procedure, "Val2Bin");
}

// Only numbers 0, 2 and 3 have texts here; 1 and an unknown number give an empty string.
TEST_F(SharedProceduresTest, HintTexts) {
    EXPECT_EQ(GetHintText(2), "Bei der Übertragung sind Fehler aufgetreten");
    EXPECT_EQ(GetHintText(3), "Ein Dateiname darf keines der folgenden Zeichen enthalten: \r\n"
                              "\\ / : * ? \" < > |\r\nBitte geben Sie einen anderen Dateinnamen an.");
    EXPECT_TRUE(GetHintText(0).startsWith("Das aktuelle Werkzeug hat mehr Zonen"));
    EXPECT_EQ(GetHintText(1), QString());
    EXPECT_EQ(GetHintText(99), QString());
}

TEST_F(SharedProceduresTest, ZoneChoiceInOneLine) {
    // A count equal to ZoneCount reads as "Alle 45 Zonen.", whichever flags are set.
    ZoneCount = 45;
    ProgramState::SetZoneNameLookup([](int z) { return QString("Düse %1").arg(z); });
    ProgramState::SetGroupNameLookup([](int g) { return QString("Gruppe %1").arg(g); });
    // In these flag arrays, index 0 reads as zones without a group, 1 to 8 as group numbers, and 9
    // alone as individually chosen zones.
    std::array<bool, 10> none{};
    auto with = [](std::initializer_list<int> chosen) {
        std::array<bool, 10> a{};
        for (int i : chosen)
            a[size_t(i)] = true;
        return a;
    };
    // With the single flag set, the zone number goes through the zone-name lookup and the count is
    // ignored. Zone 0 means no zone was chosen.
    EXPECT_EQ(GetSelZoneText(none, true, 7, 1), "Düse 7");
    EXPECT_EQ(GetSelZoneText(none, true, 0, 1), "Keine Zone ausgewählt.");
    // A count of 0 wins over any set flag.
    EXPECT_EQ(GetSelZoneText(with({1}), false, 0, 0), "Keine Zonen ausgewählt.");
    EXPECT_EQ(GetSelZoneText(with({1, 2}), false, 0, 45), "Alle 45 Zonen.");
    EXPECT_EQ(GetSelZoneText(with({1, 2, 3}), false, 0, 12), "12 Zonen in 3 Gruppen.");
    EXPECT_EQ(GetSelZoneText(with({0}), false, 0, 4), "4 Zonen ohne Gruppe.");
    EXPECT_EQ(GetSelZoneText(with({9}), false, 0, 5), "5 ausgewählte Zonen.");
    EXPECT_EQ(GetSelZoneText(with({4}), false, 0, 6), "6 Zone(n) in Gruppe 4");
    // No flag and a non-zero count give an empty string.
    EXPECT_EQ(GetSelZoneText(none, false, 0, 6), QString());

    // The same read from a page's check boxes.
    std::array<QCheckBox, 10> boxes;
    std::array<QAbstractButton*, 10> ptrs{};
    for (size_t i = 0; i < 10; ++i)
        ptrs[i] = &boxes[i];
    QCheckBox single;
    single.setChecked(true);
    // The single box carries its zone number in the "Tag" property, which HasTag looks for.
    single.setProperty("Tag", 3);
    EXPECT_EQ(GetSelZoneText(ptrs, &single, 1), "Düse 3");
    single.setChecked(false);
    boxes[9].setChecked(true);
    // A checked box 9 gives the same text as flag 9 in the array form.
    EXPECT_EQ(GetSelZoneText(ptrs, &single, 2), "2 ausgewählte Zonen.");
    EXPECT_TRUE(HasTag(&single));
    EXPECT_FALSE(HasTag(&boxes[0]));
    EXPECT_FALSE(HasTag(nullptr));
}

TEST_F(SharedProceduresTest, OnlineCheckRefusesOfflineWithAShortMessage) {
    // Only the value 255 counts as online. Any other value shows one message of kind 4, with OK as
    // the middle of three buttons, and returns false.
    IsOnline = 255;
    EXPECT_TRUE(CheckOnline());
    EXPECT_TRUE(messages.empty());
    IsOnline = 1;  // only 255 is online
    EXPECT_FALSE(CheckOnline());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 4);
    EXPECT_EQ(messages[0].text, "Diese Funktion ist im Offlinebetrieb nicht verfügbar.");
    EXPECT_EQ(messages[0].buttons, (QStringList{"", "OK", ""}));
}

TEST_F(SharedProceduresTest, ProgressPanelOfTheMainWindow) {
    ProgressPanel& panel = ProgramState::pnlWait();
    int changes = 0;
    QObject::connect(&panel, &ProgressPanel::changed, [&] { ++changes; });
    // 150 is clamped to 100, and the percentage is shown.
    SetProgressBar(150);
    EXPECT_EQ(panel.FloodPercent(), 100);
    EXPECT_TRUE(panel.FloodShowPct());
    const int before = changes;
    // Setting the value the panel already holds emits no changed signal.
    SetProgressBar(100);
    EXPECT_EQ(changes, before);  // nothing to do
    SetProgressBar(42.5f);
    EXPECT_EQ(panel.FloodPercent(), 42);  // a half to the even neighbour
    // 0.4 rounds to 0, and the percentage is hidden.
    SetProgressBar(0.4f);
    EXPECT_FALSE(panel.FloodShowPct());
    panel.SetStatusText("Lese Parameter");
    SetProgressBar(30);
    EXPECT_EQ(panel.FloodPercent(), 30);
    EXPECT_FALSE(panel.FloodShowPct());  // the status text is shown instead
    // Negative values are stored as given.
    SetProgressBar(-5);
    EXPECT_EQ(panel.FloodPercent(), -5);  // no lower limit
}

TEST_F(SharedProceduresTest, ColourDialogCentredOnTheScreen) {
    QPoint corner;
    // The stub records the top-left corner the dialog would open at and returns a fixed colour.
    CommonDialogControl::SetColorChooser([&](QPoint at) -> std::optional<QColor> {
        corner = at;
        return QColor(0x12, 0x34, 0x56);
    });
    int32_t colour = 7;
    EXPECT_TRUE(ShowColorDialog(colour));
    // Red 0x12, green 0x34 and blue 0x56 are packed as 0x00BBGGRR, which gives 0x563412.
    EXPECT_EQ(colour, 0x563412);  // 0x00BBGGRR
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // 455 by 326 is the dialog size in pixels. The tolerance of 1 allows for rounding when the
    // size is halved.
    EXPECT_NEAR(corner.x(), (screen.width() - 455) / 2, 1);
    EXPECT_NEAR(corner.y(), (screen.height() - 326) / 2, 1);
    EXPECT_FALSE(frmCommonDialog::IsLoaded());  // unloaded after the choice

    // A cancelled choice returns false and leaves the colour untouched.
    CommonDialogControl::SetColorChooser([](QPoint) { return std::nullopt; });
    EXPECT_FALSE(ShowColorDialog(colour));
    EXPECT_EQ(colour, 0x563412);
    CommonDialogControl::SetColorChooser({});
    frmCommonDialog::Unload();
}

TEST(CommonDialogLayout, HostPositionsByType) {
    using namespace CommonDialogLayout;
    EXPECT_FALSE(ForType(7));
    const Geometry colour = *ForType(3);
    // Sizes are in twips, 15 per pixel, so 455 pixels is 6825.
    EXPECT_EQ(colour.width, 455 * 15);
    // Without an owner the host goes to minus the offset and half the size.
    const Geometry t1 = *ForType(1);
    EXPECT_EQ(HostPosition(Owner{}, t1), QPoint(-720 - 6585 / 2, -720 - 4920 / 2));
    Owner window{1500, 3000, 15360, 11520};
    // With an owner, the host is centred on it. The colour type is 6825 by 4890 twips, so x = 1500
    // + (15360 - 6825) / 2.
    EXPECT_EQ(HostPosition(window, colour), QPoint(1500 + (15360 - 6825) / 2, 3000 + (11520 - 4890) / 2));

    kvztest::App();
    frmCommonDialog& host = frmCommonDialog::Get();
    host.ClearOwner();
    host.SetDialogType(2);
    // An unknown type is ignored, and type 2 stays in place.
    host.SetDialogType(7);  // keeps type 2
    EXPECT_EQ(host.DialogGeometry().offsetY, 88 * 15);
    host.cdlg();
    // Without an owner, cdlg places type 2 at minus its offset (300, 1320) minus half its size
    // (6030 by 5175).
    EXPECT_EQ(host.HostTwips(), QPoint(-300 - 6030 / 2, -1320 - 5175 / 2));
    frmCommonDialog::Unload();
}

}  // namespace
