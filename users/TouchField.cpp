#include "users/TouchField.h"

#include <QMouseEvent>

TouchField::TouchField(QWidget* parent) : QLineEdit(parent) {}

void TouchField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit touched();
}
