#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QProgressBar;

// The please-wait window: a message that shows itself when a text is put in
// and hides itself when the text is emptied, with an optional percentage
// bar. Long loops of every subsystem report their progress through it.
class frmMeldung : public QDialog {
    Q_OBJECT
public:
    // The one window, loaded on the first use of its text or progress.
    static frmMeldung& Get();
    static bool IsLoaded();
    static void Unload();

    // lblText: a text shows the window (with the hourglass), the empty text
    // hides it (and restores the pointer).
    void SetText(const QString& text);
    QString Text() const;

    // Percentage clamped to 0..100. Init 0 sets the bar; 1 sets it and shows
    // the bar; 2 hides the bar and keeps the percentage; any other value
    // changes nothing. Waiting events are served before it returns.
    void setProgress(int16_t percentage, uint8_t Init);
    int Progress() const;
    bool IsBarShown() const;

    QLabel* lblText() const { return lblText_; }
    QLabel* Label1() const { return Label1_; }
    QProgressBar* sspProgress() const { return sspProgress_; }

    // Window heights (pixels) without and with the bar.
    static int HeightWithoutBar();
    static int HeightWithBar();

protected:
    void reject() override {}  // only the text hides it

private:
    frmMeldung();
    void Form_Load();
    void lblText_Change();
    void centreOnScreen();

    QLabel* Label1_ = nullptr;
    QLabel* lblText_ = nullptr;
    QProgressBar* sspProgress_ = nullptr;
    bool hourglass_ = false;  // our override cursor is on the stack
};
