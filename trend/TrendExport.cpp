/*
 * Builds a spreadsheet of the trend lines and finds where to save it. FindExportDrive and
 * ExportFileName choose the folder and the file name. WriteTrendSheet then fills one time column
 * and one column per line, using LineTitle for the column headers and PointTimeText for the time
 * cells. Both WriteTrendSheet loops walk the points from the newest to the oldest and skip the
 * same unused points, so values stay level with their times.
 */
#include "trend/TrendExport.h"

#include "devices/Model.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "platform/Dateisystem.h"
#include "trend/ExcelFile.h"

#include <QLocale>

#include <vector>

namespace trend {

QString FindExportDrive()
{
    // Takes the first drive that has drive type 2 and a writable root. Drive order is whatever
    // LogicalDrives returns.
    for (const QString& root : Dateisystem::LogicalDrives()) {
        if (Dateisystem::GetDriveType(root) != 2) continue;
        QString folder = root;
        // Adds a slash so that the returned root always ends in "/", as callers expect.
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        if (Dateisystem::IsDirWritable(folder)) return folder;
    }
    return {};
}

QString ExportFileName(const QString& root, const QDateTime& now)
{
    // Trailing slashes are stripped but a lone "/" is kept, so the pattern's own "/" is not
    // doubled. For example, "E:/" becomes "E:".
    QString r = root;
    while (r.size() > 1 && r.endsWith(QLatin1Char('/'))) r.chop(1);
    return StringFunctions::Sprintf(QStringLiteral("[*]/[YYYYMMDD-HHMM].xls"), r, now);
}

QString LineTitle(const TrendLine& line)
{
    // A zone number outside 1..MaxLines gives an empty name, so the title is just the kind suffix.
    QString name = line.Zone >= 1 && line.Zone <= MaxLines ? Zones(line.Zone).ZoneName : QString();
    switch (line.Kind) {
    case KindSetpoint: return name + QStringLiteral(" W");
    case KindActual: return name + QStringLiteral(" X");
    case KindOutput: return name + QStringLiteral(" Y");
    default: return name;
    }
}

QString PointTimeText(double t)
{
    // t is an OLE-style day number. The date uses the system's short format, and the time always
    // uses 24-hour HH:mm:ss.
    const QDateTime dt = DateTimeFromOa(t);
    const QLocale locale = QLocale::system();
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

bool WriteTrendSheet(const TrendModel& m, const QString& path, QString* error, const std::function<void()>& pump)
{
    ExcelFile xls;
    if (xls.CreateExelFile(path) != 0) {
        if (error) *error = xls.ErrorString();
        return false;
    }
    xls.PrintGridLines(false);
    xls.SetMargin(ExcelFile::TopMargin, 1.5);
    xls.SetMargin(ExcelFile::LeftMargin, 1.5);
    xls.SetMargin(ExcelFile::RightMargin, 1.5);
    xls.SetMargin(ExcelFile::BottomMargin, 1.5);
    xls.SetDefaultRowHeight(14);
    xls.SetFont(QStringLiteral("Arial"), 10, 0);
    xls.SetFont(QStringLiteral("Arial"), 10, 1);
    xls.SetFont(QStringLiteral("Arial"), 10, 5);
    xls.SetFont(QStringLiteral("Courier"), 16, 3);
    xls.SetColumnWidth(1, 1, 18);
    // Header cell at row 1, column 1. Data rows start at row 2.
    xls.WriteValue(ExcelFile::ValueLabel, 64, 66, 0, 1, 1, LNG_Main::GetText(1273));

    const int N = m.TrendPointCount;
    // A point gets a row when any line has a value there.
    std::vector<bool> used(size_t(N) + 1, false);
    int32_t U = 0;
    // First pass: U becomes the number of data rows, which the second pass needs to place rows
    // counted from the newest point.
    for (int p = N; p >= 1; --p) {
        for (int i = 1; i <= m.TrendLineCount; ++i)
            if (m.TrendLines[size_t(i)].Values[size_t(p)] != NoValue) {
                used[size_t(p)] = true;
                ++U;
                break;
            }
    }
    // t starts at the window's end and drops by one point's length in days for every point, used
    // or not, so each row keeps its true time. For example, at 6 s per point each step subtracts
    // 6/86400.
    double t = m.TrendEnd;
    int32_t k = 0;
    for (int p = N; p >= 1; --p) {
        if (used[size_t(p)]) {
            // Rows are numbered backwards from U+1, so the newest used point lands on the last row
            // and the oldest on row 2. With U = 3, the rows are 4, 3 and 2.
            xls.WriteValue(ExcelFile::ValueLabel, 0, 1, 0, U + 1 - k, 1, PointTimeText(t));
            ++k;
        }
        t -= double(m.TrendSecPerPoint) / 86400.0;
    }
    for (int L = 1; L <= m.TrendLineCount; ++L) {
        const TrendLine& line = m.TrendLines[size_t(L)];
        // Line L goes in column 1+L, with its title in row 1.
        xls.WriteValue(ExcelFile::ValueLabel, 64, 66, 0, 1, 1 + L, LineTitle(line));
        k = 0;
        for (int p = N; p >= 1; --p) {
            if (!used[size_t(p)]) continue;
            // pump runs once per written cell slot, so long exports stay responsive.
            if (pump) pump();
            const int16_t v = line.Values[size_t(p)];
            // A missing value leaves the cell empty, but k still advances, keeping the rows level
            // with the time column.
            if (v != NoValue) xls.WriteValue(ExcelFile::ValueNumber, 0, 3, 0, U + 1 - k, 1 + L, v);
            ++k;
        }
    }
    xls.InsertHorizPageBreak(10);
    xls.InsertHorizPageBreak(20);
    // An error in any earlier write is caught here too, through Failed().
    if (xls.CloseFile() != 0 || xls.Failed()) {
        if (error) *error = xls.ErrorString();
        return false;
    }
    return true;
}

}  // namespace trend
