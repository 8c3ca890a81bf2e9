#pragma once
// The on-screen text keyboard. Every key sends a keystroke by its scan code
// into the visible field, so the field edits as under a hardware keyboard and
// the forced layout decides the character; the key captions always show
// what the key will type.
#include <QDialog>
#include <QString>
#include <map>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class cSendKeys;

class frmKeyboard : public QDialog {
  Q_OBJECT
 public:
  explicit frmKeyboard(QWidget* parent = nullptr);
  ~frmKeyboard() override;

  bool EscPressed = false;
  bool MultiLine = false;

  bool bShift() const { return bShift_; }
  void setBShift(bool on);
  bool bCaps() const { return bCaps_; }
  void setBCaps(bool on);

  // What the launchers do before showing the window.
  void prepareText(const QString& prompt, const QString& defaultText, bool multiLine);
  void preparePassword(const QString& prompt);
  // The entry: the password, or the text with its line breaks as CR LF.
  QString enteredText() const;

  // The controls, for tests.
  QPlainTextEdit* Text1() const { return Text1_; }
  QLineEdit* txtPW() const { return txtPW_; }
  QWidget* Frame1() const { return Frame1_; }
  QPushButton* Taste(int scan) const;
  QPushButton* Sondertaste(int index) const;
  QPushButton* chkCaps() const { return chkCaps_; }
  QPushButton* chkShift(int index) const { return chkShift_[index]; }

  void Taste_Click(int index);
  void Sondertaste_Click(int index);
  void chkCaps_MouseUp();
  void chkShift_MouseUp(int index, bool pressedAfterTouch);
  void RefreshKb();
  void SetTextHeight(bool withNewLine);
  static void TastaturLayoutCheck(const QString& layoutName);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void Form_Activate();
  QWidget* visibleField() const;
  bool passwordMode() const;
  void placeWindow(int fieldHeightPx);

  QPlainTextEdit* Text1_;
  QLineEdit* txtPW_;
  QWidget* Frame1_;
  std::map<int, QPushButton*> Taste_;
  std::map<int, QPushButton*> Sondertaste_;
  QPushButton* chkCaps_;
  QPushButton* chkShift_[2];
  bool bShift_ = false;
  bool bCaps_ = false;
  std::unique_ptr<cSendKeys> sender_;
};
