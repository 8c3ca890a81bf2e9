/*
 * Parses a SendKeys text left to right with a 1-based position and sends every key as a press and
 * a release through one output callback. A modifier group such as "+(ab)" presses the modifier at
 * "(" and keeps it on a stack until ")". Each failure throws SendKeysError through fail, and
 * SendKeys releases the modifiers still held before passing the failure on.
 */
#include "touch/SendKeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

#include "touch/KeyboardLayout.h"
#include "touch/Tastatur.h"

namespace {

// Gives the virtual keys that KeyboardDevice::virtualKey reads as Shift, Ctrl and Alt; any sign
// other than '+' and '^' yields Alt, so callers pass only the three modifier signs.
int modifierVk(QChar c) {
  if (c == QLatin1Char('+')) return 16;
  if (c == QLatin1Char('^')) return 17;
  return 18;  // '%'
}

// The source named in every failure is the executable's base name plus ".cSendKeys", or a fixed
// program name when there is no application instance or no base name.
QString sourceName() {
  QString program = QStringLiteral("KVZ3");
  if (QCoreApplication::instance()) {
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!base.isEmpty()) program = base;
  }
  return program + QStringLiteral(".cSendKeys");
}

// Round half to even, as the count conversion does.
int64_t roundEven(double v) { return int64_t(std::nearbyint(v)); }

}  // namespace

cSendKeys::cSendKeys(Output output, const KeyboardLayout* layout) : out_(std::move(output)), layout_(layout) {
  // The default output marks keys as extended, so an Enter sent this way reaches the field as the
  // keypad Enter.
  if (!out_) out_ = [](int vk, bool down) { KeyboardDevice::instance().virtualKey(vk, down, true); };
  names_ = {{"BACKSPACE", 8}, {"BS", 8},       {"BKSP", 8},     {"BREAK", 19},      {"CAPSLOCK", 20},
            {"DELETE", 46},   {"DEL", 46},     {"DOWN", 40},    {"END", 35},        {"ENTER", 13},
            {"~", 13},        {"ESC", 27},     {"HELP", 47},    {"HOME", 36},       {"INS", 45},
            {"INSERT", 45},   {"LEFT", 37},    {"NUMLOCK", 144}, {"PGDN", 34},      {"PGUP", 33},
            {"PRTSC", 42},    {"RIGHT", 39},   {"SCROLLLOCK", 145}, {"TAB", 9},     {"UP", 38}};
  // F1..F16 get 112..127, the range that virtualKey turns into Qt's F1..F16.
  for (int n = 1; n <= 16; ++n) names_.push_back({QStringLiteral("F%1").arg(n), 111 + n});
}

void cSendKeys::fail(int number, const QString& message) const { throw SendKeysError(number, message, sourceName()); }

QString cSendKeys::nextChar(const QString& text, int pos, int len) const {
  if (pos >= len) return {};
  return text.mid(pos, 1);  // 1-based pos: the character after it
}

void cSendKeys::KeyDown(int32_t vk) {
  // Only 0..255 are passed on; anything else throws kOverflow before the output sees it.
  if (vk < 0 || vk > 255) fail(kOverflow, QStringLiteral("Overflow"));
  out_(vk, true);
}

void cSendKeys::KeyUp(int32_t vk) {
  if (vk < 0 || vk > 255) fail(kOverflow, QStringLiteral("Overflow"));
  out_(vk, false);
}

int32_t cSendKeys::KeyCode(const QString& character) const {
  if (character.isEmpty()) return 0;
  const QChar c = character.at(0);
  switch (c.unicode()) {
    case '\b': return 8;
    case '\t': return 9;
    case '\r':
    case '\n': return 13;
    case 0x1B: return 27;
    default: break;
  }
  const KeyboardLayout& layout = layout_ ? *layout_ : KeyboardDevice::instance().layout();
  // Other characters go through the given layout, or else the device's active one. Only the low
  // byte is kept, and 0 means the layout has no key, which KeyPress reports as kUnknownKey.
  return layout.vkForChar(c) & 0xFF;
}

void cSendKeys::KeyPress(const QString& key, double count) {
  int vk = 0;
  for (const auto& [name, code] : names_)
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      vk = code;
      break;
    }
  // A key that matches no name falls back to KeyCode, which reads only its first character.
  if (vk == 0) vk = KeyCode(key);
  if (vk == 0) fail(kUnknownKey, QStringLiteral("Key ") + key + QStringLiteral(" could not be interpreted."));
  // The count is cut toward zero, and a count of zero or below sends nothing.
  for (int64_t n = 0; n < int64_t(count); ++n) {
    KeyDown(vk);
    KeyUp(vk);
  }
}

void cSendKeys::SendKeys(const QString& keys) {
  std::vector<QChar> stack;  // modifiers whose group is open
  const int len = int(keys.size());
  try {
    int i = 1;  // 1-based, as the failure messages count
    while (i <= len) {
      const QChar c = keys.at(i - 1);
      if (c == QLatin1Char('+') || c == QLatin1Char('^') || c == QLatin1Char('%')) {
        // With the 1-based i, nextChar yields the character after the modifier. On "(" both signs
        // are consumed, and the modifier stays down until the matching ")".
        if (nextChar(keys, i, len) == QLatin1String("(")) {
          stack.push_back(c);
          KeyDown(modifierVk(c));
          i += 2;
        } else {
          KeyDown(modifierVk(c));
          KeyUp(modifierVk(c));
          i += 1;
        }
      } else if (c == QLatin1Char('~')) {
        KeyDown(13);
        KeyUp(13);
        i += 1;
      } else if (c == QLatin1Char(')')) {
        if (stack.empty())
          fail(kSyntaxError, QStringLiteral("Invalid sendkeys command: unmatched ) at position %1").arg(i));
        // Releases the innermost open modifier, so "+(^(a))" lets go of Ctrl before Shift.
        KeyUp(modifierVk(stack.back()));
        stack.pop_back();
        i += 1;
      } else if (c == QLatin1Char('{')) {
        if (i + 2 > len)
          fail(kSyntaxError,
               QStringLiteral("Invalid sendkeys command; opening { without content or closing } at position %1").arg(i));
        // Example "{TAB 3}" at i = 1: indexOf from index 2 finds "}" at 6, so close = 7, content =
        // "TAB 3", name "TAB", count 3, and i moves on to 8.
        const int close = int(keys.indexOf(QLatin1Char('}'), i + 1)) + 1;  // searched from i + 2
        if (close == 0)
          fail(kSyntaxError, QStringLiteral("Invalid sendkeys command; opening { without closing } at position %1").arg(i));
        const QString content = keys.mid(i, close - i - 1);
        QString name = content;
        double count = 1;
        const int blank = int(content.indexOf(QLatin1Char(' ')));
        i = close + 1;
        if (blank >= 0) {
          name = content.left(blank);
          const QString countText = content.mid(blank + 1);
          bool ok = false;
          const double v = countText.trimmed().toDouble(&ok);
          if (!ok)
            fail(kSyntaxError, QStringLiteral("Invalid sendkeys command; key repetitions '") + countText +
                                   QStringLiteral("' is invalid near position %1").arg(i));
          // A count beyond a 32-bit whole number overflows, as its conversion would.
          if (!(std::fabs(v) < 2147483647.5)) fail(kOverflow, QStringLiteral("Overflow"));
          // For example, 2.5 becomes 2 and 3.5 becomes 4.
          count = double(roundEven(v));
        }
        KeyPress(name, count);
      } else {
        KeyPress(QString(c), 1);
        i += 1;
      }
    }
    if (!stack.empty())
      fail(kSyntaxError, QStringLiteral("Invalid sendkeys command: more open brackets than close brackets."));
  } catch (...) {
    // Any failure, including one thrown by the output, releases the held modifiers innermost first
    // through the output itself and then rethrows the exception unchanged.
    while (!stack.empty()) {
      out_(modifierVk(stack.back()), false);
      stack.pop_back();
    }
    throw;
  }
}
