/*
 * Implements the single splash window, created lazily by Get. Form_Load fills it with the OK
 * caption, the application version and a library version text, and paintEvent draws it by hand.
 * SetAction updates the status line and paints it at once. Unload clears the global pointer first,
 * fades the window out while a local event loop runs, then hides it and schedules deletion; key
 * presses and reject end in Unload. ShowInfo reuses the window as a modal box whose OK button only
 * hides it.
 */
#include "frame/SplashWindow.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>

namespace {

frmSplash* g_splash = nullptr;
// The fade length in milliseconds; 0 or less skips the fade.
int g_fadeMs = 1000;
// While this source is empty, text 497 stands in for the library version.
std::function<QString()> g_libraryVersion;

constexpr int kTwips = 15;  // twips per pixel
// Converts twip positions to pixels, so at(3480, 2970) is (232, 198).
QPoint at(int leftTwips, int topTwips) { return {leftTwips / kTwips, topTwips / kTwips}; }

QFont arial(double points, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* makeLabel(QWidget* parent, const QColor& colour, const QFont& font) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

}  // namespace

frmSplash::frmSplash() : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // 472 by 271 pixels.
    setFixedSize(7080 / kTwips, 4065 / kTwips);

    lblVersion_[0] = makeLabel(this, QColor(0, 192, 0), arial(12, true));
    lblVersion_[0]->setObjectName(QStringLiteral("lblVersion0"));
    lblVersion_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion_[0]->move(at(3480, 2970));
    lblVersion_[1] = makeLabel(this, QColor(0, 192, 0), arial(8.25, false));
    lblVersion_[1]->setObjectName(QStringLiteral("lblVersion1"));
    lblVersion_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion_[1]->move(at(3795, 3210));
    lblAction_ = makeLabel(this, QColor(255, 255, 0), arial(8.25, true));
    lblAction_->setObjectName(QStringLiteral("lblAction"));
    lblAction_->move(at(105, 3765));

    cmdOk_ = new QPushButton(this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(QRect(at(5715, 3480), QSize(1200 / kTwips, 450 / kTwips)));
    cmdOk_->setStyleSheet(QStringLiteral("background-color: rgb(224, 224, 224);"));
    cmdOk_->hide();
    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // The filter catches key presses on the button, so a key there unloads the window instead of
    // clicking it.
    cmdOk_->installEventFilter(this);

    Form_Load();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

frmSplash& frmSplash::Get() {
    if (!g_splash)
        g_splash = new frmSplash;
    return *g_splash;
}

bool frmSplash::IsLoaded() { return g_splash != nullptr; }

void frmSplash::SetFadeDuration(int ms) { g_fadeMs = ms; }
void frmSplash::SetLibraryVersionSource(std::function<QString()> source) { g_libraryVersion = std::move(source); }

void frmSplash::Form_Load() {
    ErrPtnr::Proc ep(QStringLiteral("frmSplash"), QStringLiteral("Form_Load"));
    if (!ep.Step(1, [&] { cmdOk_->setText(LNG_Main::GetText(1090)); }))
        return;
    if (!ep.Step(2, [&] {
            const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
            // Missing parts read as 0, so a version of "3.2" fills in 3, 2 and 0. A non-numeric
            // part also reads as 0.
            auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
            lblVersion_[0]->setText(StringFunctions::Sprintf(LNG_Main::GetText(1089), part(0), part(1), part(2)));
            lblVersion_[0]->adjustSize();
        }))
        return;
    ep.Step(3, [&] {
        lblVersion_[1]->setText(QStringLiteral("DLL ") +
                                (g_libraryVersion ? g_libraryVersion() : LNG_Main::GetText(497)));
        lblVersion_[1]->adjustSize();
    });
}

void frmSplash::Unload() {
    // The QPointer turns null if the window is deleted while the nested loop runs.
    QPointer<frmSplash> w = g_splash;
    if (!w)
        return;
    // Clearing the pointer first makes a nested Unload, such as from a key press during the fade,
    // return at once.
    g_splash = nullptr;
    // The fade is a nicety: whatever goes wrong, the window still goes.
    if (w->isVisible() && g_fadeMs > 0 && QCoreApplication::instance()) {
        QPropertyAnimation fade(w, "windowOpacity");
        fade.setDuration(g_fadeMs);
        fade.setStartValue(w->windowOpacity());
        fade.setEndValue(0.0);
        QEventLoop loop;
        // Any end of the animation ends the wait: finished, or stopped
        // because the window went away under it.
        QObject::connect(&fade, &QAbstractAnimation::stateChanged, &loop,
                         [&loop](QAbstractAnimation::State now) {
                             if (now == QAbstractAnimation::Stopped)
                                 loop.quit();
                         });
        QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        fade.start();
        // The loop is entered only while the animation runs. An animation that stopped already
        // would never send the Stopped change that ends the loop.
        if (fade.state() == QAbstractAnimation::Running)
            loop.exec();
    }
    // The window may have been destroyed during the fade, and then nothing is left to hide.
    if (!w)
        return;
    w->hide();
    // Deletion is deferred because Unload is also called from this window's own key, filter and
    // reject handlers, which are still running.
    w->deleteLater();
}

void frmSplash::SetAction(const QString& text) {
    lblAction_->setText(text);
    lblAction_->adjustSize();
    // lblAction_Change: visible now, before the writer returns to the loop.
    lblAction_->repaint();
}

QString frmSplash::Action() const { return lblAction_->text(); }

void frmSplash::ShowInfo(QWidget* owner) {
    cmdOk_->show();
    SetAction(QStringLiteral("Info"));
    // An already visible window is only brought to the front and not executed a second time.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (owner) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - rect().center());
    }
    setModal(true);
    // exec returns once the dialog is hidden, for example by OK.
    exec();
}

// Any index other than 0 or 1 gives null.
QLabel* frmSplash::lblVersion(int index) const { return (index == 0 || index == 1) ? lblVersion_[index] : nullptr; }

void frmSplash::cmdOK_Click() { hide(); }

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Every key, not only Escape, accepts the event and unloads the window.
    event->accept();
    Unload();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        Unload();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape and other rejects unload the window instead of only closing it with a result.
void frmSplash::reject() { Unload(); }

void frmSplash::paintEvent(QPaintEvent*) {
    // The background picture: a dark field for the light texts, the
    // program's name, and the fixed dialog border.
    QPainter p(this);
    // The vertical gradient runs from the lighter blue at the top to the darker blue at the
    // bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0, 48, 96));
    g.setColorAt(1.0, QColor(0, 16, 40));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    p.setFont(arial(28, true));
    p.drawText(QRect(0, 40, width(), 60), Qt::AlignCenter, QStringLiteral("TOLVEX 3"));
    p.setFont(arial(10, false));
    p.drawText(QRect(0, 100, width(), 24), Qt::AlignCenter, QStringLiteral("KVZ"));
    p.setPen(QPen(QColor(192, 192, 192), 2));
    // The rectangle is inset by one pixel so the 2-pixel pen stays inside the window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
