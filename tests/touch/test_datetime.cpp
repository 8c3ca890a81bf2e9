// The date and time dialog against a fake clock; the write-filter commit
// through a stand-in "ewfmgr" on the search path. Nothing here sets the
// machine's clock or restarts it.
#include <gtest/gtest.h>

#include <functional>

#include <QCalendarWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TouchTestSupport.h"
#include "frame/PleaseWait.h"
#include "platform/OSVersion.h"
#include "platform/System.h"
#include "touch/DateTime.h"
#include "touch/frmDateTimeSettings.h"
#include "touch/frmKeyboardNUM.h"

namespace {

// now() returns the fixed time held in current, and each set call only appends its value to dates
// or times, so tests can count the writes and check the values written.
class FakeClock : public SystemClock {
 public:
  // 23:59:58 is two seconds before midnight, so two timer ticks carry the shown time across
  // midnight.
  QDateTime current{QDate(2024, 5, 17), QTime(23, 59, 58)};
  QList<QDate> dates;
  QList<QTime> times;
  std::function<void()> whileSetting;  // what arrives while the clock is being set
  QDateTime now() const override { return current; }
  void setLocalDate(const QDate& d) override {
    dates << d;
    // The hook runs after the date is recorded, so a call made from inside it sees the first write
    // already counted.
    if (whileSetting) whileSetting();
  }
  void setLocalTime(const QTime& t) override { times << t; }
};

// Each call is counted; a non-empty refusal makes the call return false and hands that text back
// as the reason.
class FakePower : public System::PowerControl {
 public:
  int reboots = 0, powerOffs = 0;
  QString refusal;  // the system's answer when it refuses; empty: taken
  bool PowerOff(bool, QString& reason) override {
    ++powerOffs;
    reason = refusal;
    return refusal.isEmpty();
  }
  bool Reboot(bool, QString& reason) override {
    ++reboots;
    reason = refusal;
    return refusal.isEmpty();
  }
};

// Two ticks from 23:59:58 wrap the time to 00:00:00 while the date stays on 17 May. After minutes
// are entered the next tick leaves 00:05:00 as it is, so entering a field stops the clock and sets
// only the time flag.
TEST(DateTimeModel, RunningClockWrapsAtMidnightWithoutTheDate) {
  DateTimeModel m;
  m.load(QDateTime(QDate(2024, 5, 17), QTime(23, 59, 58)));
  m.tick();
  EXPECT_EQ(m.timeText(), "23:59:59");
  m.tick();
  EXPECT_EQ(m.timeText(), "00:00:00");
  EXPECT_EQ(m.date, QDate(2024, 5, 17));
  m.enterField(1, 5);
  m.tick();
  EXPECT_EQ(m.timeText(), "00:05:00");
  EXPECT_EQ(m.fieldText(1), "05");
  EXPECT_TRUE(m.timeChanged);
  EXPECT_FALSE(m.dateChanged);
}

// load resets both change flags and restarts the running clock, whatever the previous opening
// changed.
TEST(DateTimeModel, FlagsClearedAtEveryOpening) {
  DateTimeModel m;
  m.load(QDateTime::currentDateTime());
  m.pickDate(QDate(2023, 1, 1));
  m.enterField(0, 7);
  m.load(QDateTime::currentDateTime());
  EXPECT_FALSE(m.dateChanged);
  EXPECT_FALSE(m.timeChanged);
  EXPECT_TRUE(m.running);
}

class DateDialog : public ::testing::Test {
 protected:
  // Every static hook points at this fixture's members; the version source reports embeddedInfo
  // only when embedded is set, and every prompt is recorded and answered with 2.
  void SetUp() override {
    touchtest::SetUpStation(1);
    DateTimeSettings::SetClock(&clock);
    System::SetPowerControl(&power);
    OSVersion::SetVersionSource([this] {
      OSVersion::VersionInfo v;
      if (embedded) v = embeddedInfo();
      return v;
    });
    modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& r) -> int16_t {
      messages << r;
      return 2;
    });
  }
  // The hooks are cleared so later tests see none of this fixture's objects; PATH is put back only
  // if a test saved it.
  void TearDown() override {
    DateTimeSettings::SetClock(nullptr);
    System::SetPowerControl(nullptr);
    OSVersion::SetVersionSource({});
    modHinweis::SetAnswerProvider({});
    frmKeyboardNUM::unload();
    if (!oldPath.isNull()) qputenv("PATH", oldPath);
  }
  static OSVersion::VersionInfo embeddedInfo() {
    // What the station reports for an embedded panel.
    return OSVersion::VersionInfo{true, 2, 5, 1, true, 0x40, 1};
  }
  // A stand-in "ewfmgr" that records its arguments.
  QString installEwfmgr() {
    // The script appends its arguments, one line per call, to a log in the temporary directory;
    // that directory goes first on PATH so this ewfmgr is found before any other.
    const QString log = bin.filePath("ewfmgr.log");
    QFile script(bin.filePath("ewfmgr"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    return log;
  }
  // Enters a field through the keypad, typing the digits.
  void enter(frmDateTimeSettings& d, int field, const char* digits, bool set = true) {
    // The handler is registered before the click that opens the keypad; Return confirms the digits
    // and Escape cancels them.
    touchtest::OnNextModal<frmKeyboardNUM>([digits, set](frmKeyboardNUM* k) {
      QTest::keyClicks(k, digits);
      QTest::keyClick(k, set ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::mouseClick(d.txtUhrzeit(field), Qt::LeftButton);
  }

  FakeClock clock;
  FakePower power;
  bool embedded = false;
  QList<modHinweis::MsgRequest> messages;
  QTemporaryDir bin;
  QByteArray oldPath;
};

TEST_F(DateDialog, OpensWithTheClockAndItsCaptions) {
  frmDateTimeSettings d;
  EXPECT_EQ(d.windowTitle(), "Einstellung von Datum und Uhrzeit");
  EXPECT_EQ(d.cmdCancel()->text(), "Abbruch");
  EXPECT_EQ(d.MonthViewCtrl()->selectedDate(), QDate(2024, 5, 17));
  EXPECT_EQ(d.txtUhrzeit(0)->text(), "23");
  EXPECT_EQ(d.txtUhrzeit(2)->text(), "58");
  EXPECT_TRUE(d.tmrTimeRefresh()->isActive());
  EXPECT_EQ(d.tmrTimeRefresh()->interval(), 1000);
  // Calling the timer slot directly twice moves 23:59:58 to 00:00:00, and the calendar keeps the
  // old day.
  d.tmrTimeRefresh_Timer();
  d.tmrTimeRefresh_Timer();
  EXPECT_EQ(d.txtUhrzeit(0)->text(), "00");
  EXPECT_EQ(d.txtUhrzeit(1)->text(), "00");
  EXPECT_EQ(d.MonthViewCtrl()->selectedDate(), QDate(2024, 5, 17));
}

TEST_F(DateDialog, OkWithoutChangesWritesNothing) {
  embedded = true;
  frmDateTimeSettings d;
  // On an embedded panel with nothing changed, OK writes neither date nor time and does not
  // restart.
  d.cmdApply_Click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(clock.dates.isEmpty());
  EXPECT_TRUE(clock.times.isEmpty());
  EXPECT_EQ(power.reboots, 0);
}

TEST_F(DateDialog, PickedDayChangesOnlyTheDate) {
  frmDateTimeSettings d;
  d.MonthViewCtrl_DateClick(QDate(2024, 6, 3));
  d.cmdApply_Click();
  EXPECT_EQ(clock.dates, QList<QDate>({QDate(2024, 6, 3)}));
  EXPECT_TRUE(clock.times.isEmpty());
  EXPECT_EQ(power.reboots, 0);
}

TEST_F(DateDialog, TheSelectedDayIsTheOneWritten) {
  frmDateTimeSettings d;
  d.show();
  d.MonthViewCtrl()->setSelectedDate(QDate(2024, 5, 20));
  d.MonthViewCtrl_DateClick(QDate(2024, 5, 20));
  // Then moved on by one day with the arrow key, which raises no day click.
  QTest::keyClick(d.MonthViewCtrl()->findChild<QWidget*>("qt_calendar_calendarview"), Qt::Key_Right);
  // Arrow-key navigation in the calendar's inner view moved the selection one day on; Apply must
  // write this selected day, not the last clicked one.
  EXPECT_EQ(d.MonthViewCtrl()->selectedDate(), QDate(2024, 5, 21));
  d.cmdApply_Click();
  EXPECT_EQ(clock.dates, QList<QDate>({QDate(2024, 5, 21)}));
}

TEST_F(DateDialog, OkTouchedAgainWhileTheClockIsSetRunsOnce) {
  embedded = true;
  const QString log = installEwfmgr();
  frmDateTimeSettings d;
  // OK is pressed again from inside setLocalDate; the single date, reboot and message show the
  // second press does nothing.
  clock.whileSetting = [&] { d.cmdApply_Click(); };
  d.MonthViewCtrl_DateClick(QDate(2024, 6, 3));
  d.cmdApply_Click();
  clock.whileSetting = {};
  EXPECT_EQ(clock.dates.size(), 1);
  EXPECT_EQ(power.reboots, 1);
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(DateDialog, EnteredMinutesStopTheClockAndAreWritten) {
  frmDateTimeSettings d;
  d.show();
  enter(d, 1, "5");
  EXPECT_EQ(d.txtUhrzeit(1)->text(), "05");
  EXPECT_FALSE(d.tmrTimeRefresh()->isActive());
  d.tmrTimeRefresh_Timer();  // a tick already queued changes nothing
  EXPECT_EQ(d.txtUhrzeit(2)->text(), "58");
  d.cmdApply_Click();
  EXPECT_TRUE(clock.dates.isEmpty());
  // Only the minutes were replaced: hour 23 and second 58 come from the loaded clock, and the date
  // is not written.
  EXPECT_EQ(clock.times, QList<QTime>({QTime(23, 5, 58)}));
}

TEST_F(DateDialog, CancelledKeypadLeavesFieldFlagAndClock) {
  frmDateTimeSettings d;
  d.show();
  enter(d, 0, "7", false);
  EXPECT_EQ(d.txtUhrzeit(0)->text(), "23");
  EXPECT_TRUE(d.tmrTimeRefresh()->isActive());
  EXPECT_FALSE(d.model().timeChanged);
  d.cmdApply_Click();
  EXPECT_TRUE(clock.times.isEmpty());
}

TEST_F(DateDialog, KeypadRefusesHoursAbove23) {
  frmDateTimeSettings d;
  d.show();
  bool setEnabled = true;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* k) {
    EXPECT_EQ(k->windowTitle(), "Bitte Stunden eingeben:");
    QTest::keyClicks(k, "24");
    setEnabled = k->cmdOK()->isEnabled();
    QTest::keyClick(k, Qt::Key_Escape);
  });
  QTest::mouseClick(d.txtUhrzeit(0), Qt::LeftButton);
  // 24 is above the hour limit, so SET stays disabled while it is shown.
  EXPECT_FALSE(setEnabled);
}

TEST_F(DateDialog, ADayPickedBeforeCancelDoesNotCountLater) {
  {
    frmDateTimeSettings d;
    d.MonthViewCtrl_DateClick(QDate(2024, 6, 3));
    // The picked day belongs to the cancelled dialog only; a new dialog opened afterwards starts
    // with no change.
    d.cmdCancel_Click();
  }
  frmDateTimeSettings again;
  again.cmdApply_Click();
  EXPECT_TRUE(clock.dates.isEmpty());
}

// The restart taken, and refused: a machine that stays up says so, since
// the new clock waits for that restart.
TEST_F(DateDialog, EmbeddedPanelCommitsAndRestarts) {
  embedded = true;
  const QString log = installEwfmgr();
  // Two passes: the restart taken, then refused. clock.dates is not cleared between them, so the
  // refused pass expects two dates in total.
  for (const QString refusal : {QString(), QStringLiteral("Access denied")}) {
    SCOPED_TRACE(refusal.toStdString());
    messages.clear();
    power.reboots = 0;
    power.refusal = refusal;
    QFile::remove(log);
    frmDateTimeSettings d;
    d.MonthViewCtrl_DateClick(QDate(2024, 6, 3));
    d.cmdApply_Click();
    EXPECT_EQ(clock.dates.size(), refusal.isEmpty() ? 1 : 2);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ewfmgr is called twice, in this order: commit and disable, then enable again.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "c: -commitanddisable -live\nc: -enable\n");
    ASSERT_EQ(messages.size(), refusal.isEmpty() ? 1 : 2);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(865));
    EXPECT_EQ(messages[0].buttons, QStringList({"", "OK", ""}));
    // The restart is tried in both passes; when it is refused, a second message carries the
    // refusal text.
    EXPECT_EQ(power.reboots, 1);
    if (!refusal.isEmpty()) {
      EXPECT_EQ(messages[1].text, System::PowerDownRefusedText(2, refusal));
      EXPECT_TRUE(messages[1].text.contains(refusal));
    }
    EXPECT_FALSE(frmMeldung::IsLoaded() && frmMeldung::Get().isVisible());
    EXPECT_TRUE(touchtest::Failures().isEmpty());
  }
}

TEST_F(DateDialog, FailedCommitIsReportedAndNothingRestarts) {
  embedded = true;
  oldPath = qgetenv("PATH");
  // PATH now names only the empty temporary directory, so no ewfmgr can be started.
  qputenv("PATH", bin.path().toUtf8());  // no ewfmgr anywhere
  frmDateTimeSettings d;
  d.MonthViewCtrl_DateClick(QDate(2024, 6, 3));
  d.cmdApply_Click();
  ASSERT_EQ(touchtest::Failures().size(), 1);
  EXPECT_EQ(touchtest::Failures()[0].module, "frmDateTimeSettings");
  EXPECT_EQ(touchtest::Failures()[0].procedure, "cmdApply_Click");
  EXPECT_TRUE(touchtest::Failures()[0].description.contains("ewfmgr"));
  EXPECT_EQ(power.reboots, 0);
  EXPECT_TRUE(messages.isEmpty());
  // The failure is recorded under the dialog's name, yet the dialog is still accepted, with no
  // restart and no message.
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(frmMeldung::IsLoaded() && frmMeldung::Get().isVisible());
}

TEST(DateTimeSettings, TestProgramsCannotSetTheMachineClock) {
  touchtest::SetUpStation(1);
  // With no clock installed, CurrentClock's setters throw ErrPtnr::Failure.
  DateTimeSettings::SetClock(nullptr);
  EXPECT_THROW(DateTimeSettings::CurrentClock().setLocalTime(QTime(1, 2, 3)), ErrPtnr::Failure);
  EXPECT_THROW(DateTimeSettings::CurrentClock().setLocalDate(QDate(2001, 1, 1)), ErrPtnr::Failure);
}

}  // namespace
