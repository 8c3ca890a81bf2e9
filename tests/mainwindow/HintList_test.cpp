// The hint queue: one hint per tick in the order queued, the timer on only
// while hints wait, hint 500 learns anew and drops what waited behind it.

#include "support/TestSupport.h"

#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "mainwindow/HintList.h"

#include <QTimer>

using namespace kvztest;

namespace {

class HintListTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        Clear();
    }
    void TearDown() override {
        Clear();
        WorkDirFixture::TearDown();
    }
    static void Clear() {
        while (HintQueue().Count() > 0)
            HintQueue().Remove(1);
    }

    QTimer timer;
    int relearns = 0;
    HintList hints{&timer, [this] {
                       ++relearns;
                       // The relearn stops the tool, which empties the queue.
                       Clear();
                   }};
};

TEST_F(HintListTest, HintsAreShownOneAfterTheOtherInTheOrderQueued) {
    HintQueue().Add(123);
    HintQueue().Add(333);
    timer.start(100);
    hints.Tick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1333));
    EXPECT_EQ(messages[0].buttons, (QStringList{"", "OK", ""}));
    EXPECT_EQ(messages[0].kind, 1);
    EXPECT_TRUE(timer.isActive());
    hints.Tick();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, Functions::GetHintText(0));
    EXPECT_EQ(messages[1].kind, 4);
    EXPECT_EQ(HintQueue().Count(), 0);
    EXPECT_FALSE(timer.isActive());
    // An empty queue: the tick only switches the timer off.
    timer.start(100);
    hints.Tick();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(HintListTest, Hint500RelearnsAndDropsTheHintsBehindIt) {
    HintQueue().Add(500, "CHN_Flag");
    HintQueue().Add(123);
    hints.Tick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1340));
    EXPECT_EQ(messages[0].buttons, (QStringList{"", LNG_Main::GetText(1341), ""}));
    EXPECT_EQ(relearns, 1);
    EXPECT_EQ(HintQueue().Count(), 0);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(HintListTest, OneMessageAtATimeAndNoCodeStaysForEver) {
    HintQueue().Add(123);
    HintQueue().Add(77);  // no message for it
    // While the first message is open the timer fires again: that tick waits.
    int nested = 0;
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& m) {
        messages.push_back(m);
        if (nested++ == 0)
            hints.Tick();
        return int16_t(2);
    });
    hints.Tick();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(HintQueue().Count(), 1);
    EXPECT_TRUE(timer.isActive());
    hints.Tick();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(HintQueue().Count(), 0);
    EXPECT_FALSE(timer.isActive());
}

}  // namespace
