/*
 * Draws a column of tabs and keeps track of the selected one. tabRect is the only place that maps
 * a tab to its rectangle, so painting and mousePressEvent always agree on where each tab lies.
 * Every change of selection goes through SetTab, whether it comes from a press or from code. Each
 * setter that changes what is shown calls update, so the next paintEvent redraws the whole strip
 * from tabs_.
 */
#include "mainwindow/VerticalTabStrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// A count below 1 still gives one tab, so Tabs() is never zero and tabRect never divides by zero.
VerticalTabStrip::VerticalTabStrip(int count, Side pageSide, QWidget* parent)
    : QWidget(parent), tabs_(size_t(std::max(count, 1))), side_(pageSide) {
    // The painting leaves gaps between the tabs and beside unselected ones, so the widget is not
    // opaque and what lies behind it shows there.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VerticalTabStrip::SetTab(int tab) {
    // Out-of-range indices and the current tab are ignored, so tabClicked only follows a real
    // change.
    if (tab < 0 || tab >= Tabs() || tab == current_)
        return;
    const int previous = current_;
    // current_ is set before the signal, so a handler already reads the new Tab().
    current_ = tab;
    update();
    emit tabClicked(previous);
}

QString VerticalTabStrip::Caption(int tab) const {
    return tab >= 0 && tab < Tabs() ? tabs_[size_t(tab)].caption : QString();
}

void VerticalTabStrip::SetCaption(int tab, const QString& caption) {
    if (tab < 0 || tab >= Tabs() || tabs_[size_t(tab)].caption == caption)
        return;
    tabs_[size_t(tab)].caption = caption;
    update();
}

void VerticalTabStrip::SetPicture(int tab, const QPixmap& picture, const QPixmap& disabled) {
    if (tab < 0 || tab >= Tabs())
        return;
    tabs_[size_t(tab)].picture = picture;
    tabs_[size_t(tab)].disabled = disabled;
    update();
}

void VerticalTabStrip::SetTabLength(int pixels) {
    // A negative length becomes 0, which shares the height out among the tabs.
    tabLength_ = std::max(pixels, 0);
    update();
}

QRect VerticalTabStrip::tabRect(int tab) const {
    if (tabLength_ > 0)
        return QRect(0, tab * tabLength_, width(), tabLength_);
    const int n = Tabs();
    // Each edge is rounded down on its own, so the remainder is spread and the last tab ends at
    // the bottom: with height 100 and 3 tabs the tabs run 0–33, 33–66 and 66–100.
    const int top = height() * tab / n;
    const int bottom = height() * (tab + 1) / n;
    return QRect(0, top, width(), bottom - top);
}

void VerticalTabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const bool pageOnLeft = side_ == Side::PageLeft;
    for (int t = 0; t < Tabs(); ++t) {
        // One pixel is left free above and below each tab.
        QRect r = tabRect(t).adjusted(0, 1, 0, -1);
        const bool selected = t == current_;
        // The selected tab joins its page; the others stand back a little.
        if (!selected)
            r = pageOnLeft ? r.adjusted(0, 0, -3, 0) : r.adjusted(3, 0, 0, 0);
        p.fillRect(r, selected ? face : face.darker(108));
        // The top edge is light and the bottom edge dark. Of the two sides only the one away from
        // the page is drawn, which leaves the page side open.
        p.setPen(light);
        p.drawLine(r.topLeft(), r.topRight());
        if (!pageOnLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        if (pageOnLeft)
            p.drawLine(r.topRight(), r.bottomRight());
        const TabData& d = tabs_[size_t(t)];
        // The disabled picture is used only while the widget is disabled and one was given.
        const QPixmap& pic = isEnabled() || d.disabled.isNull() ? d.picture : d.disabled;
        QRect content = r.adjusted(2, 2, -2, -2);
        if (!pic.isNull()) {
            // With a caption the picture gets the upper two thirds of the content (60 of 90
            // pixels), and the text goes below it.
            const int h = d.caption.isEmpty() ? content.height() : content.height() * 2 / 3;
            const QRect place(content.left(), content.top(), content.width(), h);
            QRect target(QPoint(0, 0), pic.size());
            target.moveCenter(place.center());
            p.drawPixmap(target, pic);
            content.setTop(place.bottom());
        }
        if (!d.caption.isEmpty()) {
            p.setPen(isEnabled() ? pal.color(QPalette::ButtonText) : dark);
            p.save();
            // Written upwards, as on the side tabs of the original screens.
            p.translate(content.center());
            p.rotate(pageOnLeft ? -90 : 90);
            // After the turn the content's height is the text line's length, so the box has width
            // and height swapped and is centred on the origin.
            const QRect turned(-content.height() / 2, -content.width() / 2, content.height(), content.width());
            p.drawText(turned, Qt::AlignCenter | Qt::TextWordWrap, d.caption);
            p.restore();
        }
    }
}

void VerticalTabStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The first tab whose full rectangle, gaps included, holds the point is chosen; a press below
    // the last tab does nothing.
    for (int t = 0; t < Tabs(); ++t)
        if (tabRect(t).contains(event->position().toPoint())) {
            SetTab(t);
            return;
        }
}

void VerticalTabStrip::changeEvent(QEvent* event) {
    // Enabling or disabling changes pictures and text colour, so the strip is repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
