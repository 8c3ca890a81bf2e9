/*
 * A modal dialog sets the station's date and time, with a calendar for the date and three
 * read-only fields for hours, minutes and seconds, all backed by model_. At load the clock's
 * current moment fills both, and a one-second timer keeps the fields ticking while model_.running
 * holds. Touching a field opens a number entry and stops the clock. OK writes only what changed to
 * the system clock and, on the write-filter system version, commits the change and asks for a
 * restart.
 */
#include "touch/frmDateTimeSettings.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/PleaseWait.h"
#include "frame/modHinweis.h"
#include "platform/OSVersion.h"
#include "platform/System.h"
#include "touch/Entry.h"
#include "touch/TouchUi.h"

using touch::px;
using touch::rectTw;

namespace {
const char* const kModule = "frmDateTimeSettings";
constexpr int kEmbeddedWithWriteFilter = 10;
}  // namespace

void frmDateTimeSettings::ShowModal(QWidget* owner) {
  // The dialog lives on the stack, and exec blocks until it is accepted or rejected.
  frmDateTimeSettings dialog(owner);
  dialog.exec();
}

frmDateTimeSettings::frmDateTimeSettings(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9));
  resize(px(5640), px(4575));

  TabStrip1_ = new QTabWidget(this);
  TabStrip1_->setGeometry(rectTw(135, 180, 5325, 3795));
  auto* page = new QWidget;
  TabStrip1_->addTab(page, QString());

  Frame1_ = new QGroupBox(this);
  Frame1_->setGeometry(rectTw(270, 600, 3120, 3255));
  MonthViewCtrl_ = new QCalendarWidget(Frame1_);
  MonthViewCtrl_->setGeometry(rectTw(60, 300, 3000, 2880));
  MonthViewCtrl_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  connect(MonthViewCtrl_, &QCalendarWidget::clicked, this, &frmDateTimeSettings::MonthViewCtrl_DateClick);
  // OK applies the date the calendar shows selected, also when it was moved
  // by the arrow keys after the touch that set the flag.
  connect(MonthViewCtrl_, &QCalendarWidget::selectionChanged, this,
          [this] { model_.date = MonthViewCtrl_->selectedDate(); });

  Frame2_ = new QGroupBox(this);
  Frame2_->setGeometry(rectTw(3555, 600, 1725, 3255));
  Label1_ = new QLabel(Frame2_);
  Label1_->setGeometry(rectTw(180, 360, 1305, 465));
  Label1_->setWordWrap(true);
  // A read-only backdrop holding the colons; the three borderless fields placed over it at 225,
  // 675 and 1125 twips hold the numbers.
  auto* Text1 = new QLineEdit(QStringLiteral("     :     :"), Frame2_);
  Text1->setGeometry(rectTw(180, 960, 1365, 480));
  Text1->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 14.25));
  Text1->setReadOnly(true);
  Text1->setFocusPolicy(Qt::NoFocus);
  const int lefts[3] = {225, 675, 1125};
  for (int i = 0; i < 3; ++i) {
    auto* f = new QLineEdit(Frame2_);
    f->setGeometry(rectTw(lefts[i], 1020, 375, 360));
    f->setFrame(false);
    f->setAlignment(Qt::AlignCenter);
    f->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 14.25));
    f->setReadOnly(true);
    f->setFocusPolicy(Qt::NoFocus);
    // The fields take no focus and cannot be typed into; the dialog's eventFilter turns a mouse
    // release on one of them into txtUhrzeit_Click with its index.
    f->installEventFilter(this);
    txtUhrzeit_[size_t(i)] = f;
  }

  cmdCancel_ = new QPushButton(this);
  cmdCancel_->setGeometry(rectTw(2835, 4080, 1275, 435));
  cmdCancel_->setAutoDefault(false);
  cmdApply_ = new QPushButton(this);
  cmdApply_->setGeometry(rectTw(4185, 4080, 1275, 435));
  cmdApply_->setAutoDefault(false);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmDateTimeSettings::cmdCancel_Click);
  connect(cmdApply_, &QPushButton::clicked, this, &frmDateTimeSettings::cmdApply_Click);

  tmrTimeRefresh_ = new QTimer(this);
  connect(tmrTimeRefresh_, &QTimer::timeout, this, &frmDateTimeSettings::tmrTimeRefresh_Timer);

  // Form_Load runs last because it sets texts on every widget created above.
  Form_Load();
}

void frmDateTimeSettings::Form_Load() {
  TabStrip1_->setTabText(0, LNG_Main::GetText(876));
  Frame1_->setTitle(LNG_Main::GetText(875));
  Label1_->setText(LNG_Main::GetText(874));
  Frame2_->setTitle(LNG_Main::GetText(873));
  cmdApply_->setText(LNG_Main::GetText(872));
  cmdCancel_->setText(LNG_Main::GetText(871));
  setWindowTitle(LNG_Main::GetText(870));

  ErrPtnr::Proc ep(kModule, "Form_Load");
  QDateTime now;
  // The clock is read once, and that moment fills the calendar and the fields, so date and time
  // agree. If this step fails, the three fields stay empty and the timer never starts.
  if (!ep.Step(1, [&] {
        now = DateTimeSettings::CurrentClock().now();
        model_.load(now);
        MonthViewCtrl_->setSelectedDate(model_.date);
      }))
    return;
  if (!ep.Step(2, [&] { UhrzeitSetzen(now.time()); })) return;
  ep.Step(3, [&] {
    tmrTimeRefresh_->setInterval(1000);
    tmrTimeRefresh_->start();
  });
}

void frmDateTimeSettings::showFields() {
  for (int i = 0; i < 3; ++i) txtUhrzeit_[size_t(i)]->setText(model_.fieldText(i));
}

void frmDateTimeSettings::UhrzeitSetzen(const QTime& time) {
  ErrPtnr::Proc ep(kModule, "UhrzeitSetzen");
  ep.Step(1, [&] {
    model_.hours = int16_t(time.hour());
    model_.minutes = int16_t(time.minute());
    model_.seconds = int16_t(time.second());
    showFields();
  });
}

void frmDateTimeSettings::UhrzeitAktualisieren() {
  ErrPtnr::Proc ep(kModule, "UhrzeitAktualisieren");
  ep.Step(1, [&] {
    model_.tick();
    showFields();
  });
}

void frmDateTimeSettings::tmrTimeRefresh_Timer() {
  // The clock runs until the operator enters a field.
  if (!model_.running) {
    tmrTimeRefresh_->stop();
    return;
  }
  UhrzeitAktualisieren();
}

void frmDateTimeSettings::txtUhrzeit_Click(int index) {
  ErrPtnr::Proc ep(kModule, "txtUhrzeit_Click");
  static const int prompts[3] = {867, 868, 869};
  int16_t value = model_.field(index);
  int16_t answer = 0;
  if (!ep.Step(1, [&] {
        // Hours (index 0) accept 0..23, and minutes and seconds accept 0..59; the prompt text also
        // follows the index.
        answer = Functions::NUM_Eingabe(0, index == 0 ? 23 : 59, value, LNG_Main::GetText(prompts[index]), false, 1.0f);
      }))
    return;
  if (answer == 0) return;  // cancelled: field, flag and clock as they were
  ep.Step(2, [&] {
    // The timer is stopped at once here rather than at the next tick.
    model_.enterField(index, value);
    tmrTimeRefresh_->stop();
    showFields();
  });
}

void frmDateTimeSettings::MonthViewCtrl_DateClick(const QDate& day) {
  ErrPtnr::Proc ep(kModule, "MonthViewCtrl_DateClick");
  ep.Step(1, [&] {
    model_.pickDate(day);
    // After a day is touched, focus moves to OK.
    cmdApply_->setFocus();
  });
}

void frmDateTimeSettings::cmdApply_Click() {
  // applying_ refuses a second entry while this handler runs, such as an OK reaching it from
  // inside one of the message boxes below; the rollback clears the flag on every return.
  if (applying_) return;
  const QScopedValueRollback<bool> guard(applying_, true);
  ErrPtnr::Proc ep(kModule, "cmdApply_Click");
  // When nothing changed, the dialog closes without touching the clock.
  if (!model_.dateChanged && !model_.timeChanged) {
    accept();
    return;
  }
  SystemClock& clock = DateTimeSettings::CurrentClock();
  // The date is set before the time, so a failed date step leaves the time unset and the dialog
  // open.
  if (model_.dateChanged && !ep.Step(1, [&] { clock.setLocalDate(model_.date); })) return;
  if (model_.timeChanged &&
      !ep.Step(2, [&] { clock.setLocalTime(QTime::fromString(model_.timeText(), QStringLiteral("hh:mm:ss"))); }))
    return;

  // Only on this system version is the change committed and a restart requested; otherwise the
  // dialog simply closes.
  if (OSVersion::GetOSVersion() == kEmbeddedWithWriteFilter) {
    // done clears the message window's text and closes the dialog, and every failing step below
    // ends through it.
    auto done = [this] {
      frmMeldung::Get().SetText(QString());
      accept();
    };
    if (!ep.Step(3, [&] {
          hide();
          frmMeldung::Get().SetText(LNG_Main::GetText(866));
        })) {
      done();
      return;
    }
    // A commit that does not run is reported: without it the new clock
    // would be lost at the restart.
    if (!ep.Step(4, [&] {
          if (!System::ShellExecute(QStringLiteral("ewfmgr"),
                                    {QStringLiteral("c:"), QStringLiteral("-commitanddisable"), QStringLiteral("-live")}, 0))
            ErrPtnr::Raise(ErrPtnr::ErrFileNotFound,
                           QStringLiteral("The write filter could not commit the change: "
                                          "\"ewfmgr c: -commitanddisable -live\" did not start."));
        })) {
      done();
      return;
    }
    if (!ep.Step(5, [&] { System::ShellExecute(QStringLiteral("ewfmgr"), {QStringLiteral("c:"), QStringLiteral("-enable")}, 0); })) {
      done();
      return;
    }
    if (!ep.Step(6, [&] { modHinweis::ShowMsg(LNG_Main::GetText(865), QString(), QStringLiteral("OK"), QString(), 0); })) {
      done();
      return;
    }
    // A refused restart leaves the station running: the operator must know
    // that the new clock waits for a restart of the computer.
    ep.Step(7, [&] {
      QString reason;
      // reason carries the cause of a refused shutdown into the notice.
      if (!System::PC_Shutdown(2, &reason))
        modHinweis::ShowMsg(System::PowerDownRefusedText(2, reason), QString(), QStringLiteral("OK"), QString(), 3);
    });
    done();
    return;
  }
  accept();
}

void frmDateTimeSettings::cmdCancel_Click() { QDialog::reject(); }

// Escape and the window's close button also go through cmdCancel_Click, which calls the base
// reject directly so that the two do not recurse.
void frmDateTimeSettings::reject() { cmdCancel_Click(); }

bool frmDateTimeSettings::eventFilter(QObject* watched, QEvent* event) {
  // Only a mouse release on one of the three time fields is consumed; every other event goes to
  // the base filter.
  if (event->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 3; ++i)
      if (watched == txtUhrzeit_[size_t(i)]) {
        txtUhrzeit_Click(i);
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}
