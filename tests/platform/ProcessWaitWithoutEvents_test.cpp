// No application object here: a tool that links the platform library
// without a window still waits for the process it started.

#include "platform/System.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

TEST(ProcessWaitWithoutEvents, BlocksUntilTheProcessHasEnded) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const int64_t pid = System::Shell("/bin/sleep", {"0.3"});
    ASSERT_GT(pid, 0);
    QElapsedTimer clock;
    clock.start();
    System::ProcessWait(double(pid));
    EXPECT_GE(clock.elapsed(), 200);
    clock.restart();
    System::ProcessWait(999999999.0);  // no such process: at once
    EXPECT_LT(clock.elapsed(), 200);
}
