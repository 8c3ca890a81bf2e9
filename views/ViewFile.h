#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The two files of a process view in the tool's picture folder: the bitmap
// BILDnnn.BMP and its description BILDnnn.INI, a profile file that the
// station shares with older tools and with the tool copies on removable
// drives (and that the controller model reads for the zone check). Read and
// written only through the settings engine; keys stand in the order below.
//
//   [INFO]       ANSICHT (name), SHOWTITLE ("1" titles shown)
//   [VALUE_nnn]  ZONE, X, Y, W, H, WHAT     one per value label, from 001
//   [TOUCH_nnn]  BILD, X, Y, W, H           one per touch area, from 001
namespace ViewFile {

// Defaults of a key that is missing (written back by a read).
inline constexpr const char* kDefaultX = "0";
inline constexpr const char* kDefaultW = "37";
inline constexpr const char* kDefaultH = "26";

// ---- numbers and names -------------------------------------------------------

// Exactly three decimal digits: the only form of a view number that may
// become part of a path.
bool IsViewNumber(const QString& text);
// n in three digits with leading zeros (four and more from 1000 on).
QString NumberText(int n);
// "VALUE_001", "TOUCH_012".
QString SectionName(const char* prefix, int n);

// PicsDir + "BILD" + number + ".BMP" / ".INI".
QString BitmapPath(const QString& number);
QString DescriptionPath(const QString& number);
// The shown view's number (the three characters before ".BMP" of the
// canvas's bitmap path) and its description file; empty for a path of less
// than 11 characters, which stands for no view.
QString NumberOfTag(const QString& tag);
QString DescriptionOfTag(const QString& tag);
// A description file's name in the view pattern "*BILD###.INI"
// (letter case as given).
bool IsViewDescriptionName(const QString& fileName, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The regional decimal separator the files are written with.
QChar SystemDecimalPoint();
// A single-precision number as its shortest text of at most seven
// significant digits ("12", "10.5", "0.3333333").
QString FormatSingle(double value, QChar decimalPoint = SystemDecimalPoint());
// A number as the files hold it, "." or "," as decimal separator, blanks
// around it ignored. Anything else is a type mismatch (13) raised through
// ErrPtnr::Raise; a value beyond single precision is an overflow (6).
double ParseNumber(const QString& text);
float ParseSingle(const QString& text);
// Rounded half to even into 16 bits (overflow beyond).
int16_t ParseInt16(const QString& text);
// The loose numeric test of a touch target ("005", "-1", " 2.5").
bool IsNumeric(const QString& text);

// ---- contents ----------------------------------------------------------------

struct ValueEntry {
    int16_t zone = 0;
    int16_t what = 0;
    float x = 0, y = 0, w = 37, h = 26;
};

struct TouchEntry {
    QString target;  // three digits, "-1" (none yet) or a view's name
    float x = 0, y = 0, w = 37, h = 26;
};

struct Description {
    QString name;
    int16_t showTitle = 1;
    std::vector<ValueEntry> values;
    std::vector<TouchEntry> touches;
};

// ---- reading (the caller holds a write batch on the file for the defaults
// a read writes back) -----------------------------------------------------------

// INFO: the name (never written back) and SHOWTITLE (default "1", written
// back when missing).
QString ReadName(const QString& ini);
int16_t ReadShowTitle(const QString& ini);

enum class Section { End, Skipped, Taken };
// Value section n: End when its ZONE is missing or empty, Skipped when the
// zone lies outside 1..270 (nothing else of the section is read), else Taken
// with the entry (WHAT, X, Y, W, H read in this order, defaults written back).
Section ReadValue(const QString& ini, int n, ValueEntry& entry);
// Touch section n: End when its BILD is missing or empty, else Taken.
Section ReadTouch(const QString& ini, int n, TouchEntry& entry);

// The whole file by the reading rules, in one write batch. Raises as the
// number parsers do.
Description Read(const QString& ini);

// ---- writing and comparing -----------------------------------------------------

// Replaces the description in one write batch of the settings engine (so in
// one atomic replacement of the file): every section of the old file goes,
// the new ones are written in the order above. False (and the old file as it
// was) when the write is refused.
bool Write(const QString& ini, const Description& d);

// True when the file's contents differ from d as a write would put them:
// SHOWTITLE by value (default "1", written back), the number of VALUE_ and
// TOUCH_ section names, then every key as text, exactly. A missing file is
// no difference.
bool Differs(const QString& ini, const Description& d);

}  // namespace ViewFile
