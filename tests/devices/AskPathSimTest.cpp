/*
 * Runs the ask functions against a simulator process through the loaded bus library. It checks
 * that decimal and hexadecimal frames read the same values and that writes are acknowledged. It
 * also checks that refused, silenced, absent or offline requests give "?". The suite shares one
 * SimulatorWithBus, started in SetUpTestSuite and deleted in TearDownTestSuite. Each test points
 * the bus at it, goes online and counts error reports, which must stay at zero.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/StationSupport.h"
#include "DbTestSupport.h"
#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "frame/ErrPtnr.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"

namespace {

// The ask path over the real bus library, answered by the simulator process.
class AskPathSimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApp();
        rig = new SimulatorWithBus();
        ASSERT_TRUE(rig->Start());
        // Checks which library file was loaded by the end of its path, so the tests run over that
        // library and not another one on the search path.
        ASSERT_TRUE(rig->bus.LoadedFile().endsWith("libKVZ485.so.2.10.0601.1310"));
    }
    static void TearDownTestSuite() {
        // The global bus is cleared before the rig is deleted, so no later call reaches a freed
        // bus.
        SetBus(nullptr);
        delete rig;
        rig = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(rig, nullptr);
        ASSERT_TRUE(rig->bus.IsLoaded());
        Functions::SetWorkDir(work.path());
        // Each error report is counted and answered with Leave, so a report never waits for an
        // operator; tests then compare the count with 0.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report&) {
            ++reports;
            return int16_t(ErrPtnr::Leave);
        });
        SetBus(&rig->bus);
        // Each test starts online and TearDown sets IsOnline back to 0, so tests that set it to 0
        // themselves do not leak into the next test.
        IsOnline = 255;
    }
    void TearDown() override {
        IsOnline = 0;
        ErrPtnr::SetAnswerProvider({});
    }

    // Static so the simulator process is started once for the whole suite rather than once per
    // test.
    static SimulatorWithBus* rig;
    QTemporaryDir work;
    int reports = 0;
};

SimulatorWithBus* AskPathSimTest::rig = nullptr;

TEST_F(AskPathSimTest, QuestionsInBothFrameForms) {
    // The control answer must begin with "OK" (rfind at position 0); its zones field gives the
    // zone count that the later answers are checked against.
    const std::string device = rig->sim.Control("DEVICE 1");
    ASSERT_EQ(device.rfind("OK", 0), 0u) << device;
    // Padded to four digits, e.g. "8" becomes "0008", the form Old_Ask returns for a KAN question.
    const QString zones = QString::fromStdString(SimulatorProcess::Field(device, "zones")).rightJustified(4, '0');

    EXPECT_EQ(Functions::Old_Ask("G01?KAN="), zones);
    // The lower-case g asks for the same answer as a hexadecimal frame, and Old_Ask folds it to
    // the same decimal text.
    EXPECT_EQ(Functions::Old_Ask("g01?KAN="), zones);
    const AnswerList type = Functions::AskKVZ("G01?TYP=");
    ASSERT_EQ(type.size(), 1);
    EXPECT_EQ(type[0].Typ, clsKVZ_Answer::TextItem);
    EXPECT_FALSE(type[0].Text.isEmpty());

    // The limits of all 36 parameters, read alike in decimal and hexadecimal frames.
    const AnswerList dec = Functions::AskKVZ("G01PALMAX=");
    const AnswerList hex = Functions::AskKVZ("g01PALMAX=");
    ASSERT_EQ(dec.size(), 36);
    ASSERT_EQ(hex.size(), 36);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(dec[i].Wert, hex[i].Wert) << "P" << i;
    // Hexadecimal fields keep their text with an "&H" prefix; the values themselves are compared
    // through Wert above.
    EXPECT_TRUE(hex[0].Text.startsWith("&H"));

    // One field per zone in the width the request names.
    const AnswerList narrow = Functions::AskKVZ("G01P00KAL%3=");
    const AnswerList wide = Functions::AskKVZ("G01P00KAL=");
    // One element per zone in both widths, with the narrow text exactly three characters and the
    // same value as the default width.
    ASSERT_EQ(narrow.size(), zones.toInt());
    ASSERT_EQ(wide.size(), zones.toInt());
    for (int i = 0; i < narrow.size(); ++i) {
        EXPECT_EQ(narrow[i].Text.size(), 3);
        EXPECT_EQ(narrow[i].Wert, wide[i].Wert);
    }
    EXPECT_EQ(reports, 0);
}

TEST_F(AskPathSimTest, WriteIsAcknowledged) {
    // A write answers with the ACK character (6); reading back then gives the written value, and
    // the last line restores "0000".
    EXPECT_EQ(Functions::Old_Ask("G01?PRO=0002"), QString(QChar(6)));
    EXPECT_EQ(Functions::Old_Ask("G01?PRO="), "0002");
    EXPECT_EQ(Functions::Old_Ask("G01?PRO=0000"), QString(QChar(6)));
}

TEST_F(AskPathSimTest, NothingUsableGivesQuestionMark) {
    // A refused command comes back as "?", not as the NAK character.
    ASSERT_EQ(rig->sim.Control("REFUSE 2 KAN").rfind("OK", 0), 0u);
    EXPECT_EQ(Functions::Old_Ask("G02?KAN="), "?");
    EXPECT_TRUE(Functions::AskKVZ("G02?KAN=").isEmpty());
    rig->sim.Control("ALLOW 2 KAN");
    EXPECT_NE(Functions::Old_Ask("G02?KAN="), "?");

    // No controller at that address, and a silenced one.
    EXPECT_EQ(Functions::DirectAsk("G29?KAN="), "?");
    // SILENT 3 1 keeps controller 3 from answering until SILENT 3 0.
    ASSERT_EQ(rig->sim.Control("SILENT 3 1").rfind("OK", 0), 0u);
    EXPECT_EQ(Functions::Old_Ask("G03?KAN="), "?");
    rig->sim.Control("SILENT 3 0");
    EXPECT_NE(Functions::Old_Ask("G03?KAN="), "?");

    // Offline nothing is sent at all; an overlong request is refused here.
    IsOnline = 0;
    EXPECT_EQ(Functions::Old_Ask("G01?KAN="), "?");
    IsOnline = 255;
    // A request this long is refused before anything is sent.
    EXPECT_EQ(Functions::Old_Ask("G01?PRO=" + QString(600, '0')), "?");
    EXPECT_EQ(reports, 0);
}

}  // namespace
