/*
 * Each call moves every slider that needs it straight to its target and reports whether any move
 * was larger than 4 twips, so the caller keeps ticking while it gets true. MainMenu walks from the
 * last icon to the first, so each shown icon's left edge is found from the one to its right;
 * ToolMenu walks in index order, stacking upward from the canvas's bottom.
 */
#include "views/SlideSteps.h"

#include <cstdlib>

namespace SlideSteps {

namespace {

// Moves the slider by d; true when that was a real move (more than 4 twips).
bool step(Slider& s, int d, bool hideAtEnd) {
    if (std::abs(d) > 4) {
        s.pos += d;
        return true;
    }
    if (d != 0) {
        s.pos += d;
        if (hideAtEnd)
            s.visible = false;
    }
    return false;
}

}  // namespace

bool MainMenu(std::vector<Slider>& icons, int frameWidth, int mainWidth) {
    // With frameWidth 10000 and widths of 600, the last shown icon's left edge is 10000 - 255 -
    // 160 - 600 = 8985, and the next one's is 8225.
    int x = frameWidth - 255;
    bool moving = false;
    for (int i = int(icons.size()) - 1; i >= 0; --i) {
        Slider& s = icons[size_t(i)];
        if (s.flag) {
            s.visible = true;
            x = x - 160 - s.extent;
            moving = step(s, x - s.pos, false) || moving;
        } else if (s.visible) {
            moving = step(s, mainWidth - s.pos, true) || moving;
        }
        s.enabled = s.flag;
    }
    return moving;
}

bool ToolMenu(std::vector<Slider>& icons, int canvasTop, int canvasHeight, int mainHeight) {
    int y = canvasTop + canvasHeight - 100;
    if (y > 9500)
        y = 9500;
    bool moving = false;
    for (Slider& s : icons) {
        if (s.flag) {
            s.visible = true;
            y = y - 400 - s.extent;
            moving = step(s, y - s.pos, false) || moving;
        } else if (s.visible) {
            moving = step(s, mainHeight - s.pos, true) || moving;
        }
    }
    return moving;
}

int PictureLeft(int frameWidth, int canvasWidth, bool editMode) {
    return (frameWidth - canvasWidth + (editMode ? 1300 : 0)) / 2;
}

}  // namespace SlideSteps
