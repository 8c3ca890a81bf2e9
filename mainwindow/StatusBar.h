#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

// The status bar along the main window's bottom edge (at 719 px, 25 px
// high): the items lblStatusbar(0..8), the progress panel pnlWait behind
// item 1, the lock and watchdog icons, the timer mark and the screenshot
// button. Captions and colours are written only when they differ.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int Top = 719;
    static constexpr int Height = 25;

    explicit StatusBar(QWidget* window);

    QLabel* Item(int item) const;
    QString ItemText(int item) const;
    void SetItemText(int item, const QString& text);
    int32_t ItemColour(int item) const;
    void SetItemColour(int item, int32_t colour);
    // An item's place in window coordinates.
    QRect ItemGeometry(int item) const;

    void ShowLockIcon(bool shown);
    void ShowWatchdogIcon(bool shown);
    bool LockIconShown() const;
    bool WatchdogIconShown() const;
    void ToggleTimerMark();
    bool TimerMarkShown() const;

    QPushButton* cmdSnapper() const { return cmdSnapper_; }
    QWidget* pnlWait() const { return pnlWait_; }

signals:
    // lblStatusbar_Click(Index)
    void itemClicked(int item);
    void snapperClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, 9> items_{};
    std::array<int32_t, 9> colours_{};
    QWidget* pnlWait_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* watchdog_ = nullptr;
    QWidget* timerMark_ = nullptr;
    QPushButton* cmdSnapper_ = nullptr;
};
