#pragma once

// The real bus library of the build, loaded once per suite, in front of the
// controller simulator as a process of its own: what the tests of the
// identification, the start and the pages against live controllers share.
// Every bus call goes through a recording bus; every message the dispatcher
// sends and every program end is kept.

#include "support/StationSupport.h"

#include "devices/Identify.h"
#include "devices/OnlineMode.h"
#include "frame/MessageDispatcher.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kvztest {

class LiveBusTest : public ::testing::Test {
protected:
    // The test's folders from its construction on: members of a derived
    // fixture are built before SetUp and may read settings already.
    LiveBusTest() {
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
    }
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
        ToolSettingsIni = dirs.work + "/SETTINGS.INI";
        bus.SetInner(library);
        SetBus(&bus);
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) {
            sent.push_back({msg, int(w), int(l)});
        });
        ErrPtnr::SetProgramEnd([this] { exits.push_back(0); });
    }
    void TearDown() override {
        library->KVZ485_EnableCyclicScan(0);
        library->KVZ485_FileLogging(0);
        library->KVZ485_SetOnlineEx(1, 30, 0);
        Messages().Unsubscribe(&listener);
        SetBus(nullptr);
        ErrPtnr::SetProgramEnd({});
        IsOnline = 0;
    }

    // The simulator (without a configuration: 270 zones on 18 controllers)
    // with the library pointed at it.
    void Simulate(const QByteArray& config = {}) {
        QStringList args;
        if (!config.isEmpty()) {
            const QString file = dirs.work + "/sim.ini";
            ASSERT_TRUE(WriteAll(file, config));
            args << "--config" << file;
        }
        sim = std::make_unique<SimulatorProcess>();
        ASSERT_TRUE(sim->Start(args));
        ConnectBus();
    }
    // The library keeps its simulator port once open: another port type
    // first lets it go, so that it binds in this test's runtime folder.
    void ConnectBus() {
        library->KVZ485_SetMasterPortEx(250, 0, 9600, 60, 0);
        ASSERT_EQ(library->KVZ485_SetMasterPortEx(0, 3, 0, 60, 2), 1);
    }

    void Identify() {
        IsOnline = 255;
        Functions::IdentifyKVZ();
        QCoreApplication::processEvents();
    }

    bool Requested(const QString& r) const {
        return std::find(bus.requests.begin(), bus.requests.end(), r) != bus.requests.end();
    }
    int Count(const QString& r) const { return int(std::count(bus.requests.begin(), bus.requests.end(), r)); }

    struct Msg {
        int32_t msg;
        int w, l;
        bool operator==(const Msg&) const = default;
    };
    bool SentMsg(const Msg& m) const { return std::find(sent.begin(), sent.end(), m) != sent.end(); }

    static inline DlBusLibrary* library = nullptr;
    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
    std::unique_ptr<SimulatorProcess> sim;
    QObject listener;
    std::vector<Msg> sent;
    std::vector<int> exits;
};

}  // namespace kvztest
