// What a refresh pass of the main window draws: only the labels whose text
// it changed, each once when the pass is over, and nothing while it runs.

#include "RecordingPages.h"
#include "support/TestSupport.h"

#include "mainwindow/MainState.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PageUpdateLock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <array>

using namespace kvztest;

namespace {

class CountingLabel final : public QLabel {
public:
    using QLabel::QLabel;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QLabel::paintEvent(event);
    }
};

class PageDrawingTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        MainState::Reset();
        form = std::make_unique<MainWindow>();
        page = new QWidget;
        for (int i = 0; i < int(labels.size()); ++i) {
            labels[size_t(i)] = new CountingLabel(QStringLiteral("0"), page);
            labels[size_t(i)]->setGeometry(10 + i % 10 * 60, 10 + i / 10 * 30, 50, 24);
        }
        pages.overview.page = page;
        form->show();
        form->SetMainTab(TabTrend);
        form->SetMainTab(TabOverview);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
        ASSERT_TRUE(labels[0]->paints > 0) << "the page is not drawn at all";
        for (CountingLabel* l : labels)
            l->paints = 0;
    }
    void TearDown() override {
        pages.overview.onRefresh = nullptr;
        form.reset();
        WorkDirFixture::TearDown();
    }
    // Lets every pending drawing happen.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }
    int paintsBesides(const CountingLabel* except) const {
        int n = 0;
        for (const CountingLabel* l : labels)
            if (l != except)
                n += l->paints;
        return n;
    }

    RecordingPages pages;
    std::unique_ptr<MainWindow> form;
    QWidget* page = nullptr;  // owned by the main window once shown
    std::array<CountingLabel*, 40> labels{};
};

TEST_F(PageDrawingTest, APassDrawsOnlyTheLabelItChanged) {
    pages.overview.onRefresh = [&] { labels[7]->setText(QStringLiteral("221")); };
    form->RefreshValues();
    settle();
    EXPECT_EQ(labels[7]->text(), QStringLiteral("221"));
    EXPECT_GE(labels[7]->paints, 1);
    EXPECT_EQ(paintsBesides(labels[7]), 0);

    // The next pass finds nothing new: nothing is drawn.
    labels[7]->paints = 0;
    form->RefreshValues();
    settle();
    EXPECT_EQ(paintsBesides(nullptr), 0);
}

TEST_F(PageDrawingTest, NothingIsDrawnWhileThePassRunsAndAllOfItAfter) {
    int paintsDuringPass = -1;
    bool heldDuringPass = false;
    pages.overview.onRefresh = [&] {
        heldDuringPass = PageUpdateLock::Held();
        labels[3]->setText(QStringLiteral("-HI-"));
        {
            // A second lock inside the pass changes nothing, and its end
            // does not let the page draw.
            PageUpdateLock inner(page);
        }
        // The pass lets queued events through (an error dialog would).
        settle();
        paintsDuringPass = labels[3]->paints;
        labels[4]->setText(QStringLiteral("219"));
    };
    form->RefreshValues();
    EXPECT_TRUE(heldDuringPass);
    EXPECT_FALSE(PageUpdateLock::Held());
    EXPECT_EQ(paintsDuringPass, 0);
    settle();
    EXPECT_GE(labels[3]->paints, 1);
    EXPECT_GE(labels[4]->paints, 1);
    EXPECT_EQ(paintsBesides(nullptr) - labels[3]->paints - labels[4]->paints, 0);
}

}  // namespace
