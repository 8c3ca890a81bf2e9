#pragma once

// Creates the overview's pages (once) and installs them behind Overview().
void InstallOverviewPage();
