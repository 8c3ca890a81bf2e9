#include "frame/CaptionLine.h"

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {

const char* const kLineName = "captionLine";
const char* const kClientName = "captionClient";
const char* const kAttached = "kvzCaptionLine";
constexpr int kPad = 6;

QFont captionFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(10);
    f.setBold(true);
    return f;
}

// The line itself: white on the dark blue of an active title bar.
class Line final : public QWidget {
public:
    explicit Line(QWidget* window) : QWidget(window)
    {
        setObjectName(QLatin1String(kLineName));
        setFont(captionFont());
    }

    QString shownText() const
    {
        return fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, std::max(0, width() - 2 * kPad));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x0A, 0x24, 0x6A));
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(kPad, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownText());
    }
};

// What a window carries once it has its line: the line, the client area that
// holds the window's own controls (none for a window with a layout, which
// gets a top margin), and the window's height as the station last set it.
class Attachment final : public QObject {
public:
    // The line at the window's top, the window's controls below it.
    explicit Attachment(QWidget* window) : QObject(window), window_(window)
    {
        window_->setProperty(kAttached, true);
        line_ = new Line(window_);
        if (window_->layout()) {
            QMargins m = window_->contentsMargins();
            m.setTop(m.top() + CaptionLine::Height);
            window_->setContentsMargins(m);
            // A layout window without a size of its own takes it from its
            // layout, margin included, when it is shown.
            if (window_->testAttribute(Qt::WA_Resized))
                grow(window_->height());
        } else {
            client_ = new QWidget(window_);
            client_->setObjectName(QLatin1String(kClientName));
            const QObjectList kids = window_->children();
            for (QObject* o : kids)
                if (o->isWidgetType() && o != line_ && o != client_)
                    adopt(static_cast<QWidget*>(o));
            grow(window_->height());
        }
        // Still centred where it was placed for its old height. A dialog
        // that nobody has placed yet (polished early, while it is built) is
        // centred by Qt when it shows, with its new height.
        if (!window_->isVisible() && window_->testAttribute(Qt::WA_Moved)) {
            const QScreen* screen = window_->screen();
            const int top = screen ? screen->geometry().top() : 0;
            window_->move(window_->x(), std::max(top, window_->y() - CaptionLine::Height / 2));
        }
        place();
        window_->installEventFilter(this);
    }

    // A line at a place of the window's choosing; the window keeps its size.
    Attachment(QWidget* window, const QRect& place) : QObject(window), window_(window), embedded_(true)
    {
        window_->setProperty(kAttached, true);
        line_ = new Line(window_);
        line_->setGeometry(place);
        line_->raise();
        window_->installEventFilter(this);
    }

    QWidget* line() const { return line_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            line_->update();
            break;
        case QEvent::Resize:
            if (!embedded_ && !adjusting_) {
                if (window_->isVisible()) {
                    // An open window that sizes itself may do so in steps
                    // (a fixed height is a minimum, then a maximum): it is
                    // grown once it has done.
                    place();
                    if (!regrowPending_) {
                        regrowPending_ = true;
                        QMetaObject::invokeMethod(this, [this] { regrow(); }, Qt::QueuedConnection);
                    }
                } else {
                    // On its way to the screen (the size it gave itself while
                    // hidden): grown before it shows.
                    regrow();
                }
            }
            break;
        case QEvent::ChildAdded:
            if (client_) {
                // Adopted once it is built and placed: a control made later
                // belongs below the line like those made before.
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child != line_ && child != client_ && child->isWidgetType()) {
                    QPointer<QObject> later(child);
                    QMetaObject::invokeMethod(
                        this,
                        [this, later] {
                            if (later && later->parent() == window_)
                                adopt(static_cast<QWidget*>(later.data()));
                        },
                        Qt::QueuedConnection);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void adopt(QWidget* child)
    {
        if (child->isWindow())
            return;
        const QRect g = child->geometry();
        const bool hidden = child->isHidden();
        child->setParent(client_);
        child->setGeometry(g);
        if (!hidden)
            child->show();
    }

    // A size the window gave itself is the size of its client area.
    void regrow()
    {
        regrowPending_ = false;
        const int h = window_->height();
        const bool fixed = window_->minimumHeight() == window_->maximumHeight();
        if (h != expected_ && (client_ || fixed))
            grow(h);
        place();
    }

    void grow(int clientHeight)
    {
        adjusting_ = true;
        expected_ = clientHeight + CaptionLine::Height;
        if (window_->minimumHeight() == window_->maximumHeight())
            window_->setFixedHeight(expected_);
        else
            window_->resize(window_->width(), expected_);
        adjusting_ = false;
    }

    void place()
    {
        line_->setGeometry(0, 0, window_->width(), CaptionLine::Height);
        if (client_)
            client_->setGeometry(0, CaptionLine::Height, window_->width(), window_->height() - CaptionLine::Height);
        line_->raise();
    }

    QWidget* window_;
    Line* line_ = nullptr;
    QWidget* client_ = nullptr;
    bool embedded_ = false;
    bool adjusting_ = false;
    bool regrowPending_ = false;
    int expected_ = -1;
};

bool wantsLine(const QWidget* w)
{
    if (!w->isWindow() || !qobject_cast<const QDialog*>(w) || w->property(kAttached).toBool())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    const Qt::WindowFlags f = w->windowFlags();
    if (f & Qt::FramelessWindowHint)
        return false;
    return !(f & Qt::CustomizeWindowHint) || (f & Qt::WindowTitleHint);
}

class Installer final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (wantsLine(w))
                new Attachment(w);
        }
        return false;
    }
};

QPointer<Installer> g_installer;

}  // namespace

namespace CaptionLine {

void Install()
{
    if (g_installer || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    g_installer = new Installer;
    g_installer->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_installer);
}

QWidget* Embed(QWidget* window, const QRect& place)
{
    if (QWidget* line = Of(window))
        return line;
    return (new Attachment(window, place))->line();
}

QWidget* Of(const QWidget* window)
{
    return window ? window->findChild<QWidget*>(QLatin1String(kLineName), Qt::FindDirectChildrenOnly) : nullptr;
}

QString ShownText(const QWidget* window)
{
    const auto* line = dynamic_cast<const Line*>(Of(window));
    return line ? line->shownText() : QString();
}

}  // namespace CaptionLine
