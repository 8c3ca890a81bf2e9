/*
 * Tests zone parameters and global and info parameters. They cover support tables that grow with
 * use, and recipe values read from and written to INI-style .RZP files, including older list
 * forms. They also cover range checks on recipe text, reading values from controllers, writing
 * values, and cell colours that compare actual values with recipe values. Parameters come from
 * AddZoneParameter or Glob. Actual values come from cached records set with `bus.Record` and
 * pulled in by Refresh_DDE. Results are read back through IniFile, the recorded bus writes and the
 * collected reports.
 */
#include "ModelTestSupport.h"

namespace {

// Each call writes to a new numbered file, R1.RZP, R2.RZP and so on, so cases in one test never
// read a recipe left by another.
class ZoneParameterTest : public ModelFixture {
protected:
    QString Recipe(const QString& text) {
        const QString path = work.filePath(QStringLiteral("R%1.RZP").arg(++files));
        WriteFile(path, text);
        return path;
    }
    int files = 0;
};

// A fresh parameter has no zones. Marking zone 12 grows the table to 12, leaving the unmarked
// zones unsupported with a recipe value of 0.
TEST_F(ZoneParameterTest, SupportTablesGrow) {
    clsKVZ_ZoneParameter p;
    EXPECT_EQ(p.AnzZones(), 0);
    EXPECT_FALSE(p.IsSupported(0));
    EXPECT_FALSE(p.IsSupported(5));
    EXPECT_EQ(p.DivFktr, 0.0f);

    p.writable = true;
    p.SetIsSupported(12, true);
    p.SetIsSupported(5, true);
    EXPECT_EQ(p.AnzZones(), 12);
    EXPECT_TRUE(p.IsSupported(5));
    EXPECT_FALSE(p.IsSupported(6));
    EXPECT_FALSE(p.IsSupported(13));
    for (int z = 1; z <= 12; ++z) EXPECT_EQ(p.RzpVal(z), 0);
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneParameterTest, ParameterWithoutRecipeValues) {
    Controllers(1, {2});
    // Equal limits 7..7 make the parameter read-only. The recipe value set before Save is not
    // written, so the file keeps "5". Loading then gives NoValue, shown as "N/A".
    auto p = AddZoneParameter(7, 7, 7, 2);
    EXPECT_FALSE(p->writable);
    const QString file = Recipe("[Z001]\nP07=5\n");
    p->SetRzpVal(1, 3);
    p->Save("Z001", file, 4);
    p->LoadRecipevalue("Z001", file, 1);
    EXPECT_EQ(p->RzpVal(1), NoValue);
    EXPECT_EQ(p->RzpValStr(1), "N/A");
    EXPECT_FALSE(p->IsDirty(0));
    EXPECT_EQ(IniFile::GetIni("Z001", "P07", "", file), "5");
    bus.Record(1, 1).P[7] = 7;
    bus.Record(1, 2).P[7] = NoValue;
    Zones(1).Refresh_DDE();
    Zones(2).Refresh_DDE();
    // Zone 1 has the value 7 and is read-only, so it is grey. Zone 2's missing value makes it red
    // even though the parameter is read-only.
    EXPECT_EQ(p->GetCellcolor(1), 0xE0E0E0);
    EXPECT_EQ(p->GetCellcolor(2), 0x0000FF);  // a missing value is red all the same
}

TEST_F(ZoneParameterTest, RecipeValuesAndComparison) {
    Controllers(1, {3});
    auto p = AddZoneParameter(4, 0, 100, 3);
    // Zones 1 to 3 get the actual values 51, 52 and 53 from their records.
    for (int z = 1; z <= 3; ++z) bus.Record(1, z).P[4] = int16_t(50 + z);
    for (int z = 1; z <= 3; ++z) Zones(z).Refresh_DDE();

    EXPECT_EQ(p->GetCellcolor(1), 0xFFFFFF);  // no recipe read yet
    // After SetRzpVal(0, 52) the expectations are: IsDirty(0) true, zone 1 dirty (51 against 52)
    // and zone 2 clean (52 against 52).
    p->SetRzpVal(0, 52);
    EXPECT_TRUE(p->IsDirty(0));
    EXPECT_TRUE(p->IsDirty(1));
    EXPECT_FALSE(p->IsDirty(2));
    // Zone 1 loads 51, which matches its actual value and stays white. Zone 3 still holds 52
    // against its actual 53 and turns yellow.
    p->LoadRecipevalue("Z001", Recipe("[Z001]\nP04=51\n"), 1);
    EXPECT_EQ(p->GetCellcolor(1), 0xFFFFFF);
    EXPECT_EQ(p->GetCellcolor(3), 0x00FFFF);
    p->SetRzpVal(0, NoValue);
    EXPECT_FALSE(p->IsDirty(0));
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneParameterTest, RecipeEntryTexts) {
    struct Case {
        const char* name;
        int lo, hi;
        const char* text;
        int16_t expected;
    } cases[] = {
        {"a negative value is a value", -20, 20, "-3", -3},
        {"below the lower limit is missing", 0, 20, "-3", NoValue},
        {"above the upper limit is missing", 0, 20, "21", NoValue},
        {"leading number", 0, 50, "12abc", 12},
        {"no number is 0", 0, 50, "abc", 0},
        {"rounded half to even", 0, 50, "12.5", 12},
        {"outside 16 bits", 0, 50, "99999", NoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is reset for each case so that parameter 7 is added again with that case's
        // limits.
        KvzModel::Reset();
        auto p = AddZoneParameter(7, c.lo, c.hi, 4);
        p->LoadRecipevalue("Z002", Recipe(QStringLiteral("[Z002]\nP07=%1\n").arg(c.text)), 2);
        EXPECT_EQ(p->RzpVal(2), c.expected);
    }
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneParameterTest, OlderRecipeFormsAreReadAndConverted) {
    auto p7 = AddZoneParameter(7, 0, 100, 4);
    // In the older [PARAM] form, one key lists a value per zone. Loading zone 2 takes 20 and
    // writes it back as P07 in [Z002].
    const QString file = Recipe("[PARAM]\nP07=10;20;30;\n");
    p7->SetRzpVal(4, 77);
    p7->LoadRecipevalue("Z002", file, 2);
    EXPECT_EQ(p7->RzpVal(2), 20);
    EXPECT_EQ(IniFile::GetIni("Z002", "P07", "", file), "20");
    p7->LoadRecipevalue("Z004", file, 4);  // the list ends before zone 4
    EXPECT_EQ(p7->RzpVal(4), 77);

    auto p3 = AddZoneParameter(3, 0, 100, 4);
    auto p4 = AddZoneParameter(4, 0, 100, 4);
    // In the older form the section holds one PARAM list. P03 takes 3 and is written back under
    // its own key, while P04 finds nothing and gets NoValue.
    const QString old = Recipe("[Z002]\nPARAM=1;2;3;\n");
    p3->LoadRecipevalue("Z002", old, 2);
    p4->LoadRecipevalue("Z002", old, 2);
    EXPECT_EQ(p3->RzpVal(2), 3);
    EXPECT_EQ(p4->RzpVal(2), NoValue);
    EXPECT_EQ(IniFile::GetIni("Z002", "P03", "", old), "3");
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneParameterTest, ReceptionStoresWhatWasReadAndSendsNothing) {
    Controllers(1, {2, 3});
    // The parameter spans five zones: controller 1 holds zones 1 and 2, and controller 2 holds
    // zones 3 to 5.
    auto p = AddZoneParameter(4, 0, 100, 5);
    // The cache still holds older values than the controllers answer.
    for (int z = 1; z <= 3; ++z) bus.Record(2, z).P[4] = 1;
    bus.answer = [](const QByteArray& req) {
        if (req == "G01P04KAL%3=") return KalAnswer(1, {10, 11});
        if (req == "G02P04KAL%3=") return KalAnswer(2, {20, 21, 22});
        return QByteArray();
    };
    EXPECT_TRUE(p->Receive4Device(1));
    EXPECT_TRUE(p->Receive4Device(2));
    EXPECT_EQ(p->AktVal(1), 10);
    EXPECT_EQ(p->AktVal(2), 11);
    EXPECT_EQ(p->AktVal(3), 20);
    EXPECT_EQ(p->AktVal(5), 22);
    EXPECT_TRUE(bus.writes.empty());

    // Fewer values than zones: every zone of the controller loses its value.
    bus.answer = [](const QByteArray&) { return KalAnswer(2, {20, 21}); };
    // The short answer fails the read, so zones 3 to 5 become NoValue while controller 1's zone 1
    // keeps 10.
    EXPECT_FALSE(p->Receive4Device(2));
    EXPECT_EQ(p->AktVal(3), NoValue);
    EXPECT_EQ(p->AktVal(5), NoValue);
    EXPECT_EQ(p->AktVal(1), 10);
    EXPECT_TRUE(bus.writes.empty());

    EXPECT_FALSE(p->Receive4Device(3));  // outside the table
    bus.requests.clear();
    // The narrow table covers only zones 1 and 2. Controller 2's zones 3 to 5 fall outside it, so
    // nothing is asked and the call still succeeds.
    auto narrow = AddZoneParameter(6, 0, 9, 2);
    EXPECT_TRUE(narrow->Receive4Device(2));  // its zones lie beyond the parameter's table
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(NoReports());
}

TEST_F(ZoneParameterTest, WritingValues) {
    Controllers(1, {3});
    // The parameter table covers zones 1 and 2, so zone 3 in the next call is rejected.
    auto p = AddZoneParameter(4, 0, 100, 2);
    p->SetRzpVal(0, 60);
    EXPECT_EQ(p->TrySendVal(3, 70), 0);  // zone 3 does not have it
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_EQ(p->TrySendVal(2, 70), 0);
    EXPECT_EQ(p->SendRzpVal(1), 0);
    // SendRzpVal passes the bus's write result, 2, straight back, and the write is still recorded.
    bus.writeResult = 2;
    EXPECT_EQ(p->SendRzpVal(2), 2);
    // Each write is recorded as controller, zone, parameter and value, in the order sent. The
    // later read of zone 1 gives the 60 written last.
    const std::vector<ModelBus::Write> expected = {{1, 2, 4, 70}, {1, 1, 4, 60}, {1, 2, 4, 60}};
    EXPECT_EQ(bus.writes, expected);
    EXPECT_EQ(p->AktVal(1), 60);

    // Zones outside 1..270 and parameters above 35 read 0 and write nothing.
    auto high = AddZoneParameter(40, 0, 100, 2);
    EXPECT_EQ(high->AktVal(1), 0);
    high->SetAktVal(1, 5);
    EXPECT_EQ(p->AktVal(0), 0);
    EXPECT_EQ(p->AktVal(271), 0);
    p->SetAktVal(271, 5);
    EXPECT_EQ(bus.writes.size(), 3u);
}

TEST_F(ZoneParameterTest, ZoneNumbersOutsideTheTablesAreReported) {
    Controllers(1, {3});
    auto p = AddZoneParameter(4, 0, 100, 2);
    // Reading or setting a recipe value outside the table throws. The send methods instead report
    // the error and return 0, as checked below.
    EXPECT_THROW(p->RzpVal(3), ErrPtnr::Failure);
    EXPECT_THROW(p->SetRzpVal(-1, 5), ErrPtnr::Failure);
    p->LoadRecipevalue("Z001", Recipe("[Z001]\nP04=60\n"), 1);
    EXPECT_THROW(p->GetCellcolor(3), ErrPtnr::Failure);  // the colour step reads the recipe value
    EXPECT_EQ(p->SendRzpVal(271), 0);
    EXPECT_EQ(p->TrySendVal(0, 5), 0);
    EXPECT_TRUE(bus.writes.empty());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].module, "clsKVZ_ZoneParameter");
    EXPECT_EQ(reports[0].procedure, "SendRzpVal");
    EXPECT_EQ(reports[1].procedure, "TrySendVal");
}

TEST_F(ZoneParameterTest, ValueTexts) {
    Controllers(1, {1});
    auto p = AddZoneParameter(1, 0, 999, 1);
    bus.Record(1, 1).P[1] = 235;
    Zones(1).Refresh_DDE();
    EXPECT_EQ(p->AktValStr(1), "235");
    // With DivFktr 10 the text divides by ten and shows one decimal in the system locale: 235
    // becomes 23.5 and 120 becomes 12.0.
    p->DivFktr = 10;
    EXPECT_EQ(p->AktValStr(1), QLocale::system().toString(23.5, 'f', 1));
    p->SetRzpVal(1, 120);
    EXPECT_EQ(p->RzpValStr(1), QLocale::system().toString(12.0, 'f', 1));
}

// ---- global and info parameters ----------------------------------------------

class GlobParameterTest : public ModelFixture {
protected:
    // Builds a global parameter queried with "?HIW" and supported on the given masters. It is
    // writable only when the limits differ.
    std::shared_ptr<clsKVZ_GlobParameter> Glob(int lo, int hi, std::initializer_list<int> masters) {
        auto g = std::make_shared<clsKVZ_GlobParameter>();
        g->paramname = "HI value";
        g->Cmd = "?HIW";
        g->min = int16_t(lo);
        g->Max = int16_t(hi);
        g->writable = hi != lo;
        for (int m : masters) g->SetIsSupported(m, true);
        return g;
    }
};

TEST_F(GlobParameterTest, AskingAMaster) {
    auto g = Glob(0, 999, {1, 4});
    struct Case {
        const char* name;
        int master;
        QByteArray frame;  // empty: no answer
        bool online;
        QString result;
        int16_t stored;
    } cases[] = {
        {"a value", 1, Frame("G01=0450"), true, "450", 450},
        {"a negative value", 4, Frame("G04=-010"), true, "-10", -10},
        {"no answer", 1, {}, true, "?", NoValue},
        {"refused", 4, "G04\x15", true, "?", NoValue},
        {"a text", 1, Frame("G01=KVZ"), true, "?", NoValue},
        {"offline", 4, Frame("G04=0450"), false, "?", NoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsOnline = c.online ? 255 : 0;
        // Seeding each master with 1 shows that a failed ask overwrites the stored value with
        // NoValue.
        g->SetAktVal(c.master, 1);
        bus.answer = [&](const QByteArray&) { return c.frame; };
        bus.requests.clear();
        EXPECT_EQ(g->AskCmd(int16_t(c.master)), c.result);
        EXPECT_EQ(g->AktVal(c.master), c.stored);
        // An online ask sends the master's prefix followed by the command, for example "G01?HIW=".
        if (c.online) EXPECT_EQ(bus.requests.value(0), QByteArray("G0") + QByteArray::number(c.master) + "?HIW=");
    }
    IsOnline = 255;
    bus.requests.clear();
    // Masters 3 and 5 lack the parameter, so asking them gives "N/A" with no request and leaves
    // the stored 7.
    g->SetAktVal(3, 7);
    EXPECT_EQ(g->AskCmd(3), "N/A");
    EXPECT_EQ(g->AskCmd(5), "N/A");
    EXPECT_EQ(g->AktVal(3), 7);
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(NoReports());
}

TEST_F(GlobParameterTest, RecipeComparison) {
    auto g = Glob(0, 999, {1});
    g->SetIsSupported(2, false);
    g->SetAktVal(1, 5);
    g->SetAktVal(2, 0);
    // A NoValue recipe is never dirty and counts no change.
    g->RzpVal = NoValue;
    EXPECT_FALSE(g->IsDirty());
    EXPECT_EQ(g->CountChanged(), 0);
    // Recipe 5 equals master 1's value, so nothing is dirty. Yet master 2, which lacks the
    // parameter and holds 0, still counts one change.
    g->RzpVal = 5;
    EXPECT_FALSE(g->IsDirty());
    EXPECT_EQ(g->CountChanged(), 1);  // the master without the parameter counts

    auto d = Glob(0, 999, {1, 3});
    d->SetAktVal(1, 100);
    d->SetAktVal(3, NoValue);
    // The two supported masters disagree (100 against NoValue), so the parameter is different. A
    // single master never is.
    EXPECT_TRUE(d->IsDifferent());
    EXPECT_FALSE(Glob(0, 999, {2})->IsDifferent());
    d->RzpVal = 100;
    // The colours are white when equal, red when missing, yellow when differing, and grey when the
    // limits are equal (5..5, read-only).
    EXPECT_EQ(d->GetCellcolor(1), 0xFFFFFF);
    EXPECT_EQ(d->GetCellcolor(3), 0x0000FF);
    d->SetAktVal(3, 90);
    EXPECT_EQ(d->GetCellcolor(3), 0x00FFFF);
    EXPECT_EQ(Glob(5, 5, {1})->GetCellcolor(1), 0xE0E0E0);
    EXPECT_TRUE(NoReports());
}

TEST_F(GlobParameterTest, RecipeFile) {
    const QString file = work.filePath("A.RZP");
    // Values are keyed by Cmd in the [GLOBAL] section.
    WriteFile(file, "[GLOBAL]\n?LCK=-20\n?APM=3\n");
    auto g = Glob(-50, 50, {1, 2});
    g->Cmd = "?LCK";
    g->LoadRecipevalue(file);
    EXPECT_EQ(g->RzpVal, -20);  // a negative value is a value
    auto outside = Glob(0, 1, {1});
    outside->Cmd = "?APM";
    outside->LoadRecipevalue(file);
    EXPECT_EQ(outside->RzpVal, NoValue);
    g->Cmd = "?HIW";
    g->LoadRecipevalue(file);
    EXPECT_EQ(g->RzpVal, NoValue);  // no key

    g->RzpVal = 7;
    g->SetAktVal(1, NoValue);
    g->SetAktVal(2, NoValue);
    // With no master values, Save writes nothing and keeps the recipe value 7. Once master 2 holds
    // 33, Save adopts 33 and writes it.
    g->Save(file);
    EXPECT_EQ(g->RzpVal, 7);
    EXPECT_EQ(IniFile::GetIni("GLOBAL", "?HIW", "", file), "");
    g->SetAktVal(2, 33);
    g->Save(file);
    EXPECT_EQ(g->RzpVal, 33);
    EXPECT_EQ(IniFile::GetIni("GLOBAL", "?HIW", "", file), "33");
    EXPECT_TRUE(NoReports());
}

TEST_F(GlobParameterTest, MasterNumbersOutsideTheTablesAreReported) {
    auto g = Glob(0, 999, {2});
    // Master numbers outside the tables give 0, and the set is ignored. Each of the four calls,
    // including the info parameter's, raises a report with number 9.
    EXPECT_EQ(g->AktVal(0), 0);
    g->SetAktVal(3, 5);
    EXPECT_EQ(g->GetCellcolor(7), 0);
    clsKVZ_InfoParameter info;
    info.SetIsSupported(2, true);
    EXPECT_TRUE(info.IsSupported(2));
    EXPECT_FALSE(info.IsSupported(9));
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].procedure, "AktVal [GET]");
    EXPECT_EQ(reports[1].procedure, "AktVal [LET]");
    EXPECT_EQ(reports[2].procedure, "GetCellcolor");
    EXPECT_EQ(reports[3].module, "clsKVZ_InfoParameter");
    for (const auto& r : reports) EXPECT_EQ(r.number, 9);
}

}  // namespace
