#pragma once

// Creates the parameter page once and installs it as Parameters(); hooks the
// controller model's calls (the recipe grids, the global-parameter grid and
// the zone page's optional controls after each description-file check).
void InstallParametersPage();
