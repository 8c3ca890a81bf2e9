/*
 * Builds, lays out and stores the shared choice panel. A uShape fills the whole control, a caption
 * label sits at the left, and the subclass hands in its mark through setMark, which places it near
 * the right edge. Each resize runs the shape, the mark and then the label under an ErrPtnr::Proc;
 * the label goes last because its width depends on where the mark stands. WriteProperties keeps
 * only the values that differ from their defaults, and ReadProperties puts each one back through
 * its setter.
 */
#include "touch/uChoiceBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QResizeEvent>
#include <cmath>

#include "frame/ErrPtnr.h"
#include "touch/TouchUi.h"
#include "touch/uShape.h"

using touch::px;
using touch::twips;

namespace {
// uShape takes 16-bit values, so any value outside -32768..32767 raises Overflow rather than being
// cut down.
int16_t narrow16(int32_t v) {
  if (v < INT16_MIN || v > INT16_MAX) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
  return int16_t(v);
}
// (a - b) rounded, then halved toward zero.
int centred(int a, int b) { return int(std::nearbyint(double(a - b))) / 2; }
}  // namespace

// labelLeft and labelWidth are in the design units that px converts. fontPoints sets the caption
// font.
uChoiceBox::uChoiceBox(QWidget* parent, const char* module, const QString& defaultCaption, int labelLeft,
                       int labelWidth, double fontPoints)
    : QWidget(parent),
      module_(module),
      defaultCaption_(defaultCaption),
      labelLeft_(labelLeft),
      labelWidth_(labelWidth),
      backColor_(touch::kButtonFace) {
  shape_ = new uShape(this);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  // Touches on the caption go through to the panel's own mouse handlers.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setFont(touch::screenFont(QStringLiteral("Arial"), fontPoints));
  caption_ = defaultCaption;
  label_->setText(defaultCaption);
  // The back colour is turned into a colour against the current palette, and changeEvent repeats
  // this when the palette changes.
  shape_->setFill(touch::vbColor(backColor_, palette()));
  setForeColor(0);
  resize(px(1335), px(585));
}

void uChoiceBox::setMark(QWidget* mark, int widthTwips, int heightTwips) {
  mark_ = mark;
  markW_ = widthTwips;
  markH_ = heightTwips;
  mark_->setFixedSize(px(widthTwips), px(heightTwips));
  // Raising the mark keeps it above the shape, which was created first.
  mark_->raise();
  // The layout runs at once, because the mark may arrive after the first resize.
  UserControl_Resize();
}

void uChoiceBox::resizeEvent(QResizeEvent*) { UserControl_Resize(); }

void uChoiceBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange && shape_)
    shape_->setFill(touch::vbColor(backColor_, palette()));
  QWidget::changeEvent(e);
}

void uChoiceBox::UserControl_Resize() {
  ErrPtnr::Proc ep(module_, "UserControl_Resize");
  const int W = twips(width());
  const int H = twips(height());
  // When a step reports failure, the later steps are skipped.
  if (!ep.Step(1, [&] { shape_->setGeometry(0, 0, width(), height()); })) return;
  // The mark's right edge sits 75 twips in from the control's edge, centred in height. With the
  // defaults W=1335, H=585 and a 195×195 mark, it lands at x=1065, y=centred(585,195)=195.
  if (mark_ && !ep.Step(2, [&] { mark_->move(px(W - markW_ - 75), px(centred(H, markH_))); })) return;
  ep.Step(3, [&] { Label1_Change(); });
}

void uChoiceBox::Label1_Change() {
  ErrPtnr::Proc ep(module_, "Label1_Change");
  ep.Step(1, [&] {
    // The label wraps at its design width and sizes its height to its text.
    // A single word wider than that ("Gruppenlos", "Auswahl") takes the
    // room up to the mark rather than losing its end; only a word wider
    // than all of that room is cut, with an ellipsis.
    const QFontMetrics fm = label_->fontMetrics();
    const int left = px(labelLeft_);
    // Where the mark stands (or will, once the control is laid out).
    const int markLeft = mark_ ? px(twips(width()) - markW_ - 75) : width();
    // The room is never less than the design width, even in a control so narrow that the mark
    // overlaps it.
    const int room = std::max(px(labelWidth_), markLeft - left - 2);
    const QStringList words = caption_.split(QLatin1Char(' '));
    int w = px(labelWidth_);
    const QFontMetricsF exact(label_->font());
    // The widest word, measured exactly and rounded up, can widen the label past its design width.
    for (const QString& word : words) w = std::max(w, int(std::ceil(exact.horizontalAdvance(word))));
    w = std::min(w, room);
    QStringList shown;
    // Each word is elided on its own, so only a word wider than w gets an ellipsis. The joined
    // text still wraps at w.
    for (const QString& word : words) shown << fm.elidedText(word, Qt::ElideRight, w);
    const QString text = shown.join(QLatin1Char(' '));
    if (label_->text() != text) label_->setText(text);
    // At least one line high, even for an empty caption.
    const int hPx = std::max(label_->heightForWidth(w), fm.height());
    label_->setGeometry(left, px(centred(twips(height()), twips(hPx))), w, hPx);
  });
}

// Enabled() reads WA_ForceDisabled, which Qt sets only when the widget itself is disabled, so a
// disabled parent does not change what is stored.
void uChoiceBox::setEnabled(bool on) { QWidget::setEnabled(on); }

void uChoiceBox::setForeColor(uint32_t colour) {
  foreColor_ = colour;
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, touch::vbColor(colour, palette()));
  label_->setPalette(p);
}

void uChoiceBox::setBackColor(uint32_t colour) {
  backColor_ = colour;
  shape_->setFill(touch::vbColor(colour, palette()));
}

QString uChoiceBox::caption() const { return caption_; }

void uChoiceBox::setCaption(const QString& text) {
  caption_ = text;
  Label1_Change();
}

int32_t uChoiceBox::Borderstyle() const { return shape_->borderStyle(); }
void uChoiceBox::setBorderstyle(int32_t style) { shape_->setBorderStyle(narrow16(style)); }

int32_t uChoiceBox::Shape() const { return shape_->shapeKind(); }
void uChoiceBox::setShape(int32_t kind) { shape_->setShapeKind(narrow16(kind)); }

// The size comes from the stored twips rather than from the pixel geometry, so it has no rounding
// from the round trip.
QRect uChoiceBox::markRectTwips() const {
  if (!mark_) return {};
  const QRect g = mark_->geometry();
  return QRect(twips(g.x()), twips(g.y()), markW_, markH_);
}

QRect uChoiceBox::labelRectTwips() const {
  const QRect g = label_->geometry();
  return QRect(twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height()));
}

QVariantMap uChoiceBox::WriteProperties() const {
  QVariantMap bag;
  // The defaults tested here (enabled, caption, colour 0, kButtonFace, border 1, shape 4) must
  // match the ones ReadProperties falls back on.
  if (!Enabled()) bag.insert(QStringLiteral("Enabled"), false);
  if (storedValue() != defaultValue()) bag.insert(QStringLiteral("Value"), storedValue());
  if (caption() != defaultCaption_) bag.insert(QStringLiteral("Caption"), caption());
  if (foreColor_ != 0) bag.insert(QStringLiteral("ForeColor"), qint64(foreColor_));
  if (backColor_ != touch::kButtonFace) bag.insert(QStringLiteral("BackColor"), qint64(backColor_));
  if (Borderstyle() != 1) bag.insert(QStringLiteral("Borderstyle"), Borderstyle());
  if (Shape() != 4) bag.insert(QStringLiteral("Shape"), Shape());
  return bag;
}

void uChoiceBox::ReadProperties(const QVariantMap& bag) {
  // Through the property sets, so a loaded control looks as if each was set.
  setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
  // Goes through the subclass's setter, so a stored check box value outside 0..2 raises there.
  restoreValue(bag.value(QStringLiteral("Value"), defaultValue()));
  setCaption(bag.value(QStringLiteral("Caption"), defaultCaption_).toString());
  // Colours are stored as qint64 so that a value with the top bit set stays positive; they are
  // truncated back to 32 bits on load.
  setForeColor(uint32_t(bag.value(QStringLiteral("ForeColor"), 0).toLongLong()));
  setBackColor(uint32_t(bag.value(QStringLiteral("BackColor"), qint64(touch::kButtonFace)).toLongLong()));
  setBorderstyle(bag.value(QStringLiteral("Borderstyle"), 1).toInt());
  setShape(bag.value(QStringLiteral("Shape"), 4).toInt());
}
