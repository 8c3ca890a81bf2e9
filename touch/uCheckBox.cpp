/*
 * The group check box on the shared panel. Its bare check mark toggles on a left release, as a
 * check box does, and reports Click through the callback it is given. The panel around it toggles
 * on a left release inside it and emits Click. A double click emits DblClick, and the release that
 * follows it is swallowed. value and setValue map 0, 1 and 2 onto the clear, checked and partly
 * checked states.
 */
#include "touch/uCheckBox.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <functional>

#include "frame/ErrPtnr.h"
#include "touch/TouchUi.h"

namespace {

// The bare check mark: any button released over it is reported; the left
// button toggles it as a check box does, grey counting as set.
class Check1Box : public QCheckBox {
 public:
  // The callback is called after the base class has handled the release, so a Click handler
  // already sees the new state.
  explicit Check1Box(QWidget* parent, std::function<void()> mouseUp) : QCheckBox(parent), mouseUp_(std::move(mouseUp)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Only left presses reach QCheckBox, so only the left button can toggle. Other presses are
    // accepted so that their release also comes back to the mark.
    if (e->button() == Qt::LeftButton)
      QCheckBox::mousePressEvent(e);
    else
      e->accept();  // keeps the release here instead of on the panel
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) QCheckBox::mouseReleaseEvent(e);
    e->accept();
    // This reports a release of any button, but only one that ends inside the mark.
    if (rect().contains(e->position().toPoint())) mouseUp_();
  }
  // Grey counts as set, so a click takes it to clear. A click never makes it grey, which only
  // setValue can do.
  void nextCheckState() override { setCheckState(checkState() != Qt::Unchecked ? Qt::Unchecked : Qt::Checked); }

 private:
  std::function<void()> mouseUp_;
};

// Any value other than 1 or 2 gives clear; setValue has already limited the range to 0..2.
Qt::CheckState toState(int16_t v) {
  return v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

uCheckBox::uCheckBox(QWidget* parent)
    : uChoiceBox(parent, "\u00B5CheckBox", QStringLiteral("\u00B5Check"), 60, 975, 8.25) {
  Check1_ = new Check1Box(this, [this] { emit Click(); });
  Check1_->setAutoFillBackground(true);
  QPalette p = Check1_->palette();
  p.setColor(QPalette::Window, touch::vbColor(0x00C0FFFF));
  p.setColor(QPalette::Button, touch::vbColor(0x00C0FFFF));
  Check1_->setPalette(p);
  setMark(Check1_, 195, 195);
}

int32_t uCheckBox::value() const {
  switch (Check1_->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

void uCheckBox::setValue(int32_t v) {
  // The 16-bit check comes first, so 70000 raises Overflow while 3 raises error 380.
  if (v < INT16_MIN || v > INT16_MAX) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
  if (v < 0 || v > 2) ErrPtnr::Raise(380, QStringLiteral("Invalid property value"));
  // Setting the state from code emits no Click, because Click is emitted only from the mouse
  // paths.
  Check1_->setCheckState(toState(int16_t(v)));
}

void uCheckBox::UserControl_Click() {
  // Same rule as the mark: 1 and 2 both become 0, and 0 becomes 1.
  Check1_->setCheckState(value() != 0 ? Qt::Unchecked : Qt::Checked);
  emit Click();
}

void uCheckBox::mousePressEvent(QMouseEvent* e) { e->accept(); }

void uCheckBox::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Qt delivers press, release, double click, release. The first release has already toggled the
  // box, so a double click toggles once and then emits DblClick.
  if (afterDoubleClick_) {  // the release that ends a double click
    afterDoubleClick_ = false;
    return;
  }
  // Only a left release that ends inside the panel counts.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) UserControl_Click();
}

void uCheckBox::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  afterDoubleClick_ = true;
  emit DblClick();
}
