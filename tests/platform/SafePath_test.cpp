// The one checked join of a folder and a name from outside, and the waits
// of work that runs off the user-interface thread.

#include "support/TestSupport.h"

#include "platform/OffThread.h"
#include "platform/SafePath.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <thread>
#include <vector>

namespace {

TEST(SafePath, NamesBecomeOneEntryOfTheirFolderOrNothing) {
    struct Case {
        QString parent, name, joined;
    } cases[] = {
        {"/w/TOOLS/", " Neu 1 ", "/w/TOOLS/Neu 1"},
        {"/w/TOOLS", "A.B.rzp", "/w/TOOLS/A.B.rzp"},
        {"/", "stick", "/stick"},
        {"C:\\old\\", "x", "C:/old/x"},
        {"/w/TOOLS/", "..", ""},
        {"/w/TOOLS/", " . ", ""},
        {"/w/TOOLS/", "../evil", ""},
        {"/w/TOOLS/", "a/b", ""},
        {"/w/TOOLS/", "a\\b", ""},
        {"/w/TOOLS/", "tab\there", ""},
        {"/w/TOOLS/", QString("nul") + QChar(0) + "x", ""},
        {"/w/TOOLS/", "   ", ""},
        {"", "name", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeChildPath(c.parent, c.name), c.joined) << c.name.toStdString();
    EXPECT_EQ(SafePath::CheckedName("  Werkzeug  "), "Werkzeug");
}

TEST(OffThread, WaitsServeTimersAndEndAtTheirTimeOut) {
    kvztest::App();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    int64_t lastDone = 0;
    const auto r = OffThread::RunWithProgress<int>(
        [](const OffThread::Reporter& report) {
            for (int i = 1; i <= 10; ++i) {
                QThread::msleep(10);
                report(i, 10);
            }
            return 42;
        },
        [&](int64_t done, int64_t) { lastDone = done; });
    EXPECT_EQ(r, 42);
    EXPECT_EQ(lastDone, 10);
    EXPECT_GE(ticks, 5);  // the timer ran while the work did

    // A work that hangs: the wait ends, the work goes on alone.
    QElapsedTimer clock;
    clock.start();
    const auto hung = OffThread::Run<int>([] {
        QThread::sleep(2);
        return 1;
    }, 100);
    EXPECT_FALSE(hung.has_value());
    EXPECT_LT(clock.elapsed(), 1000);
}

// Calls from other threads arrive on the application's thread, in the order
// they were made, each once; the ones still waiting are run on request.
TEST(OffThread, CallsHandedToTheApplicationArriveInOrderOnItsThread) {
    kvztest::App();
    std::vector<int> seen;
    bool onAppThread = true;
    QThread* appThread = QCoreApplication::instance()->thread();
    auto post = [&](int from) {
        for (int i = 0; i < 200; ++i)
            OffThread::PostToApp([&, n = from + i] {
                seen.push_back(n);
                onAppThread = onAppThread && QThread::currentThread() == appThread;
            });
    };
    std::thread first(post, 0);
    first.join();
    std::thread second(post, 200);
    second.join();
    OffThread::DeliverPosted();
    ASSERT_EQ(seen.size(), 400u);
    for (int n = 0; n < 400; ++n)
        EXPECT_EQ(seen[size_t(n)], n);
    EXPECT_TRUE(onAppThread);
    QCoreApplication::processEvents();  // the remaining wake-ups find nothing more to run
    EXPECT_EQ(seen.size(), 400u);
}

}  // namespace
