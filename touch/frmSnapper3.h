#pragma once
// The screenshot window: a small floating tool window above the main
// window's snapshot button that saves the screen as a JPEG file on a
// removable volume or prints it, and then closes itself.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class cDIBSection;

class frmSnapper3 : public QWidget {
  Q_OBJECT
 public:
  // Hides the snapshot button and shows the one screenshot window above it;
  // the button comes back when the window unloads.
  static frmSnapper3* Open(QWidget* snapshotButton, QWidget* mainWindow);
  static frmSnapper3* current();

  QPushButton* cmdSaveScreenshot() const { return cmdSaveScreenshot_; }
  QPushButton* cmdPrintScreenshot() const { return cmdPrintScreenshot_; }
  QPushButton* Command2() const { return Command2_; }

  void cmdSaveScreenshot_Click();
  void cmdPrintScreenshot_Click();
  void Command2_Click();

  // Fills the picture with the screen, this window hidden meanwhile.
  bool MakeScreenshot(cDIBSection& picture);
  int16_t PrintScreenshot(const cDIBSection& picture);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  frmSnapper3(QWidget* snapshotButton, QWidget* mainWindow);
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void unload();

  QPointer<QWidget> button_;
  QPointer<QWidget> main_;
  QLabel* Label1_;
  QPushButton* cmdSaveScreenshot_;
  QPushButton* cmdPrintScreenshot_;
  QPushButton* Command2_;
  // The window goes away only once none of its own procedures is still on
  // the stack: the fades and message boxes let events through, and a touch
  // may close it from inside one of them.
  class Busy {
   public:
    explicit Busy(frmSnapper3* w) : w_(w) { ++w_->busy_; }
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    frmSnapper3* w_;
  };

  QPoint dragOffset_;
  bool unloading_ = false;
  bool closed_ = false;
  bool acting_ = false;  // one save or print at a time
  int busy_ = 0;
};
