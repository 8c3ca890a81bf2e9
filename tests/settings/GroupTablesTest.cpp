// The four group tables: contents, layout, and every edit written into the
// active tool's SETTINGS.INI.

#include "SettingsTestSupport.h"

#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "frame/Algorithmen.h"
#include "frame/MessageDispatcher.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"

using namespace settingstest;

namespace {

class GroupTablesTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Edits are expected in the SETTINGS.INI of the active tool STANDARD, so its folder must
        // exist before anything is written.
        ToolSettingsIni = work + "/TOOLS/STANDARD/SETTINGS.INI";
        QDir().mkpath(work + "/TOOLS/STANDARD");
        // The unit text is joined to temperature cells, as in "< 100 °C".
        TemperatureUnitText = "°C";
        // Groups 0 to 8 fill table rows 1 to 9, since row 0 holds the captions.
        for (int g = 0; g <= 8; ++g) {
            clsGroupInfo& gi = GroupInfos(g);
            // These are the names the "Standard" reset restores later in the tests.
            gi.name = g == 0 ? t(1145) : QString("Gruppe %1").arg(g);
            gi.UseGroup = true;
            gi.DiagStartTemp = 100;
            gi.DiagTime = 30;
            gi.DiagPower = 60;
            gi.BoostTime = 120;
            gi.BoostVal = 15;
            gi.Standbyval = 100;
        }
        // Each posted message is kept as "msg(w,l)", so tests can compare the message and both
        // parameters as one string.
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) { posted << QString("%1(%2,%3)").arg(msg).arg(w).arg(l); });
        tables.CreateGrpTables();
        tables.RefreshGrpSettingsTable();
    }
    QString Setting(const QString& section, const QString& key) {
        IniFile::ClearCache();
        return IniFile::GetIni(section, key, "<none>", ToolSettingsIni);
    }
    GroupTables tables;
    QObject listener;
    QStringList posted;
};

TEST_F(GroupTablesTest, ContentsAndLayout) {
    struct Cell {
        int table, row, col;
        QString text;
    } cells[] = {
        {GroupTables::General, 0, 0, t(588)},
        {GroupTables::General, 1, 3, t(673)},
        {GroupTables::Diagnosis, 1, 0, "< 100 °C"},
        {GroupTables::Diagnosis, 9, 1, "30 sek."},
        {GroupTables::Diagnosis, 2, 2, "60 %"},
        {GroupTables::Boost, 3, 0, "120 sek."},
        {GroupTables::Boost, 3, 1, "+ 15 K"},
        {GroupTables::Standby, 4, 0, "100 °C"},
    };
    // Row is group plus one: the diagnosis cell at row 9, column 1 shows group 8's DiagTime of 30
    // as "30 sek.".
    for (const Cell& c : cells)
        EXPECT_EQ(tables.Table(c.table).Text(c.row, c.col), c.text) << c.table << " " << c.row << " " << c.col;
    // Without boost support the two tables are a sliver; otherwise full height.
    EXPECT_EQ(tables.Table(GroupTables::Boost).Height(), 30);
    EXPECT_EQ(tables.Table(GroupTables::Diagnosis).Height(), tables.Table(GroupTables::General).Height());
    // The boost tables reach full height only after the feature is present and the tables are
    // created again.
    DeviceFeatures().Add("BOOST/STDBY", "BOOST/STDBY");
    tables.CreateGrpTables();
    EXPECT_EQ(tables.Table(GroupTables::Boost).Height(), tables.Table(GroupTables::General).Height());

    // A long name widens the first table; the others and the button follow.
    tables.RefreshGrpNames(0, 8);
    const int diagnosisLeft = tables.TableLeft(GroupTables::Diagnosis);
    const int buttonLeft = tables.ButtonLeft();
    GroupInfos(3).name = "HEISSKANAL DUESE";
    tables.RefreshGrpNames(3, 3);
    const int grown = tables.TableLeft(GroupTables::Diagnosis) - diagnosisLeft;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(tables.Table(GroupTables::General).ColWidth(0), GroupTables::TextWidth(GroupInfos(3).name, 13));
    // The button moves by exactly the amount the later tables moved.
    EXPECT_EQ(tables.ButtonLeft() - buttonLeft, grown);
    EXPECT_EQ(tables.CaptionLeft(GroupTables::Standby), tables.TableLeft(GroupTables::Standby));
    // A name too wide for the page is cut: the last table still ends on it.
    GroupInfos(3).name = QString(20, QLatin1Char('W'));
    tables.RefreshGrpNames(3, 3);
    EXPECT_GT(tables.TableLeft(GroupTables::Diagnosis) - diagnosisLeft, grown);
    EXPECT_LT(tables.Table(GroupTables::General).ColWidth(0), GroupTables::TextWidth(GroupInfos(3).name, 13));
    EXPECT_LE(tables.TableLeft(GroupTables::Standby) + tables.Table(GroupTables::Standby).Width(),
              GroupTables::PageWidth);
}

TEST_F(GroupTablesTest, NumericEditsArePersisted) {
    struct Case {
        int table, col, group;
        int16_t value;
        QString section, key, cell;
        std::pair<int16_t, int16_t> limits;
        // allGroups marks values kept in ALLGROUPS: every group's row then shows the new value.
        bool allGroups;
    } cases[] = {
        {GroupTables::Diagnosis, 0, 2, 250, "ALLGROUPS", "STARTTEMP", "< 250 °C", {20, 500}, true},
        {GroupTables::Diagnosis, 1, 2, 45, "GROUP_002", "DIAGTIME", "45" + t(577), {10, 300}, false},
        {GroupTables::Diagnosis, 2, 4, 99, "GROUP_004", "DIAGPOWER", "99 %", {1, 100}, false},
        {GroupTables::Boost, 0, 0, 600, "ALLGROUPS", "BOOSTTIME", "600" + t(576), {1, 999}, true},
        {GroupTables::Boost, 1, 8, 0, "GROUP_008", "BOOSTPOWER", "+ 0 K", {0, 300}, false},
        {GroupTables::Standby, 0, 1, 300, "GROUP_001", "STANDBYTEMP", "300 °C", {0, 300}, false},
    };
    for (const Case& c : cases) {
        // keyed holds the value the keypad returns, and limits records the range the keypad was
        // opened with.
        keyed = {c.value};
        limits.clear();
        tables.MSFlexGrid1_Click(c.table, c.group + 1, c.col);
        EXPECT_EQ(limits.at(0), c.limits) << c.key.toStdString();
        EXPECT_EQ(Setting(c.section, c.key), QString::number(c.value)) << c.key.toStdString();
        EXPECT_EQ(tables.Table(c.table).Text(c.group + 1, c.col), c.cell) << c.key.toStdString();
        // A second row is checked: group 6 when group 5 was edited, otherwise group 5. Its text
        // equals the edited cell only for values shared by all groups. For example, a start
        // temperature of 250 on group 2 also shows "< 250 °C" on group 5.
        const int other = c.group == 5 ? 6 : 5;
        EXPECT_EQ(tables.Table(c.table).Text(other + 1, c.col) == c.cell, c.allGroups) << c.key.toStdString();
    }
    // Group 7 was never clicked, yet it takes the shared start temperature of 250.
    EXPECT_EQ(GroupInfos(7).DiagStartTemp, 250);
    EXPECT_EQ(tables.Table(GroupTables::Diagnosis).CurrentRow(), 3);

    // In °F the start threshold takes 70..900; cancelled, nothing changes.
    ZoneAppearance::SetTemperatureUnit(2);
    limits.clear();
    tables.MSFlexGrid1_Click(GroupTables::Diagnosis, 1, 0);
    EXPECT_EQ(limits.at(0), (std::pair<int16_t, int16_t>{70, 900}));
    // Group 0 keeps the earlier 250, so the °F range did not change the stored value.
    EXPECT_EQ(GroupInfos(0).DiagStartTemp, 250);

    // Level 3 is needed; the caption row edits nothing.
    gate.level = 2;
    limits.clear();
    tables.MSFlexGrid1_Click(GroupTables::Standby, 2, 0);
    EXPECT_TRUE(limits.empty());
    gate.level = 4;
    // Row 0 is the caption row, so clicks there open nothing, even at level 4.
    tables.MSFlexGrid1_Click(GroupTables::Standby, 0, 0);
    tables.MSFlexGrid1_Click(GroupTables::General, 0, 0);
    EXPECT_TRUE(limits.empty());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(GroupTablesTest, NamesColoursUseAndProtection) {
    answers.messageAnswer = 1;
    // A 25-character name is cut to 20 and announced; an empty one is refused.
    typed = {"Eine sehr lange Gruppe X"};
    tables.MSFlexGrid1_Click(GroupTables::General, 3, 0);
    EXPECT_EQ(GroupInfos(2).name, "Eine sehr lange Grup");
    EXPECT_EQ(Setting("GROUP_002", "NAME"), "Eine sehr lange Grup");
    // A name of spaces alone is refused: the stored name and its cell stay as before.
    typed = {"   "};
    tables.MSFlexGrid1_Click(GroupTables::General, 3, 0);
    EXPECT_EQ(GroupInfos(2).name, "Eine sehr lange Grup");
    EXPECT_EQ(tables.Table(GroupTables::General).Text(3, 0), "Eine sehr lange Grup");
    // The same name again writes and announces nothing.
    typed = {"Eine sehr lange Grup"};
    tables.MSFlexGrid1_Click(GroupTables::General, 3, 0);
    QCoreApplication::processEvents();
    // Only the first rename posts message 1027 for group 2. The refused name and the unchanged
    // name post nothing.
    EXPECT_EQ(posted.count("1027(2,0)"), 1);

    // Group 0 keeps its name and stays in use, at any level.
    tables.MSFlexGrid1_Click(GroupTables::General, 1, 0);
    EXPECT_TRUE(answers.Asked(740));
    tables.MSFlexGrid1_Click(GroupTables::General, 1, 2);
    EXPECT_TRUE(answers.Asked(739));

    // Black becomes a very dark grey.
    SettingsHooks::SetColourChooser([](int32_t& c) {
        c = 0;
        return true;
    });
    tables.MSFlexGrid1_Click(GroupTables::General, 1, 1);
    // Black is stored as 0x0F0F0F, and the text colour is derived from that grey, not from 0.
    EXPECT_EQ(GroupInfos(0).Farbe, 0x0F0F0F);
    EXPECT_EQ(GroupInfos(0).Textfarbe, int32_t(Zeichnen::GetContrastTextColor(0x0F0F0F)));
    EXPECT_EQ(Setting("GROUP_000", "COLOR"), QString::number(0x0F0F0F));

    // Group 5 off: struck through everywhere, announced; protection on.
    tables.MSFlexGrid1_Click(GroupTables::General, 6, 2);
    EXPECT_FALSE(GroupInfos(5).UseGroup);
    EXPECT_EQ(Setting("GROUP_005", "USE"), "False");
    // Struck through also in the Boost table, not only in General.
    EXPECT_TRUE(tables.Table(GroupTables::Boost).Cell(6, 1).strike);
    EXPECT_EQ(tables.Table(GroupTables::General).Text(6, 2), TextNo);
    // Column 3 toggles the write protection of group 5.
    tables.MSFlexGrid1_Click(GroupTables::General, 6, 3);
    EXPECT_TRUE(GroupInfos(5).Protect_W);
    EXPECT_EQ(Setting("GROUP_005", "LOCK_W"), "True");
    EXPECT_EQ(tables.Table(GroupTables::General).Text(6, 3), t(674));
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.contains("1026(0,0)"));
    EXPECT_TRUE(posted.contains("1028(5,0)"));

    // "Standard" resets them and posts names, colours and use.
    posted.clear();
    // Names, colours, use and protection go back to their defaults. DiagTime becomes 180 instead
    // of the 30 set in SetUp.
    tables.cmdDefaultGrpSettings_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(GroupInfos(2).name, "Gruppe 2");
    EXPECT_TRUE(GroupInfos(5).UseGroup);
    EXPECT_FALSE(GroupInfos(5).Protect_W);
    EXPECT_EQ(GroupInfos(0).Farbe, 0xE0E0E0);
    EXPECT_EQ(GroupInfos(0).name, t(1145));
    EXPECT_EQ(GroupInfos(4).DiagTime, 180);
    EXPECT_EQ(Setting("GROUP_005", "USE"), "True");
    EXPECT_EQ(Setting("GROUP_004", "DIAGTIME"), "180");
    // Exactly three messages are posted, in this order; 1026 carries 0 and 8 as its parameters.
    EXPECT_EQ(posted, (QStringList{"1027(0,0)", "1026(0,8)", "1028(0,0)"}));
    EXPECT_TRUE(tables.DefaultEnabled());
}

}  // namespace
