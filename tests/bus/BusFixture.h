#pragma once
// A library whose master port is COM 7, pointed at a pseudo-terminal with a
// fake controller on its other side. Resets the library's state around each test.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "BusTestSupport.h"
#include "KVZ485.h"
#include "Library.h"

class BusFixture : public ::testing::Test {
protected:
    static constexpr int ComNumber = 7;

    void SetUp() override
    {
        ResetLibrary();
        controller = std::make_unique<bustest::PtyController>(nullptr);
        portMap.Set("COM7", controller->SlavePath());
        ASSERT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, Timeout(), 2), 1);
    }

    void TearDown() override
    {
        ResetLibrary();
        controller.reset();
    }

    // Generous: only the no-answer cases wait for it.
    virtual int16_t Timeout() const { return 300; }

    static void ResetLibrary()
    {
        using namespace kvz485;
        KVZ485_EnableCyclicScan(0);
        Library& lib = Lib();
        {
            std::lock_guard<std::mutex> g(lib.busLock);
            lib.table.DeleteAll();
        }
        std::lock_guard<std::mutex> g(lib.master.Lock());
        lib.master.Close();
    }

    void Script(bustest::Script s) { controller->SetScript(std::move(s)); }

    bustest::PortMap portMap;
    std::unique_ptr<bustest::PtyController> controller;
};
