/*
 * The group option box on the shared panel, with a round mark. A press on the panel or on the mark
 * emits Click at once. The mark checks itself only on a left click and never clears itself.
 * Because auto-exclusive is off, clearing the other option boxes is left to whoever handles Click.
 */
#include "touch/uOptionBox.h"

#include <QMouseEvent>
#include <QRadioButton>
#include <functional>

#include "touch/TouchUi.h"

namespace {

// The bare round mark, alone on its surface: a press of any button is
// reported at once; a left click selects it and never clears it.
class Option1Button : public QRadioButton {
 public:
  Option1Button(QWidget* parent, std::function<void()> mouseDown) : QRadioButton(parent), mouseDown_(std::move(mouseDown)) {
    // With this off, Qt does not uncheck the sibling buttons under the same parent.
    setAutoExclusive(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    // Click comes on the press, before QRadioButton checks the mark on the left release, so a
    // handler that reads value() still sees the old state.
    mouseDown_();
    if (e->button() == Qt::LeftButton) QRadioButton::mousePressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void nextCheckState() override { setChecked(true); }

 private:
  std::function<void()> mouseDown_;
};

}  // namespace

uOptionBox::uOptionBox(QWidget* parent)
    : uChoiceBox(parent, "\u00B5OptionBox", QStringLiteral("\u00B5OptionBox"), 105, 570, 9) {
  Option1_ = new Option1Button(this, [this] { emit Click(); });
  Option1_->setAutoFillBackground(true);
  setMark(Option1_, 210, 195);
  // The base constructor filled only the shape, because the mark did not exist yet. This call lets
  // the override colour the mark as well.
  setBackColor(backColor_);
}

bool uOptionBox::value() const { return Option1_->isChecked(); }

void uOptionBox::setValue(bool on) { Option1_->setChecked(on); }

void uOptionBox::setBackColor(uint32_t colour) {
  uChoiceBox::setBackColor(colour);
  QPalette p = Option1_->palette();
  p.setColor(QPalette::Window, touch::vbColor(colour, palette()));
  p.setColor(QPalette::Button, touch::vbColor(colour, palette()));
  Option1_->setPalette(p);
}

void uOptionBox::mousePressEvent(QMouseEvent* e) {
  e->accept();
  emit Click();
}

// Double clicks are swallowed, and no DblClick is emitted.
void uOptionBox::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
