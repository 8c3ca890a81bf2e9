/*
 * Drives the two wait windows offscreen. frmMeldung is a single please-wait window reached through
 * Get: a non-empty SetText shows it and pushes a wait cursor, and an empty text hides it and pops
 * that cursor. Its setProgress takes a code that shows or hides the progress bar. frmSplash is the
 * start window; it shows the program and bus-library versions, unloads on any key and fades for a
 * settable time when unloaded. TearDown unloads and deletes both windows and pops any leftover
 * cursor, so no test leaves state behind for the next.
 */
#include "support/TestSupport.h"

#include "frame/PleaseWait.h"
#include "frame/SplashWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class WaitWindowsTest : public kvztest::WorkDirFixture {
protected:
    void TearDown() override {
        frmMeldung::Unload();
        frmSplash::Unload();
        // No event loop runs between tests, so pending deleteLater calls are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Pops every override cursor, however many a failing test left stacked.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        kvztest::WorkDirFixture::TearDown();
    }
};

TEST_F(WaitWindowsTest, PleaseWaitShowsWithItsTextAndHidesWithout) {
    frmMeldung& w = frmMeldung::Get();
    EXPECT_FALSE(w.isVisible());
    // The bar is hidden at first, so the window has its shorter height.
    EXPECT_EQ(w.height(), frmMeldung::HeightWithoutBar());

    w.SetText("Bitte warten ...");
    EXPECT_TRUE(w.isVisible());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // A new text while shown re-centres it and leaves the pointer alone.
    w.SetText("Eine längere Meldung, die über mehrere Zeilen geht, weil sie so viel zu sagen hat, "
              "dass eine Zeile nicht reicht.");
    const QLabel* text = w.lblText();
    EXPECT_GT(text->height(), 40);  // several lines
    // The text is centred vertically in Label1: for example, Label1 of height 100 and text of
    // height 60 put the text at y = 20.
    EXPECT_EQ(text->y(), (w.Label1()->height() - text->height()) / 2);
    EXPECT_EQ(text->width(), w.Label1()->width());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Popping once leaves no cursor, which shows the second SetText pushed nothing. One cursor is
    // pushed back so the hide below has a cursor to pop.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // only one was pushed
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    w.SetText(QString());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(reports.empty());
}

// Even after the window was hidden or unloaded outside SetText, an empty SetText still removes the
// cursor, and showing the window again pushes only one cursor.
TEST_F(WaitWindowsTest, TheHourglassNeverOutlivesTheWindow) {
    frmMeldung& w = frmMeldung::Get();
    const struct {
        const char* what;
        std::function<void()> hideOtherwise;
    } rows[] = {
        {"hidden by someone else", [&] { w.hide(); }},
        {"unloaded while hidden", [&] {
             w.hide();
             frmMeldung::Unload();
         }},
    };
    for (const auto& r : rows) {
        frmMeldung::Get().SetText("Bitte warten ...");
        r.hideOtherwise();
        frmMeldung::Get().SetText(QString());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << r.what;
        // Shown again: one hourglass, not two.
        frmMeldung::Get().SetText("Noch einmal");
        frmMeldung::Get().SetText("und noch einmal");
        // Same check as in the test above: one pop must empty the stack, then the cursor is
        // restored for the hide.
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << r.what;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        frmMeldung::Get().SetText(QString());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << r.what;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaitWindowsTest, ProgressBarByItsInitCode) {
    frmMeldung& w = frmMeldung::Get();
    // Codes as these calls show: 1 shows the bar and switches to the taller height, 2 hides the
    // bar and keeps its value, 0 only sets the value clamped to 0..100, and any other code is
    // ignored.
    w.SetText("Parameter lesen");
    w.setProgress(0, 1);
    EXPECT_TRUE(w.IsBarShown());
    EXPECT_EQ(w.height(), frmMeldung::HeightWithBar());
    w.setProgress(150, 0);
    EXPECT_EQ(w.Progress(), 100);
    w.setProgress(-5, 0);
    EXPECT_EQ(w.Progress(), 0);
    w.setProgress(40, 0);
    w.setProgress(0, 2);
    EXPECT_FALSE(w.IsBarShown());
    EXPECT_EQ(w.Progress(), 40);  // kept
    w.setProgress(90, 7);         // unknown code: nothing
    EXPECT_EQ(w.Progress(), 40);
    w.setProgress(40, 1);
    EXPECT_TRUE(w.IsBarShown());

    // Waiting events run inside the caller's loop.
    bool ran = false;
    // setProgress processes pending events, so a zero-time timer fires inside the call.
    QTimer::singleShot(0, [&] { ran = true; });
    w.setProgress(41, 0);
    EXPECT_TRUE(ran);
    w.SetText(QString());
}

// With both the app path and the current directory set to the empty temporary folder, no library
// is found, so the second label shows the unknown text. A zero fade makes Unload return at once.
TEST_F(WaitWindowsTest, SplashShowsTheVersionsAndTheAction) {
    QCoreApplication::setApplicationVersion("3.4.186");
    Functions::SetAppPath(tmp.path());  // no bus library here
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tmp.path());  // nor in the folder the test runs in
    frmSplash::SetFadeDuration(0);
    frmSplash& s = frmSplash::Get();
    // The current directory is restored right after Get; the labels checked below are already
    // filled at that point.
    QDir::setCurrent(cwd);
    EXPECT_EQ(s.lblVersion(0)->text(), "Version 3.4.186");
    EXPECT_EQ(s.lblVersion(1)->text(), "DLL <unbekannt>");
    EXPECT_EQ(s.cmdOk()->text(), "&Ok");
    // In splash mode the OK button is hidden.
    EXPECT_FALSE(s.cmdOk()->isVisibleTo(&s));
    s.show();
    s.SetAction("Starte Programm...");
    EXPECT_EQ(s.Action(), "Starte Programm...");
    EXPECT_EQ(s.lblAction()->pos(), QPoint(7, 251));
    EXPECT_EQ(s.size(), QSize(472, 271));

    // Any key unloads it.
    QTest::keyClick(&s, Qt::Key_Space);
    // A key unloads the window, not just hides it.
    EXPECT_FALSE(frmSplash::IsLoaded());
    // Restores the app path so later tests can find files next to the executable.
    Functions::SetAppPath(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(reports.empty());
}

TEST_F(WaitWindowsTest, SplashNamesTheBusLibraryVersion) {
    // The start installs the platform's reader of the library file.
    frmSplash::SetLibraryVersionSource([] { return QStringLiteral("2.10.601.1310"); });
    // The label is "DLL " followed by whatever the source returns; the source is reset afterwards
    // so later tests see the default.
    EXPECT_EQ(frmSplash::Get().lblVersion(1)->text(), "DLL 2.10.601.1310");
    frmSplash::SetLibraryVersionSource(nullptr);
}

TEST_F(WaitWindowsTest, SplashAsInformationWindowAndItsFade) {
    frmSplash& s = frmSplash::Get();
    // ShowInfo runs modally, so this timer fires inside its loop; the information mode makes the
    // window modal, shows OK and sets the action to "Info".
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(s.isModal());
        EXPECT_TRUE(s.cmdOk()->isVisible());
        EXPECT_EQ(s.Action(), "Info");
        s.cmdOk()->click();  // hides it; it stays loaded
    });
    s.ShowInfo(nullptr);
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(frmSplash::IsLoaded());

    s.show();
    frmSplash::SetFadeDuration(120);
    QElapsedTimer clock;
    clock.start();
    frmSplash::Unload();
    // Unload waits out the 120 ms fade; the check allows 100 ms for timer coarseness.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_FALSE(frmSplash::IsLoaded());

    // A window that goes away during its fade ends the wait at once.
    frmSplash& doomed = frmSplash::Get();
    doomed.show();
    frmSplash::SetFadeDuration(60000);
    // The delete runs because Unload keeps processing events while it waits.
    QTimer::singleShot(50, [&] { delete &doomed; });
    clock.restart();
    frmSplash::Unload();
    // Returning well before the 60 s fade shows the wait ends as soon as the window is destroyed.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(frmSplash::IsLoaded());
    // Zero fade again, so the Unload in TearDown does not wait.
    frmSplash::SetFadeDuration(0);
}

}  // namespace
