#pragma once
// The numeric keypad window: a thin view of NumPadModel. It is loaded once
// for the whole program and only hidden between uses.
#include <QDialog>
#include <array>

#include "touch/NumPadModel.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmKeyboardNUM : public QDialog {
  Q_OBJECT
 public:
  // The program-wide keypad, created and loaded on first use.
  static frmKeyboardNUM* instance();
  static bool isLoaded();
  // Unloads it (orderly end, tests).
  static void unload();

  NumPadModel& model() { return model_; }
  const NumPadModel& model() const { return model_; }

  // The controls, for the launcher and for tests.
  QLineEdit* Text1() const { return Text1_; }
  QLabel* lblInputLimits() const { return lblInputLimits_; }
  QLabel* lblSign() const { return lblSign_; }
  QPushButton* NumerischeTaste(int digit) const { return NumerischeTaste_.at(size_t(digit)); }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdESC() const { return cmdESC_; }
  QPushButton* cmdBackSpace() const { return cmdBackSpace_; }
  QPushButton* TasteRelativ() const { return TasteRelativ_; }
  QPushButton* TasteVorzeichen() const { return TasteVorzeichen_; }

  void NumerischeTaste_Click(int index);
  void cmdBackSpace_Click();
  void TasteVorzeichen_Click();
  void TasteRelativ_Click();
  void cmdOK_Click();
  void cmdESC_Click();

 protected:
  void showEvent(QShowEvent* e) override;
  // Hardware keys go through the keypad's own handlers; the field is never
  // edited directly.
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmKeyboardNUM(QWidget* parent = nullptr);
  void Form_Load();
  void Form_Activate();
  void showEntry();
  void showLimits();

  NumPadModel model_;
  bool selecting_ = false;
  QLabel* lblInputLimits_;
  QLabel* lblSign_;
  QLineEdit* Text1_;
  QPushButton* cmdESC_;
  QPushButton* cmdBackSpace_;
  QPushButton* cmdOK_;
  std::array<QPushButton*, 10> NumerischeTaste_{};
  QPushButton* TasteRelativ_;
  QPushButton* TasteVorzeichen_;
};
