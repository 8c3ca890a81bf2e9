#pragma once

// Creates the settings dialog's interface (once) and installs it behind
// Settings(); the dialog itself is made and loaded on first use.
void InstallSettingsDialog();
