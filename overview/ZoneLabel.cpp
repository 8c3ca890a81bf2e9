/*
 * Paints the label: an optional fill, an optional one-pixel border, and a single-line caption in
 * the stored font and colour, clipped inside the border when asked. A left press on the label
 * becomes the pressed signal, and a release over it becomes clicked.
 */
#include "overview/ZoneLabel.h"

#include <QMouseEvent>
#include <QPainter>

#include "touch/TouchUi.h"

ZoneLabel::ZoneLabel(QWidget* parent) : QWidget(parent), font_(touch::screenFont(QStringLiteral("Arial"), 8.25)) {
    // The widget is not declared opaque, so Qt paints the parent behind it. A transparent label
    // that skips the fill relies on this.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ZoneLabel::setCaption(const QString& text) {
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

void ZoneLabel::setForeColor(uint32_t colour) {
    if (colour == fore_)
        return;
    fore_ = colour;
    update();
}

void ZoneLabel::setBackColor(uint32_t colour) {
    if (colour == back_)
        return;
    back_ = colour;
    update();
}

void ZoneLabel::setBold(bool on) {
    if (on == font_.bold())
        return;
    font_.setBold(on);
    update();
}

void ZoneLabel::setFontSize(double points) {
    if (points == font_.pointSizeF())
        return;
    font_.setPointSizeF(points);
    update();
}

void ZoneLabel::setTextFont(const QFont& font) {
    // Unlike the other setters, this one always stores and repaints, even for an equal font.
    font_ = font;
    update();
}

void ZoneLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (!transparent_)
        p.fillRect(r, touch::vbColor(back_, palette()));
    if (border_) {
        p.setPen(QColor(64, 64, 64));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (caption_.isEmpty())
        return;
    p.setFont(font_);
    p.setPen(touch::vbColor(fore_, palette()));
    // With a border the text area shrinks by one pixel on each side, so text and clipping stay
    // inside the frame.
    const QRect inner = border_ ? r.adjusted(1, 1, -1, -1) : r;
    if (clip_)
        p.setClipRect(inner);
    p.drawText(inner, int(align_) | Qt::TextSingleLine, caption_);
}

void ZoneLabel::mousePressEvent(QMouseEvent* event) {
    // A press with another button clears pressed_, so its release can never count as a click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
    if (pressed_)
        emit pressed();
}

void ZoneLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release with the release point still inside the label.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}
