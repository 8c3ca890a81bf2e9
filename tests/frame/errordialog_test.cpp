// The error dialog offscreen, answered by a timer as an operator would.

#include "frame/ErrPtnr.h"
#include "frame/ErrorDialog.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs ErrPtnr with its real dialog in a temporary work directory, with German texts and a counter
// in place of the program end.
class ErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvztest::App();
        ASSERT_TRUE(dir_.isValid());
        Functions::SetWorkDir(dir_.path());
        LNG_Main::SetLngId(1);
        // An empty provider makes OnError show the real ErrorDialog, which the tests answer
        // through OnNextModal.
        ErrPtnr::SetAnswerProvider({});
        ErrPtnr::SetProgInfo("TOLVEX 3, Version 3.4.186");
        // A counter replaces the program end, so the End answer does not terminate the test
        // process.
        ErrPtnr::SetProgramEnd([this] { ++ended_; });
    }
    void TearDown() override { ErrPtnr::SetProgramEnd({}); }

    // Counts ErrorDialogs that are both top-level and visible; used to show that a nested report
    // opens no second dialog.
    int VisibleDialogs() const
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ErrorDialog*>(w) && w->isVisible()) ++n;
        return n;
    }

    QTemporaryDir dir_;
    int ended_ = 0;
};

// Button i makes OnError return i, and only button 3 also runs the program end, once. The labels
// show "number (description)", the module, the procedure and the line number.
TEST_F(ErrorDialogTest, EachButtonAnswersItsIndexAndTheDialogShowsTheFailure)
{
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        ended_ = 0;
        bool logged = false;
        kvztest::OnNextModal<ErrorDialog>([&, index](ErrorDialog* d) {
            EXPECT_EQ(d->windowTitle(), "ACHTUNG ! Ein Fehler ist aufgetreten ...");
            EXPECT_EQ(d->ValueLabel(0)->text(), "13 (Typen unverträglich)");
            EXPECT_EQ(d->ValueLabel(1)->text(), "modHinweis");
            EXPECT_EQ(d->ValueLabel(2)->text(), "ShowMsg [LET]");
            EXPECT_EQ(d->ValueLabel(3)->text(), "0");
            EXPECT_EQ(d->ProgInfoLabel()->text(), "TOLVEX 3, Version 3.4.186");
            EXPECT_EQ(d->Button(0)->text(), "Befehl wieder&holen");
            EXPECT_EQ(d->Button(3)->text(), "Programm &beenden");
            EXPECT_EQ(d->size(), QSize(481, 276));  // 7215 x 4140 twips
            EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // not in the task bar
            EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
            QFile log(dir_.filePath("KVZ3.ERR"));
            // The log is read while the dialog is still open, so it must already hold the report
            // before the operator answers.
            logged = log.open(QIODevice::ReadOnly) && log.readAll().contains("ShowMsg [LET]");
            if (index == 0) d->grab().save("/tmp/frameB-errdlg.png");
            d->Button(index)->click();
        });
        // The number 13 and its description appear combined on the first label.
        EXPECT_EQ(ErrPtnr::OnError("modHinweis", "ShowMsg [LET]", 0, 13, "Typen unverträglich"), index);
        EXPECT_TRUE(logged);
        EXPECT_EQ(ended_, index == 3 ? 1 : 0);
        EXPECT_FALSE(ErrPtnr::IsShowing());
    }
}

// Neither Escape nor reject() closes the dialog; only a button does, and button 1 answers
// Continue.
TEST_F(ErrorDialogTest, EscapeDoesNotCloseTheDialog)
{
    kvztest::OnNextModal<ErrorDialog>([](ErrorDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        static_cast<QDialog*>(d)->reject();
        EXPECT_TRUE(d->isVisible());
        d->Button(1)->click();
    });
    EXPECT_EQ(ErrPtnr::OnError("A", "B", 1, 5, "x"), ErrPtnr::Continue);
}

// The same procedure failing again while its dialog is open gets Leave at once, with no second
// dialog and no second log entry; the first dialog is then answered with button 2, Leave.
TEST_F(ErrorDialogTest, RepeatedFailureOfATimerDoesNotStackDialogs)
{
    int nested = -1;
    int dialogsDuringNested = 0;
    kvztest::OnNextModal<ErrorDialog>([&](ErrorDialog* first) {
        // The failing timer fires again while the operator reads the dialog.
        QTimer::singleShot(0, [&, first] {
            nested = ErrPtnr::OnError("main_form", "mainTimer_Timer", 4, 6, "Overflow");
            dialogsDuringNested = VisibleDialogs();
            first->Button(2)->click();
        });
    });
    EXPECT_EQ(ErrPtnr::OnError("main_form", "mainTimer_Timer", 4, 6, "Overflow"), ErrPtnr::Leave);
    EXPECT_EQ(nested, ErrPtnr::Leave);
    EXPECT_EQ(dialogsDuringNested, 1);
    QFile log(dir_.filePath("KVZ3.ERR"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Only one protocol for the procedure, because the nested report was not logged.
    EXPECT_EQ(log.readAll().count("mainTimer_Timer"), 1);
}

// A failure in another procedure while the first dialog waits still gets its own dialog. Button 1
// answers the second dialog with Continue, and button 0 answers the first with Repeat.
TEST_F(ErrorDialogTest, DifferentFailureWhileWaitingIsStillAsked)
{
    int nested = -1;
    kvztest::OnNextModal<ErrorDialog>([&](ErrorDialog* first) {
        kvztest::OnNextModal<ErrorDialog>(
            [&](ErrorDialog* second) {
                EXPECT_EQ(second->ValueLabel(2)->text(), "Other");
                second->Button(1)->click();
            },
            first);
        QTimer::singleShot(0, [&, first] {
            nested = ErrPtnr::OnError("main_form", "Other", 1, 5, "x");
            first->Button(0)->click();
        });
    });
    EXPECT_EQ(ErrPtnr::OnError("main_form", "First", 1, 5, "x"), ErrPtnr::Repeat);
    EXPECT_EQ(nested, ErrPtnr::Continue);
}

}  // namespace
