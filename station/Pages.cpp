#include "station/Pages.h"

#include "overview/Install.h"

namespace Station {

void InstallPages() {
    InstallOverviewPage();
}

}  // namespace Station
