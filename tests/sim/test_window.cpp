// The window shows the snapshot and turns a fault switch into the same
// control command a technician would send.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <vector>

#include "SimTestSupport.h"
#include "SimWindow.h"
#include "Snapshot.h"
#include "Station.h"

// Builds the window on a six-zone station whose command sender only records its texts, then checks
// the two tables and the command each kind of switch sends.
TEST(SimWindow, ShowsZonesAndSendsFaultSwitches)
{
    int argc = 1;
    char name[] = "sim_window_test";
    char* argv[] = {name, nullptr};
    // A QApplication must exist before any widget is built, and it keeps a reference to argc, so
    // argc has to be a variable that lives as long as app.
    QApplication app(argc, argv);
    kvzsim::Station station(simtest::SmallStation());
    std::vector<std::string> sent;
    // The first callback gives the window a fresh snapshot of the station. The second takes each
    // command text and answers "OK"; it records the text instead of running it, so the test sees
    // exactly what a switch produces.
    SimWindow w([&] { return kvzsim::TakeSnapshot(station); },
                [&](const std::string& cmd) {
                    sent.push_back(cmd);
                    return std::string("OK");
                });
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Regler-Simulation"));
    auto tables = w.findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 2);
    // findChildren gives no order the test relies on, so the device table is picked as the one
    // with four rows and the zone table is the other.
    QTableWidget* devices = tables[0]->rowCount() == 4 ? tables[0] : tables[1];
    QTableWidget* zones = devices == tables[0] ? tables[1] : tables[0];
    EXPECT_EQ(devices->rowCount(), 4);
    EXPECT_EQ(zones->rowCount(), 11);
    // Row 2 is controller 1, channel 3; column 11 its sensor-break switch.
    EXPECT_EQ(zones->item(2, 1)->text(), "1");
    EXPECT_EQ(zones->item(2, 2)->text(), "3");
    // Changing the check state runs the window's handler at once, so the command is already in
    // sent on the next line.
    zones->item(2, 11)->setCheckState(Qt::Checked);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "FAULT 1 3 SENSORBREAK 1");
    // Row 3, column 7 of the device table is controller 5's silence switch, which must become
    // "SILENT 5 1".
    devices->item(3, 7)->setCheckState(Qt::Checked);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "SILENT 5 1");
}
