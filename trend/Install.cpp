/*
 * Creates the trend page on the first call only and installs it on each call.
 */
#include "trend/Install.h"

#include "trend/TrendPage.h"

void InstallTrendPage()
{
    static trend::TrendPage* page = nullptr;
    if (!page) page = new trend::TrendPage();
    SetTrend(page);
}
