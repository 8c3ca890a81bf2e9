#pragma once
// Turns a text in the SendKeys notation into key presses and releases by
// virtual key: "+" Shift, "^" Ctrl, "%" Alt (a group in parentheses holds the
// modifier), "~" Enter, "{NAME}" or "{NAME count}" a named key.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/ErrPtnr.h"

class KeyboardLayout;

// A failure of the sender, handed to its caller after every held modifier
// was released.
class SendKeysError : public ErrPtnr::Failure {
 public:
  SendKeysError(int number, const QString& message, const QString& source)
      : ErrPtnr::Failure(number, message), source_(source) {}
  const QString& message() const { return description(); }
  const QString& source() const { return source_; }

 private:
  QString source_;
};

class cSendKeys {
 public:
  // Error number of the notation's own messages and of an unknown key.
  static constexpr int kSyntaxError = 5;
  static constexpr int kUnknownKey = 9;
  static constexpr int kOverflow = 6;

  using Output = std::function<void(int vk, bool down)>;
  // Without an output the keys go to the station's keyboard (marked as
  // extended keys); without a layout the active one translates characters.
  explicit cSendKeys(Output output = {}, const KeyboardLayout* layout = nullptr);

  void SendKeys(const QString& keys);
  void KeyPress(const QString& key, double count);
  void KeyDown(int32_t vk);
  void KeyUp(int32_t vk);
  int32_t KeyCode(const QString& character) const;

 private:
  [[noreturn]] void fail(int number, const QString& message) const;
  QString nextChar(const QString& text, int pos, int len) const;

  Output out_;
  const KeyboardLayout* layout_;
  std::vector<std::pair<QString, int>> names_;
};
