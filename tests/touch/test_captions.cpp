// What the touch dialogs and controls show of their texts on a panel
// without a window manager: the prompts of the keyboard and the keypad
// inside the windows, the group captions of the option boxes whole, and
// fixed-width texts that fit or end in an ellipsis.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include "TouchTestSupport.h"
#include "frame/CaptionLine.h"
#include "touch/Entry.h"
#include "touch/FitText.h"
#include "touch/TouchUi.h"
#include "touch/frmKeyboard.h"
#include "touch/frmKeyboardNUM.h"
#include "touch/uCheckBox.h"
#include "touch/uOptionBox.h"

namespace {

// The window shows `prompt` in its line, and no control lies under the line.
void ExpectPromptInside(QWidget* window, const QString& prompt) {
  ASSERT_NE(CaptionLine::Of(window), nullptr);
  EXPECT_TRUE(CaptionLine::Of(window)->isVisible());
  EXPECT_EQ(CaptionLine::ShownText(window), prompt);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w == CaptionLine::Of(window) || !w->isVisible() || w->objectName() == QLatin1String("captionClient"))
      continue;
    EXPECT_GE(w->mapTo(window, QPoint(0, 0)).y(), CaptionLine::Height) << w->metaObject()->className();
  }
}

class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    touchtest::SetUpStation(1);
    CaptionLine::Install();
  }
};

TEST_F(Prompts, ThePasswordKeyboardSaysWhichLevelItAsksFor) {
  const QString prompt = QStringLiteral("Passworteingabe für Benutzerebene: KONFIGURATION oder höher.");
  bool seen = false;
  touchtest::OnNextModal<frmKeyboard>([&](frmKeyboard* f) {
    seen = true;
    ExpectPromptInside(f, prompt);
    f->Sondertaste_Click(1);  // ESC
  });
  QString entered;
  EXPECT_FALSE(Functions::KeybPW(prompt, QString(), entered));
  EXPECT_TRUE(seen);
}

TEST_F(Prompts, TheKeypadSaysWhatTheNumberIsFor) {
  const QString prompt = QStringLiteral("Sollwert für ZONE 001");
  bool seen = false;
  touchtest::OnNextModal<frmKeyboardNUM>([&](frmKeyboardNUM* f) {
    seen = true;
    ExpectPromptInside(f, prompt);
    f->cmdESC()->click();
  });
  int16_t value = 250;
  EXPECT_EQ(Functions::NUM_Eingabe(0, 700, value, prompt, true, 1), 0);
  EXPECT_TRUE(seen);
}

// ---- the group boxes' captions ------------------------------------------------

struct CaptionCase {
  const char* caption;
  bool whole;  // shown without an ellipsis
};

const CaptionCase kCaptions[] = {
    {"Gruppenlos", true}, {"Gruppe 1", true},       {"Auswahl", true},
    {"Without group", true}, {"selection", true}, {"Heißkanaldüsenverteiler", false},
};

// Every word of the label within the label, the label left of the mark and
// inside the box.
void ExpectCaptionFits(uChoiceBox& box, const CaptionCase& c) {
  SCOPED_TRACE(c.caption);
  box.setCaption(QString::fromUtf8(c.caption));
  QLabel* label = box.label();
  const QFontMetrics fm(label->font());
  for (const QString& word : label->text().split(QLatin1Char(' ')))
    EXPECT_LE(fm.horizontalAdvance(word), label->width()) << word.toStdString();
  box.show();  // laid out
  EXPECT_LT(label->geometry().right(), box.mark()->x());
  EXPECT_TRUE(box.rect().contains(label->geometry()));
  if (c.whole) {
    EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
  } else {
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  }
  EXPECT_EQ(box.caption(), QString::fromUtf8(c.caption));  // the caption as set stays
}

TEST(GroupBoxes, CaptionsFitTheirBoxes) {
  touchtest::SetUpStation(1);
  uOptionBox option;  // the zone configuration's group boxes
  option.resize(109, 40);
  uCheckBox check;  // the trend's, the alarm page's, the diagnosis page's
  check.resize(touch::px(1530), touch::px(495));
  for (const CaptionCase& c : kCaptions) {
    ExpectCaptionFits(option, c);
    ExpectCaptionFits(check, c);
  }
}

// ---- fixed-width texts ----------------------------------------------------------

TEST(FitText, ATextFitsItsWidthOrEndsInAnEllipsis) {
  touchtest::SetUpStation(1);
  const QFont design = touch::screenFont(QStringLiteral("Arial"), 11.25);
  const QString alarm = QStringLiteral("Negative Temp.-Abweichung");
  const int wide = int(QFontMetricsF(design).horizontalAdvance(alarm)) + 2;
  struct Case {
    QString text;
    int width;
    bool sameFont, whole;
  };
  const Case cases[] = {
      {alarm, wide, true, true},              // fits as designed
      {alarm, wide - 12, false, true},        // a little smaller
      {alarm, wide / 2, false, false},        // not even at the floor: cut
      {QString(), 10, true, true},
  };
  for (const Case& c : cases) {
    const touch::FittedText f = touch::fitText(c.text, design, c.width, 9);
    SCOPED_TRACE(c.width);
    EXPECT_LE(QFontMetricsF(f.font).horizontalAdvance(f.text), c.width);
    EXPECT_EQ(f.font.pointSizeF() == design.pointSizeF(), c.sameFont);
    EXPECT_GE(f.font.pointSizeF(), 9);
    EXPECT_EQ(f.text == c.text, c.whole);
    if (!c.whole) EXPECT_TRUE(f.text.endsWith(QChar(0x2026)));
  }
}

}  // namespace
