/*
 * Shrinks or elides a caption so it fits a fixed width. fitText tries the design font, then steps
 * down to a floor, and elides only at the smallest size. FitLabel paints its text through fitText
 * while text() keeps the full caption.
 */
#include "touch/FitText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace touch {

FittedText fitText(const QString& text, const QFont& font, int width, double minPoints) {
  FittedText r{font, text};
  const auto fits = [&](const QFont& f) { return QFontMetricsF(f).horizontalAdvance(text) <= width; };
  if (fits(font)) return r;
  // A font sized in pixels reports no point size, so it skips the shrinking and is only elided.
  if (font.pointSizeF() > 0) {
    // Quarter points, as the sizes of the design are given.
    for (double points = font.pointSizeF() - 0.25; points >= minPoints - 1e-9; points -= 0.25) {
      r.font.setPointSizeF(points);
      if (fits(r.font)) return r;
    }
    // Never grows the font: a design size already under the floor stays as it is.
    r.font.setPointSizeF(std::min(font.pointSizeF(), minPoints));
  }
  // Clamped at 0 so a box with a negative width still yields a valid elision.
  r.text = QFontMetrics(r.font).elidedText(text, Qt::ElideRight, std::max(0, width));
  return r;
}

FitLabel::FitLabel(double minPoints, QWidget* parent) : QLabel(parent), minPoints_(minPoints) {}

// The margin is taken off every side, so the fitted width is the contents width minus twice the
// margin.
QRect FitLabel::textRect() const {
  const int m = margin();
  return contentsRect().adjusted(m, m, -m, -m);
}

FittedText FitLabel::shown() const { return fitText(text(), font(), textRect().width(), minPoints_); }

void FitLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const FittedText f = shown();
  p.setFont(f.font);
  style()->drawItemText(&p, textRect(), int(alignment()), palette(), isEnabled(), f.text, foregroundRole());
}

}  // namespace touch
