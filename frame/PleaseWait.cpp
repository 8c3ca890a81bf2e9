/*
 * Implements the single frameless, always-on-top notice window: a boxed frame, a centred bold
 * message and a 0..100 bar. Get creates it lazily and Unload destroys it. SetText drives
 * visibility through lblText_Change, which resizes and vertically centres the message, shows or
 * hides the window, and pushes or pops one wait cursor, tracked by hourglass_. setProgress reveals
 * or hides the bar by switching the fixed height. Each method runs in ErrPtnr steps, and a step
 * that returns false ends it.
 */
#include "frame/PleaseWait.h"

#include "frame/ErrPtnr.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace {

frmMeldung* g_window = nullptr;

// Worked sizes: the width is 5805/15 = 387, the short height 2040/15 = 136 and the tall height
// 2295/15 = 153. The bar sits at y 130 and is 16 high, so only the tall height shows all of it.
constexpr int kTwips = 15;  // twips per pixel
constexpr int kWidth = 5805 / kTwips;
constexpr int kHeight = 2040 / kTwips;        // the bar lies below the edge
constexpr int kHeightWithBar = 2295 / kTwips;  // the bar shows

}  // namespace

frmMeldung::frmMeldung() : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmMeldung"));
    setModal(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The window background takes the active highlight colour, which shows through the transparent
    // message label.
    pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
    setPalette(pal);

    Label1_ = new QLabel(this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame box is placed at 1,1 and sized 385 by 128, inside the 387 by 136 window.
    Label1_->setGeometry(15 / kTwips, 15 / kTwips, 5775 / kTwips, 1920 / kTwips);

    lblText_ = new QLabel(this);
    lblText_->setObjectName(QStringLiteral("lblText"));
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial")});
    font.setPointSize(12);
    font.setBold(true);
    lblText_->setFont(font);
    lblText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblText_->setWordWrap(true);
    lblText_->setAttribute(Qt::WA_TranslucentBackground);

    sspProgress_ = new QProgressBar(this);
    sspProgress_->setObjectName(QStringLiteral("sspProgress"));
    sspProgress_->setRange(0, 100);
    sspProgress_->setValue(0);
    sspProgress_->setTextVisible(true);
    sspProgress_->setGeometry(15 / kTwips, 1950 / kTwips, 5775 / kTwips, 240 / kTwips);

    Form_Load();
}

frmMeldung& frmMeldung::Get() {
    if (!g_window)
        g_window = new frmMeldung;
    return *g_window;
}

bool frmMeldung::IsLoaded() { return g_window != nullptr; }

void frmMeldung::Unload() {
    if (!g_window)
        return;
    // Emptying the text first pops the wait cursor, if one was pushed, before the window is
    // deleted. Without this, the override cursor would stay on the stack.
    if (g_window->isVisible() || g_window->hourglass_)
        g_window->SetText(QString());
    delete g_window;
    g_window = nullptr;
}

int frmMeldung::HeightWithoutBar() { return kHeight; }
int frmMeldung::HeightWithBar() { return kHeightWithBar; }

void frmMeldung::centreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void frmMeldung::Form_Load() {
    ErrPtnr::Proc ep(QStringLiteral("frmMeldung"), QStringLiteral("Form_Load"));
    if (!ep.Step(1, [&] {
            const int w = Label1_->width();
            // The label takes the frame's width and the height its wrapped text needs at that
            // width.
            lblText_->resize(w, lblText_->heightForWidth(w));
            lblText_->move(Label1_->x(), (Label1_->height() - lblText_->height()) / 2);
        }))
        return;
    ep.Step(2, [&] {
        // The window starts at the short height, which keeps the bar out of sight.
        setFixedSize(kWidth, kHeight);
        centreOnScreen();
    });
}

void frmMeldung::SetText(const QString& text) {
    lblText_->setText(text);
    lblText_Change();
}

QString frmMeldung::Text() const { return lblText_->text(); }

void frmMeldung::lblText_Change() {
    ErrPtnr::Proc ep(QStringLiteral("frmMeldung"), QStringLiteral("lblText_Change"));
    if (!ep.Step(1, [&] {
            // The label grows with its lines and stays centred in height.
            const int w = Label1_->width();
            lblText_->resize(w, lblText_->heightForWidth(w));
            // Example: a frame height of 128 and a text height of 40 give a top of 44. The label
            // is moved only when this value changes.
            const int top = (Label1_->height() - lblText_->height()) / 2;
            if (lblText_->y() != top)
                lblText_->move(lblText_->x(), top);
        }))
        return;
    if (!ep.Step(2, [&] {
            // The text alone decides visibility: any non-empty text shows the window and the empty
            // text hides it.
            const bool wanted = !lblText_->text().isEmpty();
            if (isVisible() != wanted) {
                if (wanted) {
                    centreOnScreen();
                    show();
                } else {
                    hide();
                }
            }
            // One hourglass of ours at the most, and never one left behind
            // when the window was hidden some other way.
            if (wanted != hourglass_) {
                if (wanted)
                    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                else
                    QGuiApplication::restoreOverrideCursor();
                hourglass_ = wanted;
            }
        }))
        return;
    // Paints at once instead of waiting for the event loop, so the new text appears even while the
    // caller keeps working.
    ep.Step(3, [&] { repaint(); });
}

void frmMeldung::setProgress(int16_t percentage, uint8_t Init) {
    ErrPtnr::Proc ep(QStringLiteral("frmMeldung"), QStringLiteral("setProgress"));
    // The value is clamped before the switch, so -5 becomes 0 and 250 becomes 100.
    const int value = std::clamp<int>(percentage, 0, 100);
    if (!ep.Step(1, [&] {
            switch (Init) {
            case 0:
                if (sspProgress_->value() != value)
                    sspProgress_->setValue(value);
                break;
            case 1:
                if (sspProgress_->value() != value)
                    sspProgress_->setValue(value);
                setFixedHeight(kHeightWithBar);
                break;
            case 2:
                // Init 2 only shrinks the window; the bar keeps its value for a later Init 1.
                setFixedHeight(kHeight);
                break;
            default:
                break;
            }
        }))
        return;
    // The caller's loop goes on at once: let the windows repaint and the
    // operator's input through meanwhile.
    ep.Step(2, [] { QCoreApplication::processEvents(); });
}

int frmMeldung::Progress() const { return sspProgress_->value(); }

// The bar counts as shown exactly when the window has at least the tall height set by Init 1.
bool frmMeldung::IsBarShown() const { return height() >= kHeightWithBar; }
