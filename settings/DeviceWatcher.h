#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>

// The system's device-change message for volumes and ports: the mount
// table and the list of serial ports are looked at on a timer, and a volume
// or port that came or went is told as the message would tell it.
class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    // Device events and types of the message.
    static constexpr int32_t WmDeviceChange = 537;
    static constexpr intptr_t DeviceArrival = 0x8000;
    static constexpr intptr_t DeviceRemoveComplete = 0x8004;
    static constexpr intptr_t TypeVolume = 2;
    static constexpr intptr_t TypePort = 3;

    explicit DeviceWatcher(QObject* parent = nullptr);

    // Takes the present state as known and starts looking (ms between looks).
    void Start(int intervalMs = 2000);
    void Stop();
    // One look now (the timer's step).
    void Check();

signals:
    // wParam the event, lParam the device type.
    void deviceChange(intptr_t event, intptr_t type);

private:
    static QStringList volumes();
    static QStringList ports();

    QTimer timer_;
    QStringList volumes_;
    QStringList ports_;
    bool checking_ = false;
};
