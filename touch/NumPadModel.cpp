#include "touch/NumPadModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void NumPadModel::open() {
  relative_ = false;
  if (DivFaktor < 1) DivFaktor = 1;  // a divisor below 1 would break the display division
  text_ = FormatText1(Eingabe);
  SetInputLimits();
  replace_ = true;
}

double NumPadModel::GetValue() {
  if (replace_) {
    replace_ = false;
    return 0;
  }
  return Eingabe;
}

void NumPadModel::digit(int d) {
  if (d < 0 || d > 9) return;
  int64_t v = int64_t(GetValue());
  if (std::llabs(v) > 9999) v %= 10000;  // keeps the sign, drops the leading digit
  v *= 10;
  Eingabe = int32_t(v < 0 ? v - d : v + d);
  show();
}

void NumPadModel::backSpace() {
  if (replace_) {
    Eingabe = 0;
    replace_ = false;
  } else {
    Eingabe /= 10;  // toward zero
  }
  show();
}

void NumPadModel::sign() {
  Eingabe = -Eingabe;
  show();
}

void NumPadModel::toggleRelative() {
  relative_ = !relative_;
  SetInputLimits();
}

bool NumPadModel::set() {
  if (text_.isEmpty()) {
    esc();
    return true;
  }
  if (outside_) return false;
  RetCode = relative_ ? 2 : 1;
  return true;
}

void NumPadModel::esc() { RetCode = 0; }

void NumPadModel::SetInputLimits() {
  if (relative_) {
    // The offset goes back as a 16-bit number: a span wider than that is
    // limited instead of failing when it is handed back.
    const double span = std::min<double>(double(maxval) - double(MinVal), 32767.0);
    limitMax_ = float(span);
    limitMin_ = -limitMax_;
  } else {
    limitMin_ = MinVal;
    limitMax_ = maxval;
  }
  CheckLimits(Eingabe);
}

void NumPadModel::CheckLimits(double value) {
  outside_ = value < limitMin_ || value > limitMax_;
}

QString NumPadModel::FormatText1(double value) const {
  if (value == 0) return QStringLiteral("0");
  const int64_t v = int64_t(value);
  const int div = std::max<int>(1, DivFaktor);
  if (div == 1) return QString::number(v);
  // "#0.0": one decimal, halves away from zero, computed on whole numbers so
  // that no binary fraction can tip a half.
  const int64_t a = std::llabs(v);
  const int64_t tenths = (a * 20 + div) / (2 * div);
  QString s = QString::number(tenths / 10) + locale_.decimalPoint() + QString::number(tenths % 10);
  if (v < 0 && tenths != 0) s.prepend(QLatin1Char('-'));
  return s;
}
