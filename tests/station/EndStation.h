#pragma once

// Ends a station that a test started with mMain::Main() and takes back what
// its start installed, so that the next test starts from nothing.

#include "frame/StationHooks.h"
#include "frame/MainFormApi.h"
#include "station/mMain.h"

#include <QCoreApplication>
#include <QEvent>

namespace kvztest {

inline void EndStation() {
    if (main_form())
        mMain::ProgrammEnde();
    mMain::SetProcessExit({});
    mMain::SetProgramFolder({});
    mMain::ResetForTests();
    StationHooks::Reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace kvztest
