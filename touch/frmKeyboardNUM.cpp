/*
 * Builds the numeric keypad window: ten digit keys, a sign key, a relative toggle, DEL, ESC and
 * SET around a read-only display field. All the arithmetic and validation live in NumPadModel.
 * Each handler changes the model and then calls showEntry, which copies the model's text, replace
 * state, sign label and limits into the widgets. A single instance lives in a function-local
 * QPointer. Form_Activate runs on each non-spontaneous show, reopens the model and selects the
 * whole entry, so the first digit starts a new number.
 */
#include "touch/frmKeyboardNUM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "touch/TouchUi.h"

using touch::px;
using touch::rectTw;

namespace {

// The QPointer becomes null by itself when the keypad is deleted, so instance and isLoaded notice
// deletion however it happens.
QPointer<frmKeyboardNUM>& theKeypad() {
  static QPointer<frmKeyboardNUM> keypad;
  return keypad;
}

const char* const kModule = "frmKeyboardNUM";

QPushButton* makeKey(QWidget* parent, const QString& caption, const QRect& r, double points, uint32_t colour = 0,
                     bool coloured = false) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(r);
  b->setFont(touch::screenFont(QStringLiteral("Arial"), points, true, true));
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoDefault(false);
  if (coloured) {
    QPalette p = b->palette();
    p.setColor(QPalette::Button, touch::vbColor(colour));
    b->setPalette(p);
  }
  return b;
}

}  // namespace

// Creates the keypad on the first call, or again after unload, and returns the same window
// otherwise.
frmKeyboardNUM* frmKeyboardNUM::instance() {
  QPointer<frmKeyboardNUM>& k = theKeypad();
  if (!k) k = new frmKeyboardNUM();
  return k;
}

bool frmKeyboardNUM::isLoaded() { return !theKeypad().isNull(); }

// Deleting through data() and then nulling the pointer means the next instance() builds a fresh
// keypad.
void frmKeyboardNUM::unload() {
  QPointer<frmKeyboardNUM>& k = theKeypad();
  delete k.data();
  k = nullptr;
}

frmKeyboardNUM::frmKeyboardNUM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(QLocale::system()) {
  setFixedSize(px(5430), px(4860));
  setFocusPolicy(Qt::StrongFocus);

  lblInputLimits_ = new QLabel(this);
  lblInputLimits_->move(px(300), px(150));
  lblInputLimits_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9));

  lblSign_ = new QLabel(this);
  lblSign_->setGeometry(rectTw(390, 600, 645, 555));
  lblSign_->setAlignment(Qt::AlignCenter);
  lblSign_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 24, true));

  Text1_ = new QLineEdit(this);
  Text1_->setGeometry(rectTw(1065, 600, 2805, 600));
  Text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Text1_->setFont(touch::screenFont(QStringLiteral("Arial"), 20.25, true, true));
  // The field is read-only and never takes focus. Digits arrive only through the keypad's
  // handlers, never through the field's own editing.
  Text1_->setReadOnly(true);
  Text1_->setFocusPolicy(Qt::NoFocus);
  Text1_->installEventFilter(this);
  // A mouse selection puts the keypad into replace state; only a press in the
  // field counts, not a finger still down from the touch that opened the keypad.
  connect(Text1_, &QLineEdit::selectionChanged, this, [this] {
    if (selecting_) model_.setReplace(Text1_->hasSelectedText());
  });

  cmdESC_ = makeKey(this, QStringLiteral("ESC"), rectTw(4260, 600, 1050, 525), 12, 0x008080FF, true);
  cmdBackSpace_ = makeKey(this, QStringLiteral("DEL"), rectTw(4260, 1260, 1050, 750), 12, 0x008080FF, true);
  cmdOK_ = makeKey(this, QStringLiteral("SET"), rectTw(4260, 3180, 1050, 1545), 12, 0x0080FF80, true);
  // Digits 1–9 are placed by (d − 1) % 3 for the column and (d − 1) / 3 for the row. So 5 lands at
  // column 1560, row 2280, and 7 at column 300, row 3120, which puts 1 at the top left.
  const int cols[3] = {300, 1560, 2775};
  const int rows[3] = {1440, 2280, 3120};
  for (int d = 1; d <= 9; ++d)
    NumerischeTaste_[size_t(d)] =
        makeKey(this, QString::number(d), rectTw(cols[(d - 1) % 3], rows[(d - 1) / 3], 1095, 750), 18);
  TasteRelativ_ = makeKey(this, QString(), rectTw(300, 3975, 1095, 765), 15.75, 0x00FFFFC0, true);
  // Zero sits in the middle of the bottom row, between the relative key and the sign key.
  NumerischeTaste_[0] = makeKey(this, QStringLiteral("0"), rectTw(1560, 3960, 1095, 765), 18);
  TasteVorzeichen_ = makeKey(this, QStringLiteral("+/-"), rectTw(2775, 3975, 1095, 765), 15.75, 0x0080C0FF, true);

  for (int d = 0; d <= 9; ++d)
    connect(NumerischeTaste_[size_t(d)], &QPushButton::clicked, this, [this, d] { NumerischeTaste_Click(d); });
  connect(cmdBackSpace_, &QPushButton::clicked, this, &frmKeyboardNUM::cmdBackSpace_Click);
  connect(TasteVorzeichen_, &QPushButton::clicked, this, &frmKeyboardNUM::TasteVorzeichen_Click);
  connect(TasteRelativ_, &QPushButton::clicked, this, &frmKeyboardNUM::TasteRelativ_Click);
  connect(cmdOK_, &QPushButton::clicked, this, &frmKeyboardNUM::cmdOK_Click);
  connect(cmdESC_, &QPushButton::clicked, this, &frmKeyboardNUM::cmdESC_Click);

  Form_Load();
}

void frmKeyboardNUM::Form_Load() {
  // The limits label starts with a general text; showLimits replaces it once the model is open.
  lblInputLimits_->setText(LNG_Main::GetText(948));
  lblInputLimits_->adjustSize();
  TasteRelativ_->setText(LNG_Main::GetText(947));
}

void frmKeyboardNUM::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) Form_Activate();
}

void frmKeyboardNUM::Form_Activate() {
  ErrPtnr::Proc ep(kModule, "Form_Activate");
  if (!ep.Step(1, [&] {
        // Centred on the window that asked (the owner of the entry).
        QWidget* owner = QApplication::activeWindow();
        // If the keypad itself is active, there is no owner to centre on. It then centres on its
        // screen, or on a 1024×768 area when there is no screen.
        if (owner == this) owner = nullptr;
        const QRect area = owner ? owner->frameGeometry()
                                 : (screen() ? screen()->geometry() : QRect(0, 0, 1024, 768));
        move(area.center() - QPoint(width() / 2, height() / 2));
      }))
    return;
  // The model must be opened before showEntry reads its text and limits.
  if (!ep.Step(2, [&] { model_.open(); })) return;
  if (!ep.Step(3, [&] { showEntry(); })) return;
  ep.Step(4, [&] {
    // With signals blocked, selectAll does not reach the selectionChanged handler, so replace
    // state is set explicitly on the next line instead.
    const QSignalBlocker block(Text1_);
    Text1_->selectAll();  // replace state: the next digit starts a new number
    model_.setReplace(true);
    setFocus();
  });
}

void frmKeyboardNUM::showEntry() {
  {
    const QSignalBlocker block(Text1_);
    // The field is rewritten only when its text or selection disagrees with the model. Signals
    // stay blocked so that this programmatic selection does not change replace state.
    if (Text1_->text() != model_.text() || Text1_->hasSelectedText() != model_.replace()) {
      Text1_->setText(model_.text());
      if (model_.replace()) Text1_->selectAll();
    }
  }
  // The "X+" label marks relative entry.
  lblSign_->setText(model_.relative() ? QStringLiteral("X+") : QString());
  showLimits();
}

void frmKeyboardNUM::showLimits() {
  // Limits are held as integers scaled by DivFaktor. With limitMax 12500 and DivFaktor 100, the
  // label shows 125.
  const float div = float(model_.DivFaktor);
  QString text;
  // Relative entry shows only the maximum; absolute entry shows both minimum and maximum.
  if (model_.relative())
    text = StringFunctions::Sprintf(LNG_Main::GetText(945), float(model_.limitMax() / div));
  else
    text = StringFunctions::Sprintf(LNG_Main::GetText(946), float(model_.limitMin() / div),
                                    float(model_.limitMax() / div));
  lblInputLimits_->setText(text);
  QFont f = lblInputLimits_->font();
  // An entry outside the limits turns the label bold and changes its colour.
  f.setBold(model_.outside());
  lblInputLimits_->setFont(f);
  QPalette lp = lblInputLimits_->palette();
  lp.setColor(QPalette::WindowText, model_.outside() ? touch::vbColor(255) : touch::vbColor(touch::kButtonText, palette()));
  lblInputLimits_->setPalette(lp);
  lblInputLimits_->adjustSize();

  // SET is enabled and coloured only when the model allows setting; otherwise it takes the normal
  // button face.
  cmdOK_->setEnabled(model_.setEnabled());
  QPalette bp = cmdOK_->palette();
  bp.setColor(QPalette::Button, model_.setEnabled() ? touch::vbColor(0x0080FF80) : touch::vbColor(touch::kButtonFace, palette()));
  cmdOK_->setPalette(bp);
}

void frmKeyboardNUM::NumerischeTaste_Click(int index) {
  ErrPtnr::Proc ep(kModule, "NumerischeTaste_Click");
  if (!ep.Step(1, [&] { model_.digit(index); })) return;
  ep.Step(2, [&] { showEntry(); });
}

void frmKeyboardNUM::cmdBackSpace_Click() {
  ErrPtnr::Proc ep(kModule, "cmdBackSpace_Click");
  if (!ep.Step(1, [&] { model_.backSpace(); })) return;
  ep.Step(2, [&] { showEntry(); });
}

void frmKeyboardNUM::TasteVorzeichen_Click() {
  ErrPtnr::Proc ep(kModule, "TasteVorzeichen_Click");
  if (!ep.Step(1, [&] { model_.sign(); })) return;
  ep.Step(2, [&] { showEntry(); });
}

void frmKeyboardNUM::TasteRelativ_Click() {
  model_.toggleRelative();
  showEntry();
}

void frmKeyboardNUM::cmdOK_Click() {
  ErrPtnr::Proc ep(kModule, "cmdOK_Click");
  bool closes = false;
  // Both checks are needed: the button's enabled state and the model's set() result. The dialog
  // closes only when both agree.
  if (!ep.Step(1, [&] { closes = cmdOK_->isEnabled() && model_.set(); })) return;
  // The dialog's result is the model's RetCode.
  if (closes) ep.Step(2, [&] { done(model_.RetCode); });
}

void frmKeyboardNUM::cmdESC_Click() {
  model_.esc();
  // ESC and every other cancel end the dialog with result 0.
  done(0);
}

// The Escape key and closing from the window manager both take the ESC path, so the model is
// always told.
void frmKeyboardNUM::reject() { cmdESC_Click(); }

bool frmKeyboardNUM::eventFilter(QObject* watched, QEvent* event) {
  // The field shows the entry and is never edited: its keys are the keypad's.
  if (watched == Text1_ && event->type() == QEvent::MouseButtonPress) selecting_ = true;
  // Mouse moves without a press inside the field are dropped. This covers a finger still down from
  // the touch that opened the keypad.
  if (watched == Text1_ && event->type() == QEvent::MouseMove && !selecting_) return true;
  if (watched == Text1_ && event->type() == QEvent::MouseButtonRelease) {
    // The release is handed straight to the field so it can finish the selection, and is then
    // swallowed.
    Text1_->event(event);
    selecting_ = false;
    return true;
  }
  if (watched == Text1_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    // Key events on the field are redirected to keyPressEvent. ShortcutOverride is withheld from
    // the field as well.
    if (event->type() == QEvent::KeyPress) keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmKeyboardNUM::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  // Digit keys map directly to their index, so Qt::Key_7 − Qt::Key_0 = 7.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    NumerischeTaste_Click(k - Qt::Key_0);
  } else if (k == Qt::Key_Minus || k == Qt::Key_Plus) {
    TasteVorzeichen_Click();
  } else if (k == Qt::Key_Backspace || k == Qt::Key_Delete) {
    cmdBackSpace_Click();
  } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    if (cmdOK_->isEnabled()) cmdOK_Click();  // a disabled SET cannot be pressed through Enter either
  } else if (k == Qt::Key_Escape) {
    cmdESC_Click();
  } else {
    // Unhandled keys are ignored, which leaves them for the parent widgets.
    e->ignore();
    return;
  }
  e->accept();
}
