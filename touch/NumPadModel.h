#pragma once
// The numeric keypad without its window: every key works on the scaled
// whole-number entry, never on the shown text, so what is shown and what SET
// hands back cannot differ.
#include <QLocale>
#include <QString>
#include <cstdint>

class NumPadModel {
 public:
  // What the launcher sets before each opening (scaled units).
  float MinVal = 0;
  float maxval = 0;
  int32_t Eingabe = 0;
  int16_t DivFaktor = 1;

  // Outcome of the last opening: 0 cancelled, 1 absolute value, 2 relative offset.
  int16_t RetCode = 0;

  explicit NumPadModel(QLocale locale = QLocale()) : locale_(std::move(locale)) {}

  // Each opening: absolute mode, the start value shown and selected (replace state).
  void open();

  void digit(int d);
  void backSpace();
  void sign();
  void toggleRelative();
  // SET: false while the entry is outside the limits (SET disabled) - the
  // keypad then stays open; true when it closes with RetCode set.
  bool set();
  void esc();

  // A mouse selection in the field puts the keypad into replace state.
  void setReplace(bool on) { replace_ = on; }

  bool replace() const { return replace_; }
  bool relative() const { return relative_; }
  bool outside() const { return outside_; }
  bool setEnabled() const { return !outside_; }
  const QString& text() const { return text_; }
  float limitMin() const { return limitMin_; }
  float limitMax() const { return limitMax_; }

  QString FormatText1(double value) const;

 private:
  double GetValue();
  void SetInputLimits();
  void CheckLimits(double value);
  void show() { text_ = FormatText1(Eingabe); replace_ = false; CheckLimits(Eingabe); }

  QLocale locale_;
  QString text_;
  bool replace_ = false;
  bool relative_ = false;
  bool outside_ = false;
  float limitMin_ = 0;
  float limitMax_ = 0;
};
