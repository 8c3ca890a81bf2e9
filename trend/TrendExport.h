#pragma once

#include "trend/TrendModel.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The spreadsheet export of the shown trend: one time column and one column
// per line, one row per point that holds a value, on a removable drive.
namespace trend {

// The root ("/" at its end) of the first removable drive a file can be made
// in; empty when there is none.
QString FindExportDrive();
// "<root>/YYYYMMDD-HHMM.xls".
QString ExportFileName(const QString& root, const QDateTime& now);
// The column title of a line: zone name and " W", " X" or " Y".
QString LineTitle(const TrendLine& line);
// A point's time as the sheet shows it.
QString PointTimeText(double t);

// Writes the sheet of the model's lines; pump lets queued input through now
// and then. False with the reason when the file could not be made or written.
bool WriteTrendSheet(const TrendModel& m, const QString& path, QString* error,
                     const std::function<void()>& pump = {});

}  // namespace trend
