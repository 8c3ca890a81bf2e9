/*
 * Draws the program's icons with QPainter into transparent square pixmaps of any size. Each
 * picture is described once on a 32-unit grid, which begin scales to the requested size. Tab picks
 * one of eight tab pictures by index; when disabled, it draws in grey ink, then greys and
 * half-fades every pixel. Lock, Watchdog and Search draw single pictures. An unknown tab index
 * gives a blank transparent pixmap.
 */
#include "mainwindow/MainIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QPixmap canvas(int size) {
    QPixmap pm(size, size);
    // A new QPixmap's contents are undefined, and the pictures leave much of the square undrawn,
    // so it is cleared to transparent first.
    pm.fill(Qt::transparent);
    return pm;
}

// Every picture is drawn on a grid of 32 units.
void begin(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    // Example: size 22 scales by 0.6875, so the 32-unit square fills 22 pixels and pen widths
    // shrink in proportion.
    p.scale(size / 32.0, size / 32.0);
}

void drawOverview(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    // Nine tiles in row order on a 9.5-unit pitch; the centre one (index 4) takes the ink colour,
    // so it turns grey when disabled.
    const QColor tiles[] = {QColor(0x40, 0x80, 0xFF), QColor(0x40, 0xC0, 0x40), QColor(0xE0, 0xE0, 0xE0),
                            QColor(0xFF, 0xC0, 0x40), c, QColor(0x40, 0xC0, 0x40),
                            QColor(0xE0, 0xE0, 0xE0), QColor(0x40, 0x80, 0xFF), QColor(0xFF, 0x60, 0x60)};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            p.setBrush(tiles[r * 3 + k]);
            p.drawRoundedRect(QRectF(3 + k * 9.5, 3 + r * 9.5, 8, 8), 1.5, 1.5);
        }
}

void drawViews(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 2));
    p.setBrush(QColor(0xD0, 0xE8, 0xFF));
    p.drawRect(QRectF(3, 6, 26, 20));
    QPainterPath hills;
    hills.moveTo(4, 25);
    hills.lineTo(12, 14);
    hills.lineTo(18, 21);
    hills.lineTo(22, 17);
    hills.lineTo(28, 25);
    hills.closeSubpath();
    // The hills and the sun are filled without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0xA0, 0x40));
    p.drawPath(hills);
    p.setBrush(QColor(0xFF, 0xC0, 0x00));
    p.drawEllipse(QPointF(23, 11), 2.5, 2.5);
}

void drawTrend(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 2));
    p.drawLine(QPointF(4, 4), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(29, 28));
    p.setPen(QPen(QColor(0xE0, 0x30, 0x30), 2.2));
    const QPointF a[] = {{6, 22}, {11, 15}, {15, 19}, {20, 9}, {24, 13}, {28, 6}};
    p.drawPolyline(a, 6);
    p.setPen(QPen(QColor(0x30, 0x60, 0xE0), 1.6, Qt::DashLine));
    p.drawLine(QPointF(6, 12), QPointF(28, 12));
}

void drawAlarms(QPainter& p, const QColor& c) {
    QPainterPath tri;
    tri.moveTo(16, 3);
    tri.lineTo(30, 28);
    tri.lineTo(2, 28);
    tri.closeSubpath();
    p.setPen(QPen(c, 1.5));
    p.setBrush(QColor(0xFF, 0xD0, 0x20));
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1, 1);
    p.drawEllipse(QPointF(16, 24.5), 1.8, 1.8);
}

void drawParameters(QPainter& p, const QColor& c) {
    for (int i = 0; i < 3; ++i) {
        const double y = 7 + i * 9;
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(4, y), QPointF(28, y));
        // Knob positions on the three rails: 20, 10 and 16 units.
        const double x = i == 0 ? 20 : i == 1 ? 10 : 16;
        p.setPen(QPen(c, 1.2));
        p.setBrush(QColor(0x50, 0x90, 0xE0));
        p.drawRoundedRect(QRectF(x - 3, y - 4, 6, 8), 1.5, 1.5);
    }
}

void drawZoneConfig(QPainter& p, const QColor& c) {
    const QColor groups[] = {QColor(0xFF, 0x80, 0x00), QColor(0x00, 0x40, 0x40), QColor(0x00, 0xFF, 0x40),
                             QColor(0xFF, 0xFF, 0x00)};
    p.setPen(QPen(c, 1));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            // (r/2)*2+(k/2) maps the 4x4 cells to four 2x2 blocks of one colour each; for example,
            // cell r=3, k=1 gives index 2.
            p.setBrush(groups[(r / 2) * 2 + (k / 2)]);
            p.drawRect(QRectF(3 + k * 6.5, 3 + r * 6.5, 6, 6));
        }
    p.setPen(QPen(c, 2));
    p.drawLine(QPointF(20, 30), QPointF(30, 20));
}

void drawDiagnosis(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 4, 22, 26), 2, 2);
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(QRectF(11, 2, 10, 4));
    p.setPen(QPen(QColor(0x20, 0xA0, 0x20), 2.2));
    for (int i = 0; i < 3; ++i) {
        const double y = 12 + i * 6;
        p.drawLine(QPointF(8, y), QPointF(10, y + 2));
        p.drawLine(QPointF(10, y + 2), QPointF(13, y - 1.5));
    }
    p.setPen(QPen(c, 1.5));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(15, 12.5 + i * 6), QPointF(24, 12.5 + i * 6));
}

void drawSettings(QPainter& p, const QColor& c) {
    QPainterPath gear;
    const QPointF m(16, 16);
    const int teeth = 8;
    // Sixteen arcs alternating between radius 13.5 and 10 make eight teeth; segment i spans pi/8
    // centred on i*pi/8.
    for (int i = 0; i < teeth * 2; ++i) {
        const double r = (i % 2 == 0) ? 13.5 : 10;
        const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0(m.x() + r * qCos(a0), m.y() + r * qSin(a0));
        const QPointF p1(m.x() + r * qCos(a1), m.y() + r * qSin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(m, 4.5, 4.5);
    // Odd-even filling turns the inner circle into a hole through the gear.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(c, 1));
    p.setBrush(QColor(0x90, 0x98, 0xA8));
    p.drawPath(gear);
}

}  // namespace

namespace MainIcons {

QPixmap Tab(int tab, int size, bool enabled) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    begin(p, size);
    const QColor ink = enabled ? QColor(0x30, 0x30, 0x30) : QColor(0xA0, 0xA0, 0xA0);
    // The indices follow the main tab order; for example, 3 draws the alarm triangle and 6 the
    // diagnosis clipboard.
    switch (tab) {
    case 0: drawOverview(p, ink); break;
    case 1: drawViews(p, ink); break;
    case 2: drawTrend(p, ink); break;
    case 3: drawAlarms(p, ink); break;
    case 4: drawParameters(p, ink); break;
    case 5: drawZoneConfig(p, ink); break;
    case 6: drawDiagnosis(p, ink); break;
    case 7: drawSettings(p, ink); break;
    default: break;
    }
    // The painter has to finish before the pixmap is converted to an image.
    p.end();
    if (!enabled) {
        // Converted to ARGB32 so each pixel can be rewritten as its grey value at half its alpha,
        // which makes a disabled icon look grey and faded.
        QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb v = img.pixel(x, y);
                const int g = qGray(v);
                img.setPixel(x, y, qRgba(g, g, g, qAlpha(v) / 2));
            }
        pm = QPixmap::fromImage(img);
    }
    return pm;
}

QPixmap Lock(int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    begin(p, size);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 3));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the shackle.
    p.drawArc(QRectF(9, 3, 14, 18), 0, 180 * 16);
    p.drawLine(QPointF(9, 12), QPointF(9, 15));
    p.drawLine(QPointF(23, 12), QPointF(23, 15));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xE0, 0xB0, 0x20));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 2, 2);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawEllipse(QPointF(16, 21), 2, 2);
    return pm;
}

QPixmap Watchdog(int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    begin(p, size);
    p.setPen(QPen(QColor(0x80, 0x00, 0x00), 2));
    p.setBrush(QColor(0xFF, 0x60, 0x40));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3));
    // Two white hands from the centre, one pointing up and one to the lower right.
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
    return pm;
}

QPixmap Search(int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    begin(p, size);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.setBrush(QColor(0xC8, 0xE4, 0xFF));
    p.drawEllipse(QRectF(4, 4, 17, 17));
    // A round cap gives the magnifier's handle a rounded end.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    return pm;
}

}  // namespace MainIcons
