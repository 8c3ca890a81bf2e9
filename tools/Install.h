#pragma once

// Creates the tools page (once) and installs it behind Tools().
void InstallToolsPage();
