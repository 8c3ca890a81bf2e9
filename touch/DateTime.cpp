/*
 * Holds the clocks that read and set the machine's time, and the state behind the date and time
 * dialog. CurrentClock returns the clock given to SetClock if there is one. Otherwise it returns
 * the machine clock for the station program and a refusing clock for any other program. The
 * dialog's model is loaded from a time, ticks once a second until a field is entered, and formats
 * its fields for display. It only records whether the date or time changed; it never sets the
 * clock itself.
 */
#include "touch/DateTime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <ctime>
#include <unistd.h>

#include "frame/ErrPtnr.h"
#include "frame/StringFunctions.h"

namespace {

// Sets the clock of the machine: timedatectl where it is installed (the
// system's policy decides), else clock_settime for a program that may.
class MachineClockImpl : public SystemClock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  // The time of day is read when the call is made, so the seconds already elapsed in the dialog
  // are kept.
  void setLocalDate(const QDate& date) override { set(QDateTime(date, QTime::currentTime())); }
  void setLocalTime(const QTime& time) override { set(QDateTime(QDate::currentDate(), time)); }

 private:
  // Tries timedatectl first and falls back to clock_settime only when that program cannot be found
  // on the search path.
  static void set(const QDateTime& local) {
    const QString timedatectl = QStandardPaths::findExecutable(QStringLiteral("timedatectl"));
    if (!timedatectl.isEmpty()) {
      QProcess p;
      QEventLoop loop;
      // The loop quits on either signal, so a process that fails to start does not leave exec
      // waiting for a finish that never comes.
      QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
      QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
      p.start(timedatectl, {QStringLiteral("set-time"), local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
      // A start that failed at once has already emitted errorOccurred; entering the loop then
      // would block with nothing left to quit it.
      if (p.state() != QProcess::NotRunning) loop.exec();
      // UnknownError is QProcess's value for "no error"; all three checks must pass before the
      // clock counts as set.
      if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && p.error() == QProcess::UnknownError) return;
      const QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
      ErrPtnr::Raise(70, QStringLiteral("Permission denied: the clock was not set") +
                             (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
    }
    // toSecsSinceEpoch turns the local time into seconds since the epoch; the nanoseconds are
    // zero, so any fraction of a second is dropped.
    const timespec ts{time_t(local.toSecsSinceEpoch()), 0};
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0)
      ErrPtnr::Raise(70, QStringLiteral("Permission denied: the clock was not set"));
  }
};

class RefusingClock : public SystemClock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  void setLocalDate(const QDate&) override { refuse(); }
  void setLocalTime(const QTime&) override { refuse(); }

 private:
  [[noreturn]] static void refuse() {
    ErrPtnr::Raise(70, QStringLiteral("Permission denied: only the station program sets the clock"));
  }
};

// Not owned, and nullptr until SetClock installs a clock.
SystemClock*& installed() {
  static SystemClock* c = nullptr;
  return c;
}

// applicationFilePath needs an application object. The file name is compared exactly and
// case-sensitively, ignoring the folder.
bool isStationProgram() {
  return QCoreApplication::instance() &&
         QFileInfo(QCoreApplication::applicationFilePath()).fileName() == QLatin1String("KVZ3");
}

}  // namespace

namespace DateTimeSettings {

SystemClock& MachineClock() {
  static MachineClockImpl clock;
  return clock;
}

// The installed pointer is checked on every call, so SetClock(nullptr) brings back the default
// choice at once.
SystemClock& CurrentClock() {
  if (installed()) return *installed();
  static RefusingClock refusing;
  return isStationProgram() ? MachineClock() : refusing;
}

void SetClock(SystemClock* clock) { installed() = clock; }

}  // namespace DateTimeSettings

void DateTimeModel::load(const QDateTime& now) {
  // Cleared at every opening: a day picked before a cancel does not count later.
  dateChanged = false;
  timeChanged = false;
  date = now.date();
  // Milliseconds are dropped; the running clock starts from the whole second.
  hours = int16_t(now.time().hour());
  minutes = int16_t(now.time().minute());
  seconds = int16_t(now.time().second());
  running = true;
}

// Example: 23:59:59 ticks to 00:00:00 and the date stays the same. A stopped clock ignores ticks.
void DateTimeModel::tick() {
  if (!running) return;
  if (++seconds < 60) return;
  seconds = 0;
  if (++minutes < 60) return;
  minutes = 0;
  if (++hours > 23) hours = 0;
}

// Any index other than 0 or 1 writes the seconds. The value is neither range-checked nor clamped,
// only narrowed to 16 bits.
void DateTimeModel::enterField(int index, int value) {
  if (index == 0)
    hours = int16_t(value);
  else if (index == 1)
    minutes = int16_t(value);
  else
    seconds = int16_t(value);
  timeChanged = true;
  running = false;
}

void DateTimeModel::pickDate(const QDate& d) {
  date = d;
  dateChanged = true;
}

// Zero-padded to two digits, so 7 gives "07"; a value of 100 or more keeps all its digits.
QString DateTimeModel::fieldText(int index) const { return QStringLiteral("%1").arg(field(index), 2, 10, QLatin1Char('0')); }

QString DateTimeModel::timeText() const {
  return StringFunctions::Sprintf(QStringLiteral("[00]:[00]:[00]"), int(hours), int(minutes), int(seconds));
}
