/*
 * Widget that paints a held image at its top-left corner, then an optional overlay callback, and
 * turns mouse events into signals with widget-local positions.
 */
#include "trend/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace trend {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // The widget paints its own area, so Qt skips erasing the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::SetImage(const QImage& image)
{
    image_ = image;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), palette().window());
    else
        p.drawImage(0, 0, image_);
    if (overlay) overlay(p);
}

void PictureBox::mousePressEvent(QMouseEvent* e)
{
    pressed_ = true;
    emit MouseDown(e->button(), e->buttons(), e->position());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(e->buttons(), e->position()); }

void PictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(e->button(), e->position());
    // Clicked follows MouseUp only when the press happened on this widget and the release is still
    // inside it.
    if (pressed_ && rect().contains(e->position().toPoint())) emit Clicked();
    pressed_ = false;
}

}  // namespace trend
