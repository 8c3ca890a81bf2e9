#pragma once
// Text in a box of fixed width: in its design font when it fits, else in a
// smaller size down to a floor, and cut with an ellipsis only when even that
// is too wide. Nothing the operator reads is cut off without a sign.
#include <QFont>
#include <QLabel>
#include <QString>

namespace touch {

struct FittedText {
  QFont font;
  QString text;
};

// The font and text that show `text` within `width` pixels.
FittedText fitText(const QString& text, const QFont& font, int width, double minPoints);

// A one-line label of fixed width whose caption always fits it as fitText
// says; text() keeps the whole caption (callers compare captions).
class FitLabel : public QLabel {
 public:
  explicit FitLabel(double minPoints, QWidget* parent = nullptr);

  // What the label draws.
  FittedText shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect() const;
  double minPoints_;
};

}  // namespace touch
