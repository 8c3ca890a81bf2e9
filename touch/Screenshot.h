#pragma once
// What the screenshot window decides without a window: the file name and its
// running number, the removable volume that receives the file, and where the
// picture stands on the printed page.
#include <QDate>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

namespace Screenshot {

// "<tool> Screenshot YYYYMMDD"; a tool name that could leave the folder is
// made harmless first.
QString BaseName(const QString& toolName, const QDate& day);

// One more than the largest number in "(n)" after the base name among the
// names; 1 when there is none. Names of other bases are ignored.
int NextNumber(const QStringList& names, const QString& baseName);
// The same for the JPEG files in the folder.
int NextNumber(const QString& folder, const QString& baseName);

// "<base> (<n>).jpg"
QString FileName(const QString& baseName, int number);

// The first removable volume, in mount-point order, that can be written:
// its folder "Tolvex 2/Screenshots/" (created). checking is told each root
// before it is tried. Empty when there is none.
QString FindTargetFolder(const std::function<void(const QString& root)>& checking = {});

// The active tool's name.
QString ActiveToolName();

// The printed picture: space A x B (mm) below the header, the picture's
// natural size w x h (mm), the left layout line and the current line.
struct Placement {
  double factor = 0;
  QRectF rect;  // millimetres on the printable area
};
Placement PrintPlacement(double A, double B, double w, double h, double leftLine, double currentY);

// The screen as a picture. By default the display server's copy of the
// screen; where it cannot give one, the program's own visible windows drawn
// at their places. Tests install their own.
using Grabber = std::function<QImage(const QSize& screenSize)>;
void SetGrabber(Grabber grabber);
QImage GrabScreen(const QSize& screenSize);

// The printer's side of the print path that the printer surface does not
// offer: its resolution and a stretched copy of a picture (halftone).
class PicturePrinter {
 public:
  virtual ~PicturePrinter() = default;
  virtual double dotsPerInch() const = 0;
  virtual void paintPicture(const QImage& picture, const QRectF& millimetres) = 0;
};
PicturePrinter& CurrentPicturePrinter();
void SetPicturePrinter(PicturePrinter* printer);  // not owned; nullptr restores the default

}  // namespace Screenshot
