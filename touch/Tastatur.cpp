/*
 * One process-wide KeyboardDevice holds the active layout, the Shift, Ctrl, Alt and Caps Lock
 * flags, and a pending dead key. scanCode and virtualKey either change those flags, send a
 * non-character key through specialKey, or find the layout key and let charKey translate it with
 * the current Shift and Caps Lock state. Both paths end in deliver, which hands a KeyStroke to the
 * installed sink or sends a Qt key event to the focused widget; releases carry no text.
 */
#include "touch/Tastatur.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyboardDevice& KeyboardDevice::instance() {
  static KeyboardDevice device;
  return device;
}

KeyboardDevice::KeyboardDevice() : layout_(&KeyboardLayout::german()) {}

bool KeyboardDevice::activateLayout(const QString& name) {
  const KeyboardLayout* l = KeyboardLayout::find(name);
  if (!l) return false;
  // A pending dead key belongs to the old layout and is dropped on a real switch; activating the
  // active layout again keeps it.
  if (l != layout_) {
    layout_ = l;
    pendingDead_ = QChar();
  }
  return true;
}

void KeyboardDevice::releaseModifiers() {
  shiftDown_ = ctrlDown_ = altDown_ = false;
  pendingDead_ = QChar();
}

void KeyboardDevice::reset() {
  releaseModifiers();
  capsLock_ = false;
  layout_ = &KeyboardLayout::german();
}

QChar KeyboardDevice::caption(int scan) const {
  // Only Shift and Caps Lock shape the caption; Ctrl and Alt do not.
  return layout_->translate(scan, shiftDown_, capsLock_).ch;
}

Qt::KeyboardModifiers KeyboardDevice::modifiers() const {
  Qt::KeyboardModifiers m;
  if (shiftDown_) m |= Qt::ShiftModifier;
  if (ctrlDown_) m |= Qt::ControlModifier;
  if (altDown_) m |= Qt::AltModifier;
  return m;
}

void KeyboardDevice::deliver(const KeyStroke& ks) {
  if (sink_) {
    sink_(ks);
    return;
  }
  QWidget* target = QApplication::focusWidget();
  if (!target) {
    // The field of a window that the display server has not activated yet
    // (offscreen) still holds its window's focus.
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    if (w) target = w->focusWidget();
  }
  if (!target) return;  // nobody listens: the keystroke is lost, as a refused one would be
  QKeyEvent ev(ks.press ? QEvent::KeyPress : QEvent::KeyRelease, ks.key, ks.modifiers, ks.text);
  QCoreApplication::sendEvent(target, &ev);
}

void KeyboardDevice::specialKey(int qtKey, bool down, QString text, Qt::KeyboardModifiers extra) {
  // Every non-character key discards a pending dead key, so a dead key followed by Tab types no
  // accent. Pressing Shift keeps it, since modifiers never reach this method.
  pendingDead_ = QChar();
  deliver({down, qtKey, modifiers() | extra, down ? text : QString()});
}

void KeyboardDevice::charKey(const LayoutKey& key, bool down) {
  const KeyboardLayout::Char c = layout_->translate(key.scan, shiftDown_, capsLock_);
  // The Qt key is the code point of the upper-case character, as Qt numbers its letter keys; a key
  // without a character becomes Key_unknown.
  const int qtKey = c.ch.isNull() ? Qt::Key_unknown : int(c.ch.toUpper().unicode());
  if (!down) {
    deliver({false, qtKey, modifiers(), {}});
    return;
  }
  QString text;
  // The first dead key only remembers its sign and delivers no press. A second dead key types both
  // signs. A plain key after a dead key types their composition, or both characters when compose
  // gives a null character.
  if (c.dead) {
    if (pendingDead_.isNull()) {
      pendingDead_ = c.ch;  // types nothing yet
      return;
    }
    text = QString(pendingDead_) + c.ch;
    pendingDead_ = QChar();
  } else if (!pendingDead_.isNull()) {
    const QChar composed = KeyboardLayout::compose(pendingDead_, c.ch);
    text = composed.isNull() ? QString(pendingDead_) + c.ch : QString(composed);
    pendingDead_ = QChar();
  } else {
    text = c.ch;
  }
  deliver({true, qtKey, modifiers(), text});
}

void KeyboardDevice::scanCode(int scan, bool down) {
  switch (scan) {
    case 42:
    // Scan codes 42 and 54 both drive the one Shift flag.
    case 54: shiftDown_ = down; return;
    case 29: ctrlDown_ = down; return;
    case 56: altDown_ = down; return;
    case 58:
      // Caps Lock toggles on the press only; its release changes nothing.
      if (down) capsLock_ = !capsLock_;
      return;
    case 1: specialKey(Qt::Key_Escape, down, QStringLiteral("\x1b")); return;
    case 14: specialKey(Qt::Key_Backspace, down, QStringLiteral("\b")); return;
    case 15: specialKey(Qt::Key_Tab, down, QStringLiteral("\t")); return;
    case 28: specialKey(Qt::Key_Return, down, QStringLiteral("\r")); return;
    default: break;
  }
  if (const LayoutKey* k = layout_->byScan(scan)) charKey(*k, down);
}

void KeyboardDevice::virtualKey(int vk, bool down, bool extended) {
  switch (vk) {
    case 16: shiftDown_ = down; return;
    case 17: ctrlDown_ = down; return;
    case 18: altDown_ = down; return;
    case 20:
      if (down) capsLock_ = !capsLock_;
      return;
    case 8: specialKey(Qt::Key_Backspace, down, QStringLiteral("\b")); return;
    case 9: specialKey(Qt::Key_Tab, down, QStringLiteral("\t")); return;
    case 13:
      // The SendKeys path sets extended, so its Enter arrives as Key_Enter with KeypadModifier; an
      // unextended 13 arrives as Return.
      if (extended)
        specialKey(Qt::Key_Enter, down, QStringLiteral("\r"), Qt::KeypadModifier);
      else
        specialKey(Qt::Key_Return, down, QStringLiteral("\r"));
      return;
    case 19: specialKey(Qt::Key_Pause, down); return;
    case 27: specialKey(Qt::Key_Escape, down, QStringLiteral("\x1b")); return;
    case 33: specialKey(Qt::Key_PageUp, down); return;
    case 34: specialKey(Qt::Key_PageDown, down); return;
    case 35: specialKey(Qt::Key_End, down); return;
    case 36: specialKey(Qt::Key_Home, down); return;
    case 37: specialKey(Qt::Key_Left, down); return;
    case 38: specialKey(Qt::Key_Up, down); return;
    case 39: specialKey(Qt::Key_Right, down); return;
    case 40: specialKey(Qt::Key_Down, down); return;
    case 42: specialKey(Qt::Key_Print, down); return;
    case 45: specialKey(Qt::Key_Insert, down); return;
    case 46: specialKey(Qt::Key_Delete, down); return;
    case 47: specialKey(Qt::Key_Help, down); return;
    case 144: specialKey(Qt::Key_NumLock, down); return;
    case 145: specialKey(Qt::Key_ScrollLock, down); return;
    default: break;
  }
  // Codes 112..127 map in order onto F1..F16. Other codes go to the layout, and one the layout
  // does not know is dropped.
  if (vk >= 112 && vk <= 127) {
    specialKey(Qt::Key_F1 + (vk - 112), down);
    return;
  }
  if (const LayoutKey* k = layout_->byVk(vk)) charKey(*k, down);
}

namespace Tastatur {
void SendKeyScanCode(int16_t scanCode, int32_t mode) {
  KeyboardDevice& kb = KeyboardDevice::instance();
  // Mode bit 1 sends the press and bit 2 the release, in that order; mode 0 sends nothing.
  if (mode & 1) kb.scanCode(scanCode, true);
  if (mode & 2) kb.scanCode(scanCode, false);
}
}  // namespace Tastatur
