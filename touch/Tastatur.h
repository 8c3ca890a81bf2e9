#pragma once
// The station's own keyboard: what the operating system's keyboard layout and
// input queue did for the on-screen keyboard. It holds the active layout and
// the Shift, Ctrl, Alt and Caps Lock state, turns scan codes and virtual keys
// into characters and delivers them as Qt key events to the focused field.
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>

#include "touch/KeyboardLayout.h"

// One key event as it reaches the focused field.
struct KeyStroke {
  bool press = true;
  int key = 0;  // Qt::Key
  Qt::KeyboardModifiers modifiers;
  QString text;
};

class KeyboardDevice {
 public:
  static KeyboardDevice& instance();

  using Sink = std::function<void(const KeyStroke&)>;
  // Where key events go; an empty sink sends them to the focused widget.
  void setSink(Sink sink) { sink_ = std::move(sink); }

  const KeyboardLayout& layout() const { return *layout_; }
  QString activeLayoutName() const { return layout_->name(); }
  // Makes the named layout active; an unknown name leaves the active one.
  bool activateLayout(const QString& name);

  bool shift() const { return shiftDown_; }
  bool caps() const { return capsLock_; }
  bool ctrl() const { return ctrlDown_; }
  bool alt() const { return altDown_; }

  void scanCode(int scan, bool down);
  void virtualKey(int vk, bool down, bool extended);

  // What the key of the scan code types in the present state (a dead key
  // shows its own sign).
  QChar caption(int scan) const;

  // Releases every modifier and forgets a pending dead key; Caps Lock stays.
  void releaseModifiers();
  // Back to the start state (tests): German layout, Caps Lock off.
  void reset();

 private:
  KeyboardDevice();
  void charKey(const LayoutKey& key, bool down);
  void specialKey(int qtKey, bool down, QString text = {}, Qt::KeyboardModifiers extra = {});
  Qt::KeyboardModifiers modifiers() const;
  void deliver(const KeyStroke& ks);

  const KeyboardLayout* layout_;
  bool shiftDown_ = false;
  bool ctrlDown_ = false;
  bool altDown_ = false;
  bool capsLock_ = false;
  QChar pendingDead_;
  Sink sink_;
};

namespace Tastatur {
// Sends one keystroke by scan code: mode 1 key-down, 2 key-up, 3 both.
void SendKeyScanCode(int16_t scanCode, int32_t mode);
}  // namespace Tastatur
