// The keyboard layouts, the keystroke notation and the on-screen keyboard
// with its launchers.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "TouchTestSupport.h"
#include "touch/Entry.h"
#include "touch/KeyboardLayout.h"
#include "touch/SendKeys.h"
#include "touch/Tastatur.h"
#include "touch/TouchUi.h"
#include "touch/frmKeyboard.h"

namespace {

// ---- layout tables ---------------------------------------------------------

struct LayoutCase {
  // Name as passed to KeyboardLayout::find.
  const char* layout;
  // Scan code of the key pressed.
  int scan;
  bool shift, caps;
  char16_t expected;
  // Whether the key is a dead key that waits for the next character.
  bool dead;
};

// Each row: layout, scan code, Shift, Caps Lock, expected character, dead. The rows show scan 21
// and 44 giving z and y swapped between the two layouts, Shift and Caps cancelling on a letter
// (scan 30 with both gives a), Caps leaving a digit alone (scan 2 stays 1) and ß (scan 12) while
// turning ü into Ü, and scans 41 and 13 being dead in "00000407" except Shift on 41, which gives
// °.
const LayoutCase kLayoutCases[] = {
    {"00000407", 21, false, false, u'z', false}, {"00000409", 21, false, false, u'y', false},
    {"00000407", 44, false, false, u'y', false}, {"00000409", 44, false, false, u'z', false},
    {"00000407", 30, true, false, u'A', false},  {"00000407", 30, false, true, u'A', false},
    {"00000407", 30, true, true, u'a', false},   {"00000407", 2, false, true, u'1', false},
    {"00000407", 7, true, false, u'&', false},   {"00000409", 7, true, false, u'^', false},
    {"00000409", 3, true, false, u'@', false},   {"00000407", 3, true, false, u'"', false},
    {"00000407", 4, true, false, u'\u00A7', false}, {"00000407", 12, false, false, u'\u00DF', false},
    {"00000407", 12, false, true, u'\u00DF', false}, {"00000407", 26, false, false, u'\u00FC', false},
    {"00000407", 26, false, true, u'\u00DC', false}, {"00000407", 39, true, false, u'\u00D6', false},
    {"00000407", 40, false, false, u'\u00E4', false}, {"00000407", 43, true, false, u'\'', false},
    {"00000407", 86, false, false, u'<', false},  {"00000407", 86, true, false, u'>', false},
    {"00000407", 53, true, false, u'_', false},   {"00000409", 53, true, false, u'?', false},
    {"00000409", 26, false, false, u'[', false},  {"00000409", 40, true, false, u'"', false},
    {"00000409", 41, false, false, u'`', false},  {"00000409", 86, false, false, u'\\', false},
    {"00000407", 41, false, false, u'^', true},   {"00000407", 41, true, false, u'\u00B0', false},
    {"00000407", 13, false, false, u'\u00B4', true}, {"00000407", 13, true, false, u'`', true},
    {"00000407", 57, true, false, u' ', false},
};

TEST(KeyboardLayouts, ScanCodesGiveTheirCharacters) {
  for (const LayoutCase& c : kLayoutCases) {
    const KeyboardLayout* l = KeyboardLayout::find(c.layout);
    ASSERT_NE(l, nullptr);
    const auto ch = l->translate(c.scan, c.shift, c.caps);
    EXPECT_EQ(ch.ch, QChar(c.expected)) << c.layout << " scan " << c.scan << " shift " << c.shift << " caps " << c.caps;
    EXPECT_EQ(ch.dead, c.dead) << c.layout << " scan " << c.scan;
  }
  // A name that is not one of the known layouts gives null.
  EXPECT_EQ(KeyboardLayout::find("00000410"), nullptr);
}

TEST(KeyboardLayouts, GermanKeysTypeTheirDesignCaptions) {
  // The key block's captions as drawn for the German layout, row by row.
  const std::pair<int, const char*> captions[] = {
      {41, "^"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"}, {10, "9"},
      {11, "0"}, {12, "\u00DF"}, {13, "\u00B4"}, {16, "q"}, {17, "w"}, {18, "e"}, {19, "r"}, {20, "t"},
      {21, "z"}, {22, "u"}, {23, "i"}, {24, "o"}, {25, "p"}, {26, "\u00FC"}, {27, "+"}, {30, "a"}, {31, "s"},
      {32, "d"}, {33, "f"}, {34, "g"}, {35, "h"}, {36, "j"}, {37, "k"}, {38, "l"}, {39, "\u00F6"},
      {40, "\u00E4"}, {43, "#"}, {86, "<"}, {44, "y"}, {45, "x"}, {46, "c"}, {47, "v"}, {48, "b"}, {49, "n"},
      {50, "m"}, {51, ","}, {52, "."}, {53, "-"}};
  // Every key of the block, unshifted and without Caps, must type the caption drawn on it.
  for (const auto& [scan, caption] : captions)
    EXPECT_EQ(QString(KeyboardLayout::german().translate(scan, false, false).ch), QString::fromUtf8(caption))
        << "scan " << scan;
}

TEST(KeyboardLayouts, EveryKeyOfTheKeyBlockIsInBothLayouts) {
  // The key block's scan codes, space (57) included, 49 in all.
  const int scans[] = {41, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                       26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 43, 86, 44, 45, 46, 47, 48, 49, 50,
                       51, 52, 53, 57};
  for (const KeyboardLayout* l : {&KeyboardLayout::german(), &KeyboardLayout::usEnglish()}) {
    for (int s : scans) {
      const LayoutKey* k = l->byScan(s);
      ASSERT_NE(k, nullptr) << l->name().toStdString() << " " << s;
      EXPECT_NE(k->vk, 0);
      // Looking a key up by its virtual key must return the same entry, so no two keys of one
      // layout share a code.
      EXPECT_EQ(l->byVk(k->vk), k) << "virtual keys are unique per layout";
    }
    // Equal counts mean a layout holds no key beyond this list.
    EXPECT_EQ(l->keys().size(), std::size(scans));
  }
}

// A dead accent and a base letter compose to one character; the accent followed by space gives the
// accent itself, and a pair with no composition gives a null character.
TEST(KeyboardLayouts, DeadKeysCombine) {
  EXPECT_EQ(KeyboardLayout::compose(u'^', u'e'), QChar(u'\u00EA'));
  EXPECT_EQ(KeyboardLayout::compose(u'\u00B4', u'E'), QChar(u'\u00C9'));
  EXPECT_EQ(KeyboardLayout::compose(u'`', u'a'), QChar(u'\u00E0'));
  EXPECT_EQ(KeyboardLayout::compose(u'^', u' '), QChar(u'^'));
  EXPECT_TRUE(KeyboardLayout::compose(u'^', u'x').isNull());
}

TEST(KeyboardDevice, DeliversCharactersWithShiftCapsAndDeadKeys) {
  // The device is a single shared instance; it is reset before and after, and the sink is cleared,
  // so no state reaches other tests.
  KeyboardDevice& kb = KeyboardDevice::instance();
  kb.reset();
  QString typed;
  // Only presses add text; releases are ignored.
  kb.setSink([&](const KeyStroke& k) {
    if (k.press) typed += k.text;
  });
  kb.activateLayout("00000407");
  // The second argument selects the stroke: going by the Shift lines, 1 presses, 2 releases and 3
  // does both.
  Tastatur::SendKeyScanCode(21, 3);               // z
  Tastatur::SendKeyScanCode(42, 1);               // Shift held
  Tastatur::SendKeyScanCode(7, 3);                // &
  Tastatur::SendKeyScanCode(42, 2);
  Tastatur::SendKeyScanCode(41, 3);               // dead ^
  Tastatur::SendKeyScanCode(18, 3);               // e -> ê
  Tastatur::SendKeyScanCode(13, 3);               // dead ´
  // x has no composition with ´, so both the accent and the x are delivered.
  Tastatur::SendKeyScanCode(45, 3);               // x -> ´x
  Tastatur::SendKeyScanCode(58, 3);               // Caps Lock on
  Tastatur::SendKeyScanCode(40, 3);               // Ä
  EXPECT_TRUE(kb.caps());
  Tastatur::SendKeyScanCode(58, 3);
  EXPECT_FALSE(kb.caps());
  // Traced: z, Shift+6-key gives &, ^ then e gives ê, ´ then x gives ´x, and ä under Caps Lock
  // gives Ä.
  EXPECT_EQ(typed, QString::fromUtf8("z&\u00EA\u00B4x\u00C4"));
  // An unknown layout is refused and the active layout stays.
  EXPECT_FALSE(kb.activateLayout("0000040C"));    // unknown: the active layout stays
  EXPECT_EQ(kb.activeLayoutName(), "00000407");
  kb.setSink({});
  kb.reset();
}

// ---- keystroke notation ----------------------------------------------------

struct NotationCase {
  const char* keys;
  const char* events;   // "17d 13d 13u 17u"
  const char* error;    // empty: none
  // Error number expected; 0 when no error is thrown.
  int number;
};

// Events are virtual-key codes from the us layout, d for down and u for up. A modifier before
// parentheses is held across the whole group, while "+a" presses and releases Shift before the a.
// Key names in braces ignore case and take a count: 3 gives three presses, 2.5 two and 0 none.
// Rows that fail still list the events sent before the fault, with open modifiers released.
const NotationCase kNotation[] = {
    {"^(~)", "17d 13d 13u 17u", "", 0},
    {"+(ab)", "16d 65d 65u 66d 66u 16u", "", 0},
    {"+a", "16d 16u 65d 65u", "", 0},
    {"%(x)", "18d 88d 88u 18u", "", 0},
    {"{ENTER}", "13d 13u", "", 0},
    {"{enter}", "13d 13u", "", 0},
    {"{TAB 3}", "9d 9u 9d 9u 9d 9u", "", 0},
    {"{TAB 2.5}", "9d 9u 9d 9u", "", 0},
    {"{TAB 0}", "", "", 0},
    {"{F5}", "116d 116u", "", 0},
    {"{F16}", "127d 127u", "", 0},
    {"{PRTSC}", "42d 42u", "", 0},
    {"{}}", "221d 221u", "", 0},
    {"{{}", "219d 219u", "", 0},
    {"~", "13d 13u", "", 0},
    {"1 ", "49d 49u 32d 32u", "", 0},
    {"{abc 2}", "65d 65u 65d 65u", "", 0},
    {"a)", "65d 65u", "Invalid sendkeys command: unmatched ) at position 2", cSendKeys::kSyntaxError},
    {"+(a", "16d 65d 65u 16u", "Invalid sendkeys command: more open brackets than close brackets.",
     cSendKeys::kSyntaxError},
    {"^(+(a", "17d 16d 65d 65u 16u 17u", "Invalid sendkeys command: more open brackets than close brackets.",
     cSendKeys::kSyntaxError},
    {"{", "", "Invalid sendkeys command; opening { without content or closing } at position 1",
     cSendKeys::kSyntaxError},
    {"{a", "", "Invalid sendkeys command; opening { without content or closing } at position 1",
     cSendKeys::kSyntaxError},
    {"{abc", "", "Invalid sendkeys command; opening { without closing } at position 1", cSendKeys::kSyntaxError},
    {"{a x}", "", "Invalid sendkeys command; key repetitions 'x' is invalid near position 6",
     cSendKeys::kSyntaxError},
    {"+({\u20AC})", "16d 16u", "Key \u20AC could not be interpreted.", cSendKeys::kUnknownKey},
    // A count no whole number holds fails instead of running away.
    {"+({a 1e12})", "16d 16u", "Overflow", cSendKeys::kOverflow},
    {"{a inf}", "", "Overflow", cSendKeys::kOverflow},
};

// A new sender for each row, so no held modifier carries from one row to the next.
TEST(SendKeys, NotationTable) {
  for (const NotationCase& c : kNotation) {
    QStringList events;
    cSendKeys sender([&](int vk, bool down) { events << QString::number(vk) + (down ? "d" : "u"); },
                     &KeyboardLayout::usEnglish());
    QString error;
    int number = 0;
    try {
      sender.SendKeys(QString::fromUtf8(c.keys));
    } catch (const SendKeysError& e) {
      error = e.message();
      number = e.number();
      // Every error names its source ending in ".cSendKeys".
      EXPECT_TRUE(e.source().endsWith(".cSendKeys"));
    }
    EXPECT_EQ(events.join(' '), QString::fromLatin1(c.events)) << c.keys;
    EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.keys;
    EXPECT_EQ(number, c.number) << c.keys;
  }
}

TEST(SendKeys, KeyCodeFollowsTheLayoutAndIgnoresCase) {
  // No event callback is needed since only KeyCode is called.
  cSendKeys de({}, &KeyboardLayout::german());
  cSendKeys us({}, &KeyboardLayout::usEnglish());
  // Case is ignored: z and Z give the same code.
  EXPECT_EQ(de.KeyCode("z"), 0x5A);
  EXPECT_EQ(de.KeyCode("Z"), 0x5A);
  EXPECT_EQ(de.KeyCode("\u00FC"), 0xBA);
  EXPECT_EQ(us.KeyCode("-"), 0xBD);
  EXPECT_EQ(de.KeyCode("-"), 0xBD);
  EXPECT_EQ(de.KeyCode("+"), 0xBB);
  EXPECT_EQ(us.KeyCode("ab"), 0x41);  // a longer name stands for its first character
  // An empty name gives 0.
  EXPECT_EQ(us.KeyCode(""), 0);
}

// ---- the on-screen keyboard and its launchers ------------------------------

class Keyboard : public ::testing::Test {
 protected:
  // Sink cleared and device reset so keystrokes left by earlier tests do not reach this one.
  void SetUp() override {
    touchtest::SetUpStation(1);
    KeyboardDevice::instance().setSink({});
    KeyboardDevice::instance().reset();
  }
  void TearDown() override {
    // Each keyboard test must end with no failure recorded.
    EXPECT_TRUE(touchtest::Failures().isEmpty());
    KeyboardDevice::instance().reset();
  }
  // Taste(n) is indexed by scan code, going by the captions (Taste(32) types d); by this file's
  // comments, Sondertaste(28) is SET and Sondertaste(1) is ESC.
  static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

TEST_F(Keyboard, KeybAppendsToTheDefaultText) {
  QString result = "unchanged";
  int caret = -1;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    EXPECT_EQ(f->windowTitle(), "Name");
    EXPECT_EQ(f->Text1()->toPlainText(), "ABC");
    // The caret starts after the default "ABC", at 3, so the typed d is appended.
    caret = f->Text1()->textCursor().position();
    click(f->Taste(32));
    click(f->Sondertaste(28));
  });
  EXPECT_TRUE(Functions::Keyb("Name", "ABC", result, false));
  EXPECT_EQ(caret, 3);
  EXPECT_EQ(result, "ABCd");
}

TEST_F(Keyboard, SameTextInAndOut) {
  QString text = "AB";
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->Taste(46));
    click(f->Sondertaste(28));
  });
  // The same QString serves as default and result.
  EXPECT_TRUE(Functions::Keyb("Name", text, text, false));
  EXPECT_EQ(text, "ABc");
}

TEST_F(Keyboard, EscapeReturnsFalseAndNothing) {
  QString result = "old";
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->Taste(30));
    click(f->Sondertaste(1));
  });
  // ESC returns false and empties the result even though it held "old"; KeybPW does the same
  // below.
  EXPECT_FALSE(Functions::Keyb("Name", "x", result, false));
  EXPECT_EQ(result, "");

  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->Taste(30));
    click(f->Sondertaste(1));
  });
  result = "old";
  EXPECT_FALSE(Functions::KeybPW("Passwort", "", result));
  EXPECT_EQ(result, "");
}

TEST_F(Keyboard, NothingOfAnEntryReachesTheNext) {
  // A dead key and a latched Shift left at ESC do not act on the next entry.
  QString result;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->Taste(41));  // dead ^, waiting for its letter
    click(f->chkShift(0));
    click(f->Sondertaste(1));
  });
  EXPECT_FALSE(Functions::Keyb("Name", "", result));
  bool shiftAtStart = true;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    // Shift state read as soon as the second keyboard opens.
    shiftAtStart = f->bShift();
    click(f->Taste(30));
    click(f->Sondertaste(28));
  });
  EXPECT_TRUE(Functions::Keyb("Name", "", result));
  EXPECT_FALSE(shiftAtStart);
  EXPECT_EQ(result, "a");
}

// Keys traced: Taste(25) types p, Taste(2) types 1, Sondertaste(14) removes the 1, Taste(3) types
// 2, giving "p2"; the default "ignored" never appears in the field.
TEST_F(Keyboard, PasswordFieldStartsEmptyMaskedAndYellow) {
  QString result;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    EXPECT_TRUE(f->txtPW()->isVisible());
    EXPECT_FALSE(f->Text1()->isVisible());
    EXPECT_EQ(f->txtPW()->text(), "");
    EXPECT_EQ(f->txtPW()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->txtPW()->palette().color(QPalette::Base), touch::vbColor(0x0000FFFF));
    click(f->Taste(25));
    click(f->Taste(2));
    click(f->Sondertaste(14));
    click(f->Taste(3));
    click(f->Sondertaste(28));
  });
  EXPECT_TRUE(Functions::KeybPW("Passwort", "ignored", result));
  EXPECT_EQ(result, "p2");

  // With no key typed, SET returns true with an empty password.
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) { click(f->Sondertaste(28)); });
  result = "x";
  EXPECT_TRUE(Functions::KeybPW("Passwort", "", result));
  EXPECT_EQ(result, "");
}

// Only the prompt equal to text 1143, "Benutzername: ", gets the colour given by
// vbColor(0x00C0FFC0); any other prompt keeps the palette's tooltip base.
TEST_F(Keyboard, UserNamePromptColoursTheFieldGreen) {
  QString result;
  QColor named, other;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    named = f->Text1()->palette().color(QPalette::Base);
    click(f->Sondertaste(28));
  });
  Functions::Keyb(LNG_Main::GetText(1143), "", result);
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    other = f->Text1()->palette().color(QPalette::Base);
    click(f->Sondertaste(28));
  });
  Functions::Keyb("Werkzeugname", "", result);
  EXPECT_EQ(LNG_Main::GetText(1143), "Benutzername: ");
  EXPECT_EQ(named, touch::vbColor(0x00C0FFC0));
  EXPECT_EQ(other, QPalette().color(QPalette::ToolTipBase));
}

TEST_F(Keyboard, LanguageForcesTheLayout) {
  // Language 1 selects "00000407", where scan 21 is z; languages 2 and 3 select "00000409", where
  // it is y. Caption and typed character must agree.
  for (int language : {1, 2, 3}) {
    touchtest::SetUpStation(language);
    QString result, caption;
    touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
      caption = f->Taste(21)->text();
      click(f->Taste(21));
      click(f->Sondertaste(28));
    });
    EXPECT_TRUE(Functions::Keyb("L", "", result));
    const QString expected = language == 1 ? "z" : "y";
    EXPECT_EQ(caption, expected) << language;
    EXPECT_EQ(result, expected) << language;
    EXPECT_EQ(KeyboardDevice::instance().activeLayoutName(), language == 1 ? "00000407" : "00000409");
  }
}

// Traced: a latched Shift also checks the second Shift button and lets go after one letter (A);
// both Shift buttons in a row latch and unlatch with nothing typed; Shift then scan 7 types &;
// Caps changes letter captions to Q and Ü but not the digit 1, and types Q. The result is "A&Q".
TEST_F(Keyboard, ShiftActsOnOneKeyAndCapsStays) {
  QString result;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->chkShift(0));
    EXPECT_TRUE(f->bShift());
    EXPECT_TRUE(f->chkShift(1)->isChecked());
    EXPECT_EQ(f->Taste(30)->text(), "A");
    EXPECT_EQ(f->Taste(7)->text(), "&&");  // German layout, not an access key
    click(f->Taste(30));                  // A, Shift let go
    EXPECT_FALSE(f->bShift());
    EXPECT_EQ(f->Taste(30)->text(), "a");
    click(f->chkShift(1));
    click(f->chkShift(0));                // twice: latch off, nothing typed
    EXPECT_FALSE(f->bShift());
    click(f->chkShift(0));
    click(f->Taste(7));                   // &
    click(f->chkCaps());
    EXPECT_TRUE(f->chkCaps()->isChecked());
    EXPECT_EQ(f->Taste(16)->text(), "Q");
    EXPECT_EQ(f->Taste(26)->text(), "\u00DC");
    EXPECT_EQ(f->Taste(2)->text(), "1");
    click(f->Taste(16));                  // Q
    click(f->chkCaps());
    EXPECT_FALSE(f->chkCaps()->isChecked());
    EXPECT_EQ(f->Taste(16)->text(), "q");
    // Caps pressed and released outside the key: nothing happens.
    QTest::mousePress(f->chkCaps(), Qt::LeftButton);
    // Released at (-20, -20), outside the button, so no click is raised and Caps stays off.
    QTest::mouseRelease(f->chkCaps(), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(KeyboardDevice::instance().caps());
    EXPECT_FALSE(f->chkCaps()->isChecked());
    click(f->Sondertaste(28));
  });
  EXPECT_TRUE(Functions::Keyb("S", "", result));
  EXPECT_EQ(result, "A&Q");
}

// In a multi-line entry the first SET inserts a line break and keeps the keyboard open; a SET
// right after a line break ends the entry.
TEST_F(Keyboard, MultiLineEntryEndsWithCrLf) {
  QString result;
  int singleHeight = 0, grown = 0, twoLines = 0;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    singleHeight = f->Text1()->height();
    click(f->Sondertaste(28));  // first SET: a line break at the caret
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Text1()->toPlainText(), "Hello\n");
    grown = f->Text1()->height();
    // Grown by a whole line: room for the two lines it now holds.
    twoLines = touch::px(2 * QFontMetrics(f->font()).height() * touch::kTwipsPerPixel + 120);
    // The key frame sits px(90) below the grown text field, so it moves down with it.
    EXPECT_EQ(f->Frame1()->y(), f->Text1()->geometry().bottom() + 1 + touch::px(90));
    click(f->Sondertaste(28));  // right after a line break: ends the entry
  });
  EXPECT_TRUE(Functions::Keyb("Kommentar", "Hello", result, true));
  // The line break typed as "\n" comes back as "\r\n".
  EXPECT_EQ(result, "Hello\r\n");
  EXPECT_GT(grown, singleHeight);
  EXPECT_EQ(grown, twoLines);

  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) { click(f->Sondertaste(28)); });
  // SET on an empty multi-line entry ends it at once with an empty result.
  EXPECT_TRUE(Functions::Keyb("Kommentar", "", result, true));
  EXPECT_EQ(result, "");
}

TEST_F(Keyboard, MultiLineDefaultWithCrLfComesBackUnchanged) {
  // A text the keyboard returned earlier goes in again as its default.
  QString text = "A\r\nB";
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    click(f->Sondertaste(28));
    click(f->Sondertaste(28));
  });
  EXPECT_TRUE(Functions::Keyb("Kommentar", text, text, true));
  // The CRLF already in the default is taken as one line break, not two; the two SETs add one line
  // break and end the entry.
  EXPECT_EQ(text, "A\r\nB\r\n");
}

TEST_F(Keyboard, SingleLineKeepsItsHeightAndLongDefaultPutsCaretAt99) {
  QString result;
  int height = 0, caret = -1;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    height = f->Text1()->height();
    caret = f->Text1()->textCursor().position();
    click(f->Sondertaste(28));
  });
  const QString longText(120, QLatin1Char('w'));
  EXPECT_TRUE(Functions::Keyb("L", longText, result, false));
  // A single-line field keeps px(420), and a 120-character default places the caret at 99, not at
  // its end.
  EXPECT_EQ(height, touch::px(420));
  EXPECT_EQ(caret, 99);
  EXPECT_EQ(result, longText);
}

TEST_F(Keyboard, RenderOnce) {
  frmKeyboard f;
  f.prepareText("Eingabe", "Werkzeug 1", false);
  f.show();
  // Renders the window and saves it as a PNG in the temporary directory; only the save is checked.
  EXPECT_TRUE(f.grab().save(QDir::temp().filePath("kvz_touch_keyboard.png")));
  f.hide();
}

}  // namespace
