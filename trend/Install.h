#pragma once

// Creates the trend page (once) and installs it as the main window's trend
// interface, Trend().
void InstallTrendPage();
