/*
 * Finds the largest point size at which a text fits a box, by recursive bisection over 8 to 120
 * points. Each trial sets the shared font_ and measures on a 96 dpi image, and the search's answer
 * is read back from font_ after the last trial. CalculateFS gives an estimate from the box alone
 * without measuring.
 */
#include "touch/FontSizeControl.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <stdexcept>

#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"

namespace {
constexpr int kDotsPerMeter96Dpi = 3780;  // 96.01 dpi, read back as 96
constexpr int kTwipsPerPixel = 15;

// nearbyint under the default rounding mode rounds halves to even, so 2.5 gives 2 and 3.5 gives 4.
int64_t roundEven(double v) { return int64_t(std::nearbyint(v)); }

int16_t narrow16(int64_t v) {
  if (v < INT16_MIN || v > INT16_MAX) throw std::overflow_error("Overflow");
  return int16_t(v);
}
}  // namespace

uFontsizeControl::uFontsizeControl() : surface_(1, 1, QImage::Format_RGB32) {
  surface_.setDotsPerMeterX(kDotsPerMeter96Dpi);
  surface_.setDotsPerMeterY(kDotsPerMeter96Dpi);
}

int16_t uFontsizeControl::CalcFontSize(const QWidget* control, QString text) {
  ErrPtnr::Proc ep("\u00B5FontsizeControl", "CalcFontSize");
  QFont font;
  int w = 0, h = 0;
  if (!ep.Step(1, [&] {
        // A null control raises before anything is read from it.
        if (!control) ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("Object required"));
        font = control->font();
        w = control->width();
        h = control->height();
      }))
    return 0;
  return CalcFontSize(font, w, h, std::move(text));
}

int16_t uFontsizeControl::CalcFontSize(const QFont& font, int width, int height, QString text) {
  ErrPtnr::Proc ep("\u00B5FontsizeControl", "CalcFontSize");
  int16_t result = 0;
  if (!ep.Step(1, [&] { font_ = font; })) return result;
  if (!ep.Step(2, [&] {
        while (text.size() < 3) text += QLatin1Char('X');
      }))
    return result;
  // Reset so that measurements() counts only this search.
  measurements_ = 0;
  ep.Step(3, [&] { result = Calcz(8, 120, text, width, height); });
  return result;
}

bool uFontsizeControl::fits(int16_t size, const QString& text, int32_t w, int32_t h) {
  // This write to font_ is what step 5 of Calcz reads back, so it must be the last change to font_
  // before that step.
  font_.setPointSize(size);
  ++measurements_;
  // Measured as the 8-bit text the screens drew: what 1252 cannot hold is "?".
  const QString shown = Cp1252::decode(Cp1252::encode(text));
  const QFontMetrics fm(font_, &surface_);
  const int width = fm.horizontalAdvance(shown);
  const int height = fm.height();
  return width <= w && height <= h;
}

// Example, if sizes up to 40 fit: trials 64 (no), 36, 50 (no), 43 (no), 39, 41 (no), 40, and 40
// again with lo 40. The result is 39, one below the largest fitting size. If even 8 fails, the
// search ends at 8 and returns 7.
int16_t uFontsizeControl::Calcz(int16_t lo, int16_t hi, const QString& text, int32_t w, int32_t h) {
  ErrPtnr::Proc ep("\u00B5FontsizeControl", "Calcz");
  int16_t result = 0;
  int16_t mid = 0;
  bool ok = false;
  if (!ep.Step(1, [&] { mid = int16_t((int(lo) + int(hi)) / 2); })) return result;
  if (!ep.Step(2, [&] { ok = fits(mid, text, w, h); })) return result;
  if (ok && mid != lo) {
    ep.Step(3, [&] { result = Calcz(mid, hi, text, w, h); });
    return result;
  }
  // mid equals hi only when lo equals hi, which happens after a failing trial at lo.
  if (!ok && mid != hi) {
    ep.Step(4, [&] { result = Calcz(lo, mid, text, w, h); });
    return result;
  }
  // The size the font took for the last trial, less one.
  ep.Step(5, [&] { result = narrow16(roundEven(font_.pointSizeF() - 1)); });
  return result;
}

int16_t uFontsizeControl::CalculateFS(int16_t height, int16_t width, int16_t n) {
  ErrPtnr::Proc ep("\u00B5FontsizeControl", "CalculateFS");
  int16_t result = 0;
  ep.Step(1, [&] {
    if (width >= height) {
      // A wide box: (height − 4) × 15 × 0.05, so a height of 36 gives 24.
      result = narrow16(roundEven((int(height) - 4) * kTwipsPerPixel * 0.05));
    } else {
      // A tall box: width − 4 divided by the rounded (n + 1) × 1.5, truncated. With n = 9 and
      // width 154 that is 150 / 15 = 10. n = −1 gives a divisor of 0, which raises.
      const int64_t d = roundEven((int(n) + 1) * kTwipsPerPixel * 0.1);
      if (d == 0) ErrPtnr::Raise(ErrPtnr::ErrDivisionByZero, QStringLiteral("Division by zero"));
      result = narrow16((int64_t(width) - 4) / d);
    }
  });
  return result;
}
