#pragma once

// The real station under a page's tests: the live bus of the tests' support,
// the station's tool procedures (link kvz_station) and a recording main
// window.

#include "support/RecordingHost.h"
#include "support/LiveBus.h"

#include "frame/StationHooks.h"
#include "station/ActiveTool.h"

#include <memory>
#include <vector>

namespace kvztest {

class PageStation : public LiveBusTest {
protected:
    void SetUp() override {
        LiveBusTest::SetUp();
        ToolSettingsIni.clear();  // until a tool is active
        host = std::make_unique<RecordingHost>();
        Station::InstallHooks();
    }
    void TearDown() override {
        library->KVZ485_SetSlavePortEx(0, 0, 0, 0, 0, 0);
        kvzDatabase::Reset();
        host.reset();
        LiveBusTest::TearDown();
        StationHooks::Reset();
        sim.reset();
    }

    // The active tool's folders, online with the controllers identified.
    void GoOnline() {
        Functions::SetActiveToolDirectorys();
        IsOnline = 255;
        Functions::IdentifyKVZ();
        Functions::LoadActiveTool();
        QCoreApplication::processEvents();
    }

    // The four refresh messages in the order they were sent.
    std::vector<int32_t> Refreshes() const {
        std::vector<int32_t> out;
        for (const Msg& m : sent)
            if (m.msg == MsgGroupUse || m.msg == MsgZoneNames || m.msg == MsgGroupNames || m.msg == MsgGroupColors)
                out.push_back(m.msg);
        return out;
    }

    std::unique_ptr<RecordingHost> host;
};

}  // namespace kvztest
