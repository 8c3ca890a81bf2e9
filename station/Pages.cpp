#include "station/Pages.h"

#include "alarms/Install.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/OverviewApi.h"
#include "mainwindow/SettingsApi.h"
#include "mainwindow/ToolsApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/TrendApi.h"
#include "mainwindow/ViewsApi.h"
#include "overview/Install.h"
#include "parameters/Install.h"
#include "settings/Install.h"
#include "tools/Install.h"
#include "trend/Install.h"
#include "views/Install.h"

namespace Station {

// A page a test installed itself (a recording stand-in) is kept.
void InstallPages() {
    if (!PageSlot<OverviewApi>::Installed())
        InstallOverviewPage();
    if (!PageSlot<ViewsApi>::Installed())
        InstallViewsPage();
    if (!PageSlot<TrendApi>::Installed())
        InstallTrendPage();
    if (!PageSlot<ParametersApi>::Installed())
        InstallParametersPage();
    if (!PageSlot<AlarmsApi>::Installed())
        InstallAlarmsPages();
    // The settings dialog takes the tools page and the trend's options page
    // when it is built: those first.
    if (!PageSlot<ToolsApi>::Installed())
        InstallToolsPage();
    if (!PageSlot<SettingsApi>::Installed())
        InstallSettingsDialog();
}

}  // namespace Station
