#include "parameters/Install.h"

#include "devices/ModelHooks.h"
#include "parameters/ParameterPage.h"

void InstallParametersPage() {
    static ParameterPage* page = nullptr;
    if (!page) page = new ParameterPage();
    SetParameters(page);

    // The model calls up into the page after each check of the description
    // files; hooks installed by others stay.
    ModelHooks::MainWindow hooks = ModelHooks::mainWindow();
    hooks.InitParameterTables = [] { Parameters().InitParameterTables(); };
    hooks.LoadGlobalParameter = [] { Parameters().LoadGlobalParameter(); };
    // The tuning frame is the faceplate's: a hook installed for it before
    // runs as well.
    hooks.ZonePageControls = [before = hooks.ZonePageControls](bool boostStdby, bool tuning, bool restart) {
        page->ZonePageControls(boostStdby, tuning, restart);
        if (before) before(boostStdby, tuning, restart);
    };
    ModelHooks::SetMainWindow(hooks);
}
