#pragma once

#include <vector>

// One tick of the views page's slide animations, as pure functions of the
// places and flags (twips of the page). Each element goes in one step to
// its target; a step of more than 4 twips reports a move, so the timer runs
// one more tick, which then normally finds nothing left to do.
namespace SlideSteps {

struct Slider {
    bool flag = false;     // toolbar: shown flag; trash: offered (enabled)
    bool visible = false;
    bool enabled = false;  // toolbar only: follows the flag
    int pos = 0;           // toolbar: left edge; trash: top edge
    int extent = 600;      // toolbar: width; trash: height
};

// Toolbar icons, index order: shown icons right-aligned in a row ending 415
// twips left of the frame's right edge, 160 twips apart; the others move
// out to the main window's width, where they are hidden.
bool MainMenu(std::vector<Slider>& icons, int frameWidth, int mainWidth);

// Trash icons: the offered ones stack upward from 500 twips above the
// canvas's bottom edge (at most 9100 down), 400 twips apart; the others
// move down to the main window's height, where they are hidden.
bool ToolMenu(std::vector<Slider>& icons, int canvasTop, int canvasHeight, int mainHeight);

// The canvas's left edge: centred in the frame, 650 twips right of the
// centre in edit mode.
int PictureLeft(int frameWidth, int canvasWidth, bool editMode);

}  // namespace SlideSteps
