#pragma once
// The two keyboard layouts the on-screen keyboard forces, as our own tables:
// German "00000407" and US English "00000409". Each key of the key block
// (PC scan code, set 1) gives its character without modifiers, with Shift
// and with Caps Lock; with Caps Lock and Shift together a key that Caps Lock
// affects gives its unshifted character again. Dead keys type nothing by
// themselves and change the character of the next key.
#include <QChar>
#include <QString>
#include <cstdint>
#include <vector>

struct LayoutKey {
  uint8_t scan = 0;
  uint8_t vk = 0;          // virtual-key code of the key in this layout
  QChar normal;
  QChar shift;
  QChar caps;
  bool deadNormal = false;
  bool deadShift = false;
};

class KeyboardLayout {
 public:
  static const KeyboardLayout* find(const QString& name);  // nullptr for an unknown name
  static const KeyboardLayout& german();                    // "00000407"
  static const KeyboardLayout& usEnglish();                 // "00000409"

  const QString& name() const { return name_; }
  const LayoutKey* byScan(int scan) const;
  const LayoutKey* byVk(int vk) const;
  const std::vector<LayoutKey>& keys() const { return keys_; }

  struct Char {
    QChar ch;           // null when the key gives no character
    bool dead = false;
  };
  Char translate(int scan, bool shift, bool caps) const;

  // The virtual key that types the character (either case), 0 when none does.
  int vkForChar(QChar c) const;

  // A dead key followed by a character: the combined character, or null when
  // the pair does not combine (then both are typed).
  static QChar compose(QChar dead, QChar base);

 private:
  KeyboardLayout(QString name, std::vector<LayoutKey> keys) : name_(std::move(name)), keys_(std::move(keys)) {}
  QString name_;
  std::vector<LayoutKey> keys_;
};
