// The display rules of zone values: decision tables over snapshots, the
// deviation bar, the writing of labels, the unit captions and zone names.

#include "OverviewTestSupport.h"

#include <QLabel>

#include "frame/Algorithmen.h"
#include "frame/IniFile.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneAppearance.h"
#include "overview/ZoneLabel.h"
#include "overview/ZoneOverview.h"

using namespace ZoneAppearance;
using overviewtest::NoValue;

namespace {

// Control mode, setpoint 240, actual value 238, no alarm.
ZoneSnapshot Control() {
    // The later rows read these values back: output 35 as "35 %", current 12.5 as "12.5 A" and
    // quality 90 as "90 %". Every other case changes one field of this snapshot at a time.
    ZoneSnapshot z;
    z.mode = 2;
    z.setpoint = 240;
    z.actual = 238;
    z.output = 35;
    z.current = 12.5f;
    z.quality = 90;
    z.active = true;
    return z;
}

// The snapshot is taken by value, so the base stays without an alarm. Code "-HI-" and colour
// 0x4040FF are the text and background the alarm rows expect.
ZoneSnapshot WithAlarm(ZoneSnapshot z) {
    z.alarm = true;
    z.alarmCode = QStringLiteral("-HI-");
    z.alarmColour = 0x4040FF;
    return z;
}

// Applies the change to a copy and returns it, so a case is built inline and calls can be nested,
// e.g. With(With(z, inactive), monitoring).
template <class F>
ZoneSnapshot With(ZoneSnapshot z, F change) {
    change(z);
    return z;
}

// One row of a decision table: the look produced by the code under test, and the look it should
// have been.
struct Case {
    const char* name;
    Look got;
    Look want;
};

// Each field is compared on its own under the row's name, so a failure tells both the case and the
// field. The rule is compared as an int.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.text, c.want.text);
        EXPECT_EQ(c.got.fore, c.want.fore);
        EXPECT_EQ(c.got.back, c.want.back);
        EXPECT_EQ(c.got.bold, c.want.bold);
        EXPECT_EQ(int(c.got.rule), int(c.want.rule));
    }
}

// Short names so that each table row fits on one line.
constexpr auto S = BoldRule::Set;
constexpr auto O = BoldRule::Off;
constexpr auto K = BoldRule::Keep;

// The texts come from the language tables, whose choice is read from the
// work directory's settings: a temporary one.
class Appearance : public kvztest::WorkDirFixture {};

// The second argument of LookX and LookDiff is the display phase. Only phase 3 puts the alarm code
// in place of the value, while phase 2 keeps the value. Mode 1 turns the text cyan. A missing
// actual value or setpoint leaves the text empty rather than writing "---". The difference is
// actual minus setpoint, 238 - 240 = -2.
TEST_F(Appearance, ActualValueAndDifference) {
    const ZoneSnapshot z = Control();
    const ZoneSnapshot hi = WithAlarm(z);
    // The "setpoint 0" rows clear the setpoint and the active flag together, and expect "---"
    // unless the zone is a monitoring one.
    const auto off = [](ZoneSnapshot& s) { s.mode = 0; };
    const auto inactive = [](ZoneSnapshot& s) {
        s.setpoint = 0;
        s.active = false;
    };
    // With mode 0 the value is blank, but an alarm still shows its code. A monitoring zone shows
    // its value with the unit even without a setpoint.
    Check({
        {"control", LookX(z, 1, ""), {"238", kYellow, kBlack, false, S}},
        {"difference", LookDiff(z, 1, ""), {"-2", kYellow, kBlack, false, S}},
        {"marker phase without alarm", LookX(z, 3, ""), {"238", kYellow, kBlack, false, S}},
        // The alarm's own colour with black on it: (0xFF + 0x40) x 2 >= 300.
        {"alarm code in phase 3", LookX(hi, 3, ""), {"-HI-", kBlack, 0x4040FF, true, S}},
        {"alarm code in the difference", LookDiff(hi, 3, ""), {"-HI-", kBlack, 0x4040FF, true, S}},
        {"alarm in phase 2 shows the value", LookX(hi, 2, ""), {"238", kYellow, kBlack, false, S}},
        {"dark alarm colour gets light text", LookX(With(hi, [](ZoneSnapshot& s) { s.alarmColour = 0x800000; }), 3, ""),
         {"-HI-", 0xF0D0C0, 0x800000, true, S}},
        {"mode 0", LookX(With(z, off), 3, ""), {"", kYellow, kBlack, false, S}},
        {"mode 0 still shows an alarm", LookX(With(hi, off), 3, ""), {"-HI-", kBlack, 0x4040FF, true, S}},
        {"setpoint 0", LookX(With(z, inactive), 1, ""), {"---", kYellow, kBlack, false, S}},
        {"setpoint 0 on a monitoring zone", LookX(With(With(z, inactive), [](ZoneSnapshot& s) { s.monitoring = true; }), 1, " °C"),
         {"238 °C", kYellow, kBlack, false, S}},
        {"manual", LookX(With(z, [](ZoneSnapshot& s) { s.mode = 1; }), 1, ""), {"238", kCyan, kBlack, false, S}},
        {"no actual value", LookX(With(z, [](ZoneSnapshot& s) { s.actual = NoValue; }), 1, ""), {"", kYellow, kBlack, false, S}},
        {"difference without setpoint", LookDiff(With(z, [](ZoneSnapshot& s) { s.setpoint = NoValue; }), 1, ""),
         {"", kYellow, kBlack, false, S}},
    });
}

// LookW takes its foreground from the caller in control mode and never shows an alarm. Mode 0 or a
// missing setpoint gives empty black on black. Tune 1 overrides all of these with bold cyan
// "Tuning", even in mode 0 and without a setpoint.
TEST_F(Appearance, Setpoint) {
    const ZoneSnapshot z = Control();
    const auto tuning = [](ZoneSnapshot& s) { s.tune = 1; };
    Check({
        {"control in the caller's colour", LookW(z, kWhite, ""), {"240", kWhite, kBlack, false, S}},
        {"an alarm does not show here", LookW(WithAlarm(z), kYellow, ""), {"240", kYellow, kBlack, false, S}},
        {"setpoint 0", LookW(With(z, [](ZoneSnapshot& s) { s.setpoint = 0; s.active = false; }), kYellow, ""),
         {"---", kYellow, kBlack, false, S}},
        {"manual", LookW(With(z, [](ZoneSnapshot& s) { s.mode = 1; }), kYellow, " °C"), {"240 °C", kCyan, kBlack, false, S}},
        {"mode 0", LookW(With(z, [](ZoneSnapshot& s) { s.mode = 0; }), kYellow, ""), {"", kBlack, kBlack, false, S}},
        {"no setpoint", LookW(With(z, [](ZoneSnapshot& s) { s.setpoint = NoValue; }), kYellow, ""), {"", kBlack, kBlack, false, S}},
        {"tuning from this station, any mode",
         LookW(With(With(z, tuning), [](ZoneSnapshot& s) { s.mode = 0; s.setpoint = NoValue; }), kYellow, ""),
         {"Tuning", kCyan, kBlack, true, S}},
    });
}

// Output and current looks carry BoldRule::Off and quality carries Keep, unlike the Set of the
// value and setpoint looks.
TEST_F(Appearance, OutputLevelCurrentAndQuality) {
    const ZoneSnapshot z = Control();
    // Manual mode with tuning state n and suggestion 12 gives these results. State 0 shows "-P-"
    // in phase 3 and the value elsewhere. State 1 shows "P=?" on blue and state 2 shows the
    // suggestion. State 4 shows "AC=?". State 12 shows "AC 12" in phase 3 and otherwise the level
    // without the blank before "%".
    const auto manual = [](int state) {
        return [state](ZoneSnapshot& s) {
            s.mode = 1;
            s.tuningState = uint8_t(state);
            s.suggestion = 12;
        };
    };
    const auto inactive = [](ZoneSnapshot& s) {
        s.setpoint = 0;
        s.active = false;
    };
    // Only the quality row stays yellow in mode 0. The output level turns black on black when it
    // is missing or the mode is 0.
    Check({
        {"control", LookY(z, 3, " %"), {"35 %", kYellow, kBlack, false, O}},
        {"no output level", LookY(With(z, [](ZoneSnapshot& s) { s.output = NoValue; }), 1, ""), {"", kBlack, kBlack, false, O}},
        {"manual, marker phase", LookY(With(z, manual(0)), 3, " %"), {"-P-", kCyan, kBlack, false, O}},
        {"manual, other phases", LookY(With(z, manual(0)), 1, " %"), {"35 %", kCyan, kBlack, false, O}},
        {"tuning running", LookY(With(z, manual(1)), 3, ""), {"P=?", kYellow, kBlue, false, O}},
        {"tuning done, the suggestion", LookY(With(z, manual(2)), 1, " %"), {"12", kYellow, kBlue, false, O}},
        {"state 4", LookY(With(z, manual(4)), 3, ""), {"AC=?", kYellow, kBlue, false, O}},
        {"state 12, marker", LookY(With(z, manual(12)), 3, " %"), {"AC 12", kCyan, kBlack, false, O}},
        {"state 12, percent without blank", LookY(With(z, manual(12)), 1, " %"), {"35%", kCyan, kBlack, false, O}},
        {"setpoint 0", LookY(With(z, inactive), 1, ""), {"---", kYellow, kBlack, false, O}},
        {"mode 0", LookY(With(z, [](ZoneSnapshot& s) { s.mode = 0; }), 1, ""), {"", kBlack, kBlack, false, O}},
        {"current", LookI(z, " A"), {"12.5 A", kYellow, kBlack, false, O}},
        {"half an ampere", LookI(With(z, [](ZoneSnapshot& s) { s.current = 0.5f; }), ""), {"0.5", kYellow, kBlack, false, O}},
        {"no current", LookI(With(z, [](ZoneSnapshot& s) { s.current = -10024.0f; }), ""), {"", kYellow, kBlack, false, O}},
        {"current, manual", LookI(With(z, manual(0)), ""), {"12.5", kCyan, kBlack, false, O}},
        {"current, setpoint 0", LookI(With(z, inactive), ""), {"---", kYellow, kBlack, false, O}},
        {"quality", LookQuality(z, " %"), {"90 %", kYellow, kBlack, false, K}},
        {"quality, setpoint 0", LookQuality(With(z, inactive), ""), {"---", kYellow, kBlack, false, K}},
        {"quality, mode 0", LookQuality(With(z, [](ZoneSnapshot& s) { s.mode = 0; }), ""), {"", kYellow, kBlack, false, K}},
    });
}

// One decimal with a point. The half rounds up here (2.25 gives "2.3"), unlike the bar and the
// faceplate's ampere ranges, which round the half to even.
TEST_F(Appearance, CurrentHasOneDecimalWithAPoint) {
    for (const auto& [amperes, text] : std::vector<std::pair<float, QString>>{
             {0.0f, "0.0"}, {0.5f, "0.5"}, {12.5f, "12.5"}, {0.04f, "0.0"}, {2.25f, "2.3"}, {2.0f, "2.0"}}) {
        EXPECT_EQ(FormatCurrent(amperes), text) << amperes;
    }
}

// A Bar is top, height and colour. A zone below its setpoint grows down from top 930 and a zone
// above grows up. Each degree is 67.5 high with the half to even: 1 above gives 68 and top 930 -
// 68 = 862, and 3 below gives 202.5, which becomes 202. 60 above is capped at 675, so the top is
// 255. Mode 0 or no actual value gives height 0, and an alarm turns the bar red.
TEST_F(Appearance, DeviationBar) {
    // Starts from Control and replaces only setpoint, actual value, mode and alarm.
    const auto bar = [](int setpoint, int actual, int mode = 2, bool alarm = false) {
        ZoneSnapshot z = Control();
        z.setpoint = int16_t(setpoint);
        z.actual = int16_t(actual);
        z.mode = int16_t(mode);
        z.alarm = alarm;
        return LookBar(z);
    };
    const struct {
        const char* name;
        Bar got, want;
    } cases[] = {
        {"2 below the setpoint grows down", bar(240, 238), {930, 135, kYellow}},
        {"1 above grows up, 67.5 to the even 68", bar(240, 241), {862, 68, kYellow}},
        {"3 degrees: 202.5 to 202", bar(240, 237), {930, 202, kYellow}},
        {"10 degrees below", bar(240, 230), {930, 675, kYellow}},
        {"far above: half the frame up", bar(240, 300), {255, 675, kYellow}},
        {"an alarm turns it red", bar(240, 238, 2, true), {930, 135, kRed}},
        {"mode 0", bar(240, 200, 0), {930, 0, kYellow}},
        {"no actual value", bar(240, NoValue), {930, 0, kYellow}},
    };
    // The message adds top and height, so a wrong bar shows its numbers.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name << ": " << c.got.top << "/" << c.got.height;
}

// The label keeps what it shows until a look differs, and each procedure
// treats the font as its row says.
TEST_F(Appearance, LabelsAreWrittenOnlyWhereTheyDiffer) {
    kvztest::App();
    ZoneLabel label;
    const Look bold{"-HI-", kBlack, 0x4040FF, true, BoldRule::Set};
    // Apply returns true only when it wrote to the label. A second identical look writes nothing.
    EXPECT_TRUE(Apply(&label, bold));
    EXPECT_FALSE(Apply(&label, bold));
    EXPECT_TRUE(label.bold());
    // Only the bold flag differs here, and Keep ignores it, so nothing is written and bold stays.
    EXPECT_FALSE(Apply(&label, {"-HI-", kBlack, 0x4040FF, false, BoldRule::Keep}));
    EXPECT_TRUE(label.bold());
    // Off clears bold even though the look asks for bold.
    Apply(&label, {"35", kYellow, kBlack, true, BoldRule::Off});
    EXPECT_FALSE(label.bold());

    QLabel plain;
    // A plain QLabel takes the colours through its palette: grey 0x808080 text on a black window.
    EXPECT_TRUE(Apply(&plain, LookNotAvailable()));
    EXPECT_FALSE(Apply(&plain, LookNotAvailable()));
    EXPECT_EQ(plain.text(), "N/A");
    EXPECT_EQ(plain.palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(plain.palette().color(QPalette::Window), QColor(0, 0, 0));
}

// A zone read through its getters: the alarm entry of its alarm word.
TEST_F(Appearance, SnapshotTakesTheMostSignificantAlarm) {
    // A zone's snapshot is read from its record; the current 2.5 comes from Record's own defaults.
    overviewtest::Station station(15);
    ZoneValueRecord r = overviewtest::Record(2, 240, 238);
    station.Set(1, r);
    ZoneSnapshot s = Snapshot(Zones(1));
    EXPECT_EQ(s.actual, 238);
    EXPECT_EQ(s.setpoint, 240);
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.alarm);
    EXPECT_EQ(s.current, 2.5f);

    // The first zone alarm of the table with a short code.
    int index = -1;
    // The search stops one entry short of the table's end. It takes the first entry that has alarm
    // class bit 2, a code and a nonzero mask. The assert fails if there is none.
    for (size_t i = 0; i + 1 < AlarmLUT.size(); ++i)
        if ((AlarmLUT[i].AlarmClass & 2) && !AlarmLUT[i].Code.isEmpty() && AlarmLUT[i].Mask != 0) {
            index = int(i);
            break;
        }
    ASSERT_GE(index, 0);
    r.Alarm = AlarmLUT[size_t(index)].Mask;
    station.Set(1, r);
    s = Snapshot(Zones(1));
    EXPECT_TRUE(s.alarm);
    // The code expected is the one of the index GetMaxAlarm returns for the zone, looked up in the
    // same table.
    EXPECT_EQ(s.alarmCode, AlarmLUT[size_t(Zones(1).GetMaxAlarm())].Code);
}

class UnitAndNames : public kvztest::WorkDirFixture {};

// Unit 2 writes °F and unit 3 writes "°?" into the temperature captions. "Y [%]" and the current
// caption, language text 1561, do not change.
TEST_F(UnitAndNames, UnitCaptionsFollowTheUnit) {
    overviewtest::Station station(20);
    ZoneOverview page;
    page.OnZoneCount(20);
    page.OnTemperatureUnit(2);
    EXPECT_EQ(page.RowCaption(1, 0)->caption(), "X[°F]");
    EXPECT_EQ(page.RowCaption(2, 1)->caption(), "W[°F]");
    EXPECT_EQ(page.RowCaption(1, 2)->caption(), "Y [%]");
    EXPECT_EQ(page.Selector(0)->caption(4), "Sollwerte [°F]");
    EXPECT_EQ(page.Selector(1)->caption(2), "Sollwerte und Istwerte  [°F]");
    EXPECT_EQ(page.Selector(0)->caption(1), LNG_Main::GetText(1561));  // the current keeps "A"
    page.OnTemperatureUnit(3);
    EXPECT_EQ(page.RowCaption(1, 0)->caption(), "X[°?]");
    EXPECT_EQ(page.Selector(0)->caption(3), "Differenz [°?]");
    // A row built later carries the unit.
    page.OnZoneCount(40);
    // The page keeps the unit and gives it to rows built after it was set, here row 3 of 40 zones.
    EXPECT_EQ(page.RowCaption(3, 1)->caption(), "W[°?]");
}

// Argument 1 reads NAME from each ZONE_nnn section of the settings file. A zone without one gets
// "ZONE nnn", which is written back to the file. Argument 0 builds the name from the language:
// "Zone 002" in language 1 and "Zone002" in language 2. Argument 5 gives the same result as 0
// here.
TEST_F(UnitAndNames, ZoneNamesOfBothKinds) {
    overviewtest::Station station(3);
    // root is the fixture's temporary work directory.
    ToolSettingsIni = root + "SETTINGS.INI";
    ASSERT_TRUE(kvztest::WriteAll(ToolSettingsIni, "[ZONE_002]\r\nNAME=Anguss\r\n"));
    LoadZonenames(1);
    EXPECT_EQ(Zones(1).ZoneName, "ZONE 001");
    EXPECT_EQ(Zones(2).ZoneName, "Anguss");
    EXPECT_EQ(IniFile::GetIni("ZONE_003", "NAME", "?", ToolSettingsIni), "ZONE 003");  // written back

    LoadZonenames(0);
    EXPECT_EQ(Zones(2).ZoneName, "Zone 002");
    LNG_Main::SetLngId(2);
    LoadZonenames(0);
    EXPECT_EQ(Zones(2).ZoneName, "Zone002");
    LoadZonenames(5);
    EXPECT_EQ(Zones(2).ZoneName, "Zone002");
    // Language 1 is set back so that the tests after this one read the same texts.
    LNG_Main::SetLngId(1);
}

}  // namespace
