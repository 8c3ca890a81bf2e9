#pragma once

#include <QString>

#include <functional>

// Bringing the station from one state into another: stopping the active
// tool, starting the updater, and the delivery-state reset.
#include "frame/StationHooks.h"

namespace Functions {


// After the operator's agreement starts the updater beside the program;
// true when it was started.
bool DoUpdate();

// Deletes the chosen settings and data (service level only). The day log
// and the event database are let go of before the log folders go, and the
// tool is set up and loaded again afterwards.
void RestoreDistributionState(bool allTools, bool recipes, bool protocols, bool ports, bool users,
                              bool toolSettings, bool views);

// The folders of the tools that the delivery-state reset treats, each
// ending in "/".
QStringList DistributionToolFolders(bool allTools);

// A plain error message with one OK button, shown in the station's own
// message box (the title is not shown); tests listen here.
void SetSystemMessageHook(std::function<void(const QString& text, const QString& title)> hook);
void SystemMessage(const QString& text, const QString& title);

// How the updater is started (tests replace it); true when it runs.
void SetUpdaterStarter(std::function<bool(const QString& program)> starter);

}  // namespace Functions
