/*
 * Implements a vertical tab strip. The constructor makes count empty captions, tabRect splits the
 * height among them, paintEvent draws each tab from the palette, and mousePressEvent turns a press
 * into setCurrent. In this file setCurrent is the only place the current tab changes and the only
 * emitter of tabChanged.
 */
#include "overview/VerticalTabs.h"

#include <QMouseEvent>
#include <QPainter>

#include "touch/TouchUi.h"

VerticalTabs::VerticalTabs(int count, bool rotated, QWidget* parent) : QWidget(parent), rotated_(rotated) {
    // The caption list's size is the tab count, so it must be filled here; setCaption never adds
    // tabs.
    for (int i = 0; i < count; ++i)
        captions_ << QString();
    // Rotated strips use the smaller 8.25-point bold font.
    setFont(touch::screenFont(QStringLiteral("Arial"), rotated ? 8.25 : 9.75, true));
}

void VerticalTabs::setCurrent(int tab) {
    // Out-of-range tabs and reselecting the shown tab are ignored, so tabChanged fires only on a
    // real change.
    if (tab < 0 || tab >= count() || tab == current_)
        return;
    const int previous = current_;
    current_ = tab;
    update();
    // The signal carries the tab that was left; the new one is read through current().
    emit tabChanged(previous);
}

void VerticalTabs::setCaption(int tab, const QString& text) {
    if (tab < 0 || tab >= count() || captions_[tab] == text)
        return;
    captions_[tab] = text;
    update();
}

QRect VerticalTabs::tabRect(int tab) const {
    // With zero tabs the division is skipped, which avoids dividing by zero.
    const int h = count() > 0 ? height() / count() : height();
    // The last tab takes the remainder. With height 100 and 3 tabs, h is 33, the tabs start at 0,
    // 33 and 66, and the last one is 34 high.
    return QRect(0, tab * h, width(), tab == count() - 1 ? height() - tab * h : h);
}

void VerticalTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    for (int i = 0; i < count(); ++i) {
        // Shrinking by one pixel keeps drawRect's right and bottom edges inside the tab.
        const QRect r = tabRect(i).adjusted(0, 0, -1, -1);
        const bool on = i == current_;
        p.fillRect(r, on ? pal.color(QPalette::Light) : pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r);
        if (on) {
            // The shown tab opens towards its page.
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.topRight(), r.bottomRight());
        }
        p.setPen(pal.color(QPalette::ButtonText));
        // A strip too narrow for its captions writes them upwards too.
        if (rotated_ || width() < 60) {
            p.save();
            // Moving the origin to the bottom-left corner and rotating by -90 degrees makes the
            // text run upwards. The text box therefore swaps width and height.
            p.translate(r.left(), r.bottom());
            p.rotate(-90);
            p.drawText(QRect(0, 0, r.height(), r.width()), Qt::AlignCenter | Qt::TextWordWrap, captions_[i]);
            p.restore();
        } else {
            p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, captions_[i]);
        }
    }
}

void VerticalTabs::mousePressEvent(QMouseEvent* event) {
    // The first tab containing the press wins. A press outside every tab changes nothing but is
    // still accepted.
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(event->position().toPoint())) {
            setCurrent(i);
            break;
        }
    event->accept();
}
