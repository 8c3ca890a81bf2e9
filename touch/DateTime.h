#pragma once
// The date and time dialog without its window, and the one way the program
// sets the computer's clock.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// Setting the computer's local date and time. Failures throw (an unexpected
// failure of the caller's statement).
class SystemClock {
 public:
  virtual ~SystemClock() = default;
  virtual QDateTime now() const = 0;
  // The date; the time of day stays.
  virtual void setLocalDate(const QDate& date) = 0;
  // The time of day; the date stays.
  virtual void setLocalTime(const QTime& time) = 0;
};

namespace DateTimeSettings {
// The clock in force. Only the station's program itself (KVZ3) sets the
// machine's clock by default (timedatectl through the system's policy, or
// clock_settime where the program may); any other program, every test
// included, gets a clock that reads the time and refuses to set it.
SystemClock& CurrentClock();
void SetClock(SystemClock* clock);  // not owned; nullptr restores the default
SystemClock& MachineClock();
}  // namespace DateTimeSettings

class DateTimeModel {
 public:
  // Each opening: both "changed" flags cleared, today's date, the time read
  // now, the running clock on.
  void load(const QDateTime& now);

  // One second of the running clock; it wraps at midnight without touching
  // the date.
  void tick();

  // A number entered for field 0 hours, 1 minutes, 2 seconds: the clock
  // stops, the fields keep what was entered.
  void enterField(int index, int value);
  // A day picked in the calendar.
  void pickDate(const QDate& date);

  int16_t field(int index) const { return index == 0 ? hours : index == 1 ? minutes : seconds; }
  QString fieldText(int index) const;
  // The text the time is set from: "hh:mm:ss".
  QString timeText() const;

  bool dateChanged = false;
  bool timeChanged = false;
  bool running = false;
  int16_t hours = 0, minutes = 0, seconds = 0;
  QDate date;
};
