/*
 * Draws the parameter page's small pictures with QPainter on transparent canvases instead of
 * loading them from files. Each function paints a fresh picture on every call, so nothing is
 * shared between calls. Loading and storing use one drawing whose arrow direction is the only
 * difference, and the footer emblem is a QImage where the others are QPixmaps.
 */
#include "parameters/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace Pictures {

namespace {

// A new QPixmap's contents are undefined, so the transparent fill keeps every unpainted pixel
// clear around the drawn shapes.
QPixmap blank(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QPixmap LittleLock() {
    QPixmap pm = blank(14, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the 8 x 10
    // ellipse, the shackle. The two short lines at x 3 and 11 carry it down into the body, which
    // starts at y 7.5.
    p.drawArc(QRectF(3, 1, 8, 10), 0, 180 * 16);
    p.drawLine(QPointF(3, 6), QPointF(3, 8));
    p.drawLine(QPointF(11, 6), QPointF(11, 8));
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(1.5, 7.5, 11, 8), 1.5, 1.5);
    p.setPen(QPen(Qt::black, 1.5));
    // The keyhole, a short vertical stroke through the middle of the body (x 7 of the 14-pixel
    // width).
    p.drawLine(QPointF(7, 10), QPointF(7, 13));
    return pm;
}

QPixmap RecipeIcon(bool fits) {
    QPixmap pm = blank(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet with a folded corner and lines of values.
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(26, 8);
    sheet.lineTo(26, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // These two strokes mark the fold crease where the path cut the corner from (20, 2) to (26,
    // 8).
    p.drawLine(QPointF(20, 2), QPointF(20, 8));
    p.drawLine(QPointF(20, 8), QPointF(26, 8));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // The value lines fall at y 12, 16, 20 and 24, four in all.
    for (int y = 12; y <= 24; y += 4) p.drawLine(QPointF(9, y), QPointF(23, y));
    // A green tick for a fitting recipe, a red cross for one that does not.
    p.setPen(QPen(fits ? QColor(0, 150, 0) : QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    // The mark sits over the sheet's lower right and reaches past its right edge at 26 out to 29.
    if (fits) {
        p.drawLine(QPointF(16, 22), QPointF(20, 27));
        p.drawLine(QPointF(20, 27), QPointF(29, 15));
    } else {
        p.drawLine(QPointF(18, 17), QPointF(28, 27));
        p.drawLine(QPointF(28, 17), QPointF(18, 27));
    }
    return pm;
}

namespace {

// The sheet spans x 4 to 20. When storing, the arrow starts at 29 and its head points left at 15,
// inside the sheet. When loading, it starts at 13 and its head points right at 28, outside the
// sheet.
QPixmap arrowPicture(bool intoSheet) {
    QPixmap pm = blank(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 4, 16, 24));
    p.setPen(QPen(QColor(0, 90, 200), 3, Qt::SolidLine, Qt::RoundCap));
    if (intoSheet) {  // storing: the arrow points into the sheet
        p.drawLine(QPointF(29, 16), QPointF(15, 16));
        p.drawLine(QPointF(15, 16), QPointF(20, 11));
        p.drawLine(QPointF(15, 16), QPointF(20, 21));
    } else {  // loading: out of it
        p.drawLine(QPointF(13, 16), QPointF(28, 16));
        p.drawLine(QPointF(28, 16), QPointF(23, 11));
        p.drawLine(QPointF(28, 16), QPointF(23, 21));
    }
    return pm;
}

}  // namespace

QPixmap LoadPicture() { return arrowPicture(false); }
QPixmap SavePicture() { return arrowPicture(true); }

QImage FooterEmblem() {
    // ARGB32 carries an alpha channel, so the transparent fill stays transparent around the block.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A mould block with heating zones.
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
    const QColor zones[] = {QColor(220, 60, 40), QColor(240, 150, 30), QColor(220, 60, 40)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(zones[i]);
        // The zones start at x 5, 13.5 and 22, each 6 wide, so the last one ends at 28, inside the
        // block's right edge at 30.
        p.drawRect(QRectF(5 + i * 8.5, 10, 6, 12));
    }
    return img;
}

}  // namespace Pictures
