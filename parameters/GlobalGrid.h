#pragma once

#include <QString>

#include <functional>

#include "parameters/GridAdapter.h"

// gridParaGlob of the global-parameter tab: one column per master controller
// ("Schrank 1", ...), first one row per global parameter, then one per
// information value (type number, zone count, protocol version, version,
// ...). The information values are asked once when the grid is built; the
// global values are read on the tab's refresh (Aktualisize_gridParaGlob)
// and written by touching a row (gridParaGlob_Click). The lock picture marks
// the rows the current login may not change (LevelCheck_gridParaGlob).
class GlobalGrid {
public:
    static constexpr uint32_t kGreen = 0x00FF00;  // acknowledged, for 0.6 s
    static constexpr uint32_t kRed = 0x0000FF;    // not acknowledged, for 0.6 s
    static constexpr uint32_t kGrey = 0xE0E0E0;
    static constexpr uint32_t kYellow = 0x00FFFF;

    struct Hooks {
        std::function<int()> leftTab;          // tabLeftMenuParameter.Tab
        std::function<int()> mainTab;          // tabMain.Tab
        std::function<void()> compareRecipes;  // after a value was written
        std::function<void()> placeGrid;       // fills frameContent(1)
    };

    GlobalGrid(GridAdapter* grid, Hooks hooks);

    // LoadGlobalParameter: builds the grid, then asks the information values.
    void LoadGlobalParameter();
    void Init_gridParaGlob();
    void Receive_KVZ_INfoParam();
    // A touch on a row: keypad, level check, the value to every master that
    // supports the parameter.
    void gridParaGlob_Click(int row, int col);
    // Reads every global parameter from every master into the grid.
    void Aktualisize_gridParaGlob();
    // The lock picture on the rows the login may not change.
    void LevelCheck_gridParaGlob();

    // "3.80" for 380, "3.05" for 305, "0.00" for 0.
    static QString VersionForm(int value);
    // The text of an information cell of the master at the bus address;
    // ask sends a bus text and returns the answer as the ask path folds it.
    static QString InfoCellText(const QString& cmd, int address, const std::function<QString(const QString&)>& ask);

    GridAdapter& grid() { return *grid_; }

private:
    GridAdapter* grid_;
    Hooks hooks_;
    bool clickBusy_ = false;
    bool refreshing_ = false;
};
