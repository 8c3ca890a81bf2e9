#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

class QFont;
class QPushButton;
class QWidget;

// The station's graphical option and check buttons: a button that stays
// pressed while it is chosen, so a touch panel shows the state at a glance.
// text colour 0x00BBGGRR.
QPushButton* GraphicalButton(QWidget* parent, const QRect& place, const QFont& font, uint32_t textColour = 0);
