#pragma once
// The painted background of the group check and option boxes: a filled
// outline (rectangle, square, oval, circle, rounded rectangle or square) with
// one of the line styles of the screens.
#include <QColor>
#include <QWidget>

class uShape : public QWidget {
 public:
  explicit uShape(QWidget* parent = nullptr);

  void setFill(const QColor& c) { fill_ = c; update(); }
  QColor fill() const { return fill_; }
  // 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 solid inside.
  void setBorderStyle(int16_t style) { border_ = style; update(); }
  int16_t borderStyle() const { return border_; }
  // 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square.
  void setShapeKind(int16_t kind) { shape_ = kind; update(); }
  int16_t shapeKind() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor fill_;
  int16_t border_ = 1;
  int16_t shape_ = 4;
};
