#include "touch/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "frame/ToolPaths.h"
#include "frame/ErrPtnr.h"
#include "frame/StringFunctions.h"
#include "platform/Dateisystem.h"
#include "platform/Drucker.h"
#include "platform/Volumes.h"

namespace Screenshot {

namespace {

QString harmlessName(const QString& name) {
  if (name.isEmpty() || Dateisystem::IsValidFileName(name)) return name;
  QString out;
  for (QChar c : name)
    out += (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar('_') : c;
  if (out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
  return out;
}

// The number a name holds after its first "(": leading digits, a fraction
// rounded; 0 when there are none.
int64_t numberAfterParen(const QString& name) {
  const int open = int(name.indexOf(QLatin1Char('(')));
  if (open < 0) return -1;
  int i = open + 1;
  QString digits;
  while (i < name.size() && name.at(i).isDigit() && name.at(i).unicode() < 128) digits += name.at(i++);
  if (i < name.size() && name.at(i) == QLatin1Char('.')) {
    QString frac = QStringLiteral(".");
    ++i;
    while (i < name.size() && name.at(i).isDigit() && name.at(i).unicode() < 128) frac += name.at(i++);
    if (frac.size() > 1) digits += frac;
  }
  if (digits.isEmpty()) return 0;
  const double v = digits.toDouble();
  return int64_t(std::min(std::nearbyint(v), 2.0e9));
}

Grabber& grabber() {
  static Grabber g;
  return g;
}

// The current printer surface of the platform's printer output.
class SurfacePicturePrinter : public PicturePrinter {
 public:
  double dotsPerInch() const override { return Drucker::Printer().DotsPerInch(); }
  void paintPicture(const QImage& picture, const QRectF& millimetres) override {
    Drucker::Printer().PaintPicture(picture, millimetres);
  }
};

PicturePrinter*& installedPrinter() {
  static PicturePrinter* p = nullptr;
  return p;
}

}  // namespace

QString BaseName(const QString& toolName, const QDate& day) {
  return StringFunctions::Sprintf(QStringLiteral("[*] Screenshot [YYYYMMDD]"), harmlessName(toolName), day);
}

int NextNumber(const QStringList& names, const QString& baseName) {
  int64_t largest = 0;
  for (const QString& n : names) {
    if (!n.startsWith(baseName, Qt::CaseInsensitive) || !n.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
      continue;
    // Read after the base name: a tool named "Form (3)" must not lend its
    // number to every picture, which would then overwrite the last one.
    largest = std::max(largest, numberAfterParen(n.mid(baseName.size())));
  }
  return int(largest + 1);
}

int NextNumber(const QString& folder, const QString& baseName) {
  // Listed as "*.jpg" and compared by hand: the tool's name is no pattern.
  QString f = folder;
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return NextNumber(Dateisystem::AllFiles(f + QStringLiteral("*.jpg")), baseName);
}

QString FileName(const QString& baseName, int number) {
  return StringFunctions::Sprintf(QStringLiteral("[*] ([*]).jpg"), baseName, number);
}

QString FindTargetFolder(const std::function<void(const QString&)>& checking) {
  for (const Volume& v : Volumes::List()) {
    if (v.kind != VolumeKind::Removable) continue;
    QString root = v.root;
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    if (checking) checking(root);
    if (Dateisystem::IsDirWritable(root))
      return Dateisystem::CreateSavePath(root + QStringLiteral("Tolvex 2/Screenshots/"));
  }
  return {};
}

QString ActiveToolName() { return ::ActiveToolName; }

Placement PrintPlacement(double A, double B, double w, double h, double leftLine, double currentY) {
  Placement p;
  if (w <= 0 || h <= 0) return p;
  // The smaller ratio, so that the picture fits both ways; at most 4 times.
  p.factor = std::min({A / w, B / h, 4.0});
  const double pw = w * p.factor;
  const double ph = h * p.factor;
  const double x = double(int64_t(std::nearbyint(A - pw)) / 2) + leftLine;
  const double y = currentY + double(int64_t(std::nearbyint(B - ph)) / 2);
  p.rect = QRectF(x, y, pw, ph);
  return p;
}

void SetGrabber(Grabber g) { grabber() = std::move(g); }

QImage GrabScreen(const QSize& screenSize) {
  if (grabber()) return grabber()(screenSize);
  QImage image;
  if (QScreen* s = QGuiApplication::primaryScreen()) image = s->grabWindow(0).toImage();
  if (!image.isNull() && image.size() == screenSize) return image;
  // The display server gives no copy of the screen (Wayland): the program's
  // own windows, each at its place.
  image = QImage(screenSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowOpacity() == 0) continue;
    p.drawPixmap(w->geometry().topLeft(), w->grab());
  }
  return image;
}

PicturePrinter& CurrentPicturePrinter() {
  static SurfacePicturePrinter none;
  return installedPrinter() ? *installedPrinter() : none;
}

void SetPicturePrinter(PicturePrinter* printer) { installedPrinter() = printer; }

}  // namespace Screenshot
