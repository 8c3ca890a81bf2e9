// The numeric keypad: the model through tables of key sequences, then the
// window and its launcher offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QTest>

#include "TouchTestSupport.h"
#include "frame/StringFunctions.h"
#include "touch/Entry.h"
#include "touch/NumPadModel.h"
#include "touch/frmKeyboardNUM.h"

namespace {

// Keys: 0-9 digits, D DEL, S sign, R "Rel.", = SET, E ESC, M a mouse selection.
struct KeyCase {
  const char* name;
  // Start value, limits and divisor handed to the model.
  int start, min, max, div;
  const char* keys;
  const char* text;   // shown afterwards
  // Whether SET may be pressed afterwards.
  bool setEnabled;
  int retCode;        // -1: still open
  // Value of Eingabe afterwards; in relative mode this is the offset.
  int entry;
};

// Examples: "123456" keeps five digits and shows 23456; "999999" ends at 99999, above 32767, so
// SET is disabled; "125" with divisor 100 shows 1.3 while Eingabe stays 125; "R700S=" closes with
// 2 and -700; "RR=" is absolute again and closes with 1.
const KeyCase kCases[] = {
    {"digit replaces the selected start value", 250, 0, 1000, 1, "3", "3", true, -1, 3},
    {"second digit appends", 250, 0, 1000, 1, "30=", "30", true, 1, 30},
    {"DEL first clears the start value", 250, 0, 1000, 1, "D", "0", true, -1, 0},
    {"DEL on zero stays zero", 250, 0, 1000, 1, "DD", "0", true, -1, 0},
    {"five digits", 0, -32768, 32767, 1, "12345", "12345", true, -1, 12345},
    {"sixth digit drops the leading one", 0, -32768, 32767, 1, "123456", "23456", true, -1, 23456},
    {"five nines stay five digits", 0, 0, 32767, 1, "999999", "99999", false, -1, 99999},
    {"DEL drops the last digit", 0, 0, 1000, 1, "123D", "12", true, -1, 12},
    {"DEL truncates toward zero", 0, -100, 100, 1, "7SD", "0", true, -1, 0},
    {"sign on the selected start value", 250, -30000, 30000, 1, "S", "-250", true, -1, -250},
    {"negative entry grows negative", 250, -30000, 30000, 1, "S1", "-2501", true, -1, -2501},
    {"sign typed after the digits", 0, -100, 100, 1, "5S3", "-53", true, -1, -53},
    {"sign on zero keeps zero", 0, -100, 100, 1, "S", "0", true, -1, 0},
    {"zero, sign, digit", 0, -100, 100, 1, "0S5", "5", true, -1, 5},
    {"one decimal with a divisor", 0, 0, 1000, 10, "25", "2.5", true, -1, 25},
    {"zero shows without decimal", 25, 0, 1000, 10, "D", "0", true, -1, 0},
    {"divisor 100 rounds the display only", 0, 0, 1000, 100, "125", "1.3", true, -1, 125},
    {"above the limit disables SET", 0, 0, 700, 1, "701", "701", false, -1, 701},
    {"SET disabled does not close", 0, 0, 700, 1, "701=", "701", false, -1, 701},
    {"DEL brings the entry back inside", 0, 0, 700, 1, "701D", "70", true, -1, 70},
    {"limits themselves are inside", 0, 0, 700, 1, "700=", "700", true, 1, 700},
    {"relative offset up to the span", 0, 0, 700, 1, "R700=", "700", true, 2, 700},
    {"relative negative span", 0, 0, 700, 1, "R700S=", "-700", true, 2, -700},
    {"relative beyond the span", 0, 0, 700, 1, "R701S", "-701", false, -1, -701},
    {"Rel. twice is absolute again", 250, 0, 700, 1, "RR=", "250", true, 1, 250},
    {"start value outside opens disabled", 800, 0, 700, 1, "", "800", false, -1, 800},
    {"ESC cancels", 250, 0, 700, 1, "12E", "12", true, 0, 12},
    {"mouse selection replaces again", 250, 0, 700, 1, "5M7", "7", true, -1, 7},
    // A span wider than 16 bits is limited, so the offset always fits.
    {"relative span limited to 16 bits", 0, -30000, 30000, 1, "R32767=", "32767", true, 2, 32767},
    {"relative beyond 16 bits refused", 0, -30000, 30000, 1, "R32768", "32768", false, -1, 32768},
};

class KeySequence : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequence, ShowsEnablesAndReturns) {
  const KeyCase& c = GetParam();
  // The English locale gives a point as decimal separator.
  NumPadModel m{QLocale(QLocale::English)};
  m.Eingabe = c.start;
  m.MinVal = float(c.min);
  m.maxval = float(c.max);
  m.DivFaktor = int16_t(c.div);
  m.open();
  // After open the start value counts as selected, so the first digit replaces it.
  EXPECT_TRUE(m.replace());
  int closed = -1;
  // Each key letter maps to one model call; closed takes RetCode only when the keypad would close:
  // ESC always, SET only when set() accepts.
  for (const char* k = c.keys; *k; ++k) {
    switch (*k) {
      case 'D': m.backSpace(); break;
      case 'S': m.sign(); break;
      case 'R': m.toggleRelative(); break;
      case 'M': m.setReplace(true); break;
      case 'E': m.esc(); closed = m.RetCode; break;
      case '=':
        if (m.set()) closed = m.RetCode;
        break;
      default: m.digit(*k - '0'); break;
    }
  }
  EXPECT_EQ(m.text(), QString::fromLatin1(c.text));
  EXPECT_EQ(m.setEnabled(), c.setEnabled);
  EXPECT_EQ(closed, c.retCode);
  EXPECT_EQ(m.Eingabe, c.entry);
}

// Test names must be identifiers, so every character that is not a letter or digit becomes '_'.
INSTANTIATE_TEST_SUITE_P(Keypad, KeySequence, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// With divisor 10, 25 shows as 2,5 in German and 2.5 in English; zero shows without a decimal.
TEST(NumPadModel, DecimalSeparatorFollowsTheLocale) {
  NumPadModel de{QLocale(QLocale::German)};
  de.DivFaktor = 10;
  EXPECT_EQ(de.FormatText1(25), "2,5");
  EXPECT_EQ(de.FormatText1(-25), "-2,5");
  EXPECT_EQ(de.FormatText1(0), "0");
  NumPadModel en{QLocale(QLocale::English)};
  en.DivFaktor = 10;
  EXPECT_EQ(en.FormatText1(25), "2.5");
}

// A relative SET returns 2; the next open resets to absolute with the value selected, so SET then
// returns 1.
TEST(NumPadModel, EachOpeningStartsAbsoluteInReplaceState) {
  NumPadModel m{QLocale(QLocale::English)};
  m.maxval = 700;
  m.Eingabe = 5;
  m.open();
  m.toggleRelative();
  ASSERT_TRUE(m.set());
  EXPECT_EQ(m.RetCode, 2);
  m.open();
  EXPECT_FALSE(m.relative());
  EXPECT_TRUE(m.replace());
  ASSERT_TRUE(m.set());
  EXPECT_EQ(m.RetCode, 1);
}

class KeypadWindow : public ::testing::Test {
 protected:
  void SetUp() override { touchtest::SetUpStation(1); }
  // The keypad window stays loaded between openings, so it is unloaded here to keep its state out
  // of the next test.
  void TearDown() override {
    frmKeyboardNUM::unload();
    EXPECT_TRUE(touchtest::Failures().isEmpty());
  }
};

// Traced: 7 replaces the selected 250, 0 gives 70, key 1 gives 701 above 700 so SET is disabled
// and Return is ignored, Backspace brings 70 back and Return closes with 1.
TEST_F(KeypadWindow, LauncherReturnsWhatWasTyped) {
  int16_t value = 250;
  QString shownAfterKeys, limits;
  bool setEnabledAt701 = true, setEnabledAt70 = false;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    EXPECT_EQ(f->windowTitle(), "Sollwert");
    EXPECT_EQ(f->Text1()->text(), "250");
    EXPECT_EQ(f->Text1()->selectedText(), "250");
    limits = f->lblInputLimits()->text();
    QTest::keyClick(f, Qt::Key_7);
    QTest::keyClick(f, Qt::Key_0);
    QTest::mouseClick(f->NumerischeTaste(1), Qt::LeftButton);
    setEnabledAt701 = f->cmdOK()->isEnabled();
    QTest::keyClick(f, Qt::Key_Return);  // a disabled SET ignores Enter
    QTest::keyClick(f, Qt::Key_Backspace);
    setEnabledAt70 = f->cmdOK()->isEnabled();
    shownAfterKeys = f->Text1()->text();
    QTest::keyClick(f, Qt::Key_Return);
  });
  // Arguments: limits 0 to 700, the value in and out, the title, true for the Rel. key shown,
  // divisor 1.
  const int16_t ret = Functions::NUM_Eingabe(0, 700, value, "Sollwert", true, 1.0f);
  // The limits label is text 946 filled with min and max.
  EXPECT_EQ(limits, StringFunctions::Sprintf(LNG_Main::GetText(946), 0.0f, 700.0f));
  EXPECT_EQ(limits, "Eingabegrenzen: 0 ... 700");
  EXPECT_FALSE(setEnabledAt701);
  EXPECT_TRUE(setEnabledAt70);
  EXPECT_EQ(shownAfterKeys, "70");
  EXPECT_EQ(ret, 1);
  EXPECT_EQ(value, 70);
}

TEST_F(KeypadWindow, HardwareKeysInTheFieldWorkOnTheEntry) {
  // Typing into the display field reaches the keypad's own handlers: what
  // is shown is always what SET confirms.
  int16_t value = 100;
  QString shown;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    QTest::keyClicks(f->Text1(), "45");
    QTest::keyClick(f->Text1(), Qt::Key_Backspace);
    // x is ignored, 9 is appended to the 4 left after Backspace, and '-' flips the sign, giving
    // -49 within -500 to 500.
    QTest::keyClicks(f->Text1(), "x9-");
    shown = f->Text1()->text();
    QTest::keyClick(f->Text1(), Qt::Key_Enter);
  });
  EXPECT_EQ(Functions::NUM_Eingabe(-500, 500, value, "P", false, 1.0f), 1);
  EXPECT_EQ(shown, "-49");
  EXPECT_EQ(value, -49);
}

TEST_F(KeypadWindow, MouseSelectionInTheFieldReplacesAgain) {
  int16_t value = 0;
  QString afterSelect;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    QTest::keyClicks(f, "12");
    QLineEdit* t = f->Text1();
    // Dragging across the field selects the text "12", which puts the keypad back into replace
    // state, so 7 replaces it.
    QTest::mousePress(t, Qt::LeftButton, {}, QPoint(t->width() - 4, t->height() / 2));
    QTest::mouseMove(t, QPoint(4, t->height() / 2));
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(4, t->height() / 2));
    EXPECT_TRUE(t->hasSelectedText());
    QTest::keyClick(f, Qt::Key_7);
    afterSelect = t->text();
    QTest::keyClick(f, Qt::Key_Return);
  });
  EXPECT_EQ(Functions::NUM_Eingabe(0, 100, value, "P", false, 1.0f), 1);
  EXPECT_EQ(afterSelect, "7");
  EXPECT_EQ(value, 7);
}

TEST_F(KeypadWindow, RelativeEntryThenEscapeAndReopenAbsolute) {
  int16_t value = 0;
  QString relLabel;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    EXPECT_TRUE(f->TasteRelativ()->isVisible());
    QTest::mouseClick(f->TasteRelativ(), Qt::LeftButton);
    relLabel = f->lblInputLimits()->text();
    EXPECT_EQ(f->lblSign()->text(), "X+");
    QTest::keyClicks(f, "20");
    QTest::mouseClick(f->TasteVorzeichen(), Qt::LeftButton);
    QTest::mouseClick(f->cmdOK(), Qt::LeftButton);
  });
  EXPECT_EQ(Functions::NUM_Eingabe(100, 400, value, "Rel", true, 1.0f), 2);
  EXPECT_EQ(value, -20);
  // The label shows the span, 400 - 100 = 300, through text 945; the offset -20 comes back with
  // code 2.
  EXPECT_EQ(relLabel, StringFunctions::Sprintf(LNG_Main::GetText(945), 300.0f));

  // The window stays loaded; the next opening is absolute, ESC leaves the value.
  EXPECT_TRUE(frmKeyboardNUM::isLoaded());
  value = 123;
  bool relativeVisible = true;
  QString sign = "?";
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    relativeVisible = f->TasteRelativ()->isVisible();
    sign = f->lblSign()->text();
    QTest::keyClicks(f, "9");
    QTest::mouseClick(f->cmdESC(), Qt::LeftButton);
  });
  // ESC returns 0 and leaves value at 123; with the fifth argument false the Rel. key is hidden
  // and no sign label is shown.
  EXPECT_EQ(Functions::NUM_Eingabe(100, 400, value, "Abs", false, 1.0f), 0);
  EXPECT_FALSE(relativeVisible);
  EXPECT_EQ(sign, "");
  EXPECT_EQ(value, 123);
}

TEST_F(KeypadWindow, WideRelativeSpanHandsBackItsOffset) {
  int16_t value = 0;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    QTest::mouseClick(f->TasteRelativ(), Qt::LeftButton);
    QTest::keyClicks(f, "32767");
    QTest::mouseClick(f->cmdOK(), Qt::LeftButton);
  });
  // The span of 60000 is limited to 16 bits, so an offset of 32767 is accepted and returned with
  // code 2.
  EXPECT_EQ(Functions::NUM_Eingabe(-30000, 30000, value, "Rel", true, 1.0f), 2);
  EXPECT_EQ(value, 32767);
}

TEST_F(KeypadWindow, DivisorBelowOneIsTakenAsOne) {
  int16_t value = 42;
  QString shown;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    shown = f->Text1()->text();
    QTest::keyClick(f, Qt::Key_Return);
  });
  // A divisor of 0 is treated as 1, so 42 shows without a decimal and comes back unchanged.
  EXPECT_EQ(Functions::NUM_Eingabe(0, 100, value, "P", false, 0.0f), 1);
  EXPECT_EQ(shown, "42");
  EXPECT_EQ(value, 42);
}

TEST_F(KeypadWindow, RenderOnce) {
  // The window is taken directly rather than through NUM_Eingabe; typing 701 above the limit of
  // 700 leaves the image in the disabled-SET state.
  frmKeyboardNUM* f = frmKeyboardNUM::instance();
  f->model().Eingabe = 250;
  f->model().maxval = 700;
  f->setWindowTitle("Sollwert");
  f->show();
  QTest::keyClicks(f, "701");
  const QString out = QDir::temp().filePath("kvz_touch_keypad.png");
  EXPECT_TRUE(f->grab().save(out));
  f->hide();
}

}  // namespace
