/*
 * Paints the panel outline chosen by the shape kind and border style. It fills with fill_ and
 * strokes with the palette's WindowText colour.
 */
#include "touch/uShape.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

uShape::uShape(QWidget* parent) : QWidget(parent) {
  // Touches pass through to the control that holds the shape.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void uShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps a one-pixel line inside the widget.
  QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Kinds 1, 3 and 5 are cut to a centred square on the shorter side, so a 100×40 widget draws
  // about 39×39.
  if (shape_ == 1 || shape_ == 3 || shape_ == 5) {
    const double side = std::min(r.width(), r.height());
    r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  }
  QPen pen(palette().color(QPalette::WindowText));
  switch (border_) {
    case 0: pen = Qt::NoPen; break;
    case 2: pen.setStyle(Qt::DashLine); break;
    case 3: pen.setStyle(Qt::DotLine); break;
    case 4: pen.setStyle(Qt::DashDotLine); break;
    case 5: pen.setStyle(Qt::DashDotDotLine); break;
    // Style 6 and any unknown style are drawn solid.
    default: pen.setStyle(Qt::SolidLine); break;
  }
  p.setPen(pen);
  p.setBrush(fill_);
  // Corners round by a sixth of the shorter side.
  const double radius = std::min(r.width(), r.height()) / 6.0;
  switch (shape_) {
    case 2:
    case 3: p.drawEllipse(r); break;
    case 4:
    case 5: p.drawRoundedRect(r, radius, radius); break;
    // Kinds 0 and 1 and any unknown kind draw a rectangle.
    default: p.drawRect(r); break;
  }
}
