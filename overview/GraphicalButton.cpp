/*
 * Builds a checkable push button without keyboard focus, placed and styled at once. It is raised
 * and grey when unchecked, sunken and darker when checked, and uses the given colour, converted by
 * touch::vbColor, for its text.
 */
#include "overview/GraphicalButton.h"

#include <QPushButton>

#include "touch/TouchUi.h"

QPushButton* GraphicalButton(QWidget* parent, const QRect& place, const QFont& font, uint32_t textColour) {
    auto* b = new QPushButton(parent);
    b->setGeometry(place);
    b->setFont(font);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    const QString colour = touch::vbColor(textColour).name();
    b->setStyleSheet(QStringLiteral("QPushButton { background: #e4e4e4; color: %1; border: 2px outset #f4f4f4; }"
                                    "QPushButton:checked { background: #b4b4b4; border: 2px inset #707070; }"
                                    "QPushButton:disabled { color: #8c8c8c; }")
                         .arg(colour));
    return b;
}
