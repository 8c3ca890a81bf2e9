#pragma once

namespace Station {
// Creates the pages of the main window and installs their interfaces, before
// the main window loads (its load calls them).
void InstallPages();
}  // namespace Station
