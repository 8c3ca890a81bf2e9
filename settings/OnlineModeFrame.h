#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The online-mode frame of page 1: go online (or identify anew) and go
// offline with the demonstration zones; its texts follow IsOnline.
class OnlineModeFrame : public QObject {
    Q_OBJECT
public:
    explicit OnlineModeFrame(QWidget* owner = nullptr) : owner_(owner) {}

    QString FrameCaption() const { return frame_; }
    QString OnlineCaption() const { return online_; }
    QString LearnText() const { return learn_; }
    bool OfflineEnabled() const { return offlineEnabled_; }

    // The captions of load time (before the first mode is shown).
    void SetLoadCaptions();
    void InitOnlinemodeDependingControls();
    void cmdOnlineMode_Click();
    void cmdOfflineMode_Click();

signals:
    void changed();

private:
    QWidget* owner_;
    QString frame_;
    QString online_;
    QString learn_;
    bool offlineEnabled_ = true;
};
