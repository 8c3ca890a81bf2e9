// The group check and option boxes and the font size fitting.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "TouchTestSupport.h"
#include "touch/FontSizeControl.h"
#include "touch/TouchUi.h"
#include "touch/uCheckBox.h"
#include "touch/uOptionBox.h"

namespace {

// Each test starts on a fresh station with language 1 and ends by checking that ErrPtnr recorded
// no unexpected failure. SetUpStation's answer provider collects those failures and answers Leave,
// so a failure shows up here instead of in a dialog.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override { touchtest::SetUpStation(1); }
  void TearDown() override { EXPECT_TRUE(touchtest::Failures().isEmpty()); }
};

TEST_F(Controls, NewControlsStartWithTheirDefaults) {
  uCheckBox c;
  EXPECT_EQ(c.caption(), "\u00B5Check");
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(c.ForeColor(), 0u);
  EXPECT_EQ(c.BackColor(), touch::kButtonFace);
  EXPECT_EQ(c.Shape(), 4);
  EXPECT_EQ(c.Borderstyle(), 1);
  EXPECT_TRUE(c.Enabled());
  EXPECT_EQ(c.size(), QSize(touch::px(1335), touch::px(585)));
  // A control left at its defaults stores nothing, so both fresh controls write an empty property
  // map.
  EXPECT_TRUE(c.WriteProperties().isEmpty());
  uOptionBox o;
  EXPECT_EQ(o.caption(), "\u00B5OptionBox");
  EXPECT_FALSE(o.value());
  EXPECT_TRUE(o.WriteProperties().isEmpty());
}

TEST_F(Controls, LayoutPutsTheMarkRightAndCentresBoth) {
  uCheckBox c;
  c.show();
  c.resize(touch::px(1530), touch::px(495));
  // The mark sits 75 twips in from the right and is centred vertically. For the check box that is
  // 1530 - 195 - 75 = 1260 across and (495 - 195) / 2 = 150 down.
  EXPECT_EQ(c.markRectTwips(), QRect(1260, 150, 195, 195));
  // Placed in twips, shown in whole pixels.
  const QRect label = c.labelRectTwips();
  EXPECT_EQ(label.left(), 60);
  // The label is centred in twips and only then converted to whole pixels, so its pixel y is px of
  // half the spare twips.
  EXPECT_EQ(c.label()->y(), touch::px((495 - label.height()) / 2));
  // A caption this long wraps, so the label grows taller while keeping its left edge at 60 twips.
  // It is centred again from its new height.
  c.setCaption("Gruppe mit einem sehr langen Namen");
  const QRect wrapped = c.labelRectTwips();
  EXPECT_GT(wrapped.height(), label.height());
  EXPECT_EQ(c.label()->y(), touch::px((495 - wrapped.height()) / 2));
  EXPECT_EQ(wrapped.left(), 60);

  uOptionBox o;
  o.show();
  o.resize(touch::px(1635), touch::px(600));
  // The option box's top is rounded down to a multiple of 15 twips. (600 - 195) / 2 = 202 in
  // integers, and 202 / 15 * 15 gives 195.
  EXPECT_EQ(o.markRectTwips(), QRect(1635 - 210 - 75, (600 - 195) / 2 / 15 * 15, 210, 195));
  EXPECT_EQ(o.labelRectTwips().left(), 105);
}

TEST_F(Controls, CheckBoxTouchesToggleAndRaiseClick) {
  uCheckBox c;
  c.show();
  c.resize(touch::px(1530), touch::px(495));
  QSignalSpy click(&c, &uCheckBox::Click);
  QSignalSpy dbl(&c, &uCheckBox::DblClick);

  // Value 2 is the grey state, and changing the value from code never raises Click.
  c.setValue(2);  // grey; setting from code raises nothing
  c.setValue(1);
  c.setValue(2);
  EXPECT_EQ(click.count(), 0);
  const QPoint onCaption = c.label()->geometry().center();
  // Starting from grey, a touch on the caption gives 0 because grey counts as set. The next touch
  // gives 1.
  QTest::mouseClick(&c, Qt::LeftButton, {}, onCaption);
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(click.count(), 1);
  QTest::mouseClick(&c, Qt::LeftButton, {}, onCaption);
  EXPECT_EQ(c.value(), 1);
  EXPECT_EQ(click.count(), 2);

  // On the mark: it toggles itself, grey counting as set.
  c.setValue(2);
  // The mark toggles grey to 0 as well, raising the third Click.
  QTest::mouseClick(c.mark(), Qt::LeftButton);
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(click.count(), 3);
  // Right button on the mark: Click, no change.
  QTest::mouseClick(c.mark(), Qt::RightButton);
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(click.count(), 4);
  // The space bar toggles the mark silently.
  static_cast<QCheckBox*>(c.mark())->setFocus();
  // The space bar toggles 0 to 1 without raising Click, so the count stays at 4.
  QTest::keyClick(c.mark(), Qt::Key_Space);
  EXPECT_EQ(c.value(), 1);
  EXPECT_EQ(click.count(), 4);

  // A double click on the caption: one toggle, then DblClick.
  QTest::mouseClick(&c, Qt::LeftButton, {}, onCaption);
  QTest::mouseDClick(&c, Qt::LeftButton, {}, onCaption);
  QTest::mouseRelease(&c, Qt::LeftButton, {}, onCaption);
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(click.count(), 5);
  EXPECT_EQ(c.value(), 0);
}

// Values outside the states 0, 1 and 2 throw ErrPtnr::Failure to the caller and leave the value at
// 0.
TEST_F(Controls, CheckBoxValueOutsideItsStatesFailsToTheCaller) {
  uCheckBox c;
  EXPECT_THROW(c.setValue(3), ErrPtnr::Failure);
  EXPECT_THROW(c.setValue(70000), ErrPtnr::Failure);
  EXPECT_EQ(c.value(), 0);
}

TEST_F(Controls, DisabledControlIgnoresTouches) {
  uCheckBox c;
  c.show();
  QSignalSpy click(&c, &uCheckBox::Click);
  c.setEnabled(false);
  EXPECT_FALSE(c.Enabled());
  EXPECT_FALSE(c.label()->isEnabled());
  QTest::mouseClick(&c, Qt::LeftButton, {}, c.label()->geometry().center());
  QTest::mouseClick(c.mark(), Qt::LeftButton);
  EXPECT_EQ(click.count(), 0);
  EXPECT_EQ(c.value(), 0);

  // Read back, the property is the control's own, not that of its page.
  QWidget page;
  // The enabled state written and read back is the control's own flag. A disabled parent makes the
  // widget ineffective but leaves Enabled() true and nothing to store.
  uOptionBox o(&page);
  page.setEnabled(false);
  EXPECT_TRUE(o.Enabled());
  EXPECT_TRUE(o.WriteProperties().isEmpty());
  o.setEnabled(false);
  page.setEnabled(true);
  EXPECT_FALSE(o.Enabled());
  EXPECT_FALSE(o.isEnabled());
}

// The option box raises Click on a press over the caption before any change of value, and its
// release adds nothing.
TEST_F(Controls, OptionBoxRaisesClickOnPressAndNeverClearsItself) {
  uOptionBox o;
  o.show();
  o.resize(touch::px(1635), touch::px(600));
  QSignalSpy click(&o, &uOptionBox::Click);
  bool valueAtClick = true;
  QObject::connect(&o, &uOptionBox::Click, [&] { valueAtClick = o.value(); });
  QTest::mousePress(&o, Qt::LeftButton, {}, o.label()->geometry().center());
  EXPECT_EQ(click.count(), 1);
  EXPECT_FALSE(valueAtClick);
  EXPECT_FALSE(o.value());  // a press on the caption does not select
  QTest::mouseRelease(&o, Qt::LeftButton, {}, o.label()->geometry().center());
  EXPECT_EQ(click.count(), 1);

  // A click on the mark selects the box on release and raises Click. A second click keeps it
  // selected but still raises Click, which is why the count reaches 3 after setValue(false) raised
  // nothing.
  QTest::mouseClick(o.mark(), Qt::LeftButton);  // the mark selects on release
  EXPECT_EQ(click.count(), 2);
  EXPECT_TRUE(o.value());
  QTest::mouseClick(o.mark(), Qt::LeftButton);
  EXPECT_TRUE(o.value());
  o.setValue(false);  // the holder clears it; nothing raised
  EXPECT_FALSE(o.value());
  EXPECT_EQ(click.count(), 3);
}

// Colours are in the 0x00BBGGRR form: 0x000000FF comes out as QColor(255, 0, 0), and 0x00FFFFFF as
// white. The check box keeps the colour as its property while its mark stays at the fixed
// vbColor(0x00C0FFFF).
TEST_F(Controls, BackColorOnTheMarkOnlyForTheOptionBox) {
  uCheckBox c;
  uOptionBox o;
  const QColor markBefore = c.mark()->palette().color(QPalette::Window);
  c.setBackColor(0x000000FF);
  o.setBackColor(0x000000FF);
  EXPECT_EQ(c.BackColor(), 0x000000FFu);
  EXPECT_EQ(c.mark()->palette().color(QPalette::Window), markBefore);
  EXPECT_EQ(markBefore, touch::vbColor(0x00C0FFFF));
  EXPECT_EQ(o.mark()->palette().color(QPalette::Window), QColor(255, 0, 0));
  c.setForeColor(0x00FFFFFF);
  EXPECT_EQ(c.label()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

TEST_F(Controls, StoredPropertiesRoundTrip) {
  uCheckBox c;
  c.setCaption("Gruppe 3");
  c.setValue(1);
  c.setBackColor(0x00FF8000);
  c.setShape(0);
  const QVariantMap bag = c.WriteProperties();
  // Only values that differ from the defaults are written. Borderstyle stays out, and the reading
  // control keeps its default of 1. A QVariantMap lists its keys in sorted order.
  EXPECT_EQ(bag.keys(), QStringList({"BackColor", "Caption", "Shape", "Value"}));
  uCheckBox d;
  d.ReadProperties(bag);
  EXPECT_EQ(d.caption(), "Gruppe 3");
  EXPECT_EQ(d.value(), 1);
  EXPECT_EQ(d.BackColor(), 0x00FF8000u);
  EXPECT_EQ(d.Shape(), 0);
  EXPECT_EQ(d.Borderstyle(), 1);

  uOptionBox o;
  o.setValue(true);
  o.setEnabled(false);
  uOptionBox p;
  p.ReadProperties(o.WriteProperties());
  EXPECT_TRUE(p.value());
  EXPECT_FALSE(p.Enabled());
}

// The test only checks that the grab of both controls could be saved to the temp folder, where the
// picture can be looked at.
TEST_F(Controls, RenderOnce) {
  QWidget host;
  host.resize(touch::px(3400), touch::px(700));
  uCheckBox c(&host);
  c.setGeometry(touch::px(60), touch::px(60), touch::px(1530), touch::px(495));
  c.setCaption("Gruppe 1");
  c.setBackColor(0x0080FFFF);
  c.setValue(1);
  uOptionBox o(&host);
  o.setGeometry(touch::px(1700), touch::px(40), touch::px(1635), touch::px(600));
  o.setCaption("Gruppe 2");
  o.setBackColor(0x00FFC080);
  o.setValue(true);
  host.show();
  EXPECT_TRUE(host.grab().save(QDir::temp().filePath("kvz_touch_controls.png")));
}

// ---- font size fitting -----------------------------------------------------

QFont labelFont() { return touch::screenFont("Arial", 10, true); }

// Extent of a text at a size on the 96 dpi measuring surface.
QSize extent(const QString& text, int points) {
  QImage surface(1, 1, QImage::Format_RGB32);
  // 3780 dots per metre is about 96 dots per inch (3780 / 39.37 ≈ 96.01), so extent measures on
  // the same surface whatever the screen.
  surface.setDotsPerMeterX(3780);
  surface.setDotsPerMeterY(3780);
  QFont f = labelFont();
  f.setPointSize(points);
  const QFontMetrics fm(f, &surface);
  return {fm.horizontalAdvance(text), fm.height()};
}

TEST_F(Controls, FontFittingBoundsAndExactFit) {
  uFontsizeControl fs;
  // The results are clamped to the range 7 to 118 points, and each call measures the text at most
  // 8 times.
  EXPECT_EQ(fs.CalcFontSize(labelFont(), 2, 2, "123"), 7);
  EXPECT_LE(fs.measurements(), 8);
  EXPECT_EQ(fs.CalcFontSize(labelFont(), 30000, 30000, "123"), 118);
  EXPECT_LE(fs.measurements(), 8);
  for (int s : {8, 9, 23, 50, 117, 118}) {
    const QSize box = extent("250.5", s);
    // A box that a text fills exactly at size s gives s - 1. For example, "250.5" measured at 23
    // points gives 22, and at 8 points gives 7.
    EXPECT_EQ(fs.CalcFontSize(labelFont(), box.width(), box.height(), "250.5"), s - 1) << s;
    EXPECT_LE(fs.measurements(), 8);
  }
}

TEST_F(Controls, FontFittingPadsShortTextsWithX) {
  uFontsizeControl fs;
  const QSize box(120, 40);
  // Texts shorter than three characters are padded with X to three, so "" fits like "XXX" and "7"
  // fits like "7XX".
  EXPECT_EQ(fs.CalcFontSize(labelFont(), box.width(), box.height(), ""),
            fs.CalcFontSize(labelFont(), box.width(), box.height(), "XXX"));
  EXPECT_EQ(fs.CalcFontSize(labelFont(), box.width(), box.height(), "7"),
            fs.CalcFontSize(labelFont(), box.width(), box.height(), "7XX"));
  // A box that fits "777" at some size but not "7XX": the padding counts.
  const QSize tight = extent("777", 40);
  // X is wider than 7 at this size, so the padded "7" needs a smaller font than "777" in a box cut
  // to "777" at 40 points.
  EXPECT_LT(fs.CalcFontSize(labelFont(), tight.width(), tight.height(), "7"),
            fs.CalcFontSize(labelFont(), tight.width(), tight.height(), "777"));
}

TEST_F(Controls, FontFittingFromALabel) {
  QLabel label("123.4");
  label.setFont(labelFont());
  const QSize box = extent("123.4", 30);
  label.resize(box);
  uFontsizeControl fs;
  // The label's size and font give the box: "123.4" sized at 30 points fits at 29. The label's own
  // font is left unchanged.
  EXPECT_EQ(fs.CalcFontSize(&label, label.text()), 29);
  EXPECT_EQ(label.font().pointSize(), 10);  // the caller sets the size
}

TEST_F(Controls, CalculateFSEstimates) {
  EXPECT_EQ(uFontsizeControl::CalculateFS(20, 100, 3), 12);
  EXPECT_EQ(uFontsizeControl::CalculateFS(100, 20, 3), 2);
  EXPECT_TRUE(touchtest::Failures().isEmpty());
  // A character count that leaves nothing to divide by is an unexpected
  // failure reported to the error dialog; the answer so far is 0.
  EXPECT_EQ(uFontsizeControl::CalculateFS(100, 20, -1), 0);
  ASSERT_EQ(touchtest::Failures().size(), 1);
  EXPECT_EQ(touchtest::Failures()[0].procedure, "CalculateFS");
  touchtest::Failures().clear();
}

}  // namespace
