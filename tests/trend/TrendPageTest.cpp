/*
 * Tests the trend page as the operator drives it. It covers the live start, the history list with
 * deleting day files, the sliding command row, marking a scale range, the energy view, and export
 * of a sheet to a removable drive. The fixture builds a TrendPage in a working directory with four
 * zones and a log folder. It makes the page's clocks read the clock field, fixed at 11:00, so
 * captions and file names come out the same each run. Messages and answers go through the test
 * support's messages list and answer value, so each test reads which text and buttons the page
 * offered. TrendExportTest adds a table with a fixed and a removable volume and writes a day with
 * data before every export.
 */
#include "BiffReader.h"
#include "TrendTestSupport.h"

#include "frame/AccessGate.h"
#include "frame/LNG_Main.h"
#include "platform/Volumes.h"
#include "support/WriteLimit.h"
#include "touch/frmKeyboardNUM.h"
#include "trend/PictureBox.h"
#include "trend/TrendPage.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

using namespace trendtest;
using trend::TrendPage;

namespace {

// An access gate that refuses every level above 2.
struct LevelTwoGate : UserAccount::AccessGate {
    // Levels up to 2 pass, and any higher level is refused both as a check and as a login change.
    bool CheckLevel(int level) override { return level <= 2; }
    QString GetLoginMsg(int&) override { return {}; }
    bool TryChangeUserLevel(int level) override { return level <= 2; }
};

class TrendPageTest : public kvztest::WorkDirFixture {
protected:
    void SetUp() override
    {
        kvztest::WorkDirFixture::SetUp();
        KvzModel::Reset();
        ZoneCount = 4;
        IsOnline = 0;
        ModelRig::Zones1To(4);
        logs = root + QStringLiteral("TOOL/LOGFILES/");
        QDir().mkpath(logs);
        LogFilesDir = logs;
        ActiveToolName = QStringLiteral("TOOL");
        choice.boxes.Ticked[0] = true;
        page = std::make_unique<TrendPage>();
        // Both clocks are lambdas over the clock field, so a test can move time by assigning to
        // it.
        page->Model().programClock = [this] { return clock; };
        page->Model().secondsClock = [this] { return trend::SecondsOfDay(clock); };
        clock = At(today, 11, 0, 0);
        page->Init();
        page->Enable_TimerTrend(true);
    }
    void TearDown() override
    {
        page.reset();
        LogFilesDir.clear();
        ActiveToolName.clear();
        Volumes::SetTable(std::nullopt);
        UserAccount::SetAccessGate(nullptr);
        KvzModel::Reset();
        kvztest::WorkDirFixture::TearDown();
    }
    void DayWithPower(const QDate& d)
    {
        DayFileWriter w(logs, d);
        // 10:00 to 11:00 for zones 1 and 2, with the last two record fields set so the energy view
        // has power to show.
        w.Fill(36000, 39600, {{1, {220, 215, 100, 50}}, {2, {220, 210, 50, 50}}});
    }
    int MessagesWith(int textId) const
    {
        const QString t = LNG_Main::GetText(textId);
        // Messages are matched by prefix, because some texts have details such as a file path
        // appended.
        return int(std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m.text.startsWith(t); }));
    }
    QStringList Items() const
    {
        QStringList l;
        for (int i = 0; i < page->lstHistory->count(); ++i) l << page->lstHistory->item(i)->text();
        return l;
    }

    ChoiceStandIn choice;
    std::unique_ptr<TrendPage> page;
    QString logs;
    double clock = 0;
    const QDate today{2024, 3, 24};
};

TEST_F(TrendPageTest, StartsLiveWithThirtyMinutesAndTheBackgroundWritten)
{
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("BACK.BMP")));
    EXPECT_EQ(page->Model().TrendSpan, 1800);
    EXPECT_EQ(page->Model().TimerInterval, 1278);
    EXPECT_TRUE(page->TimerTrend->isActive());
    EXPECT_EQ(page->lblTrendCaption->text(), QStringLiteral("LiveTrend"));
    EXPECT_EQ(page->lblTrendDate->text(), QStringLiteral("24.03.24"));
    EXPECT_EQ(page->Model().TrendLineCount, 0) << "no lines until the choice is read";
    page->UpdateLines();
    // With one box ticked and four zones there are four lines once UpdateLines reads the choice.
    EXPECT_EQ(page->Model().TrendLineCount, 4);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrendPageTest, HistoryListsTheDaysAndNeverDeletesToday)
{
    // A day after today (a clock set back) makes today's file not the newest.
    for (int d : {-2, -1, 0, 1}) DayFileWriter(logs, today.addDays(d));
    page->optMode[1]->setChecked(true);
    ASSERT_EQ(Items(), (QStringList{QStringLiteral(" 22.03.2024"), QStringLiteral(" 23.03.2024"), QStringLiteral(" 24.03.2024"),
                                    QStringLiteral(" 25.03.2024")}));
    // The list is sorted by date and opens on its last day, row 3.
    EXPECT_EQ(page->lstHistory->currentRow(), 3);
    EXPECT_EQ(page->lblTrendCaption->text(), QStringLiteral("HistoryTrend"));
    EXPECT_TRUE(page->Model().TrendHistoryMode);

    page->lstHistory->setCurrentRow(2);
    // Today's file is refused with message 1260 whatever the answer, and it stays on disk.
    page->cmdDellHistoryFile_Click();
    EXPECT_EQ(MessagesWith(1260), 1);
    EXPECT_EQ(Items().size(), 4);
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("20240324.CDB")));

    // An older day: asked first, with the level-3 button.
    page->lstHistory->setCurrentRow(0);
    // Answer 2 is the No of the question 1190, whose first button carries the level-3 tag, so
    // nothing is deleted.
    answer = 2;
    page->cmdDellHistoryFile_Click();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().ex);
    EXPECT_EQ(messages.back().text, LNG_Main::GetText(1190));
    EXPECT_EQ(messages.back().buttons.value(0), TextYes + QLatin1Char('3'));
    EXPECT_EQ(Items().size(), 4) << "no";

    LevelTwoGate gate;
    UserAccount::SetAccessGate(&gate);
    // With the gate refusing level 3, a Yes still deletes nothing.
    answer = 1;
    page->cmdDellHistoryFile_Click();
    EXPECT_EQ(Items().size(), 4) << "level 3 needed";
    UserAccount::SetAccessGate(nullptr);

    page->cmdDellHistoryFile_Click();
    // With no gate the Yes deletes 22.03. The list then shows the next day, and the trend moves to
    // that day as well.
    EXPECT_EQ(Items(), (QStringList{QStringLiteral(" 23.03.2024"), QStringLiteral(" 24.03.2024"), QStringLiteral(" 25.03.2024")}));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("20240322.CDB")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("20240323.CDB")));
    EXPECT_EQ(page->lstHistory->currentItem()->text(), QStringLiteral(" 23.03.2024")) << "the next day is shown";
    EXPECT_EQ(trend::OaDay(page->Model().TrendEnd), QDate(2024, 3, 23));

    // Scrolling the list: the first item stays, the last stays.
    page->cmdScrollHistory_Click(0);
    // Scrolling up from row 0 and down past the last row stays within 0..2.
    EXPECT_EQ(page->lstHistory->currentRow(), 0);
    for (int i = 0; i < 3; ++i) page->cmdScrollHistory_Click(1);
    EXPECT_EQ(page->lstHistory->currentRow(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrendPageTest, HistoryWithoutDayFilesFallsBackToLive)
{
    kvztest::WriteAll(logs + QStringLiteral("notes.txt"), "x");
    // Picture 0 switches to history; with no .CDB in the folder, message 1277 is shown and the
    // page returns to live.
    page->imgTrendCommand_Click(0);
    EXPECT_EQ(MessagesWith(1277), 1);
    EXPECT_TRUE(page->optMode[0]->isChecked());
    EXPECT_FALSE(page->Model().TrendHistoryMode);
    EXPECT_EQ(page->lblTrendCaption->text(), QStringLiteral("LiveTrend"));
}

TEST_F(TrendPageTest, TheCommandRowSlidesInHalvingStepsToTheRightAxis)
{
    // Runs the slide to its end so that the measurements below start from a resting row.
    while (page->AnimateTrendMenu()) {
    }
    auto rightEnd = [&] {
        int32_t end = 0;
        const auto& c = page->Commands();
        for (int i = 0; i < 4; ++i)
            if (c.visible[size_t(i)]) end = c.left[size_t(i)] + 600;
        return end;
    };
    // 810 × 15 is the right axis in the same units as left, and the tolerance of 9 allows for the
    // halving steps' rounding.
    EXPECT_NEAR(rightEnd(), 810 * 15, 9);
    EXPECT_FALSE(page->AnimateTrendMenu()) << "in place: nothing moves";

    DayFileWriter(logs, today);
    page->imgTrendCommand_Click(0);  // history: print and export appear
    ASSERT_TRUE(page->Model().TrendHistoryMode);
    std::vector<int32_t> moves;
    int32_t before = page->Commands().left[0];
    while (page->AnimateTrendMenu()) {
        moves.push_back(before - page->Commands().left[0]);
        before = page->Commands().left[0];
    }
    ASSERT_GE(moves.size(), 3u);
    // Print and export appear in history, so the row first moves by half of their width with gaps,
    // about 740. Each later step is at most half of the one before.
    EXPECT_NEAR(moves[0], 740, 5) << "half of two buttons and their gaps";
    EXPECT_LE(moves[1], moves[0] / 2 + 1);
    EXPECT_NEAR(rightEnd(), 810 * 15, 9);
    page->imgTrendCommand_Click(0);
    EXPECT_FALSE(page->Model().TrendHistoryMode) << "the first picture toggles";

    page->imgTrendCommand_Click(1);
    // Picture 1 toggles the lens; it opens at 562 with its refresh timer running.
    EXPECT_TRUE(page->Lens().visible);
    EXPECT_EQ(page->Lens().left, 562);
    EXPECT_TRUE(page->TimerLupe->isActive());
    page->imgTrendCommand_Click(1);
    EXPECT_FALSE(page->Lens().visible);
}

TEST_F(TrendPageTest, MarkingARangeNeedsARangeFirstAndAsks)
{
    // No values yet: no range, a band marks nothing.
    page->ScaleMouseDown(true, Qt::LeftButton, 100);
    page->ScaleMouseMove(true, Qt::LeftButton, 300);
    page->ScaleMouseUp(true);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());

    DayFileWriter w(logs, today);
    w.Fill(37000, 39600, {{1, {200, 150, 0, 0}}, {2, {200, 250, 0, 0}}});
    page->UpdateLines();
    ASSERT_EQ(page->Model().TempAxis.Min, 150);
    ASSERT_EQ(page->Model().TempAxis.Max, 250);
    // row maps a temperature to its pixel on a 572-pixel chart under the current axis.
    auto row = [&](double v) { return page->Model().TempAxis.Row(v, 572); };
    answer = 1;
    page->ScaleMouseDown(true, Qt::LeftButton, row(238.5));
    page->ScaleMouseMove(true, Qt::LeftButton, row(183.5));
    page->ScaleMouseUp(true);
    ASSERT_EQ(messages.size(), 1u);
    // The band 183.5 to 238.5 is offered as 180 ... 240. Answering yes with 1 switches the axis to
    // the section mode with those limits.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("180 ... 240")));
    EXPECT_TRUE(page->optScalemode[1]->isChecked());
    EXPECT_EQ(page->Model().TempAxis.Mode, trend::AxisSection);
    EXPECT_EQ(page->Model().TempAxis.Min, 180);
    EXPECT_EQ(page->Model().TempAxis.Max, 240);
    // The same band again rounds to the range in force.
    page->ScaleMouseDown(true, Qt::LeftButton, row(238.5));
    page->ScaleMouseMove(true, Qt::LeftButton, row(183.5));
    page->ScaleMouseUp(true);
    // The same band rounds to the range already in force, so the page only shows message 1280.
    EXPECT_EQ(MessagesWith(1280), 1);
}

TEST_F(TrendPageTest, EnergyViewShowsBarsAndAVoltageEntryRedrawsWithoutReading)
{
    DayWithPower(today.addDays(-1));
    page->UpdateLines();
    // History mode shows yesterday; tab 1 of the strip switches to the energy view and hides the
    // chart.
    page->optMode[1]->setChecked(true);
    page->TabStripTrend->setCurrentIndex(1);
    ASSERT_TRUE(page->EnergyVisible());
    EXPECT_TRUE(page->picFore->isHidden());
    EXPECT_EQ(page->lblTrendCaption->text(), LNG_Main::GetText(1329));
    // Zones 1 (100 %, 5 A) and 2 (50 %, 5 A) at 230 V: 1150 + 460 W.
    EXPECT_EQ(page->lbl_P[2]->text(), QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("61 kW"));
    EXPECT_FALSE(page->lbl_P[0]->isHidden());
    const QImage energy = page->picEnergy->Image();
    EXPECT_EQ(energy.pixel(60, 600), trend::WinColor(0xFF0000).rgb());

    // Four backspaces clear the field before 115 is typed and confirmed.
    kvztest::OnNextModal<frmKeyboardNUM>([](frmKeyboardNUM* k) {
        for (int i = 0; i < 4; ++i) k->cmdBackSpace_Click();
        k->NumerischeTaste_Click(1);
        k->NumerischeTaste_Click(1);
        k->NumerischeTaste_Click(5);
        k->cmdOK_Click();
    });
    page->Text1_Click();
    EXPECT_EQ(page->SupplyVoltage(), 115);
    EXPECT_EQ(page->Text1->text(), QStringLiteral("115 V"));
    // Changing the voltage recalculates without reading files. Halving 230 V to 115 V halves 1.61
    // kW to 805.0 W.
    EXPECT_EQ(page->EnergyCalc().reads(), 0) << "the bars of the same window are kept";
    EXPECT_EQ(page->lbl_P[2]->text(), QStringLiteral("805") + QLocale::system().decimalPoint() + QStringLiteral("0 W"));

    page->optMode[0]->setChecked(true);
    // Going live leaves the energy view for the temperature trend.
    EXPECT_FALSE(page->EnergyVisible()) << "live mode shows the temperature trend";
    EXPECT_TRUE(reports.empty());
}

class TrendExportTest : public TrendPageTest {
protected:
    void SetUp() override
    {
        TrendPageTest::SetUp();
        usb = root + QStringLiteral("usb/");
        QDir().mkpath(usb);
        Volume v;
        v.root = usb;
        v.kind = VolumeKind::Removable;
        Volume fixed;
        fixed.root = root;
        fixed.kind = VolumeKind::Fixed;
        // The fixed volume comes first, so the export must choose the removable one by its kind.
        Volumes::SetTable(QList<Volume>{fixed, v});
        DayWithPower(today);
        page->UpdateLines();
    }
    QStringList Exports() const { return QDir(usb).entryList(QDir::Files); }
    QString usb;
};

TEST_F(TrendExportTest, TheSheetLandsOnTheRemovableDrive)
{
    // The station's own box tells where the sheet went.
    bool reentered = false;
    // The answer provider stands in for the station's message box, and returning 2 closes it.
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& m) {
        messages.push_back(m);
        if (m.text.startsWith(LNG_Main::GetText(1274))) {
            // A second start while the first one is not finished does nothing.
            page->CreateXLS();
            reentered = true;
        }
        return int16_t(2);
    });
    bool desktopBox = false;
    kvztest::OnNextModal<QMessageBox>([&](QMessageBox* box) {
        desktopBox = true;
        box->accept();
    });
    page->CreateXLS();
    EXPECT_FALSE(desktopBox) << "the desktop's box with its small button";
    ASSERT_TRUE(reentered);
    // The file is named after the clock's date and time, here 24.03.2024 11:00.
    ASSERT_EQ(Exports(), QStringList{QStringLiteral("20240324-1100.xls")});
    ASSERT_EQ(messages.size(), 1u);
    // The message gives text 1274, a CRLF and the full path on the drive, with only an OK button
    // in the middle slot.
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1274) + QStringLiteral("\r\n") + usb + QStringLiteral("20240324-1100.xls"));
    EXPECT_EQ(messages[0].kind, 0);
    EXPECT_EQ(messages[0].buttons, (QStringList{QString(), QStringLiteral("OK"), QString()}));
    const biff::Sheet s = biff::Read(kvztest::ReadAll(usb + Exports()[0]));
    ASSERT_TRUE(s.ok);
    // Cell (0,1) is the header of zone 1's line, and more than 700 cells show the rows were
    // written.
    EXPECT_EQ(s.cells.at({0, 1}).text, QStringLiteral("Z1 X"));
    EXPECT_GT(s.cells.size(), 700u);
}

TEST_F(TrendExportTest, WithoutADriveTheOperatorSearchesAgainOrCancels)
{
    Volumes::SetTable(QList<Volume>{});
    // Answer 3 cancels the search for a drive after message 1269, shown as kind 3.
    answer = 3;
    page->CreateXLS();
    EXPECT_EQ(MessagesWith(1269), 1);
    EXPECT_EQ(messages.back().kind, 3);
    // Cancelled: a later export starts again.
    page->CreateXLS();
    EXPECT_EQ(MessagesWith(1269), 2);
    EXPECT_TRUE(Exports().isEmpty());
}

TEST_F(TrendExportTest, AFileThatCannotBeWrittenIsReportedNotSaved)
{
    {
        // The write limit is lifted when full leaves the block. While it holds, the export fails
        // with message 385 of kind 3, and the partly written file is removed.
        WriteLimit full(2048);
        page->CreateXLS();
    }
    EXPECT_EQ(MessagesWith(1274), 0) << "not saved";
    ASSERT_EQ(MessagesWith(385), 1);
    EXPECT_EQ(messages.back().kind, 3);
    EXPECT_TRUE(Exports().isEmpty()) << "no half file";
}

TEST_F(TrendExportTest, NoLinesOrTooManyColumns)
{
    choice.boxes = {};
    page->UpdateLines();
    page->CreateXLS();
    // With no lines the export stops at message 1266.
    EXPECT_EQ(MessagesWith(1266), 1);
    ZoneCount = 256;
    ModelRig::Zones1To(256);
    choice.boxes.Ticked[0] = true;
    page->UpdateLines();
    ASSERT_EQ(page->Model().TrendLineCount, 256);
    // 256 lines are too many columns for the sheet, so a kind-1 message naming 256 is shown and
    // nothing is written.
    page->CreateXLS();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, 1);
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("256")));
    EXPECT_TRUE(Exports().isEmpty());
}

}  // namespace
