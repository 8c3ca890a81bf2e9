/*
 * Fills the parameter page's two recipe grids through GridAdapter: the global grid has one row per
 * global parameter, and the zone grid has a fixed number and name per zone parameter plus one
 * column per zone chosen on the zone page. The InitGrid methods set each grid's shape and fixed
 * texts and must run before a fill, because the fill and writeZoneColumn walk the rows_ list that
 * InitGrid_ZonenParameter builds. A fill records each column's zone in columnZones_ and resets
 * keys_, a rows-by-columns cache of what each cell was last drawn from. writeZoneColumn checks
 * that cache, so RefreshValues_ParameterTable rewrites only the cells whose inputs changed. Text
 * and colours come from the static TableCell and RecipeCell.
 */
#include "parameters/RecipeGrids.h"

#include <QFontMetrics>
#include <QTableWidget>

#include <cmath>

#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "mainwindow/OverviewApi.h"
#include "touch/TouchUi.h"

using ModelNumbers::NoValue;

namespace {

const QString kModule = QStringLiteral("main_form");

// Pixel height of a line of Arial 12 on the screen; the row heights scale it and convert it to
// twips at 15 twips per pixel.
int heightOfA() { return QFontMetrics(touch::screenFont(QStringLiteral("Arial"), 12)).height(); }

QFont gridFont() { return touch::screenFont(QStringLiteral("Arial"), 9); }

}  // namespace

// A divisor of 0 is treated like 1 so it never divides by zero; with divisor 10, value 235 is
// formatted from 23.5 by Format0_0.
QString RecipeGrids::ValueText(int16_t value, float divisor) {
    if (divisor == 1.0f || divisor == 0.0f) return QString::number(value);
    return ModelNumbers::Format0_0(float(value) / divisor);
}

// The checks run in order, so a missing read value is red even when the cell is not writable.
// Yellow needs a loaded recipe file, a recipe value and a difference. For example, read 120 with
// recipe 125 on a writable cell after a load shows "120" on yellow.
RecipeGrids::Look RecipeGrids::TableCell(const CellInput& in) {
    if (!in.supported) return {QStringLiteral("N/A"), kWhite, GridAdapter::kInactiveCaption};
    Look look;
    look.fore = kTableFore;
    look.text = in.read == NoValue ? QString() : ValueText(in.read, in.divisor);
    if (in.read == NoValue)
        look.back = kRed;
    else if (!in.writable)
        look.back = kGrey;
    else if (!in.recipeLoaded || in.recipe == NoValue || in.recipe == in.read)
        look.back = kWhite;
    else
        look.back = kYellow;
    return look;
}

// Unlike TableCell this does not ask whether a recipe file is loaded, and it keeps the default
// text colour. A writable cell without a recipe value stays empty.
RecipeGrids::Look RecipeGrids::RecipeCell(const CellInput& in) {
    if (!in.supported) return {QStringLiteral("N/A"), kWhite, GridAdapter::kGridFore};
    Look look;
    if (!in.writable) {
        look.text = QStringLiteral("N/A");
    } else if (in.recipe != NoValue) {
        look.text = ValueText(in.recipe, in.divisor);
    }
    if (in.read == NoValue)
        look.back = kRed;
    else if (!in.writable)
        look.back = kGrey;
    else if (in.recipe == NoValue || in.recipe == in.read)
        look.back = kWhite;
    else
        look.back = kYellow;
    return look;
}

RecipeGrids::RecipeGrids(GridAdapter* global, GridAdapter* zones) : global_(global), zones_(zones) {}

// For example, a height of 19 px gives round(1.2*19*15) = 342 twips for the header and
// round(1.4*19*15) = 399 for a data row.
int RecipeGrids::HeaderRowTwips() { return int(std::lround(1.2 * heightOfA() * 15)); }
int RecipeGrids::DataRowTwips() { return int(std::lround(1.4 * heightOfA() * 15)); }

void RecipeGrids::InitGrid_GlobalParam() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitGrid_GlobalParam"));
    GridAdapter& g = *global_;
    // Each step returns early when ErrPtnr reports it as failed, so later steps, including turning
    // drawing back on, are skipped.
    if (!ep.Step(1, [&] {
            g.SetRedraw(false);
            g.SetShape(GlobParameters().Count() + 1, 2, 1);
            g.SetFont(gridFont());
        }))
        return;
    if (!ep.Step(2, [&] {
            g.SetRowHeight(0, HeaderRowTwips());
            const int h = DataRowTwips();
            int r = 1;
            for (const auto& p : GlobParameters()) {
                g.SetRowHeight(r, h);
                // The name goes in column 0; the fill writes the value into column 1 of the same
                // row.
                g.SetText(r, 0, p->paramname);
                ++r;
            }
        }))
        return;
    ep.Step(3, [&] { g.SetRedraw(true); });
}

void RecipeGrids::InitGrid_ZonenParameter() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitGrid_ZonenParameter"));
    GridAdapter& g = *zones_;
    if (!ep.Step(1, [&] {
            g.SetRedraw(false);
            g.SetFont(gridFont());
            g.SetShape(ZoneParameters().Count() + 1, 2, 2);
            g.SetColAlign(1, GridAdapter::AlignLeft);
            g.SetColAlign(0, GridAdapter::AlignCenter);
            // rows_ is rebuilt below in ZoneParameters order, so rows_[i] is grid row i+1. With
            // keyCols_ at 0, writeZoneColumn writes only headers until the next fill sizes the
            // cache.
            rows_.clear();
            keys_.clear();
            keyCols_ = 0;
            columnZones_.clear();  // the columns come back with the next fill
        }))
        return;
    if (!ep.Step(2, [&] {
            g.SetRowHeight(0, HeaderRowTwips());
            const int h = DataRowTwips();
            int r = 1;
            for (const auto& p : ZoneParameters()) {
                g.SetText(r, 0, QString::number(p->paramnr));
                g.SetRowHeight(r, h);
                g.SetText(r, 1, p->paramname);
                rows_.push_back({p, {}});
                ++r;
            }
        }))
        return;
    ep.Step(3, [&] { g.SetRedraw(true); });
}

void RecipeGrids::writeZoneColumn(int col, int zone, bool tableView, bool headerToo) {
    GridAdapter& g = *zones_;
    clsKVZ_Zone& z = Zones(zone);
    if (headerToo) {
        const clsGroupInfo& group = GroupInfos(z.GRUPPE());
        g.SetText(0, col, z.ZoneName);
        g.SetBack(0, col, uint32_t(group.Farbe));
        g.SetFore(0, col, uint32_t(group.Textfarbe));
    }
    const ZoneValueRecord& record = z.Record();
    // The guard returns when the column lies outside the cache or the cache was not sized since
    // the last init; only the header is then written.
    if (col >= keyCols_ || keys_.size() < rows_.size() * size_t(keyCols_)) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int r = int(i) + 1;
        Row& row = rows_[i];
        clsKVZ_ZoneParameter& p = *row.param;
        // Parameter numbers above 35 show 0 as their read value instead of indexing record.P.
        const int16_t read = p.paramnr <= 35 ? record.P[p.paramnr] : int16_t(0);
        // A recipe value exists only for writable parameters and zones 1..AnzZones; otherwise
        // NoValue.
        const int16_t recipe = p.writable && zone <= p.AnzZones() ? p.RzpVal(zone) : NoValue;
        Key& k = keys_[i * size_t(keyCols_) + size_t(col)];
        // tableView is part of the key, so switching between the recipe and zone-table views
        // rewrites every cell even when the values are the same.
        if (k.valid && k.read == read && k.recipe == recipe && k.tableView == tableView) continue;
        k = {read, recipe, true, tableView};
        // Zones beyond the size taken at the fill are added as unsupported, so their cells show
        // N/A.
        if (size_t(zone) >= row.supported.size()) row.supported.resize(size_t(zone) + 1, false);
        CellInput in;
        in.supported = row.supported[size_t(zone)];
        in.writable = p.writable;
        in.recipeLoaded = !p.RecipeFile().isEmpty();
        in.read = read;
        in.recipe = recipe;
        in.divisor = p.DivFktr;
        const Look look = tableView ? TableCell(in) : RecipeCell(in);
        g.SetAlign(r, col, GridAdapter::AlignRight);
        g.SetFore(r, col, look.fore);
        g.SetBack(r, col, look.back);
        g.SetText(r, col, look.text);
    }
}

void RecipeGrids::FillValuesParameterTable(int leftTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("FillValuesParameterTable"));
    // Tabs 0 and 1 also fill the global grid. The zone grid is filled on every tab and shows read
    // values on any tab except 0.
    if (leftTab == 0 || leftTab == 1) {
        GridAdapter& g = *global_;
        if (!ep.Step(1, [&] {
                g.SetRedraw(false);
                const DeviceTable& table = DevicesTable();
                for (int m = table.LBound(); m <= table.UBound(); ++m) {
                    if (!kvzAZDriver::IsMaster(m)) continue;
                    // Each master writes the same cells: the colours are those
                    // of the master with the highest bus address.
                    int r = 1;
                    for (const auto& p : GlobParameters()) {
                        const uint32_t colour =
                            m <= p->AnzMasters() ? uint32_t(p->GetCellcolor(int16_t(m))) : kWhite;
                        g.SetBack(r, 1, colour);
                        g.SetText(r, 1, p->RzpVal == NoValue ? QString() : QString::number(p->RzpVal));
                        ++r;
                    }
                }
                g.SetRedraw(true);
                AutosizeTable(g, 0);
            }))
            return;
    }
    GridAdapter& g = *zones_;
    const bool tableView = leftTab != 0;
    if (!ep.Step(2, [&] {
            g.SetRedraw(false);
            const ZoneChoice& choice = Overview().ZoneSelection(ChoiceZonePage);
            // Two fixed columns (number and name) plus one column per chosen zone.
            g.SetCols(choice.Count + 2);
            // The fixed columns keep zone 0, which the refresh skips.
            columnZones_.assign(size_t(g.Cols()), 0);
            keyCols_ = g.Cols();
            // All keys become invalid, so step 3 writes every cell.
            keys_.assign(rows_.size() * size_t(keyCols_), Key());
            // Which zones have each parameter, taken once per fill.
            for (Row& row : rows_) {
                // Indexed by zone number, so slot 0 is unused, and zones above AnzZones stay
                // unsupported.
                row.supported.assign(size_t(KvzModel::MaxZones) + 1, false);
                for (int z = 1; z <= std::min<int>(row.param->AnzZones(), KvzModel::MaxZones); ++z)
                    row.supported[size_t(z)] = row.param->IsSupported(z);
            }
            g.SetForeColor(tableView ? kTableFore : kRecipeFore);
        }))
        return;
    if (!ep.Step(3, [&] {
            int col = 2;
            // Chosen zones fill the columns in ascending zone order from column 2; the loop stops
            // when the columns run out.
            for (int z = 1; z <= ZoneCount && col < g.Cols(); ++z) {
                if (!Overview().ZoneSelection(ChoiceZonePage).IsSelected(z)) continue;
                columnZones_[size_t(col)] = z;
                writeZoneColumn(col, z, tableView, true);
                ++col;
            }
        }))
        return;
    ep.Step(4, [&] {
        AutosizeTable(g, 0);
        g.SetRedraw(true);
    });
}

void RecipeGrids::RefreshValues_ParameterTable(int leftTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues_ParameterTable"));
    if (leftTab != 2) return;
    GridAdapter& g = *zones_;
    ep.Step(1, [&] {
        // Only the columns the last fill made, and of those only the ones in
        // view. The pass lets no events through, so the table is drawn once
        // afterwards with the cells it changed; switching the table's drawing
        // off and on around it would repaint the whole table twice a second.
        for (int col = g.FixedCols(); col < g.Cols() && size_t(col) < columnZones_.size(); ++col) {
            const int z = columnZones_[size_t(col)];
            // Fixed columns, which carry zone 0, stale zones and hidden columns are skipped.
            if (z < 1 || z > ZoneCount || !g.ColIsVisible(col)) continue;
            writeZoneColumn(col, z, true, false);
        }
    });
}

void RecipeGrids::AutosizeTable(GridAdapter& grid, int firstCol) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("AutosizeTable"));
    ep.Step(1, [&] {
        // A padding of 6 pixels expressed in twips (90).
        const int pad = 6 * 15;
        for (int c = firstCol; c < grid.Cols(); ++c) {
            int w = 10;
            for (int r = 0; r < grid.Rows(); ++r) {
                const int t = grid.TextWidthPx(grid.TextMatrix(r, c));
                // The width starts at 10 px and becomes the widest text plus 4 px. For example, a
                // widest text of 50 px gives 54*15 + 90 = 900 twips.
                if (t > w) w = t + 4;
            }
            grid.SetColWidth(c, w * 15 + pad);
        }
        // Only the global grid's widget follows its columns: for example, 3000 twips of columns
        // plus 300 become 220 pixels.
        if (&grid == global_) grid.table()->resize(int(std::lround((grid.TotalWidth() + 300) / 15.0)), grid.table()->height());
    });
}
