#pragma once

// The real station under a page's tests: the bus library of the build loaded
// once per suite, the simulator as a process of its own, the station's tool
// procedures (link kvz_station), a recording main window and every message
// answered by script.

#include "support/RecordingHost.h"
#include "support/StationSupport.h"

#include "devices/Identify.h"
#include "devices/OnlineMode.h"
#include "frame/MessageDispatcher.h"
#include "frame/StationHooks.h"
#include "station/ActiveTool.h"

#include <memory>
#include <vector>

namespace kvztest {

class PageStation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        App();
        library = new DlBusLibrary();
        ASSERT_TRUE(library->Load(BuildBin() + "/libKVZ485.so")) << library->ErrorText().toStdString();
    }
    static void TearDownTestSuite() {
        SetBus(nullptr);
        delete library;
        library = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(library, nullptr);
        ResetProgramState();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
        bus.SetInner(library);
        SetBus(&bus);
        host = std::make_unique<RecordingHost>();
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) { sent.push_back({msg, int(w), int(l)}); });
        Station::InstallHooks();
    }
    void TearDown() override {
        library->KVZ485_EnableCyclicScan(0);
        library->KVZ485_FileLogging(0);
        library->KVZ485_SetOnlineEx(1, 30, 0);
        library->KVZ485_SetSlavePortEx(0, 0, 0, 0, 0, 0);
        kvzDatabase::Reset();
        Messages().Unsubscribe(&listener);
        host.reset();
        SetBus(nullptr);
        StationHooks::Reset();
        IsOnline = 0;
        sim.reset();
    }

    // The simulator (default: 270 zones on 18 controllers) with the library
    // pointed at it.
    void Simulate(const QByteArray& config = {}) {
        QStringList args;
        if (!config.isEmpty()) {
            const QString file = dirs.work + "/sim.ini";
            ASSERT_TRUE(WriteAll(file, config));
            args << "--config" << file;
        }
        sim = std::make_unique<SimulatorProcess>();
        ASSERT_TRUE(sim->Start(args));
        // The library keeps its simulator port once open: another port type
        // first lets it go, so that it binds in this test's runtime folder.
        library->KVZ485_SetMasterPortEx(250, 0, 9600, 60, 0);
        ASSERT_EQ(library->KVZ485_SetMasterPortEx(0, 3, 0, 60, 2), 1);
    }

    // The active tool's folders, online with the controllers identified.
    void GoOnline() {
        Functions::SetActiveToolDirectorys();
        IsOnline = 255;
        Functions::IdentifyKVZ();
        Functions::LoadActiveTool();
        QCoreApplication::processEvents();
    }

    struct Msg {
        int32_t msg;
        int w, l;
        bool operator==(const Msg&) const = default;
    };
    // The four refresh messages in the order they were sent.
    std::vector<int32_t> Refreshes() const {
        std::vector<int32_t> out;
        for (const Msg& m : sent)
            if (m.msg == MsgGroupUse || m.msg == MsgZoneNames || m.msg == MsgGroupNames || m.msg == MsgGroupColors)
                out.push_back(m.msg);
        return out;
    }

    static inline DlBusLibrary* library = nullptr;
    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<SimulatorProcess> sim;
    QObject listener;
    std::vector<Msg> sent;
};

}  // namespace kvztest
