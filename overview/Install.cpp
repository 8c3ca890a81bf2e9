#include "overview/Install.h"

#include "mainwindow/OverviewApi.h"
#include "overview/OverviewModule.h"

void InstallOverviewPage() {
    // Lives as long as the program: the main window's pages refer to it.
    static OverviewModule* module = nullptr;
    if (!module)
        module = new OverviewModule();
    SetOverview(module);
}
