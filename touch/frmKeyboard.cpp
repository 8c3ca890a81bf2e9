/*
 * Builds the on-screen text keyboard as a grid of buttons, where each character key sends its scan
 * code through Tastatur into whichever entry field is visible. Two modes share the window:
 * prepareText shows the growing plain-text field, and preparePassword shows the masked line field.
 * Form_Activate runs on every non-spontaneous show. It lays out the window and calls RefreshKb,
 * which reads the shift state, caps state and key captions back from KeyboardDevice. Shift latches
 * for one key, SET or Enter closes the dialog or adds a line, and done releases any held modifiers
 * before the dialog closes.
 */
#include "touch/frmKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "touch/SendKeys.h"
#include "touch/Tastatur.h"
#include "touch/TouchUi.h"

using touch::px;
using touch::rectTw;

namespace {

// Module name passed to every ErrPtnr::Proc, so errors are reported under this window.
const char* const kModule = "frmKeyboard";

// Layout sizes below are in twips; px and rectTw convert them to pixels.
constexpr int kText1Top = 120;
constexpr int kFrameHeight = 3420;
constexpr int kFrameGap = 90;
// Below the key block: the window's outer height had 615 twips more, most
// of it title bar and frame, which Qt counts outside the client area.
constexpr int kBottomMargin = 165;
// Height of the text field when MultiLine is off; SetTextHeight also uses it as the target then.
constexpr int kSingleLineHeight = 420;
// Character keys are 675 wide and sit 750 apart (kPitch), which leaves a 75-twip gap between
// neighbours.
constexpr int kKeyWidth = 675;
constexpr int kKeyHeight = 525;
constexpr int kPitch = 750;

// Keys never take focus, so the caret stays in the entry field. Only SET is made the default
// button, because every key has autoDefault switched off.
QPushButton* makeButton(QWidget* parent, const QString& caption, const QRect& r, const QFont& font) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(r);
  b->setFont(font);
  b->setFocusPolicy(Qt::NoFocus);  // the caret stays in the field
  b->setAutoDefault(false);
  return b;
}

// A QPushButton treats a single '&' as a mnemonic marker, so the ampersand key needs "&&" to show
// the character itself.
QString keyCaption(QChar c) {
  if (c == QLatin1Char('&')) return QStringLiteral("&&");
  return QString(c);
}

}  // namespace

// The frame flags give a title bar but no close or system buttons.
frmKeyboard::frmKeyboard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // Closing does not delete the dialog, so EscPressed and enteredText can still be read after it
  // closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const QFont keyFont = touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 12, true);
  const QFont smallKeyFont = touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9.75, true);

  Text1_ = new QPlainTextEdit(this);
  Text1_->setGeometry(rectTw(300, kText1Top, 10950, kSingleLineHeight));
  Text1_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 12, true));
  Text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Text1_->setTabChangesFocus(true);
  // The filter routes Enter and Ctrl+Enter from both fields to the keyboard's own handling; see
  // eventFilter.
  Text1_->installEventFilter(this);
  QPalette tp = Text1_->palette();
  tp.setColor(QPalette::Base, touch::vbColor(0x00C0FFC0));
  Text1_->setPalette(tp);

  txtPW_ = new QLineEdit(this);
  txtPW_->setGeometry(rectTw(300, 165, 10935, 330));
  txtPW_->setEchoMode(QLineEdit::Password);  // a round dot for each character
  txtPW_->setAlignment(Qt::AlignCenter);
  txtPW_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9.75));
  QPalette pp = txtPW_->palette();
  pp.setColor(QPalette::Base, touch::vbColor(0x0000FFFF));
  txtPW_->setPalette(pp);
  txtPW_->hide();
  txtPW_->installEventFilter(this);

  Frame1_ = new QWidget(this);
  Frame1_->setGeometry(rectTw(315, 660, 10950, kFrameHeight));

  // Registers a character key in Taste_ under its scan code. Scans 41 and 86 get the smaller font.
  auto charKey = [&](int scan, int x, int top) {
    QPushButton* b = makeButton(Frame1_, QString(), rectTw(x, top, kKeyWidth, kKeyHeight),
                                (scan == 41 || scan == 86) ? smallKeyFont : keyFont);
    Taste_[scan] = b;
    connect(b, &QPushButton::clicked, this, [this, scan] { Taste_Click(scan); });
  };
  // Special keys are kept in Sondertaste_ by index, and Sondertaste_Click dispatches on that
  // index.
  auto special = [&](int index, const QString& caption, const QRect& r, const QFont& font) {
    QPushButton* b = makeButton(Frame1_, caption, r, font);
    Sondertaste_[index] = b;
    connect(b, &QPushButton::clicked, this, [this, index] { Sondertaste_Click(index); });
    return b;
  };

  // Row 1: ^ 1 2 ... backspace
  int x = 60;
  // Each row advances x by kPitch. After 13 keys the first row ends at 60 + 13 × 750 = 9810, where
  // the wider backspace key starts.
  for (int scan : {41, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    charKey(scan, x, 255);
    x += kPitch;
  }
  special(14, QStringLiteral("\u25C4"), rectTw(x, 255, 945, kKeyHeight), keyFont);
  // Row 2: ESC q w e ... SET
  special(1, QStringLiteral("ESC"), rectTw(60, 870, 975, kKeyHeight), keyFont);
  x = 1110;
  for (int scan = 16; scan <= 27; ++scan) {
    charKey(scan, x, 870);
    x += kPitch;
  }
  // SET covers the height of two rows (1170) at the right edge, after row 2's twelve keys end at
  // 1110 + 12 × 750 = 10110.
  QPushButton* set = special(28, QStringLiteral("SET"), rectTw(10275, 855, 585, 1170),
                             touch::screenFont(QStringLiteral("Arial"), 12, true, true));
  QPalette sp = set->palette();
  sp.setColor(QPalette::Button, touch::vbColor(0x0080FF80));
  set->setPalette(sp);
  // As default button, SET is what a plain Enter triggers. eventFilter also forwards Enter from
  // the fields to Sondertaste_Click(28).
  set->setDefault(true);
  // Row 3: Caps a s d ... #
  chkCaps_ = makeButton(Frame1_, QStringLiteral("\u25BC"), rectTw(60, 1500, 1125, kKeyHeight), keyFont);
  chkCaps_->setCheckable(true);
  connect(chkCaps_, &QPushButton::clicked, this, [this] { chkCaps_MouseUp(); });
  x = 1260;
  for (int scan = 30; scan <= 40; ++scan) {
    charKey(scan, x, 1500);
    x += kPitch;
  }
  // Scan 43 goes in directly after row 3's eleven keys (1260 + 11 × 750 = 9510), with its own
  // width of 615.
  Taste_[43] = makeButton(Frame1_, QString(), rectTw(x, 1500, 615, kKeyHeight), keyFont);
  connect(Taste_[43], &QPushButton::clicked, this, [this] { Taste_Click(43); });
  // Row 4: Shift < y x ... - Shift
  chkShift_[0] = makeButton(Frame1_, QStringLiteral("\u25B2"), rectTw(60, 2130, 810, kKeyHeight), keyFont);
  x = 945;
  for (int scan : {86, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}) {
    charKey(scan, x, 2130);
    x += kPitch;
  }
  // The right Shift starts at 945 + 11 × 750 = 9195 and is 1605 wide. Both Shift buttons report to
  // chkShift_MouseUp with their index and new checked state.
  chkShift_[1] = makeButton(Frame1_, QStringLiteral("\u25B2"), rectTw(x, 2130, 1605, kKeyHeight), keyFont);
  for (int i = 0; i < 2; ++i) {
    chkShift_[i]->setCheckable(true);
    connect(chkShift_[i], &QPushButton::clicked, this, [this, i](bool checked) { chkShift_MouseUp(i, checked); });
  }
  // Row 5: the space bar
  charKey(57, 2190, 2775);
  // The space bar is created as a normal character key and then widened. RefreshKb skips scan 57,
  // so it never gets a caption.
  Taste_[57]->setGeometry(rectTw(2190, 2775, 6075, kKeyHeight));
  Taste_[57]->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 15.75, true));

  // Design captions of the German layout until RefreshKb replaces them.
  const KeyboardLayout& de = KeyboardLayout::german();
  // Each key except the space bar first shows the German layout's unshifted character.
  for (auto& [scan, b] : Taste_)
    if (const LayoutKey* k = de.byScan(scan); k && scan != 57) b->setText(keyCaption(k->normal));

  // Only the width is fixed here. The height is set in Form_Activate or SetTextHeight once the
  // field height is known.
  setFixedWidth(px(11415));
  Form_Load();
}

frmKeyboard::~frmKeyboard() = default;

QPushButton* frmKeyboard::Taste(int scan) const {
  auto it = Taste_.find(scan);
  return it == Taste_.end() ? nullptr : it->second;
}

QPushButton* frmKeyboard::Sondertaste(int index) const {
  auto it = Sondertaste_.find(index);
  return it == Sondertaste_.end() ? nullptr : it->second;
}

void frmKeyboard::Form_Load() {
  ErrPtnr::Proc ep(kModule, "Form_Load");
  // Each Step that reports false ends Form_Load at that step.
  if (!ep.Step(1, [&] { setWindowTitle(LNG_Main::GetText(929)); })) return;
  if (!ep.Step(2, [&] { setFont(Text1_->font()); })) return;  // text measured on the window matches the field
  if (!ep.Step(3, [&] {
        EscPressed = false;
        MultiLine = false;
      }))
    return;
  ep.Step(4, [&] {
    // Forces one of two layouts depending on the program language, so that scan codes produce the
    // characters the captions show.
    TastaturLayoutCheck(CurLanguage::Language() == 1 ? QStringLiteral("00000407") : QStringLiteral("00000409"));
  });
}

void frmKeyboard::TastaturLayoutCheck(const QString& layoutName) {
  KeyboardDevice& kb = KeyboardDevice::instance();
  // Nothing happens when the requested layout is already active.
  if (kb.activeLayoutName() == layoutName) return;
  kb.activateLayout(layoutName);  // an unknown layout leaves the active one
}

void frmKeyboard::prepareText(const QString& prompt, const QString& defaultText, bool multiLine) {
  Text1_->show();
  txtPW_->hide();
  setWindowTitle(prompt);
  QPalette tp = Text1_->palette();
  // The field gets one fixed colour for the prompt text 1143 and the info background colour for
  // every other prompt.
  tp.setColor(QPalette::Base, prompt == LNG_Main::GetText(1143) ? touch::vbColor(0x00C0FFC0)
                                                                : touch::vbColor(touch::kInfoBackground, palette()));
  Text1_->setPalette(tp);
  Text1_->setPlainText(defaultText);
  QTextCursor c = Text1_->textCursor();
  // characterCount counts the closing paragraph mark, so characterCount − 1 is the end of the
  // text. The caret goes there but never past position 99. For empty text the position is 0.
  c.setPosition(std::min<int>(99, Text1_->document()->characterCount() - 1));
  Text1_->setTextCursor(c);
  MultiLine = multiLine;
}

void frmKeyboard::preparePassword(const QString& prompt) {
  txtPW_->show();
  Text1_->hide();
  setWindowTitle(prompt);
  txtPW_->clear();
  txtPW_->setCursorPosition(0);
  MultiLine = false;
}

// The mode is read from which field is visible, so prepareText and preparePassword decide it by
// showing one field and hiding the other.
bool frmKeyboard::passwordMode() const { return !txtPW_->isHidden(); }

QWidget* frmKeyboard::visibleField() const {
  if (passwordMode()) return txtPW_;
  return Text1_;
}

QString frmKeyboard::enteredText() const {
  if (passwordMode()) return txtPW_->text();
  // toRawText keeps the block and line separators as U+2029 and U+2028. Both become CR LF, so two
  // typed lines "ab" and "cd" return "ab\r\ncd".
  QString text = Text1_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

// Keeps both Shift buttons checked or unchecked together, whichever one was touched.
void frmKeyboard::setBShift(bool on) {
  bShift_ = on;
  chkShift_[0]->setChecked(on);
  chkShift_[1]->setChecked(on);
}

void frmKeyboard::setBCaps(bool on) {
  bCaps_ = on;
  chkCaps_->setChecked(on);
}

void frmKeyboard::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous shows, such as restoring from minimised, do not rerun the layout and refresh.
  if (!e->spontaneous()) Form_Activate();
}

void frmKeyboard::Form_Activate() {
  ErrPtnr::Proc ep(kModule, "Form_Activate");
  // Centres the window horizontally on its screen and keeps its current vertical position.
  if (const QScreen* s = screen()) move(s->geometry().left() + (s->geometry().width() - width()) / 2, y());
  if (passwordMode()) {
    if (!ep.Step(1, [&] {
          // In password mode the key block sits just below the password field, and the window
          // height follows the key block.
          Frame1_->move(Frame1_->x(), txtPW_->geometry().bottom() + 1 + px(kFrameGap));
          setFixedHeight(Frame1_->geometry().bottom() + 1 + px(kBottomMargin));
          placeWindow(Text1_->height());
          txtPW_->setFocus();
        }))
      return;
  } else {
    if (!ep.Step(2, [&] {
          // Growing the field by one pixel makes sure SetTextHeight's "already at target" check
          // fails. That way the layout and placement always run on activation.
          Text1_->setFixedHeight(Text1_->height() + 1);  // so that the next call always places the window
          SetTextHeight(false);
          Text1_->setFocus();
        }))
      return;
  }
  ep.Step(3, [&] { RefreshKb(); });
}

void frmKeyboard::placeWindow(int fieldHeightPx) {
  const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
  // Centres the window plus the field height vertically. For a 768-pixel screen, a 300-pixel
  // window and a 28-pixel field, top = (768 − 300 − 28) / 2 = 220.
  const int top = (screenRect.height() - height() - fieldHeightPx) / 2;
  move(x(), screenRect.top() + top);
}

void frmKeyboard::SetTextHeight(bool withNewLine) {
  ErrPtnr::Proc ep(kModule, "SetTextHeight");
  int target = 0;
  if (!ep.Step(1, [&] {
        if (MultiLine) {
          const QFontMetrics fm(font());
          const int lines = int(Text1_->toPlainText().count(QLatin1Char('\n'))) + 1;
          // Counts lines by '\n' and adds 120 twips of padding. For example, with two breaks (3
          // lines), a 16-pixel line height and 15 twips per pixel: 3 × 16 × 15 + 120 = 840 twips.
          int tw = lines * fm.height() * touch::kTwipsPerPixel + 120;
          // One more line, measured as every other line is.
          if (withNewLine) tw += fm.height() * touch::kTwipsPerPixel;
          // With withNewLine set, the same example gives 840 + 240 = 1080 twips, converted to
          // pixels here.
          target = px(tw);
        } else {
          target = px(kSingleLineHeight);
        }
      }))
    return;
  // If the field already has the target height, the window is left untouched.
  if (Text1_->height() == target) return;
  ep.Step(2, [&] {
    Text1_->setFixedHeight(target);
    // The key block and the window height follow the field, and the window is then re-centred for
    // the new height.
    Frame1_->move(Frame1_->x(), Text1_->geometry().bottom() + 1 + px(kFrameGap));
    setFixedHeight(Frame1_->geometry().bottom() + 1 + px(kBottomMargin));
    placeWindow(target);
    Frame1_->update();
  });
}

void frmKeyboard::RefreshKb() {
  ErrPtnr::Proc ep(kModule, "RefreshKb");
  const KeyboardDevice& kb = KeyboardDevice::instance();
  if (!ep.Step(1, [&] {
        // The shown Shift and Caps states come from the keyboard device, not from the buttons, so
        // a failed keystroke cannot leave them out of step.
        setBCaps(kb.caps());
        setBShift(kb.shift());
      }))
    return;
  ep.Step(2, [&] {
    for (auto& [scan, b] : Taste_) {
      if (scan == 57) continue;
      const QChar c = kb.caption(scan);
      // A caption is replaced only when the current layout gives the key a character.
      if (!c.isNull()) b->setText(keyCaption(c));  // a key without a character keeps its caption
    }
  });
}

void frmKeyboard::Taste_Click(int index) {
  ErrPtnr::Proc ep(kModule, "Taste_Click");
  // Focus goes to the field first, because the buttons never take it, and the keystroke has to
  // land in the field.
  if (!ep.Step(1, [&] { visibleField()->setFocus(); })) return;
  // The key is sent with mode 3, the same mode used by the Caps key and by backspace.
  if (!ep.Step(2, [&] { Tastatur::SendKeyScanCode(int16_t(index), 3); })) return;
  if (bShift_) {
    // Shift acts on one key only.
    ep.Step(3, [&] {
      // Sends scan 42 with mode 2, which chkShift_MouseUp also sends when a latched Shift is
      // turned off. The captions are then refreshed for the unshifted state.
      Tastatur::SendKeyScanCode(42, 2);
      setBShift(false);
      RefreshKb();
    });
  }
}

void frmKeyboard::chkShift_MouseUp(int /*index*/, bool pressedAfterTouch) {
  ErrPtnr::Proc ep(kModule, "chkShift_MouseUp");
  // If Shift was latched, it is first let go on the device.
  if (bShift_ && !ep.Step(1, [&] { Tastatur::SendKeyScanCode(42, 2); })) return;
  if (!ep.Step(2, [&] { setBShift(pressedAfterTouch); })) return;
  // If the touch leaves Shift on, scan 42 is sent with mode 1 so the device holds it for the next
  // key.
  if (bShift_ && !ep.Step(3, [&] { Tastatur::SendKeyScanCode(42, 1); })) return;
  ep.Step(4, [&] {
    // RefreshKb writes the device's shift state back over the value set from the touch.
    RefreshKb();
    visibleField()->setFocus();
  });
}

void frmKeyboard::chkCaps_MouseUp() {
  // Reached only for a release inside the key; the shown state is read back
  // from the keyboard, never taken from the touch.
  ErrPtnr::Proc ep(kModule, "chkCaps_MouseUp");
  if (!ep.Step(1, [&] { Tastatur::SendKeyScanCode(58, 3); })) return;
  ep.Step(2, [&] {
    RefreshKb();
    visibleField()->setFocus();
  });
}

void frmKeyboard::Sondertaste_Click(int index) {
  ErrPtnr::Proc ep(kModule, "Sondertaste_Click");
  // Index 1 is ESC, 14 is backspace and 28 is SET; any other index does nothing.
  switch (index) {
    case 1:
      ep.Step(1, [&] {
        EscPressed = true;
        done(QDialog::Rejected);
      });
      return;
    case 14:
      if (!ep.Step(2, [&] {
            visibleField()->setFocus();
            Tastatur::SendKeyScanCode(14, 3);
          }))
        return;
      // After a deletion the text field may have fewer lines, so its height is recomputed.
      if (!passwordMode()) ep.Step(3, [&] { SetTextHeight(false); });
      return;
    case 28: {
      if (passwordMode()) {
        ep.Step(4, [&] {
          EscPressed = false;
          done(QDialog::Accepted);
        });
        return;
      }
      const QString text = Text1_->toPlainText();
      // SET closes the dialog when the field is single-line or empty, or when it ends in a line
      // break. So in a multi-line field "abc" becomes "abc\n" on the first SET, and the second SET
      // closes.
      if (text.endsWith(QLatin1Char('\n')) || text.isEmpty() || !MultiLine) {
        ep.Step(5, [&] {
          EscPressed = false;
          done(QDialog::Accepted);
        });
        return;
      }
      // The field grows by one line before the break arrives, so the new line is visible at once.
      if (!ep.Step(6, [&] { SetTextHeight(true); })) return;
      if (!ep.Step(7, [&] { Text1_->setFocus(); })) return;
      if (!ep.Step(8, [&] {
            // The cSendKeys sender is created on first use and kept for later presses.
            if (!sender_) sender_ = std::make_unique<cSendKeys>();
          }))
        return;
      // Ctrl+Enter: the multi-line field takes it as a line break while SET
      // is the window's default button.
      ep.Step(9, [&] { sender_->SendKeys(QStringLiteral("^(~)")); });
      return;
    }
    default:
      return;
  }
}

bool frmKeyboard::eventFilter(QObject* watched, QEvent* event) {
  // Only Enter keys on the two entry fields are handled here. Every other event goes to QDialog.
  if ((watched == Text1_ || watched == txtPW_) && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
      if (ke->modifiers() & Qt::ControlModifier) {
        // Ctrl+Enter inserts a line only in the multi-line text field; everywhere else it is
        // swallowed. The Ctrl+Enter sent by SET comes back through here.
        if (watched == Text1_ && MultiLine) Text1_->textCursor().insertText(QStringLiteral("\n"));
      } else {
        // A plain Enter acts exactly like a touch on SET.
        Sondertaste_Click(28);
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmKeyboard::done(int r) {
  // A Shift latched at SET or ESC is let go with the window, and a dead key
  // touched last is forgotten: nothing of this entry reaches the next one.
  KeyboardDevice& kb = KeyboardDevice::instance();
  // Lets a latched Shift go (scan 42, mode 2) before the remaining modifiers are released.
  if (kb.shift()) Tastatur::SendKeyScanCode(42, 2);
  kb.releaseModifiers();
  QDialog::done(r);
}

void frmKeyboard::reject() {
  // Closed without SET (ESC of a hardware keyboard, the window manager): cancelled.
  EscPressed = true;
  done(QDialog::Rejected);
}
