/*
 * Builds the German and US key tables once, on first use, as function-local statics. find
 * therefore returns pointers that stay valid for the whole run. Helpers make each kind of key:
 * letters, where Caps Lock gives the capital; signs, which Caps Lock leaves alone; and umlauts,
 * where Caps Lock gives the shifted form. The digit and letter rows are numbered from consecutive
 * scan codes. translate looks a key up by scan code and picks its character and dead flag from
 * Shift and Caps Lock. compose merges a dead key with the next character.
 */
#include "touch/KeyboardLayout.h"

namespace {

// Virtual-key codes of the punctuation keys.
constexpr uint8_t VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
                  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
                  VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2;

LayoutKey letter(uint8_t scan, char lower) {
  const QChar l = QChar::fromLatin1(lower);
  // The virtual-key code of a letter is its capital's Latin-1 code; Shift and Caps Lock both give
  // the capital.
  return {scan, uint8_t(l.toUpper().toLatin1()), l, l.toUpper(), l.toUpper(), false, false};
}
LayoutKey sign(uint8_t scan, uint8_t vk, char16_t normal, char16_t shift) {
  // caps equals normal, so translate treats Caps Lock as having no effect on this key.
  return {scan, vk, QChar(normal), QChar(shift), QChar(normal), false, false};
}
// A letter-like key outside A..Z that Caps Lock affects (the umlauts).
LayoutKey capsSign(uint8_t scan, uint8_t vk, char16_t normal, char16_t shift) {
  // caps equals shift, so Caps Lock gives the capital umlaut, and Caps Lock with Shift gives the
  // small one again.
  return {scan, vk, QChar(normal), QChar(shift), QChar(shift), false, false};
}
LayoutKey digit(uint8_t scan, char d, char16_t shift) {
  // The virtual-key code of a digit is the digit character's own code.
  return sign(scan, uint8_t(d), char16_t(d), shift);
}

// The digit row 1 to 0 (scan codes 2 to 11) with the signs Shift gives them.
std::vector<LayoutKey> digitsRow(const char16_t* shifted) {
  std::vector<LayoutKey> keys;
  const char digits[] = "1234567890";
  // Scan codes 2 to 11 in order, so "0" sits on scan 11.
  for (int i = 0; i < 10; ++i) keys.push_back(digit(uint8_t(2 + i), digits[i], shifted[i]));
  return keys;
}

std::vector<LayoutKey> lettersRow(const char* letters, uint8_t firstScan) {
  std::vector<LayoutKey> keys;
  // One scan code per letter from firstScan upward; "qwertzuiop" from 16 fills 16 to 25.
  for (int i = 0; letters[i]; ++i) keys.push_back(letter(uint8_t(firstScan + i), letters[i]));
  return keys;
}

void append(std::vector<LayoutKey>& to, const std::vector<LayoutKey>& from) { to.insert(to.end(), from.begin(), from.end()); }

std::vector<LayoutKey> germanKeys() {
  std::vector<LayoutKey> k;
  LayoutKey circ = sign(41, VK_OEM_5, u'^', u'\u00B0');
  // Only the unshifted circumflex is dead; Shift on this key types its second sign directly.
  circ.deadNormal = true;
  k.push_back(circ);
  append(k, digitsRow(u"!\"\u00A7$%&/()="));
  k.push_back(sign(12, VK_OEM_4, u'\u00DF', u'?'));
  LayoutKey acute = sign(13, VK_OEM_6, u'\u00B4', u'`');
  // Both the acute and the grave on this key are dead.
  acute.deadNormal = acute.deadShift = true;
  k.push_back(acute);
  append(k, lettersRow("qwertzuiop", 16));
  k.push_back(capsSign(26, VK_OEM_1, u'\u00FC', u'\u00DC'));
  k.push_back(sign(27, VK_OEM_PLUS, u'+', u'*'));
  append(k, lettersRow("asdfghjkl", 30));
  k.push_back(capsSign(39, VK_OEM_3, u'\u00F6', u'\u00D6'));
  k.push_back(capsSign(40, VK_OEM_7, u'\u00E4', u'\u00C4'));
  k.push_back(sign(43, VK_OEM_2, u'#', u'\''));
  k.push_back(sign(86, VK_OEM_102, u'<', u'>'));
  append(k, lettersRow("yxcvbnm", 44));
  k.push_back(sign(51, VK_OEM_COMMA, u',', u';'));
  k.push_back(sign(52, VK_OEM_PERIOD, u'.', u':'));
  k.push_back(sign(53, VK_OEM_MINUS, u'-', u'_'));
  // The space bar uses 0x20 as its virtual-key code and types a space with or without Shift.
  k.push_back(sign(57, 0x20, u' ', u' '));
  return k;
}

std::vector<LayoutKey> usKeys() {
  std::vector<LayoutKey> k;
  k.push_back(sign(41, VK_OEM_3, u'`', u'~'));
  append(k, digitsRow(u"!@#$%^&*()"));
  k.push_back(sign(12, VK_OEM_MINUS, u'-', u'_'));
  k.push_back(sign(13, VK_OEM_PLUS, u'=', u'+'));
  append(k, lettersRow("qwertyuiop", 16));
  k.push_back(sign(26, VK_OEM_4, u'[', u'{'));
  k.push_back(sign(27, VK_OEM_6, u']', u'}'));
  append(k, lettersRow("asdfghjkl", 30));
  k.push_back(sign(39, VK_OEM_1, u';', u':'));
  k.push_back(sign(40, VK_OEM_7, u'\'', u'"'));
  k.push_back(sign(43, VK_OEM_5, u'\\', u'|'));
  // Both scan 43 and scan 86 type the backslash. vkForChar returns the first in table order, so it
  // gives VK_OEM_5.
  k.push_back(sign(86, VK_OEM_102, u'\\', u'|'));
  append(k, lettersRow("zxcvbnm", 44));
  k.push_back(sign(51, VK_OEM_COMMA, u',', u'<'));
  k.push_back(sign(52, VK_OEM_PERIOD, u'.', u'>'));
  k.push_back(sign(53, VK_OEM_2, u'/', u'?'));
  k.push_back(sign(57, 0x20, u' ', u' '));
  return k;
}

}  // namespace

const KeyboardLayout& KeyboardLayout::german() {
  static const KeyboardLayout layout(QStringLiteral("00000407"), germanKeys());
  return layout;
}

const KeyboardLayout& KeyboardLayout::usEnglish() {
  static const KeyboardLayout layout(QStringLiteral("00000409"), usKeys());
  return layout;
}

const KeyboardLayout* KeyboardLayout::find(const QString& name) {
  // Names compare case-insensitively, so "00000407" matches however its letters are cased.
  if (name.compare(german().name(), Qt::CaseInsensitive) == 0) return &german();
  if (name.compare(usEnglish().name(), Qt::CaseInsensitive) == 0) return &usEnglish();
  return nullptr;
}

// Linear search returning the first key with that scan code, or nullptr.
const LayoutKey* KeyboardLayout::byScan(int scan) const {
  for (const auto& k : keys_)
    if (k.scan == scan) return &k;
  return nullptr;
}

const LayoutKey* KeyboardLayout::byVk(int vk) const {
  for (const auto& k : keys_)
    if (k.vk == vk) return &k;
  return nullptr;
}

KeyboardLayout::Char KeyboardLayout::translate(int scan, bool shift, bool caps) const {
  const LayoutKey* k = byScan(scan);
  if (!k) return {};
  // A key counts as affected by Caps Lock only when its Caps Lock character differs from its
  // unshifted one.
  const bool capsAffects = k->caps != k->normal;
  // Caps Lock with Shift gives the unshifted character. German scan 26 gives Ü with Caps Lock and
  // ü with both. The dead flag follows the character actually chosen.
  if (caps && capsAffects) return {shift ? k->normal : k->caps, shift ? k->deadNormal : k->deadShift};
  if (shift) return {k->shift, k->deadShift};
  return {k->normal, k->deadNormal};
}

int KeyboardLayout::vkForChar(QChar c) const {
  for (const auto& k : keys_)
    if (k.normal == c || k.shift == c || k.caps == c) return k.vk;
  return 0;
}

QChar KeyboardLayout::compose(QChar dead, QChar base) {
  struct Row {
    char16_t dead;
    const char16_t* from;
    const char16_t* to;
  };
  static const Row rows[] = {
      {u'^', u"aeiouAEIOU", u"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
      {u'\u00B4', u"aeiouyAEIOUY", u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"},
      {u'`', u"aeiouAEIOU", u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
  };
  for (const Row& r : rows) {
    if (dead.unicode() != r.dead) continue;
    // A space after a dead key types the dead key's own sign.
    if (base == QLatin1Char(' ')) return dead;
    // The base is looked up by index within the row: '^' then 'e' gives the entry at index 1 of
    // the circumflex row.
    for (int i = 0; r.from[i]; ++i)
      if (base.unicode() == r.from[i]) return QChar(r.to[i]);
  }
  // A dead key not in the table, or a base its row lacks, gives a null character.
  return QChar();
}
