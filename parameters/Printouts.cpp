/*
 * Lays out and prints the parameter page's grids. A grid is copied into a Table, Layout splits its
 * data columns and visible rows into pages, and printPage draws each page's title block, upright
 * column titles, rows and footer through the Drucker printer surface. Print walks the column pages
 * outermost and the row pages inside them, so every row page of one column group comes before the
 * next group. The two entry points check the grid, set up the printer and the please-wait text,
 * and fill the Table's texts. They then hand it to run, which turns any std::exception into one
 * message and a discarded document.
 */
#include "parameters/Printouts.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <exception>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/TemperatureUnit.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/GridAdapter.h"
#include "parameters/Masters.h"
#include "parameters/Pictures.h"
#include "platform/Drucker.h"

namespace Printouts {

namespace {

// Module name given to every ErrPtnr::Proc in this file.
const QString kModule = QStringLiteral("main_form");
// The family word is printed in its own face between title1 and title2.
const QString kFamilyFace = QStringLiteral("Incised901 NdIt BT");
const QString kFamilyWord = QStringLiteral("KVZ");

// Grid sizes are in twips; these convert them to the printer's millimetre scale, and whole rounds
// to the nearest millimetre so lines and columns sit on whole millimetres.
double mmX(double twips) { return Drucker::ScaleXToMM(float(twips), 1); }
double mmY(double twips) { return Drucker::ScaleYToMM(float(twips), 1); }
double whole(double mm) { return std::nearbyint(mm); }

// The date uses the system locale with a fixed dd.MM.yyyy pattern and is followed by the time; the
// cut to 16 characters keeps exactly "dd.MM.yyyy HH:mm".
QString dateLine() {
    const QDateTime now = QDateTime::currentDateTime();
    return (QLocale::system().toString(now.date(), QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
            now.toString(QStringLiteral("HH:mm")))
        .left(16);
}

// The laid-out printout: which rows and data columns each page holds.
class Layout {
public:
    // Row 0 is the header and is printed as column titles, so only rows from 1 with a height above
    // one twip are kept; rows hidden with height 0 or 1 are left out. Example: 20 data columns
    // take 15 per page, so (20-1)/15+1 = 2 column pages; with no data columns there is still one.
    explicit Layout(const Table& t) : t_(t) {
        for (int r = 1; r < int(t.text.size()); ++r)
            if (r < int(t.rowTwips.size()) && t.rowTwips[size_t(r)] > 1) rows_.push_back(r);
        perPage_ = ColumnsPerPage(t.dataCols);
        colPages_ = t.dataCols > 0 ? (t.dataCols - 1) / perPage_ + 1 : 1;
    }

    // Sets the fonts as the page does and measures where the table starts
    // and how many rows fit above the footer.
    void Measure() {
        PrinterSurface& p = Drucker::Printer();
        // These steps must match printPage exactly: the same fonts in the same order, because each
        // TextHeight depends on the font set just before it.
        double y = PrintLayout.TopLine();
        Drucker::SetPrinterFont(int16_t(t_.fontSize + 2), true, false);
        y += p.TextHeight(QStringLiteral("S"));
        Drucker::SetPrinterFont(4, true, false);
        y += p.TextHeight(QStringLiteral("S"));
        Drucker::SetPrinterFont(int16_t(t_.fontSize - 1), true, false);
        y += 2 * p.TextHeight(QStringLiteral("S"));
        Drucker::SetPrinterFont(int16_t(t_.fontSize), true, false);
        // Column titles stand upright, so their height is the width of the measured text.
        y += whole(p.TextWidth(t_.measure));
        // The same gap printPage adds below the titles, so tableTop_ is where its first row lands.
        tableTop_ = whole(y + mmY(150));
        Drucker::SetPrinterFont(int16_t(t_.fontSize - 2), false, false);
        footerTop_ = PrintLayout.BottomLine(p.ScaleHeight()) - p.TextHeight(QStringLiteral("S"));
        const double limit = footerTop_ - mmY(115);
        Drucker::SetPrinterFont(int16_t(t_.fontSize - 1), false, false);
        const double h = p.TextHeight(QStringLiteral("S"));
        rowsPerPage_ = 0;
        // Each step rounds as printPage's whole(CurrentY) does, so the count matches the rows
        // actually printed; at least one row per page is kept. Example: 40 rows at 18 per page
        // give (40+17)/18 = 3 row pages.
        for (double yy = tableTop_; yy + h <= limit; yy = std::nearbyint(yy + h)) ++rowsPerPage_;
        rowsPerPage_ = std::max(rowsPerPage_, 1);
        rowPages_ = rows_.empty() ? 1 : int((rows_.size() + size_t(rowsPerPage_) - 1) / size_t(rowsPerPage_));
    }

    // Every column page repeats all row pages: 2 column pages by 3 row pages make 6 pages.
    int Pages() const { return colPages_ * rowPages_; }
    int PerPage() const { return perPage_; }
    int ColPages() const { return colPages_; }
    int RowPages() const { return rowPages_; }
    int RowsPerPage() const { return rowsPerPage_; }
    const std::vector<int>& Rows() const { return rows_; }

private:
    const Table& t_;
    std::vector<int> rows_;
    int perPage_ = 1;
    int colPages_ = 1;
    int rowPages_ = 1;
    int rowsPerPage_ = 1;
    double tableTop_ = 0;
    double footerTop_ = 0;
};

// Any row or column outside the copied texts gives an empty cell, so short rows print blanks.
QString cell(const Table& t, int row, int col) {
    if (row < 0 || row >= int(t.text.size()) || col < 0 || col >= t.text[size_t(row)].size()) return QString();
    return t.text[size_t(row)][col];
}

// A column without a copied width counts as 0 mm.
double colMm(const Table& t, int col) {
    return col >= 0 && col < int(t.colTwips.size()) ? mmX(t.colTwips[size_t(col)]) : 0.0;
}

// The advance to the next data column: its width, or half of it (whole
// millimetres) in the zone printout.
double advance(const Table& t, int col) {
    // Example: a 23 mm zone column advances int(23)/2 = 11 mm.
    const double w = whole(colMm(t, col));
    return t.zones ? double(int(w) / 2) : w;
}

// Prints one page: grid columns firstCol..lastCol and positions firstRow..lastRow of
// layout.Rows(), numbered page / pages. The fixed columns, titles and footer repeat on every page.
void printPage(const Table& t, const Layout& layout, int firstCol, int lastCol, int firstRow, int lastRow, int page,
               int pages) {
    PrinterSurface& p = Drucker::Printer();
    const int fs = t.fontSize;
    // The current face is kept so it can be restored after the family word.
    const QString face = p.FontName();
    // Title block.
    p.CurrentX = 0;
    p.CurrentY = PrintLayout.TopLine();
    Drucker::SetPrinterFont(int16_t(fs + 2), true, false);
    double next = 0;
    if (!t.title1.isEmpty()) {
        Drucker::DruckeLinks(t.title1, false);
        next = p.TextWidth(t.title1);
    }
    // The family word follows title1 directly in its own face; CurrentX is set by hand because
    // each part is printed without a line feed.
    p.SetFontName(kFamilyFace);
    p.CurrentX = next;
    Drucker::DruckeLinks(kFamilyWord, false);
    next += p.TextWidth(kFamilyWord);
    p.SetFontName(face);
    p.CurrentX = next;
    Drucker::DruckeLinks(t.title2, true);
    Drucker::Zeilenvorschub(4);
    // Tool and date.
    Drucker::SetPrinterFont(int16_t(fs - 1), true, false);
    p.CurrentX = 0;
    Drucker::DruckeLinks(t.toolLine, false);
    Drucker::DruckeRechts(t.dateLine);
    p.Line(PrintLayout.LeftLine(), p.CurrentY, PrintLayout.RightLine(p.ScaleWidth()), p.CurrentY);
    Drucker::Zeilenvorschub();
    // Column titles, upright.
    Drucker::SetPrinterFont(int16_t(fs), true, false);
    // Data columns start after the fixed columns' total width, rounded to whole millimetres once
    // so titles and cells line up.
    double fixedEnd = 0;
    {
        double twips = 0;
        for (int c = 0; c < t.fixedCols; ++c) twips += c < int(t.colTwips.size()) ? t.colTwips[size_t(c)] : 0;
        fixedEnd = whole(mmX(twips));
    }
    // Baseline of the upright titles: one measured-text width below the current line, as Measure
    // assumed.
    const double foot = p.CurrentY + whole(p.TextWidth(t.measure));
    // The second text stands one title line beside the title (about the 90
    // pixels of the office printers the layout was made on), never on it
    // whatever the printer's resolution.
    const double beside = (fs - 2) * 25.4 / 72.0 * 1.2;
    double x = fixedEnd;
    for (int c = firstCol; c <= lastCol; ++c) {
        p.DrawUpright(PrintLayout.LeftLine() + x, foot, cell(t, 0, c), fs - 2, true);
        const int data = c - t.fixedCols;
        // second is indexed by data column, so grid column c maps to c - fixedCols.
        const QString second = data >= 0 && data < t.second.size() ? t.second[data] : QString();
        if (!second.isEmpty()) p.DrawUpright(PrintLayout.LeftLine() + x + beside, foot, second, fs - 4, true);
        x += advance(t, c);
    }
    // The table.
    p.CurrentY = whole(foot + mmY(150));
    Drucker::SetPrinterFont(int16_t(fs - 1), false, false);
    const std::vector<int>& rows = layout.Rows();
    for (int i = firstRow; i <= lastRow; ++i) {
        const int r = rows[size_t(i)];
        // Every line of the table on a whole millimetre, its cells on one line.
        p.CurrentY = whole(p.CurrentY);
        p.CurrentX = 0;
        Drucker::DruckeLinks(cell(t, r, 0), false);
        // The second fixed column (zone printout) starts after the first column's width.
        if (t.fixedCols > 1) {
            p.CurrentX = whole(colMm(t, 0));
            Drucker::DruckeLinks(cell(t, r, 1), false);
        }
        x = fixedEnd;
        for (int c = firstCol; c <= lastCol; ++c) {
            QString text = cell(t, r, c);
            // Zone values shorter than 4 characters are right-aligned in 3 places, so "7" prints
            // as "  7"; longer texts stay as they are.
            if (t.zones && text.size() < 4) text = text.rightJustified(3, QLatin1Char(' '));
            p.CurrentX = x;
            Drucker::DruckeLinks(text, false);
            x += advance(t, c);
        }
        // The rule under each row ends at the last printed column's advance less a small margin,
        // not at the page's right line.
        p.Line(PrintLayout.LeftLine(), p.CurrentY, PrintLayout.LeftLine() + x - mmX(90), p.CurrentY);
        Drucker::Zeilenvorschub();
    }
    // Footer on the bottom margin.
    Drucker::SetPrinterFont(int16_t(fs - 2), false, false);
    // The footer sits one text line above the bottom margin, with its rule at the distance Measure
    // used as the row limit.
    const double footer = PrintLayout.BottomLine(p.ScaleHeight()) - p.TextHeight(QStringLiteral("S"));
    p.Line(PrintLayout.LeftLine(), footer - mmY(115), PrintLayout.RightLine(p.ScaleWidth()), footer - mmY(115));
    p.PaintPicture(Pictures::FooterEmblem(), QRectF(PrintLayout.LeftLine(), footer, mmX(240), mmY(240)));
    p.CurrentY = footer;
    p.CurrentX = Drucker::ScaleXToMM(32, 3);
    Drucker::DruckeLinks(t.unitLine, false);
    Drucker::DruckeRechts(t.pageWord + QString::number(page) + QStringLiteral(" / ") + QString::number(pages));
}

}  // namespace

// Takes 17 per page when 17 divides n, else 16 when 16 divides it, else 15; fewer columns fit on
// one page. Examples: 34 gives 17, 32 gives 16, 20 gives 15, 10 gives 10, and 0 still gives 1 so
// it can divide.
int ColumnsPerPage(int n) {
    int per = n % 17 == 0 ? 17 : n % 16 == 0 ? 16 : 15;
    if (n < per) per = n;
    return std::max(per, 1);
}

// One text per master, in Masters::Addresses order. first and last are the lowest and highest
// zones whose controller (the device at the zone's GerAdr) reports this master, so zones of other
// masters lying between them fall inside the range; addresses outside the device table are
// skipped.
QStringList MasterZoneRanges() {
    QStringList out;
    const QList<int> masters = Masters::Addresses();
    for (int m : masters) {
        int first = 0, last = 0;
        for (int z = 1; z <= ZoneCount; ++z) {
            const int a = Zones(z).GerAdr;
            if (!DevicesTable().InBounds(a) || Devices(a).Master != m) continue;
            if (first == 0) first = z;
            last = z;
        }
        out << (first == 0 ? QString()
                           : LNG_Main::GetText(1217) + QString::number(first) + QLatin1Char('-') +
                                 QString::number(last) + QLatin1Char(']'));
    }
    return out;
}

QStringList ZoneGroupTexts(const std::vector<int>& columnZones) {
    QStringList out;
    // Columns 0 and 1 are the zone grid's fixed columns, so the texts start at column 2 to line up
    // with the data columns; a zone below 1 counts as group 0.
    for (size_t c = 2; c < columnZones.size(); ++c) {
        const int z = columnZones[c];
        const int g = z >= 1 ? Zones(z).GRUPPE() : 0;
        out << (g == 0 ? QStringLiteral("-") : QLatin1Char('-') + GroupInfos(g).name + QLatin1Char('-'));
    }
    return out;
}

int Print(const Table& t) {
    Layout layout(t);
    layout.Measure();
    const int pages = layout.Pages();
    const int per = layout.PerPage();
    const int firstData = t.fixedCols;
    const int lastData = t.fixedCols + t.dataCols - 1;
    const int rowCount = int(layout.Rows().size());
    int page = 0;
    // Page numbers count through every row page of one column group before the next group starts.
    for (int cp = 0; cp < layout.ColPages(); ++cp) {
        const int first = firstData + cp * per;
        // The last column also never passes the grid's last sized column.
        const int last = std::min(first + per - 1, std::min(lastData, int(t.colTwips.size()) - 1));
        for (int rp = 0; rp < layout.RowPages(); ++rp) {
            ++page;
            const int firstRow = rp * layout.RowsPerPage();
            // With no visible rows, lastRow is -1 and the page prints only titles and footer.
            const int lastRow = std::min(rowCount, firstRow + layout.RowsPerPage()) - 1;
            printPage(t, layout, first, last, firstRow, lastRow, page, pages);
            // No new page after the last one; EndDoc then sends the document.
            if (page < pages) Drucker::Printer().NewPage();
        }
    }
    Drucker::Printer().EndDoc();
    return pages;
}

namespace {

// Copies every column width, row height and text of the grid; dataCols is limited to the columns
// the grid has beyond the fixed ones. The date is taken here, and captions adds the label texts
// afterwards.
Table tableOf(GridAdapter& g, int fixedCols, int dataCols) {
    Table t;
    t.fixedCols = fixedCols;
    t.dataCols = std::min(dataCols, g.Cols() - fixedCols);
    for (int c = 0; c < g.Cols(); ++c) t.colTwips.push_back(g.ColWidth(c));
    for (int r = 0; r < g.Rows(); ++r) {
        t.rowTwips.push_back(g.RowHeight(r));
        QStringList row;
        for (int c = 0; c < g.Cols(); ++c) row << g.TextMatrix(r, c);
        t.text.push_back(row);
    }
    t.toolLine = QString();
    t.dateLine = dateLine();
    return t;
}

// The lines of the title block and the footer.
void captions(Table& t, int tool, int date, int unit, int page) {
    // Each line is a language text followed by its value; dateLine already holds the date from
    // tableOf, so captions must run after tableOf.
    t.toolLine = LNG_Main::GetText(tool) + ActiveToolName;
    t.dateLine = LNG_Main::GetText(date) + t.dateLine;
    t.unitLine = LNG_Main::GetText(unit) + TemperatureUnitText;
    t.pageWord = LNG_Main::GetText(page);
}

// The printout runs to its end or is discarded with one message.
void run(const Table& t, int errorText) {
    // Only std::exception is caught. The error is classified for its description, the document is
    // killed (a failure there is ignored) and the wait text cleared before the message, so the
    // please-wait window is gone when it shows.
    ModelHooks::Display& display = ModelHooks::display();
    try {
        Print(t);
    } catch (const std::exception& e) {
        int32_t number = 0;
        QString description;
        ErrPtnr::Classify(std::current_exception(), number, description);
        try {
            Drucker::Printer().KillDoc();
        } catch (...) {
        }
        display.SetWaitText(QString());
        modHinweis::ShowMsg(LNG_Main::GetText(errorText) + description, QString(), QStringLiteral("OK"), QString(), 3);
        return;
    }
    display.SetWaitText(QString());
}

}  // namespace

void PrintGrid_GlobalParam(GridAdapter& grid) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("PrintGrid_GlobalParam"));
    // With fewer than two columns there is no master column to print; the message takes the
    // printout's place.
    if (grid.Cols() < 2) {
        ep.Step(1, [&] { modHinweis::ShowMsg(LNG_Main::GetText(1209), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    bool ready = false;
    // Printing stops when the step fails (Step returns false) or the printer could not be set up.
    if (!ep.Step(2, [&] { ready = Drucker::InitPrinting(2); }) || !ready) return;
    if (!ep.Step(3, [&] { ModelHooks::display().SetWaitText(LNG_Main::GetText(1210)); })) return;
    Table t;
    if (!ep.Step(4, [&] {
            // One fixed column for the parameter names and one data column per master as the
            // driver counts them.
            t = tableOf(grid, 1, kvzAZDriver::GetMastersCount());
            t.fontSize = 10;
            t.second = MasterZoneRanges();
            t.title1 = LNG_Main::GetText(1211);
            t.title2 = LNG_Main::GetText(1213);
            t.measure = LNG_Main::GetText(1216);
            captions(t, 1214, 1215, 1218, 1219);
        })) {
        // The wait text is cleared on this way out too.
        ModelHooks::display().SetWaitText(QString());
        return;
    }
    run(t, 1220);
}

void PrintGrid_ZonenParameter(GridAdapter& grid, const std::vector<int>& columnZones) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("PrintGrid_ZonenParameter"));
    int n = 0;
    // The data columns are the zones chosen on the zone page; with none chosen a message is shown
    // instead of a printout.
    if (!ep.Step(1, [&] { n = Overview().ZoneSelection(ChoiceZonePage).Count; })) return;
    if (n == 0) {
        ep.Step(2, [&] { modHinweis::ShowMsg(LNG_Main::GetText(1221), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    bool ready = false;
    if (!ep.Step(3, [&] { ready = Drucker::InitPrinting(2); }) || !ready) return;
    if (!ep.Step(4, [&] { ModelHooks::display().SetWaitText(LNG_Main::GetText(1222)); })) return;
    // The zone grid needs its two fixed columns and one data column; otherwise the wait text is
    // cleared and nothing prints.
    if (grid.Cols() < 3) {
        ModelHooks::display().SetWaitText(QString());
        return;
    }
    Table t;
    if (!ep.Step(5, [&] {
            t = tableOf(grid, 2, n);
            t.fontSize = 9;
            t.zones = true;
            t.second = ZoneGroupTexts(columnZones);
            t.title2 = LNG_Main::GetText(1223);
            // The height of the upright titles is measured on this fixed sample title.
            t.measure = QStringLiteral("Zone 001 ");
            captions(t, 1224, 1225, 1226, 1227);
        })) {
        ModelHooks::display().SetWaitText(QString());
        return;
    }
    run(t, 1228);
}

}  // namespace Printouts
