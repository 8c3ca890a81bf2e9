/*
 * Builds and keeps up four Grid tables (general, diagnosis, boost, standby) that show the settings
 * of groups 0..8, one row per group below a caption row, so group g sits in row g+1. Values come
 * from GroupInfos; a touch on a cell goes through MSFlexGrid1_Click to an edit that changes the
 * group's entry, its table text and its key in the tool's settings file, and some edits also post
 * MsgGroupNames, MsgGroupColors or MsgGroupUse. CreateGrpTables has to run before any refresh,
 * since those address rows 1..9 and fixed columns. Table positions are worked out in layoutTables
 * and told with changed.
 */
#include "settings/GroupTables.h"

#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "frame/Algorithmen.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "settings/SettingsHooks.h"
#include "touch/TouchUi.h"
#include "users/UserAccount.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// The group number is padded to three digits: group 3 gives "GROUP_003".
QString section(int g) { return QStringLiteral("GROUP_%1").arg(g, 3, 10, QLatin1Char('0')); }
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

QString startTempText(int16_t v) { return StringFunctions::Sprintf(QStringLiteral("< [*] [*]"), v, TemperatureUnitText); }
QString secondsText(int16_t v) { return QString::number(v) + QStringLiteral(" sek."); }
QString percentText(int16_t v) { return QString::number(v) + QStringLiteral(" %"); }
QString boostText(int16_t v) { return QStringLiteral("+ ") + QString::number(v) + QStringLiteral(" K"); }
QString standbyText(int16_t v) { return QString::number(v) + QLatin1Char(' ') + TemperatureUnitText; }

bool inUse(int g) { return GroupInfos(g).UseGroup; }

// Default colours by group number; anything outside 0..8 gets 0.
int32_t defaultColour(int g) {
    static const int32_t colours[9] = {0xE0E0E0, 0x0080FF, 0x404000, 0x40FF00, 0x00FFFF,
                                       0x0000FF, 0xFF0080, 0xFF0000, 0x000080};
    return g >= 0 && g <= 8 ? colours[g] : 0;
}

// Controllers with boost and standby: the feature in their description, or
// a protocol from version 380 on.
bool boostSupported() {
    // The feature key alone is enough; otherwise any device with protocol version above 379 is,
    // and an empty table with no key gives false.
    if (DeviceFeatures().HasKey(QStringLiteral("BOOST/STDBY")))
        return true;
    DeviceTable& table = DevicesTable();
    for (int a = table.LBound(); a <= table.UBound(); ++a)
        if (table(a).Protokollversion > 379)
            return true;
    return false;
}

void groupNumber(int16_t group) {
    if (group < 0 || group > 8)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
}

}  // namespace

GroupTables::GroupTables() {
    const char* names[4] = {"MSFlexGrid1_0", "MSFlexGrid1_1", "MSFlexGrid1_2", "MSFlexGrid1_3"};
    // The tables are children of this object and are freed with it.
    for (int i = 0; i < 4; ++i)
        tables_[size_t(i)] = new Grid(QLatin1String(names[i]), this);
}

int GroupTables::TextWidth(const QString& text, double points) {
    const QFontMetricsF fm(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), points));
    // The width is measured in pixels on the screen font, then turned into twips and rounded.
    return int(std::lround(fm.horizontalAdvance(text) * touch::kTwipsPerPixel));
}

// The text plays no part: the height is the font's line height in twips.
int GroupTables::TextHeight(const QString& text, double points) {
    const QFontMetricsF fm(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), points));
    Q_UNUSED(text);
    return int(std::lround(fm.height() * touch::kTwipsPerPixel));
}

void GroupTables::writeKey(const QString& sectionName, const QString& key, const QString& value) {
    // Without an active tool there is no file to write: never kvz.ini.
    if (!ToolSettingsIni.isEmpty())
        IniFile::SetIni(sectionName, key, value, ToolSettingsIni);
}

void GroupTables::CreateGrpTables() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateGrpTables"));
    // Data rows are twice the height of a 13-point line, the caption row 300 twips; each table
    // gets H = 9h + 400, so h = 480 gives 4720.
    const int h = int(std::lround(2.0 * TextHeight(QStringLiteral("A"), 13)));
    const int header = 300;
    const int H = 9 * h + header + 100;
    // Each table is built with drawing off, so the whole build is shown once.
    auto build = [&](int index, const std::vector<int>& headers, double measure, int extra) {
        Grid& g = Table(index);
        GridRedrawOff off(g);
        g.SetSize(10, int(headers.size()));
        g.SetFontSize(10);
        g.SetRowHeight(0, header);
        for (int r = 1; r < 10; ++r)
            g.SetRowHeight(r, h);
        for (int c = 0; c < int(headers.size()); ++c) {
            const QString text = t(headers[size_t(c)]);
            g.Cell(0, c).text = text;
            g.Cell(0, c).align = Qt::AlignCenter;
            for (int r = 1; r < 10; ++r)
                g.Cell(r, c).align = ((index == General && c == 0) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            // A column is as wide as its caption measured at the given size plus padding; the
            // general table's lock column takes 200 instead of the padding.
            g.SetColWidth(c, TextWidth(text, measure) + (index == General && c == 3 ? 200 : extra));
        }
        g.SetHeight(H);
    };
    // A step that reports false ends the build; the tables after it stay unbuilt.
    if (!ep.Step(1, [&] { build(General, {588, 671, 589, 590}, 13, 190); }))
        return;
    if (!ep.Step(4, [&] { build(Diagnosis, {571, 572, 573}, 12, 150); }))
        return;
    if (!ep.Step(5, [&] {
            build(Boost, {574, 575}, 12, 150);
            build(Standby, {672}, 12, 150);
            const bool supported = boostSupported();
            // Without boost support both tables get a height of 30 twips instead of H, but keep
            // their widths in the layout.
            Table(Boost).SetHeight(supported ? H : 30);
            Table(Standby).SetHeight(supported ? H : 30);
        }))
        return;
    // Layout runs last, once every width is known.
    ep.Step(6, [&] { layoutTables(); });
}

// Tables stand side by side, each starting where the one before ends: a general table 4000 twips
// wide puts the diagnosis table at FirstLeft + 4000. The button's right edge lines up with the
// standby table's, 500 twips below the general table.
void GroupTables::layoutTables() {
    left_[General] = FirstLeft;
    left_[Diagnosis] = left_[General] + Table(General).Width();
    left_[Boost] = left_[Diagnosis] + Table(Diagnosis).Width();
    left_[Standby] = left_[Boost] + Table(Boost).Width();
    buttonLeft_ = left_[Standby] + Table(Standby).Width() - ButtonWidth;
    buttonTop_ = TablesTop + Table(General).Height() + 500;
    emit changed();
}

void GroupTables::RefreshGrpSettingsTable() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshGrpSettingsTable"));
    // Drawing stays off on all four tables for the whole loop, so each is redrawn once at the end.
    GridRedrawOff a(Table(General)), b(Table(Diagnosis)), c(Table(Boost)), d(Table(Standby));
    for (int g = 0; g <= 8; ++g) {
        // A failed step for one group leaves the later groups unrefreshed; names, colours and use
        // are not touched here.
        if (!ep.Step(1, [&] {
                const clsGroupInfo& gi = GroupInfos(g);
                Table(General).SetText(g + 1, 3, gi.Protect_W ? t(587) : t(673));
                Table(Diagnosis).SetText(g + 1, 0, startTempText(gi.DiagStartTemp));
                Table(Diagnosis).SetText(g + 1, 1, secondsText(gi.DiagTime));
                Table(Diagnosis).SetText(g + 1, 2, percentText(gi.DiagPower));
                Table(Boost).SetText(g + 1, 0, secondsText(gi.BoostTime));
                Table(Boost).SetText(g + 1, 1, boostText(gi.BoostVal));
                Table(Standby).SetText(g + 1, 0, standbyText(gi.Standbyval));
            }))
            return;
    }
}

void GroupTables::RefreshGrpColors(int first, int last) {
    for (int g = first; g <= last; ++g) {
        const clsGroupInfo& gi = GroupInfos(g);
        Grid& grid = Table(General);
        // The name, use and lock columns take both the group's colour and its text colour; the
        // colour column shows only the background.
        for (int c : {0, 2, 3}) {
            GridCell& cell = grid.Cell(g + 1, c);
            cell.back = uint32_t(gi.Farbe);
            cell.fore = uint32_t(gi.Textfarbe);
        }
        grid.Cell(g + 1, 1).back = uint32_t(gi.Farbe);
    }
}

void GroupTables::RefreshGrpNames(int first, int last) {
    Grid& grid = Table(General);
    {
        // The scope ends before layoutTables, so the new column width is already in the general
        // table's Width when the tables are placed.
        GridRedrawOff off(grid);
        for (int g = first; g <= last; ++g)
            grid.SetText(g + 1, 0, GroupInfos(g).name);
        // The name column is never narrower than its caption plus 190.
        const int header = TextWidth(grid.Text(0, 0), 13) + 190;
        int width = header;
        for (int r = 1; r <= 9; ++r)
            width = std::max(width, TextWidth(grid.Text(r, 0), 13));
        // The four tables stay on the page: a name wider than the room left
        // is cut at the column's edge instead of pushing tables off the page.
        const int others = grid.Width() - grid.ColWidth(0) + Table(Diagnosis).Width() + Table(Boost).Width() +
                           Table(Standby).Width();
        // With header 1500, widest name 3000 and 2500 twips of room left, the column gets 2500; if
        // the room is less than 1500, the caption width wins.
        width = std::min(width, std::max(header, PageWidth - FirstLeft - others));
        grid.SetColWidth(0, width);
    }
    layoutTables();
}

void GroupTables::RefreshGrpUse(int first, int last) {
    // Drawing is off on all four tables for the loop; the general table strikes the name and
    // colour columns and shows yes or no in column 2.
    GridRedrawOff a(Table(General)), b(Table(Diagnosis)), c(Table(Boost)), d(Table(Standby));
    for (int g = first; g <= last; ++g) {
        const bool use = inUse(g);
        Table(General).Cell(g + 1, 0).strike = !use;
        Table(General).Cell(g + 1, 1).strike = !use;
        Table(General).SetText(g + 1, 2, use ? TextYes : TextNo);
        for (int i : {Diagnosis, Boost, Standby})
            for (int col = 0; col < Table(i).Cols(); ++col)
                Table(i).Cell(g + 1, col).strike = !use;
    }
}

// Only the two columns that carry the temperature unit are rewritten, so their texts follow a
// change of unit.
void GroupTables::RefreshGrpUnit() {
    for (int g = 0; g <= 8; ++g) {
        Table(Diagnosis).SetText(g + 1, 0, startTempText(GroupInfos(g).DiagStartTemp));
        Table(Standby).SetText(g + 1, 0, standbyText(GroupInfos(g).Standbyval));
    }
}

void GroupTables::cmdDefaultGrpSettings_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDefaultGrpSettings_Click"));
    bool go = false;
    // Anything but the first button, or a failed step, leaves every group as it was.
    if (!ep.Step(1, [&] { go = modHinweis::ShowMsgEx(2, t(725), TextYes + QStringLiteral("2"), TextNo) == 1; }) || !go)
        return;
    if (!ep.Step(2, [&] {
            // The defaults button is off while the reset runs; it is turned back on only in the
            // last step.
            defaultEnabled_ = false;
            emit changed();
        }))
        return;
    {
        // Up to nine groups of keys: one write of the tool's settings.
        std::optional<IniFile::WriteBatch> batch;
        // Without an active tool there is no batch, and writeKey writes nothing either.
        if (!ToolSettingsIni.isEmpty())
            batch.emplace(ToolSettingsIni);
        const QString all = QStringLiteral("ALLGROUPS");
        for (int g = 0; g <= 8; ++g) {
            if (!ep.Step(3, [&] {
                    clsGroupInfo& gi = GroupInfos(g);
                    const QString s = section(g);
                    // Group 0 keeps its name and use flag; groups 1..8 are renamed "Gruppe n" and
                    // put back in use.
                    if (g > 0) {
                        const QString name = QStringLiteral("Gruppe %1").arg(g);
                        if (gi.name != name) {
                            gi.name = name;
                            writeKey(s, QStringLiteral("NAME"), name);
                        }
                        if (!gi.UseGroup) {
                            gi.UseGroup = true;
                            writeKey(s, QStringLiteral("USE"), boolText(true));
                        }
                    }
                    // The text colour is worked out again from the new background so it stays
                    // readable.
                    if (gi.Farbe != defaultColour(g)) {
                        gi.Farbe = defaultColour(g);
                        gi.Textfarbe = int32_t(Zeichnen::GetContrastTextColor(uint32_t(gi.Farbe)));
                        writeKey(s, QStringLiteral("COLOR"), QString::number(gi.Farbe));
                    }
                    if (gi.Protect_W) {
                        gi.Protect_W = false;
                        writeKey(s, QStringLiteral("LOCK_W"), boolText(false));
                    }
                    // Only a value that differs is written, so a group already at its defaults
                    // writes nothing.
                    auto reset = [&](int16_t& field, int16_t value, const QString& sec, const QString& key) {
                        if (field != value) {
                            field = value;
                            writeKey(sec, key, QString::number(value));
                        }
                    };
                    // Start temperature and boost time live in the shared ALLGROUPS section; the
                    // same value is written there for each group whose entry differed.
                    reset(gi.DiagStartTemp, 100, all, QStringLiteral("STARTTEMP"));
                    reset(gi.DiagTime, 180, s, QStringLiteral("DIAGTIME"));
                    reset(gi.DiagPower, 60, s, QStringLiteral("DIAGPOWER"));
                    reset(gi.BoostTime, 120, all, QStringLiteral("BOOSTTIME"));
                    reset(gi.BoostVal, 15, s, QStringLiteral("BOOSTPOWER"));
                    reset(gi.Standbyval, 100, s, QStringLiteral("STANDBYTEMP"));
                }))
                return;
        }
        // A failed commit is raised as a path error, but the result of that step is not checked,
        // so the refresh and messages still follow.
        if (batch && !batch->Commit())
            ep.Step(4, [] { ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + ToolSettingsIni); });
    }
    if (!ep.Step(5, [&] { RefreshGrpSettingsTable(); }))
        return;
    if (!ep.Step(6, [&] {
            Messages().Post(MsgGroupNames, 0, 0);
            // Colours are posted with 0 and 8 as first and last group, covering all nine.
            Messages().Post(MsgGroupColors, 0, 8);
            Messages().Post(MsgGroupUse, 0, 0);
        }))
        return;
    ep.Step(7, [&] {
        defaultEnabled_ = true;
        emit changed();
    });
}

void GroupTables::MSFlexGrid1_Click(int index, int row, int col) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("MSFlexGrid1_Click"));
    // The caption row holds no group: a touch there edits nothing.
    if (row < 1 || row > 9)
        return;
    // Row r holds group r-1: a touch on row 4 edits group 3.
    const int16_t g = int16_t(row - 1);
    // The general table's edits do their own checks; the numeric tables first need level 3.
    if (index == General) {
        ep.Step(1, [&] {
            switch (col) {
            case 0: changeGroupName(g); break;
            case 1: ChangeColor(g); break;
            case 2: ChangeGroupUse(g); break;
            case 3: ChangeGroupProtect_W(g); break;
            default: break;
            }
        });
        return;
    }
    bool allowed = false;
    if (!ep.Step(2, [&] { allowed = UserAccount::CheckLevel(3); }) || !allowed)
        return;
    ep.Step(3, [&] { numericEdit(index, g, col); });
}

void GroupTables::numericEdit(int index, int g, int col) {
    int16_t min = 0, max = 0;
    QString prompt;
    const QString name = GroupInfos(g).name;
    const QString unit = QLatin1Char('[') + TemperatureUnitText + QLatin1Char(']');
    bool all = false;
    // The chosen branch fills in the range, prompt, the group member to change, its display text
    // and the section and key it is saved under; any other table and column edits nothing.
    int16_t clsGroupInfo::*field = nullptr;
    std::function<QString(int16_t)> text;
    QString sec = section(g), key;
    if (index == Diagnosis && col == 0) {
        // Unit 2 takes the start temperature range 70..900, any other unit 20..500.
        const bool fahrenheit = ZoneAppearance::TemperatureUnit() == 2;
        min = fahrenheit ? 70 : 20;
        max = fahrenheit ? 900 : 500;
        prompt = t(569);
        field = &clsGroupInfo::DiagStartTemp;
        text = startTempText;
        all = true;
        sec = QStringLiteral("ALLGROUPS");
        key = QStringLiteral("STARTTEMP");
    } else if (index == Diagnosis && col == 1) {
        min = 10, max = 300;
        prompt = StringFunctions::Sprintf(t(567), QStringLiteral("[s]"), name);
        field = &clsGroupInfo::DiagTime;
        text = [](int16_t v) { return QString::number(v) + LNG_Main::GetText(577); };
        key = QStringLiteral("DIAGTIME");
    } else if (index == Diagnosis && col == 2) {
        min = 1, max = 100;
        prompt = StringFunctions::Sprintf(t(566), QStringLiteral("[%]"), name);
        field = &clsGroupInfo::DiagPower;
        text = percentText;
        key = QStringLiteral("DIAGPOWER");
    } else if (index == Boost && col == 0) {
        min = 1, max = 999;
        prompt = t(565);
        field = &clsGroupInfo::BoostTime;
        text = [](int16_t v) { return QString::number(v) + LNG_Main::GetText(576); };
        all = true;
        sec = QStringLiteral("ALLGROUPS");
        key = QStringLiteral("BOOSTTIME");
    } else if (index == Boost && col == 1) {
        min = 0, max = 300;
        prompt = StringFunctions::Sprintf(t(570), unit, name);
        field = &clsGroupInfo::BoostVal;
        text = boostText;
        key = QStringLiteral("BOOSTPOWER");
    } else if (index == Standby && col == 0) {
        min = 0, max = 300;
        prompt = StringFunctions::Sprintf(t(723), unit, name);
        field = &clsGroupInfo::Standbyval;
        text = standbyText;
        key = QStringLiteral("STANDBYTEMP");
    } else {
        return;
    }
    int16_t v = GroupInfos(g).*field;
    // A result of 0 from the input leaves the value, the table and the file as they were.
    if (SettingsHooks::NUM_Eingabe(min, max, v, prompt) == 0)
        return;
    Grid& grid = Table(index);
    // Start temperature and boost time are shared: all nine rows and all nine groups take the new
    // value, each row struck if its group is unused, and the current cell moves to the touched
    // one.
    if (all) {
        {
            GridRedrawOff off(grid);
            for (int i = 0; i <= 8; ++i) {
                grid.SetText(i + 1, col, text(v));
                grid.Cell(i + 1, col).strike = !inUse(i);
                GroupInfos(i).*field = v;
            }
            grid.SetCurrent(g + 1, col);
        }
    } else {
        grid.SetText(g + 1, col, text(v));
        grid.Cell(g + 1, col).strike = !inUse(g);
        GroupInfos(g).*field = v;
    }
    // The value is written even when it equals the old one.
    writeKey(sec, key, QString::number(v));
}

void GroupTables::changeGroupName(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("changeGroupName"));
    if (group < 0 || group > 8)
        return;
    // Group 0 cannot be renamed; only a message is shown.
    if (group == 0) {
        ep.Step(1, [] { modHinweis::ShowMsg(t(740), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    bool go = false;
    // Renaming needs level 2, and the keyboard's result decides whether anything changes.
    if (!ep.Step(2, [&] { go = UserAccount::CheckLevel(2); }) || !go)
        return;
    QString entered;
    if (!ep.Step(3, [&] {
            go = SettingsHooks::Keyb(StringFunctions::Sprintf(t(676), group), GroupInfos(group).name, entered);
        }) || !go)
        return;
    // An empty name would not reach the file: the group keeps its name.
    if (entered == GroupInfos(group).name || entered.trimmed().isEmpty())
        return;
    QString name;
    if (!ep.Step(5, [&] {
            // Names are cut to 20 characters before they reach the group, the table and the file.
            name = entered.left(20);
            GroupInfos(group).name = name;
        }))
        return;
    if (!ep.Step(6, [&] { Table(General).SetText(group + 1, 0, name); }))
        return;
    if (!ep.Step(7, [&] { writeKey(section(group), QStringLiteral("NAME"), name); }))
        return;
    ep.Step(8, [&] { Messages().Post(MsgGroupNames, group, 0); });
}

void GroupTables::ChangeColor(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ChangeColor"));
    if (group < 0 || group > 8)
        return;
    bool go = false;
    if (!ep.Step(1, [&] { go = UserAccount::CheckLevel(2); }) || !go)
        return;
    int32_t colour = 0;
    if (!ep.Step(2, [&] { go = SettingsHooks::ShowColorDialog(colour); }) || !go)
        return;
    if (!ep.Step(3, [&] {
            // A chosen 0 is stored as 0x0F0F0F; the text colour is worked out from the colour
            // actually stored.
            if (colour == 0)
                colour = 0x0F0F0F;
        }))
        return;
    if (!ep.Step(4, [&] {
            clsGroupInfo& gi = GroupInfos(group);
            gi.Textfarbe = int32_t(Zeichnen::GetContrastTextColor(uint32_t(colour)));
            gi.Farbe = colour;
        }))
        return;
    // The table is not changed here; the colour message is posted with the group as both first and
    // last.
    if (!ep.Step(5, [&] { Messages().Post(MsgGroupColors, group, group); }))
        return;
    ep.Step(6, [&] { writeKey(section(group), QStringLiteral("COLOR"), QString::number(colour)); });
}

void GroupTables::ChangeGroupUse(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ChangeGroupUse"));
    if (group < 0 || group > 8)
        return;
    // Group 0 is always in use; only a message is shown.
    if (group == 0) {
        ep.Step(1, [] { modHinweis::ShowMsg(t(739), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    bool use = false, go = false;
    if (!ep.Step(2, [&] {
            // The new state is the opposite of the current one, and the question asked depends on
            // it.
            use = !GroupInfos(group).UseGroup;
            go = modHinweis::ShowMsgEx(2, StringFunctions::Sprintf(t(use ? 721 : 728), group),
                                       TextYes + QStringLiteral("2"), TextNo) == 1;
        }) || !go)
        return;
    if (!ep.Step(3, [&] {
            GroupInfos(group).UseGroup = use;
            writeKey(section(group), QStringLiteral("USE"), boolText(use));
        }))
        return;
    if (!ep.Step(4, [&] {
            // Here the general table strikes the name and lock columns and shows yes or no in
            // column 2.
            GridRedrawOff off(Table(General));
            Table(General).Cell(group + 1, 0).strike = !use;
            Table(General).Cell(group + 1, 3).strike = !use;
            Table(General).SetText(group + 1, 2, use ? TextYes : TextNo);
        }))
        return;
    if (!ep.Step(5, [&] {
            for (int i : {Diagnosis, Boost, Standby}) {
                GridRedrawOff off(Table(i));
                for (int c = 0; c < Table(i).Cols(); ++c)
                    Table(i).Cell(group + 1, c).strike = !use;
            }
        }))
        return;
    // Other parts learn of the change through MsgGroupUse, posted with the group number.
    ep.Step(7, [&] { Messages().Post(MsgGroupUse, group, 0); });
}

void GroupTables::ChangeGroupProtect_W(int16_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ChangeGroupProtect_W"));
    if (group < 0 || group > 8)
        return;
    bool protect = false, go = false;
    // The lock is toggled after the same kind of confirmation as the use flag; no user level is
    // checked here.
    if (!ep.Step(1, [&] {
            protect = !GroupInfos(group).Protect_W;
            go = modHinweis::ShowMsgEx(2, StringFunctions::Sprintf(t(protect ? 720 : 727), group),
                                       TextYes + QStringLiteral("2"), TextNo) == 1;
        }) || !go)
        return;
    if (!ep.Step(2, [&] {
            GroupInfos(group).Protect_W = protect;
            writeKey(section(group), QStringLiteral("LOCK_W"), boolText(protect));
        }))
        return;
    // The lock column shows text 674 when locked and 675 when not.
    ep.Step(3, [&] { Table(General).SetText(group + 1, 3, protect ? t(674) : t(675)); });
}
