#pragma once

// Creates the views page once and installs it as Views(); the station calls
// it at start, before the main window loads.
void InstallViewsPage();
