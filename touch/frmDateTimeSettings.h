#pragma once
// The date and time dialog: a month calendar and three two-digit fields
// entered with the numeric keypad; OK sets the computer's clock (and on the
// embedded panel commits the write filter and restarts).
#include <QDialog>
#include <array>

#include "touch/DateTime.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmDateTimeSettings : public QDialog {
  Q_OBJECT
 public:
  explicit frmDateTimeSettings(QWidget* owner = nullptr);

  // Shows the dialog modally with the owner; the caller has checked level 4.
  static void ShowModal(QWidget* owner);

  DateTimeModel& model() { return model_; }
  QCalendarWidget* MonthViewCtrl() const { return MonthViewCtrl_; }
  QLineEdit* txtUhrzeit(int index) const { return txtUhrzeit_.at(size_t(index)); }
  QPushButton* cmdApply() const { return cmdApply_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }
  QTimer* tmrTimeRefresh() const { return tmrTimeRefresh_; }

  void UhrzeitSetzen(const QTime& time);
  void UhrzeitAktualisieren();
  void tmrTimeRefresh_Timer();
  void txtUhrzeit_Click(int index);
  void MonthViewCtrl_DateClick(const QDate& day);
  void cmdApply_Click();
  void cmdCancel_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  void showFields();

  DateTimeModel model_;
  bool applying_ = false;  // setting the clock lets events through: OK touched again waits its turn
  QCalendarWidget* MonthViewCtrl_;
  QLabel* Label1_;
  std::array<QLineEdit*, 3> txtUhrzeit_{};
  QPushButton* cmdApply_;
  QPushButton* cmdCancel_;
  QTimer* tmrTimeRefresh_;
  class QTabWidget* TabStrip1_;
  class QGroupBox* Frame1_;
  class QGroupBox* Frame2_;
};
