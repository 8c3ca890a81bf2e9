/*
 * Turns the dialogs' Windows-style look values into Qt ones: font names become their Liberation
 * counterparts, and 0x00BBGGRR numbers become QColor and back.
 */
#include "touch/TouchUi.h"

namespace touch {

QFont screenFont(const QString& family, double points, bool bold, bool italic) {
  QString f = family;
  const QString lower = family.toLower();
  // Names are matched case-insensitively; any other family is used as given.
  if (lower == "arial" || lower == "microsoft sans serif" || lower == "ms sans serif" || lower == "tahoma")
    f = QStringLiteral("Liberation Sans");
  else if (lower == "times new roman")
    f = QStringLiteral("Liberation Serif");
  else if (lower == "courier new")
    f = QStringLiteral("Liberation Mono");
  QFont font(f);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

QColor vbColor(uint32_t value, const QPalette& palette) {
  if (value & 0x80000000u) {
    // With the top bit set, the low byte picks a palette role, and an unlisted index falls back to
    // the window colour. For example, kButtonFace gives the palette's Button colour.
    switch (value & 0xFFu) {
      case 0x05: return palette.color(QPalette::Base);         // window background
      case 0x08: return palette.color(QPalette::Text);         // window text
      case 0x0D: return palette.color(QPalette::Highlight);
      case 0x0E: return palette.color(QPalette::HighlightedText);
      case 0x0F: return palette.color(QPalette::Button);       // button face
      case 0x10: return palette.color(QPalette::Dark);         // button shadow
      case 0x11: return palette.color(QPalette::PlaceholderText);  // grey text
      case 0x12: return palette.color(QPalette::ButtonText);
      case 0x14: return palette.color(QPalette::Light);        // button highlight
      case 0x17: return palette.color(QPalette::ToolTipText);
      case 0x18: return palette.color(QPalette::ToolTipBase);  // info background
      default: return palette.color(QPalette::Window);
    }
  }
  // Example 0x00FF8000: red 0x00, green 0x80, blue 0xFF; bits 24..30 are ignored.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t toVbColor(const QColor& c) {
  // Alpha is dropped and the top bit stays clear, so vbColor gives back the same opaque colour.
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

}  // namespace touch
