/*
 * Tests how kvzAZDriver receives parameters over a scripted bus. The fixture sets up three
 * controllers, registers global and zone parameters with the masters or zones that support them,
 * and answers each request through Answer, which builds a frame from the request text. The tests
 * check the order of bus requests, the progress percentages, the wait, status and splash texts,
 * and the stored values. They also cover failure counts, offline reception, the guard against a
 * nested reception and the guard's release after an error.
 */
#include "ModelTestSupport.h"
#include "devices/kvzAZDriver.h"
#include "frame/StringFunctions.h"

namespace {

// Three controllers: 1 (2 zones) and its slave 2 (2 zones), 3 (1 zone) a
// master of its own; two global and three zone parameters.
class ReceptionTest : public ModelFixture {
protected:
    // Zone parameters 1, 4 and 5 are supported in zones 1..5, which are all 2 + 2 + 1 zones of the
    // three controllers.
    void SetUp() override {
        ModelFixture::SetUp();
        Controllers(1, {2, 2, 1}, {1, 1, 3});
        Glob("?HIW", {1, 3});
        Glob("?LCK", {1});
        for (int nr : {1, 4, 5}) AddZoneParameter(nr, 0, 999, 5);
        bus.answer = [this](const QByteArray& req) { return Answer(req); };
    }

    // paramname drops the leading "?", while the collection key keeps the full command, so tests
    // look up Item("?HIW").
    void Glob(const QString& cmd, std::initializer_list<int> masters) {
        auto g = std::make_shared<clsKVZ_GlobParameter>();
        g->paramname = cmd.mid(1);
        g->Cmd = cmd;
        g->min = 0;
        g->Max = 999;
        g->writable = true;
        for (int m : masters) g->SetIsSupported(m, true);
        GlobParameters().Add(g, cmd);
    }

    // Globals answer 100 x address + 1..; zone values 10 x address + parameter.
    QByteArray Answer(const QByteArray& req) {
        // A request listed in silent gets an empty answer, which the driver counts as a failure.
        if (silent.contains(req)) return {};
        // The address comes from characters 1–2, so "G03?HIW=" gives 3 and the answer "0301" (100
        // × 3 + 1).
        const int address = req.mid(1, 2).toInt();
        if (req.contains("?HIW")) return Frame("G" + req.mid(1, 2) + "=" + QByteArray::number(100 * address + 1).rightJustified(4, '0'));
        if (req.contains("?LCK")) return Frame("G" + req.mid(1, 2) + "=0001");
        if (req.contains("KAL")) {
            // "G02P04KAL%3=" gives parameter 4. The answer has one value per zone of controller 2,
            // each 10 × 2 + 4 = 24, and one value fewer if the request is in short_.
            const int nr = req.mid(4, 2).toInt();
            int zones = Devices(address).anz_kk;
            if (short_.contains(req)) --zones;
            return KalAnswer(address, std::vector<int>(size_t(zones), 10 * address + nr));
        }
        return {};
    }

    QList<QByteArray> silent;
    QList<QByteArray> short_;
};

TEST_F(ReceptionTest, NothingToReceiveShowsNothing) {
    kvzAZDriver::ReceiveParameter(false, false);
    KvzModel::Get().GlobParameters.Clear();
    kvzAZDriver::ReceiveParameter(true, false);
    EXPECT_TRUE(display.waitTexts.isEmpty());
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_FALSE(KvzModel::Get().GlobParamsReceived);
    EXPECT_FALSE(KvzModel::Get().ZoneParamsReceived);
}

TEST_F(ReceptionTest, FullReceptionInBusOrderWithOneProgress) {
    kvzAZDriver::ReceiveParameter(true, true);
    const QList<QByteArray> expected = {
        "G01?HIW=", "G03?HIW=", "G01?LCK=",                    // globals, masters only
        "G01P01KAL%3=", "G01P04KAL%3=", "G01P05KAL%3=",       // then controller by controller
        "G02P01KAL%3=", "G02P04KAL%3=", "G02P05KAL%3=",
        "G03P01KAL%3=", "G03P04KAL%3=", "G03P05KAL%3=",
    };
    EXPECT_EQ(bus.requests, expected);
    EXPECT_TRUE(bus.writes.empty());

    const std::vector<int> pct = display.Percentages();
    // Eleven steps, from two global parameters plus three zone parameters on each of three
    // controllers. 1/11 rounds to 9 percent and 6/11 to 55 percent. Input is let through nine
    // times, once per zone-parameter step.
    ASSERT_EQ(pct.size(), 2u + 9u);  // one step per global parameter and per parameter and controller
    EXPECT_EQ(pct.front(), 9);
    EXPECT_EQ(pct[5], 55);
    EXPECT_EQ(pct.back(), 100);
    EXPECT_TRUE(std::is_sorted(pct.begin(), pct.end()));
    EXPECT_EQ(display.waitTexts.first(), LNG_Main::GetText(1607));
    EXPECT_TRUE(display.waitTexts.contains(LNG_Main::GetText(1610)));
    EXPECT_EQ(display.waitText, "");
    EXPECT_EQ(display.waitProgress.back(), std::make_pair(0, 2));
    EXPECT_EQ(display.statusTexts.first(), LNG_Main::GetText(1608) + "HIW");
    EXPECT_TRUE(display.statusTexts.contains(StringFunctions::Sprintf(LNG_Main::GetText(1611), 2, 4)));
    EXPECT_EQ(display.statusTexts.back(), "");
    EXPECT_EQ(display.letThrough, 9);

    EXPECT_TRUE(KvzModel::Get().GlobParamsReceived);
    EXPECT_TRUE(KvzModel::Get().ZoneParamsReceived);
    EXPECT_EQ(GlobParameters().Item("?HIW")->AktVal(1), 101);
    EXPECT_EQ(GlobParameters().Item("?HIW")->AktVal(3), 301);
    // Zone 3 is channel 1 of controller 2: 10 × 2 + 4 = 24. Zone 5 is on controller 3: 10 × 3 + 5
    // = 35.
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(3), 24);
    EXPECT_EQ(ZoneParameters().Item("5")->AktVal(5), 35);
    EXPECT_TRUE(NoReports());
}

// The silent HIW of master 3 is one global failure. The short answer for parameter 4 on controller
// 2 leaves both its zones, 3 and 4, at NoValue and counts two, while parameter 5 of that
// controller is still stored.
TEST_F(ReceptionTest, FailuresAreCountedOverBothParts) {
    silent << "G03?HIW=";
    short_ << "G02P04KAL%3=";
    kvzAZDriver::ReceiveParameter(true, true);
    EXPECT_TRUE(display.waitTexts.contains(StringFunctions::Sprintf(LNG_Main::GetText(1609), 1)));
    EXPECT_TRUE(display.waitTexts.contains(StringFunctions::Sprintf(LNG_Main::GetText(1614), 2)));
    EXPECT_EQ(GlobParameters().Item("?HIW")->AktVal(3), NoValue);
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(3), NoValue);
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(4), NoValue);
    EXPECT_EQ(ZoneParameters().Item("5")->AktVal(3), 25);
    EXPECT_TRUE(KvzModel::Get().GlobParamsReceived);  // set whatever failed
    EXPECT_TRUE(KvzModel::Get().ZoneParamsReceived);
}

TEST_F(ReceptionTest, OfflineEverySupportedValueFails) {
    IsOnline = 0;
    kvzAZDriver::ReceiveParameter(true, true);
    EXPECT_TRUE(bus.requests.isEmpty());
    // Twelve failures, the same number as the requests a full online reception sends.
    EXPECT_EQ(display.waitTexts.filter("(12)").size(), 1);
    EXPECT_EQ(ZoneParameters().Item("1")->AktVal(1), NoValue);
}

// The nested call made each time input is let through must return at once, so the outer run still
// sends twelve requests and lets input through nine times.
TEST_F(ReceptionTest, ASecondReceptionInsideTheFirstDoesNothing) {
    int inner = 0;
    display.onLetThrough = [&] {
        EXPECT_TRUE(kvzAZDriver::ReceptionRunning());
        ++inner;
        kvzAZDriver::ReceiveParameter(true, true);
    };
    kvzAZDriver::ReceiveParameter(true, true);
    EXPECT_EQ(inner, 9);
    EXPECT_EQ(bus.requests.size(), 12);
    EXPECT_FALSE(kvzAZDriver::ReceptionRunning());
}

TEST_F(ReceptionTest, GuardIsReleasedAfterAnError) {
    // Parameters 6..35 added to 1, 4 and 5 make 33, and 33 × 1000 steps exceed the int16_t
    // progress range.
    for (int nr = 6; nr < 36; ++nr) AddZoneParameter(nr, 0, 9, 5);
    DevicesTable().ReDim(1, 1000);  // 33 parameters x 1000 steps do not fit the count
    kvzAZDriver::ReceiveParameter(false, true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "ReceiveParameter");
    EXPECT_EQ(reports[0].number, 6);
    EXPECT_FALSE(kvzAZDriver::ReceptionRunning());

    // After the error the guard is free again: 33 parameters on three controllers give 99
    // requests.
    Controllers(1, {2, 2, 1}, {1, 1, 3});
    kvzAZDriver::ReceiveParameter(false, true);
    EXPECT_EQ(bus.requests.size(), 3 * 33);
    EXPECT_TRUE(KvzModel::Get().ZoneParamsReceived);
}

// While the splash is visible, step texts go to its action line, which is cleared at the end, and
// neither the status text nor the progress bar is touched.
TEST_F(ReceptionTest, DuringStartTheSplashShowsTheSteps) {
    display.splash = true;
    kvzAZDriver::ReceiveParameter(true, false);
    EXPECT_EQ(display.splashActions.first(), LNG_Main::GetText(1608) + "HIW");
    EXPECT_EQ(display.splashAction, "");
    EXPECT_TRUE(display.statusTexts.isEmpty());
    EXPECT_TRUE(display.bars.empty());
}

// Position 2 selects the second zone parameter added, number 4. Each controller is one step, so
// with 3 steps the percentages are 1/3, 2/3 and 3/3, and no input is let through.
TEST_F(ReceptionTest, OneParameterByItsPosition) {
    int16_t progress = 0, errors = 0;
    kvzAZDriver::ReceiveZonenParameter(2, 3, progress, errors);
    EXPECT_EQ(bus.requests, (QList<QByteArray>{"G01P04KAL%3=", "G02P04KAL%3=", "G03P04KAL%3="}));
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(display.letThrough, 0);
    EXPECT_EQ(display.Percentages(), (std::vector<int>{33, 67, 100}));
}

}  // namespace
