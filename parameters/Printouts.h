#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class GridAdapter;

// The printouts of the parameter page: the global-parameter grid (one
// column per master) and the zone parameter grid (one column per chosen
// zone), in landscape through the printer module, in millimetres. Data
// columns go 15, 16 or 17 to a page; rows that do not fit above the footer
// continue on the next page; the fixed columns and the column titles are on
// every page.
namespace Printouts {

// Data columns per page for n data columns.
int ColumnsPerPage(int n);

// What one printout prints: the grid's texts and sizes and the layout's
// parameters.
struct Table {
    int fontSize = 10;            // of the grid: 10 global, 9 zones
    int fixedCols = 1;            // 1 global, 2 zones
    int dataCols = 0;             // N
    std::vector<int> colTwips;    // every column of the grid
    std::vector<int> rowTwips;    // every row (0 the header)
    std::vector<QStringList> text;  // text[row][col]
    QStringList second;           // per data column: the second upright text
    bool zones = false;           // zone printout: half advance, padded cells
    QString title1, title2;       // title around the family word ("Globale " / "-Parameter")
    QString measure;              // text measured for the height of the titles
    QString toolLine, dateLine, unitLine, pageWord;
};

// The zone range text of every master column: "[Zone 1-12]" made of the
// zones whose controller's master is the column's master; empty when none.
QStringList MasterZoneRanges();
// The group text of every zone column: "-" + group name + "-", "-" for group 0.
QStringList ZoneGroupTexts(const std::vector<int>& columnZones);

// Prints the table; the number of pages. Throws on a printer failure.
int Print(const Table& table);

// main_form.PrintGrid_GlobalParam and PrintGrid_ZonenParameter: messages,
// printer set-up, please-wait window, the error message on a failure.
void PrintGrid_GlobalParam(GridAdapter& gridParaGlob);
void PrintGrid_ZonenParameter(GridAdapter& zoneGrid, const std::vector<int>& columnZones);

}  // namespace Printouts
