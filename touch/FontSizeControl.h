#pragma once
// Finds the largest font size at which a value label's text fits its box:
// bisection over whole point sizes, measuring with the label's font on one
// reused measuring surface of the screens' resolution (96 dpi, 15 twips per
// pixel).
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

class QWidget;

class uFontsizeControl {
 public:
  uFontsizeControl();

  // The label's font, width and height (pixels); the caller sets the label's
  // font size to the answer.
  int16_t CalcFontSize(const QWidget* control, QString text);
  int16_t CalcFontSize(const QFont& font, int width, int height, QString text);

  // One bisection step over [lo, hi].
  int16_t Calcz(int16_t lo, int16_t hi, const QString& text, int32_t w, int32_t h);

  // Estimate without measuring, from a box in pixels and a character count.
  static int16_t CalculateFS(int16_t height, int16_t width, int16_t n);

  // Trials of the last search (at most 8).
  int measurements() const { return measurements_; }

 private:
  bool fits(int16_t size, const QString& text, int32_t w, int32_t h);

  QImage surface_;
  QFont font_;
  int measurements_ = 0;
};
