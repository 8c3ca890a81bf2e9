#pragma once
// Small look helpers of the touch dialogs: the screens were laid out in twips
// with Windows fonts and 0x00BBGGRR colours.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <cstdint>

namespace touch {

constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel.
constexpr int px(int twips) { return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int twips(int pixels) { return pixels * kTwipsPerPixel; }
inline QRect rectTw(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

// The screens name Windows fonts; their metric twins stand in for them.
QFont screenFont(const QString& family, double points, bool bold = false, bool italic = false);

// A 0x00BBGGRR colour; a value with the top bit set names a system colour.
QColor vbColor(uint32_t value, const QPalette& palette = QPalette());
// The inverse for plain colours (the system colours are not recovered).
uint32_t toVbColor(const QColor& colour);

constexpr uint32_t kButtonFace = 0x8000000Fu;
constexpr uint32_t kButtonText = 0x80000012u;
constexpr uint32_t kInfoBackground = 0x80000018u;

}  // namespace touch
