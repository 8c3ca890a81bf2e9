// The parameter grids: what each cell shows and in which colour, what a
// refresh writes, the layout of the global and information grid with its
// merged cells, its refresh, the lock pictures and a touch on a row.

#include "ParamTestSupport.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>

#include "frame/LNG_Main.h"
#include "parameters/GlobalGrid.h"
#include "parameters/RecipeGrids.h"

using namespace paramtest;
using Look = RecipeGrids::Look;
using In = RecipeGrids::CellInput;

namespace {

// kBlack is the fore colour of a read-value cell. kInactive is used for "N/A" in the read table,
// and kGridFore for recipe cells.
constexpr uint32_t kRed = RecipeGrids::kRed, kGrey = RecipeGrids::kGrey, kYellow = RecipeGrids::kYellow,
                   kWhite = RecipeGrids::kWhite, kBlack = 0, kInactive = GridAdapter::kInactiveCaption,
                   kGridFore = GridAdapter::kGridFore;

// Each case gives the support flag, the writable flag, whether a recipe is loaded, the read value,
// the recipe value and the divisor. Both cells of a row are derived from the same input.
TEST(RecipeGridCells, ColoursTellHowTheReadValueComparesWithTheRecipe) {
    struct Case {
        const char* name;
        In in;
        Look table;
        Look recipe;
    } cases[] = {
        {"not supported", {false, true, true, 5, 5, 1}, {"N/A", kWhite, kInactive}, {"N/A", kWhite, kGridFore}},
        {"nothing read", {true, true, true, NoValue, 7, 1}, {"", kRed, kBlack}, {"7", kRed, kGridFore}},
        {"read-only", {true, false, true, 5, NoValue, 1}, {"5", kGrey, kBlack}, {"N/A", kGrey, kGridFore}},
        {"no recipe loaded", {true, true, false, 5, 9, 1}, {"5", kWhite, kBlack}, {"9", kYellow, kGridFore}},
        {"equal", {true, true, true, 5, 5, 1}, {"5", kWhite, kBlack}, {"5", kWhite, kGridFore}},
        {"differs", {true, true, true, 5, 6, 1}, {"5", kYellow, kBlack}, {"6", kYellow, kGridFore}},
        {"no recipe value", {true, true, true, 5, NoValue, 1}, {"5", kWhite, kBlack}, {"", kWhite, kGridFore}},
        {"tenths", {true, true, true, 25, 30, 10}, {"2.5", kYellow, kBlack}, {"3.0", kYellow, kGridFore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In "tenths", the divisor 10 turns 25 into "2.5" and 30 into "3.0". The two differ, so
        // both cells turn yellow.
        EXPECT_EQ(RecipeGrids::TableCell(c.in), c.table);
        EXPECT_EQ(RecipeGrids::RecipeCell(c.in), c.recipe);
    }
}

// Fixture with twelve zones on three controllers; zone 5 is in group 2, which has its own colours.
// Every zone reads P01 = 100 + zone, P03 = 25 and P05 = 7, except that zone 2 has no P01. The
// single global ?HIW is held by masters 1 and 3.
class RecipeGridsTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // The C locale makes the decimal point "." in cells such as "2.5".
        QLocale::setDefault(QLocale::c());
        Controllers(1, {4, 4, 4}, {1, 1, 3});
        GroupInfos(2).UseGroup = true;
        GroupInfos(2).Farbe = 0x00FF00;
        GroupInfos(2).Textfarbe = 0x0000FF;
        Zones(5).SetGRUPPE(2);
        p01 = AddZoneParameter(1, 0, 999, 12);
        p03 = AddZoneParameter(3, 0, 0, 12, 10, false);
        p05 = AddZoneParameter(5, 0, 99, 4);
        for (int z = 1; z <= 12; ++z) {
            Param(z, 1, int16_t(100 + z));
            Param(z, 3, 25);
            Param(z, 5, 7);
        }
        Param(2, 1, NoValue);
        hiw = AddGlobal("?HIW", {1, 3});
        // The adapters are children of parent and are deleted with it. The fixture therefore keeps
        // them only as raw pointers.
        parent = std::make_unique<QWidget>();
        global = new GridAdapter(parent.get());
        zones = new GridAdapter(parent.get());
        grids = std::make_unique<RecipeGrids>(global, zones);
        grids->InitGrid_GlobalParam();
        grids->InitGrid_ZonenParameter();
    }
    std::shared_ptr<clsKVZ_ZoneParameter> p01, p03, p05;
    std::shared_ptr<clsKVZ_GlobParameter> hiw;
    std::unique_ptr<QWidget> parent;
    GridAdapter* global = nullptr;
    GridAdapter* zones = nullptr;
    std::unique_ptr<RecipeGrids> grids;
};

TEST_F(RecipeGridsTest, ZoneTableShowsOneColumnPerChosenZone) {
    overview.Choose({2, 5, 9});
    grids->FillValuesParameterTable(2);
    // Two fixed columns (number and name) come before the three chosen zones. The rows are the
    // header plus one per parameter.
    ASSERT_EQ(zones->Cols(), 5);
    ASSERT_EQ(zones->Rows(), 4);
    EXPECT_EQ(zones->TextMatrix(1, 0), "1");
    EXPECT_EQ(zones->TextMatrix(2, 1), "Param 3");
    EXPECT_EQ(zones->TextMatrix(0, 3), "Zone 005");
    EXPECT_EQ(zones->At(0, 3).back, 0x00FF00u);
    EXPECT_EQ(zones->At(0, 3).fore, 0x0000FFu);
    // Zone 2 read nothing of P01; P03 is read-only in tenths; zones 5 and 9
    // do not have P05.
    EXPECT_EQ(zones->At(1, 2).text, "");
    EXPECT_EQ(zones->At(1, 2).back, kRed);
    EXPECT_EQ(zones->At(2, 3).text, "2.5");
    EXPECT_EQ(zones->At(2, 3).back, kGrey);
    EXPECT_EQ(zones->At(3, 4).text, "N/A");
    EXPECT_EQ(zones->At(3, 4).fore, kInactive);
    EXPECT_EQ(zones->At(1, 4).align, int(GridAdapter::AlignRight));
    // The fixed columns map to zone 0, so any lookup by column skips them.
    EXPECT_EQ(grids->ColumnZones(), (std::vector<int>{0, 0, 2, 5, 9}));

    overview.Choose({});
    grids->FillValuesParameterTable(2);
    // An empty choice leaves only the fixed columns.
    EXPECT_EQ(zones->Cols(), 2);
}

TEST_F(RecipeGridsTest, RefreshWritesOnlyWhatChanged) {
    overview.ChooseAll(12);
    grids->FillValuesParameterTable(2);
    zones->ResetWrites();
    // Values that are unchanged cause no cell writes.
    grids->RefreshValues_ParameterTable(2);
    EXPECT_EQ(zones->Writes(), 0);

    Param(4, 1, 555);
    // With all twelve zones chosen, zone 4 sits in column 2 + 4 - 1 = 5 and P01 in row 1. That one
    // cell is the only write.
    grids->RefreshValues_ParameterTable(2);
    EXPECT_EQ(zones->Writes(), 1);
    EXPECT_EQ(zones->TextMatrix(1, 5), "555");

    // A choice that grew since the last fill: nothing past the grid's columns.
    zones->ResetWrites();
    overview.ChooseAll(12);
    ZoneCount = 12;
    overview.choice.Count = 20;
    // The choice now counts 20 zones but the grid still has 2 + 12 = 14 columns. The refresh stops
    // at the last column and writes nothing, since the values are unchanged.
    grids->RefreshValues_ParameterTable(2);
    EXPECT_EQ(zones->Writes(), 0);
    EXPECT_EQ(zones->Cols(), 14);
    // Rebuilt after an identification: nothing to refresh before the next fill.
    grids->InitGrid_ZonenParameter();
    grids->RefreshValues_ParameterTable(2);
    EXPECT_EQ(zones->Writes(), 0);
    grids->FillValuesParameterTable(2);
    // Other tabs have nothing to refresh.
    Param(4, 1, 556);
    // Only the read-value table (tab 2) is refreshed, so the 556 never reaches the cell.
    grids->RefreshValues_ParameterTable(0);
    EXPECT_EQ(zones->TextMatrix(1, 5), "555");
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    // Returning false lets every event, paints included, go on to the viewport, so counting does
    // not change the drawing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(RecipeGridsTest, TheTwiceASecondRefreshDrawsOnlyWhatChanged) {
    overview.ChooseAll(12);
    grids->FillValuesParameterTable(2);
    parent->resize(900, 300);
    zones->table()->setGeometry(0, 0, 900, 300);
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    // Several rounds of event processing let paints already queued by the show finish before
    // counting starts.
    auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    };
    settle();
    PaintCounter viewport;
    // The filter sits on the viewport because the cells are painted there, not on the table
    // widget.
    zones->table()->viewport()->installEventFilter(&viewport);

    grids->RefreshValues_ParameterTable(2);
    settle();
    EXPECT_EQ(viewport.paints, 0) << "an unchanged table is drawn again";

    Param(4, 1, 555);
    grids->RefreshValues_ParameterTable(2);
    settle();
    EXPECT_EQ(zones->TextMatrix(1, 5), "555");
    EXPECT_GE(viewport.paints, 1) << "the changed cell is not drawn";
}

TEST_F(RecipeGridsTest, RecipeViewShowsTheRecipeValues) {
    // Zone 1 read 101, which equals its recipe value, so the cell stays white. Zone 3 read 103
    // against 50, so it turns yellow. P03 is read-only and shows "N/A" in the recipe view.
    p01->SetRecipeFile("R.RZP");
    p01->SetRzpVal(1, 101);
    p01->SetRzpVal(3, 50);
    hiw->SetAktVal(1, 5);
    hiw->SetAktVal(3, 7);
    hiw->RzpVal = 5;
    overview.Choose({1, 3});
    grids->FillValuesParameterTable(0);
    EXPECT_EQ(zones->At(1, 2).text, "101");
    EXPECT_EQ(zones->At(1, 2).back, kWhite);
    EXPECT_EQ(zones->At(1, 3).text, "50");
    EXPECT_EQ(zones->At(1, 3).back, kYellow);
    EXPECT_EQ(zones->At(2, 2).text, "N/A");
    EXPECT_EQ(zones->ForeColor(), RecipeGrids::kRecipeFore);
    // The global recipe grid shows the colours of the last master (address 3).
    EXPECT_EQ(global->TextMatrix(1, 0), "Global ?HIW");
    // The column shows the recipe value 5. It is yellow because master 3 read 7, not 5.
    EXPECT_EQ(global->TextMatrix(1, 1), "5");
    EXPECT_EQ(global->At(1, 1).back, kYellow);
}

TEST_F(RecipeGridsTest, EmptyColumnsAreTenPixelsAndThePad) {
    GlobParameters().Clear();
    grids->InitGrid_GlobalParam();
    grids->FillValuesParameterTable(0);
    ASSERT_EQ(global->Rows(), 1);
    // Widths are kept in units of 15 per pixel. Two columns of 240 plus 300 give 780, and 780 / 15
    // = 52 pixels of table width.
    EXPECT_EQ(global->ColWidth(0), 16 * 15);
    EXPECT_EQ(global->ColWidth(1), 16 * 15);
    EXPECT_EQ(global->table()->width(), (2 * 16 * 15 + 300) / 15);
}

// ---- the global and information grid ---------------------------------------------

class GlobalGridTest : public ParamFixture {
protected:
    // DriverLoaded is set so that touches act; the last test clears it to show that they then do
    // nothing. The hooks report the selected left tab, the host's tab and a counter of compare
    // calls.
    void SetUp() override {
        ParamFixture::SetUp();
        parent = std::make_unique<QWidget>();
        adapter = new GridAdapter(parent.get());
        KvzModel::Get().DriverLoaded = true;
        grid = std::make_unique<GlobalGrid>(
            adapter, GlobalGrid::Hooks{[this] { return leftTab; }, [this] { return int(host.tab); },
                                       [this] { ++compares; }, {}});
    }
    // Registers an information row that is read with command cmd.
    void Info(const QString& name, const QString& cmd) {
        auto p = std::make_shared<clsKVZ_InfoParameter>();
        p->paramname = name;
        p->Cmd = cmd;
        InfoParameters().Add(p, cmd);
    }
    std::unique_ptr<QWidget> parent;
    GridAdapter* adapter = nullptr;
    std::unique_ptr<GlobalGrid> grid;
    int leftTab = 1;
    int compares = 0;
};

TEST_F(GlobalGridTest, OneColumnPerCabinetAndItsInformation) {
    // An empty entry at address 0, masters 1 (with 2 and 3) and 4.
    DevicesTable().ReDim(0, 4);
    // Master 1 has 3 + 2 + 1 = 6 zones counting its slaves, and master 4 has 6 of its own. Both
    // zone count cells therefore show "6".
    const int zones[] = {0, 3, 2, 1, 6};
    const int masters[] = {0, 1, 1, 1, 4};
    for (int a = 1; a <= 4; ++a) {
        Devices(a).anz_kk = int16_t(zones[a]);
        Devices(a).Master = uint8_t(masters[a]);
        Devices(a).Protokollversion = 360;
        Devices(a).AZ = a == 1 ? 101 : 0;
    }
    AddGlobal("?HIW", {1, 4});
    Info("Zonenanzahl", "?CHN");
    Info("AZ-Nummer", "?AZ#");
    Info("Version", "?VER");
    Info("DIP-Schalter", "?DS1");
    Info("Seriennummer", "?SNR");
    bus.answer = [](const QByteArray& r) -> QByteArray {
        if (r.endsWith("?VER=")) return Frame(r.left(3) + "=0312");
        if (r == "G01?DS1=") return Frame("G01=0037");
        if (r == "G01?SNR=") return Frame("G01=X-7");
        return {};  // address 4 is silent
    };
    grid->LoadGlobalParameter();
    // The columns are the name column plus the two masters; the empty entry and the slaves get
    // none. The rows are the header, ?HIW and five information rows.
    ASSERT_EQ(adapter->Cols(), 3);
    ASSERT_EQ(adapter->Rows(), 7);
    EXPECT_EQ(adapter->TextMatrix(0, 1), "Schrank 1");
    // Cabinets are numbered by column: address 4 is "Schrank 2".
    EXPECT_EQ(adapter->TextMatrix(0, 2), "Schrank 2");
    // The version answer 0312 becomes "3.12". The AZ row shows 101 from the table for master 1,
    // and "?" for address 4, whose AZ is 0. The silent address 4 shows "00000" for the DIP
    // switches and "?" for the serial number.
    const QStringList column1{"6", "101", "3.12", "00101", "X-7"};
    const QStringList column2{"6", "?", "3.12", "00000", "?"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(adapter->TextMatrix(2 + i, 1), column1[i]) << i;
        EXPECT_EQ(adapter->TextMatrix(2 + i, 2), column2[i]) << i;
        EXPECT_EQ(adapter->At(2 + i, 1).back, GlobalGrid::kGrey);
    }
    // Equal neighbours merge, but the zone counts never do.
    EXPECT_EQ(adapter->table()->columnSpan(3, 0), 2);
    EXPECT_EQ(adapter->table()->columnSpan(1, 0), 1);
    EXPECT_FALSE(adapter->MergeRow(2));
    // The name column has room for the lock picture.
    EXPECT_GT(adapter->ColWidth(0), adapter->TextWidthPx("Seriennummer") * 15 + 120);
}

TEST_F(GlobalGridTest, RefreshColoursDisagreeingCabinets) {
    // Three cabinets give columns 1 to 3. A cabinet that lacks a parameter shows "N/A" on white
    // and is left out of the comparison.
    Controllers(1, {2, 2, 2});
    AddGlobal("?AAA", {1, 2});
    AddGlobal("?BBB", {1, 2});
    AddGlobal("?CCC", {1, 2}, false);
    AddGlobal("?DDD", {1, 3});
    auto e = AddGlobal("?EEE", {1, 2, 3});
    bus.answer = [](const QByteArray& r) -> QByteArray {
        const QByteArray head = r.left(3);
        if (r.contains("AAA")) return Frame(head + (head == "G01" ? "=0005" : "=0007"));
        if (r.contains("DDD") && head == "G03") return Frame("G03=0009");
        if (r.contains("EEE") && head == "G03") return {};
        return Frame(head + "=0005");
    };
    grid->Init_gridParaGlob();
    grid->Aktualisize_gridParaGlob();
    struct Row {
        QStringList texts;
        std::vector<uint32_t> backs;
    } rows[] = {
        {{"5", "7", "N/A"}, {kYellow, kYellow, kWhite}},  // 5 against 7
        {{"5", "5", "N/A"}, {kWhite, kWhite, kWhite}},    // agree
        {{"5", "5", "N/A"}, {kGrey, kGrey, kGrey}},       // read-only
        {{"5", "N/A", "9"}, {kYellow, kWhite, kYellow}},  // disagree, one without it
        {{"5", "5", "?"}, {kYellow, kYellow, kYellow}},   // a silent cabinet
    };
    for (int r = 0; r < 5; ++r) {
        for (int col = 1; col <= 3; ++col) {
            EXPECT_EQ(adapter->TextMatrix(r + 1, col), rows[r].texts[col - 1]) << r << "," << col;
            EXPECT_EQ(adapter->At(r + 1, col).back, rows[r].backs[size_t(col - 1)]) << r << "," << col;
        }
    }
    // "N/A" is drawn in the inactive caption colour, while read values stay black.
    EXPECT_EQ(adapter->At(1, 3).fore, kInactive);
    EXPECT_EQ(adapter->At(1, 1).fore, kBlack);
    // A silent cabinet keeps no value, so later comparisons still see it as missing.
    EXPECT_EQ(e->AktVal(3), NoValue);
}

TEST_F(GlobalGridTest, RefreshStopsWhenThePageIsLeft) {
    Controllers(1, {2});
    AddGlobal("?AAA", {1});
    AddGlobal("?BBB", {1});
    // The first answer switches the left tab away from 1. The refresh sees this through its hook
    // and sends no second request, so the ?BBB row stays blank.
    bus.answer = [this](const QByteArray& r) -> QByteArray {
        leftTab = 2;  // the operator switched tabs meanwhile
        return Frame(r.left(3) + "=0001");
    };
    grid->Init_gridParaGlob();
    grid->Aktualisize_gridParaGlob();
    EXPECT_EQ(bus.requests.size(), 1u);
    EXPECT_EQ(adapter->TextMatrix(2, 1), "");
}

TEST_F(GlobalGridTest, LockPictureMarksRowsTheLoginMayNotChange) {
    Controllers(1, {2});
    // The last argument is the login level a row needs: 3 for ?AAA and 1 for ?BBB.
    AddGlobal("?AAA", {1}, true, 0, 999, 3);
    AddGlobal("?BBB", {1}, true, 0, 999, 1);
    grid->Init_gridParaGlob();
    allowedLevel = 2;
    grid->LevelCheck_gridParaGlob();
    // Level 2 is below 3, so the ?AAA row shows the lock; at level 3 the lock is gone.
    EXPECT_TRUE(adapter->At(1, 0).picture);
    EXPECT_FALSE(adapter->At(2, 0).picture);
    allowedLevel = 3;
    grid->LevelCheck_gridParaGlob();
    EXPECT_FALSE(adapter->At(1, 0).picture);
}

TEST_F(GlobalGridTest, TouchWritesTheValueToEveryCabinetThatHasIt) {
    Controllers(1, {2, 2, 2});
    auto p = AddGlobal("?HIW", {1, 2}, true, 0, 999, 2);
    AddGlobal("?RO", {1, 2}, false);
    Info("Version", "?VER");
    grid->Init_gridParaGlob();
    adapter->SetText(1, 2, "140");
    bus.answer = [](const QByteArray& r) -> QByteArray { return r.startsWith("G01") ? Ack(1) : Nak(2); };
    // The keypad call is answered with 150. Master 1 acknowledges the write and master 2 refuses
    // it.
    keypad.push_back({1, 150});
    std::vector<std::pair<QString, uint32_t>> during;
    // During the wait, each cell shows its outcome: green with the new value where the write was
    // acknowledged, red with the old value where it was refused. The table is disabled meanwhile.
    ParamPorts::ports().wait = [&](double s) {
        waits.push_back(s);
        for (int c = 1; c <= 3; ++c) during.push_back({adapter->TextMatrix(1, c), adapter->At(1, c).back});
        EXPECT_FALSE(adapter->table()->isEnabled());
    };
    grid->gridParaGlob_Click(1, 2);
    EXPECT_EQ(keypadCalls[0].start, 140);
    EXPECT_FALSE(keypadCalls[0].relative);
    EXPECT_EQ(keypadCalls[0].prompt, "Eingabe Global ?HIW");
    EXPECT_EQ(levelsAsked, std::vector<int>{2});
    EXPECT_EQ(bus.Requests(), (QStringList{"G01?HIW=0150", "G02?HIW=0150"}));
    EXPECT_EQ(during, (std::vector<std::pair<QString, uint32_t>>{
                          {"150", GlobalGrid::kGreen}, {"140", GlobalGrid::kRed}, {"N/A", kWhite}}));
    EXPECT_EQ(waits, std::vector<double>{0.6});
    EXPECT_EQ(adapter->At(1, 1).back, kWhite);
    EXPECT_EQ(adapter->At(1, 2).back, kWhite);
    EXPECT_EQ(p->AktVal(1), 150);
    // The refused write leaves master 2 without a known value rather than keeping 140.
    EXPECT_EQ(p->AktVal(2), NoValue);
    EXPECT_TRUE(adapter->table()->isEnabled());
    // The compare hook runs once after a write, and the colours return to white.
    EXPECT_EQ(compares, 1);

    // Header, read-only and information rows open no keypad; without
    // description files nothing happens; a cancelled keypad sends nothing.
    bus.requests.clear();
    grid->gridParaGlob_Click(0, 1);
    grid->gridParaGlob_Click(2, 1);
    // Rows 0, 2 and 3 are the header, read-only ?RO and the information row, so none opens a
    // keypad.
    grid->gridParaGlob_Click(3, 1);
    EXPECT_EQ(keypadCalls.size(), 1u);
    // No keypad answer is queued, so this call counts as cancelled.
    grid->gridParaGlob_Click(1, 1);  // the keypad is cancelled
    KvzModel::Get().DriverLoaded = false;
    // With no description files loaded, the touch does not even open the keypad, which is why only
    // two calls are counted.
    grid->gridParaGlob_Click(1, 1);
    EXPECT_EQ(keypadCalls.size(), 2u);
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(adapter->table()->isEnabled());
}

TEST_F(GlobalGridTest, CabinetsWithoutAColumnGetNoCell) {
    Controllers(1, {2, 2});
    AddGlobal("?AAA", {1, 2});
    // Offline, the grid gets only its name column, so refresh and touch have no cells to write.
    // The write still goes to every cabinet holding ?AAA.
    IsOnline = 0;  // built offline: no cabinet columns
    grid->Init_gridParaGlob();
    IsOnline = 255;
    bus.answer = [](const QByteArray& r) -> QByteArray { return Frame(r.left(3) + "=0001"); };
    adapter->ResetWrites();
    grid->Aktualisize_gridParaGlob();
    keypad.push_back({1, 5});
    grid->gridParaGlob_Click(1, 0);
    EXPECT_EQ(adapter->Cols(), 1);
    EXPECT_EQ(adapter->Writes(), 0);
    EXPECT_EQ(bus.Requests(), (QStringList{"G01?AAA=0005", "G02?AAA=0005"}));  // the value still goes out
    EXPECT_TRUE(reports.empty());
}

TEST(GlobalGridText, VersionForm) {
    // The value is read as hundredths, always with two digits after the point.
    EXPECT_EQ(GlobalGrid::VersionForm(380), "3.80");
    EXPECT_EQ(GlobalGrid::VersionForm(305), "3.05");
    EXPECT_EQ(GlobalGrid::VersionForm(0), "0.00");
}

}  // namespace
