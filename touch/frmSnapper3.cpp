/*
 * Runs the floating screenshot window. It fades in next to the snapshot button, and each of its
 * two actions hides it, copies the screen and then either saves a JPEG file or prints it, closing
 * the window afterwards. Open allows one window at a time, held in a QPointer, and current() stops
 * returning it once closed_ is set. Each action and closeEvent hold a Busy, and Busy's destructor
 * calls deleteLater only when busy_ drops to zero on a closed window. Because of this, a close
 * that comes through a modal message box cannot delete the window while a handler is still
 * running. Form_Unload runs once, fades the window out and shows the snapshot button again.
 */
#include "touch/frmSnapper3.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScopedValueRollback>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/PleaseWait.h"
#include "frame/modHinweis.h"
#include "platform/Drucker.h"
#include "platform/System.h"
#include "platform/cDIBSection.h"
#include "touch/Screenshot.h"
#include "touch/TouchUi.h"

using touch::px;
using touch::rectTw;

namespace {

const char* const kModule = "frmSnapper3";
constexpr int kFullOpacityPercent = 90;  // 230 of 255: the screen always shows through a little

// The QPointer clears itself when the window is deleted, so Open can create a new window
// afterwards.
QPointer<frmSnapper3>& theWindow() {
  static QPointer<frmSnapper3> w;
  return w;
}

// Sets the text of the shared wait window; an empty string is passed when the wait text should be
// cleared.
void pleaseWait(const QString& text) { frmMeldung::Get().SetText(text); }

}  // namespace

// A second Open returns the open window. The snapshot button stays hidden until Form_Unload shows
// it again.
frmSnapper3* frmSnapper3::Open(QWidget* snapshotButton, QWidget* mainWindow) {
  if (current()) return current();
  if (snapshotButton) snapshotButton->hide();
  theWindow() = new frmSnapper3(snapshotButton, mainWindow);
  // The constructor runs the fade-in, and a touch during the fade can close the window. In that
  // case closed_ is already set and current() returns null.
  return current();  // none when a touch closed it while it faded in
}

frmSnapper3* frmSnapper3::current() {
  frmSnapper3* w = theWindow();
  return w && !w->closed_ ? w : nullptr;
}

frmSnapper3::Busy::~Busy() {
  // Deletion waits until the last Busy ends, so code still running inside a handler never works on
  // a deleted window.
  if (--w_->busy_ == 0 && w_->closed_) w_->deleteLater();
}

frmSnapper3::frmSnapper3(QWidget* snapshotButton, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), button_(snapshotButton), main_(mainWindow) {
  setObjectName(QStringLiteral("frmSnapper3"));
  setFixedSize(px(1785), px(2985));
  setAutoFillBackground(true);

  auto* strip = new QWidget(this);
  strip->setGeometry(rectTw(15, 15, 8310, 390));
  strip->setAutoFillBackground(true);
  QPalette sp = strip->palette();
  sp.setColor(QPalette::Window, touch::vbColor(0x00800000));
  strip->setPalette(sp);
  // The title strip and the label let mouse events through, so pressing them drags the window like
  // its background.
  strip->setAttribute(Qt::WA_TransparentForMouseEvents);

  Label1_ = new QLabel(this);
  Label1_->move(px(90), px(60));
  Label1_->setFont(touch::screenFont(QStringLiteral("Arial"), 9.75, true));
  QPalette lp = Label1_->palette();
  lp.setColor(QPalette::WindowText, touch::vbColor(0x00C0FFFF));
  Label1_->setPalette(lp);
  Label1_->setAttribute(Qt::WA_TransparentForMouseEvents);

  cmdSaveScreenshot_ = new QPushButton(this);
  cmdSaveScreenshot_->setGeometry(rectTw(255, 705, 1305, 555));
  cmdPrintScreenshot_ = new QPushButton(this);
  cmdPrintScreenshot_->setGeometry(rectTw(240, 1515, 1305, 555));
  Command2_ = new QPushButton(QStringLiteral("\u25BC"), this);
  Command2_->setGeometry(rectTw(0, 2610, 1785, 375));
  Command2_->setFont(touch::screenFont(QStringLiteral("Arial"), 9.75));

  connect(cmdSaveScreenshot_, &QPushButton::clicked, this, &frmSnapper3::cmdSaveScreenshot_Click);
  connect(cmdPrintScreenshot_, &QPushButton::clicked, this, &frmSnapper3::cmdPrintScreenshot_Click);
  connect(Command2_, &QPushButton::clicked, this, &frmSnapper3::Command2_Click);

  Form_Load();
}

void frmSnapper3::Form_Load() {
  // Held through the whole load, so a close during the fade-in only marks the window, and deletion
  // waits until loading returns.
  const Busy busy(this);
  ErrPtnr::Proc ep(kModule, "Form_Load");
  if (!ep.Step(1, [&] {
        Label1_->setText(LNG_Main::GetText(1074));
        Label1_->adjustSize();
        cmdPrintScreenshot_->setText(LNG_Main::GetText(1073));
        cmdSaveScreenshot_->setText(LNG_Main::GetText(1072));
      }))
    return;
  if (!ep.Step(2, [&] {
        ExtWindowStyle::SetExtendedWindowStyle(this);
        // Opacity starts at zero so that show() does not flash the window at full strength before
        // FadeIn.
        setWindowOpacity(0);
      }))
    return;
  if (!ep.Step(3, [&] {
        // Left edge 10 pixels left of the snapshot button, bottom on the
        // main window's bottom.
        if (main_) {
          const QRect m = main_->frameGeometry();
          const int buttonLeft = button_ ? button_->mapTo(main_, QPoint(0, 0)).x() : 0;
          // Places the window's left edge 10 pixels left of the snapshot button and its bottom on
          // the main window's bottom. With the main window at x 0 and the button at 500, x becomes
          // 490.
          move(main_->geometry().left() + buttonLeft - 10, m.top() + m.height() - height());
        }
      }))
    return;
  if (!ep.Step(4, [&] {
        show();
        QPalette p = palette();
        p.setColor(QPalette::Window, touch::vbColor(0x0055B557));
        setPalette(p);
      }))
    return;
  if (!ep.Step(5, [&] { ExtWindowStyle::FadeIn(this, kFullOpacityPercent, 2); })) return;
  // When the fade ended with the window closed, it is not made topmost or activated.
  if (closed_) return;  // a touch during the fade has already closed it
  if (!ep.Step(6, [&] { System::FormOnTop(this, true); })) return;
  Form_Activate();
}

void frmSnapper3::changeEvent(QEvent* e) {
  // The print key is re-checked on every activation, so printers added or removed in the meantime
  // are taken into account.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
  QWidget::changeEvent(e);
}

// Printing is offered only while at least one printer is installed.
void frmSnapper3::Form_Activate() { cmdPrintScreenshot_->setEnabled(Drucker::PrinterCount() > 0); }

void frmSnapper3::mousePressEvent(QMouseEvent* e) {
  // Stores where the press hit the window, so the window moves with the finger without jumping.
  if (e->button() == Qt::LeftButton) dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void frmSnapper3::mouseMoveEvent(QMouseEvent* e) {
  // Dragged by its background, as by a title bar.
  if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragOffset_);
}

void frmSnapper3::Command2_Click() { unload(); }

void frmSnapper3::unload() { close(); }

// The inner scope ends the Busy after closed_ is set, so its destructor can schedule deletion when
// nothing else is running.
void frmSnapper3::closeEvent(QCloseEvent* e) {
  {
    const Busy busy(this);
    Form_Unload();
    closed_ = true;
  }
  e->accept();
}

void frmSnapper3::Form_Unload() {
  // Form_Unload may be reached more than once, but the fade-out and the restoring of the button
  // run only once.
  if (unloading_) return;
  unloading_ = true;
  setEnabled(false);  // no action starts while it fades out
  ErrPtnr::Proc ep(kModule, "Form_Unload");
  // A window already hidden by an action closes without fading.
  if (isVisible() && !ep.Step(1, [&] { ExtWindowStyle::FadeOut(this, kFullOpacityPercent, 4); })) return;
  if (!ep.Step(2, [&] { setWindowFlag(Qt::WindowStaysOnTopHint, false); })) return;
  ep.Step(3, [&] {
    if (button_) button_->show();
  });
}

bool frmSnapper3::MakeScreenshot(cDIBSection& picture) {
  ErrPtnr::Proc ep(kModule, "MakeScreenshot");
  bool copied = false;
  QSize size;
  QImage screenImage;
  // The window is disabled for the whole capture, and both exits below re-enable it.
  setEnabled(false);
  const bool wasVisible = isVisible();
  // The steps are chained with && so the first failure, or a screen size left invalid by a failed
  // Create, skips the rest. The if body is empty.
  if (ep.Step(1, [&] {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        size = s ? s->geometry().size() : QSize(1024, 768);
      }) &&
      ep.Step(2, [&] {
        if (!picture.Create(size.width(), size.height())) size = QSize();
      }) &&
      size.isValid() &&
      ep.Step(3, [&] {
        // Out of the picture: the window hides while the screen is copied.
        hide();
        // Lets the hide take effect before the grab, so the window itself is not in the picture.
        QCoreApplication::processEvents();
        screenImage = Screenshot::GrabScreen(size);
      }) &&
      ep.Step(4, [&] {
        // A success needs a non-null image and a LoadPictureBlt result of exactly 1.
        copied = !screenImage.isNull() && picture.LoadPictureBlt(screenImage, 0, 0) == 1;
      })) {
  }
  // Only a window that was visible before is shown again; a window hidden by the save action stays
  // hidden.
  if (wasVisible) show();
  setEnabled(true);
  return copied;
}

void frmSnapper3::cmdSaveScreenshot_Click() {
  // Modal message boxes run event loops, so a second touch could re-enter this method. acting_
  // blocks that, and the rollback clears it on every exit.
  if (closed_ || unloading_ || acting_) return;
  const Busy busy(this);
  const QScopedValueRollback<bool> acting(acting_, true);
  ErrPtnr::Proc ep(kModule, "cmdSaveScreenshot_Click");
  cDIBSection picture;
  bool ok = false;
  if (!ep.Step(1, [&] { ok = MakeScreenshot(picture); })) return;
  // If the copy fails, the user is told and the window closes without saving.
  if (!ok) {
    ep.Step(2, [&] { modHinweis::ShowMsgEx(3, LNG_Main::GetText(1068), QStringList{QStringLiteral("OK")}); });
    unload();
    return;
  }
  if (!ep.Step(3, [&] { hide(); })) return;
  // Loops until the file is saved or the user cancels. Each retry searches for a target folder
  // again and reuses the same picture.
  for (;;) {
    QString folder;
    if (!ep.Step(4, [&] {
          folder = Screenshot::FindTargetFolder([](const QString& root) { pleaseWait(LNG_Main::GetText(1058) + root); });
        }))
      break;
    if (folder.isEmpty()) {
      int16_t answer = 0;
      if (!ep.Step(5, [&] {
            answer = modHinweis::ShowMsgEx(3, LNG_Main::GetText(1059),
                                           QStringList{LNG_Main::GetText(1060), TextCancel});
          }))
        break;
      // Answer 1, the first button, retries the folder search; any other answer, including cancel,
      // ends the loop.
      if (answer == 1) continue;  // search again, the same picture
      break;
    }
    QString fileName;
    if (!ep.Step(6, [&] {
          pleaseWait(LNG_Main::GetText(1057));
          const QString base = Screenshot::BaseName(Screenshot::ActiveToolName(), QDate::currentDate());
          // The file name is built from the active tool's name, today's date and the next free
          // number in that folder.
          fileName = Screenshot::FileName(base, Screenshot::NextNumber(folder, base));
        }))
      break;
    bool saved = false;
    if (!ep.Step(7, [&] { saved = mIntelJPEGLibrary::SaveJPG(picture, folder + fileName, 90); })) break;
    if (saved) {
      ep.Step(8, [&] {
        pleaseWait(QString());
        modHinweis::ShowMsgEx(4, LNG_Main::GetText(1061) + folder + LNG_Main::GetText(1069) + fileName,
                              QStringList{QStringLiteral("OK")});
      });
      break;
    }
    int16_t answer = 0;
    if (!ep.Step(9, [&] {
          pleaseWait(QString());
          answer = modHinweis::ShowMsgEx(3, LNG_Main::GetText(1070), QStringList{LNG_Main::GetText(1071), TextCancel});
        }))
      break;
    // After a failed save, only answer 1 tries again, starting with a new folder search.
    if (answer != 1) break;
  }
  pleaseWait(QString());
  // Every path through the loop ends by clearing the wait text and closing the window.
  unload();
}

void frmSnapper3::cmdPrintScreenshot_Click() {
  if (closed_ || unloading_ || acting_) return;
  const Busy busy(this);
  const QScopedValueRollback<bool> acting(acting_, true);
  ErrPtnr::Proc ep(kModule, "cmdPrintScreenshot_Click");
  cDIBSection picture;
  bool ok = false;
  // The busy cursor is restored on every path, because no return sits between here and
  // restoreOverrideCursor.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  if (ep.Step(1, [&] { ok = MakeScreenshot(picture); }) && ok) ep.Step(2, [&] { PrintScreenshot(picture); });
  QApplication::restoreOverrideCursor();
  unload();
}

int16_t frmSnapper3::PrintScreenshot(const cDIBSection& picture) {
  bool ready = false;
  {
    ErrPtnr::Proc ep(kModule, "PrintScreenshot");
    // When printing cannot be started, nothing is printed and the window closes without a message.
    if (!ep.Step(1, [&] { ready = Drucker::InitPrinting(2); }) || !ready) return 0;
  }
  PrinterSurface& printer = Drucker::Printer();
  try {
    frmMeldung& wait = frmMeldung::Get();
    System::FormOnTop(&wait, true);
    pleaseWait(LNG_Main::GetText(1062));
    // The header is the tool name on the left and the time on the right. It is followed by a rule
    // and a line feed, and the picture starts below them.
    printer.CurrentY = PrintLayout.TopLine();
    Drucker::SetPrinterFont(11, true, true);
    Drucker::DruckeLinks(LNG_Main::GetText(1063) + Screenshot::ActiveToolName(), false);
    const QString now = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    Drucker::DruckeRechts(LNG_Main::GetText(1064) + now + LNG_Main::GetText(1065));
    const double W = printer.ScaleWidth();
    const double H = printer.ScaleHeight();
    printer.Line(PrintLayout.LeftLine(), printer.CurrentY, PrintLayout.RightLine(W), printer.CurrentY);
    Drucker::Zeilenvorschub(4);
    // A is the width between the margins, and B is the height left between the current line and
    // the bottom line.
    const double A = W - PrintLayout.MarginLeft - PrintLayout.MarginRight;
    const double B = PrintLayout.BottomLine(H) - printer.CurrentY;
    Screenshot::PicturePrinter& pictures = Screenshot::CurrentPicturePrinter();
    // Converts the picture's pixels to millimetres at the picture printer's resolution. At 96 dpi
    // one pixel is 25.4 / 96 ≈ 0.265 mm, so 1024 pixels come to about 271 mm.
    const double mmPerPixel = 25.4 / pictures.dotsPerInch();
    const double w = picture.Width() * mmPerPixel;
    const double h = picture.Height() * mmPerPixel;
    const Screenshot::Placement place =
        Screenshot::PrintPlacement(A, B, w, h, PrintLayout.LeftLine(), printer.CurrentY);
    pictures.paintPicture(picture.ToImage(), place.rect);
    printer.EndDoc();
    pleaseWait(QString());
    System::FormOnTop(&wait, false);
    wait.hide();
    modHinweis::ShowMsg(LNG_Main::GetText(1066), QString(), QStringLiteral("OK"), QString(), 4);
    System::FormOnTop(this, true);
  } catch (...) {
    // Any failure of the print job: cancelled, reported, the wait window stays on top.
    int32_t number = 0;
    QString description;
    ErrPtnr::Classify(std::current_exception(), number, description);
    // Any exception cancels the print job, and the classified description is shown in the error
    // message.
    printer.KillDoc();
    pleaseWait(QString());
    modHinweis::ShowMsg(LNG_Main::GetText(1067) + description, QString(), QStringLiteral("OK"), QString(), 3);
  }
  // Returns 0 in every case; success or failure is reported only through the messages.
  return 0;
}
