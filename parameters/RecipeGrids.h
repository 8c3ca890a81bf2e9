#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "parameters/GridAdapter.h"

class clsKVZ_ZoneParameter;

// The two recipe grids of the parameter page: Grid_Recipe(0), the recipe
// values of the global parameters (one row each), and Grid_Recipe(1), the
// zone parameters (one row each, number and name fixed) with one column per
// zone of the zone page's choice, showing the recipe values on the recipe
// tab and the values read from the controllers on the zone-table tab.
class RecipeGrids {
public:
    // What a value cell shows.
    struct Look {
        QString text;
        uint32_t back = GridAdapter::kWhite;
        uint32_t fore = GridAdapter::kGridFore;
        bool operator==(const Look&) const = default;
    };

    static constexpr uint32_t kRed = 0x0000FF;
    static constexpr uint32_t kGrey = 0xE0E0E0;
    static constexpr uint32_t kYellow = 0x00FFFF;
    static constexpr uint32_t kWhite = 0xFFFFFF;
    static constexpr uint32_t kRecipeFore = 0x808080;  // grid text on the recipe tab
    static constexpr uint32_t kTableFore = 0x000000;   // and on the zone-table tab

    // The cell of a zone in the zone-table view (values read) and in the
    // recipe view (recipe values), coloured by how the read value compares
    // with the recipe value: red nothing read, grey not writable, yellow
    // differs, white equal or nothing to compare.
    struct CellInput {
        bool supported = true;
        bool writable = true;
        bool recipeLoaded = false;
        int16_t read = 0;
        int16_t recipe = 0;
        float divisor = 1;
    };
    static Look TableCell(const CellInput& in);
    static Look RecipeCell(const CellInput& in);
    // A value as the grids show it: whole, or divided with one decimal.
    static QString ValueText(int16_t value, float divisor);

    RecipeGrids(GridAdapter* global, GridAdapter* zones);

    // InitGrid_GlobalParam and InitGrid_ZonenParameter (InitParameterTables).
    void InitGrid_GlobalParam();
    void InitGrid_ZonenParameter();

    // Both grids for the left tab (0 recipe, 1 global, 2 zone table).
    void FillValuesParameterTable(int leftTab);
    // The zone table's visible columns anew (left tab 2 only).
    void RefreshValues_ParameterTable(int leftTab);

    // Fits the widths of the columns from firstCol to their texts; the
    // global recipe grid's width follows.
    void AutosizeTable(GridAdapter& grid, int firstCol);

    // Row heights from the height of "A" in Arial 12 on the screen.
    static int HeaderRowTwips();
    static int DataRowTwips();

    GridAdapter& global() { return *global_; }
    GridAdapter& zones() { return *zones_; }
    // The zone of each zone column (index = column).
    const std::vector<int>& ColumnZones() const { return columnZones_; }

private:
    void writeZoneColumn(int col, int zone, bool tableView, bool headerToo);

    GridAdapter* global_;
    GridAdapter* zones_;
    std::vector<int> columnZones_;
    // What each zone cell was last written from; a refresh writes a cell
    // only when its inputs changed.
    struct Row {
        std::shared_ptr<clsKVZ_ZoneParameter> param;
        std::vector<bool> supported;  // by zone, taken at the fill
    };
    std::vector<Row> rows_;
    struct Key {
        int16_t read = 0;
        int16_t recipe = 0;
        bool valid = false;
        bool tableView = false;
    };
    std::vector<Key> keys_;  // rows x columns of the last write
    int keyCols_ = 0;
};
