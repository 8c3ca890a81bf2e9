/*
 * Keeps the last seen lists of mounted volumes and serial port names, and on each timer tick
 * compares fresh lists with them, emitting deviceChange once for each kind of change found. Start
 * must run first so that the present devices are taken as known; a Check without it finds every
 * present volume and port new and reports arrivals. Stop only halts the timer, so the kept lists
 * stay as they were.
 */
#include "settings/DeviceWatcher.h"

#include "devices/PortSetup.h"
#include "platform/Volumes.h"

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
}

QStringList DeviceWatcher::volumes() {
    QStringList out;
    for (const Volume& v : Volumes::List())
        out << v.root + QLatin1Char('|') + QString::number(int(v.kind));
    return out;
}

QStringList DeviceWatcher::ports() {
    QStringList out;
    Comport::GetFriendlyNamedCOMPorts(out);
    return out;
}

void DeviceWatcher::Start(int intervalMs) {
    volumes_ = volumes();
    ports_ = ports();
    timer_.start(intervalMs);
}

void DeviceWatcher::Stop() { timer_.stop(); }

void DeviceWatcher::Check() {
    if (checking_)
        return;
    // checking_ refuses a nested Check, such as one started from a slot of deviceChange; Release
    // clears it on every exit, an exception included.
    checking_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{checking_};
    const QStringList v = volumes();
    const QStringList p = ports();
    const bool volumeCame = std::any_of(v.begin(), v.end(), [&](const QString& s) { return !volumes_.contains(s); });
    const bool volumeWent = std::any_of(volumes_.begin(), volumes_.end(), [&](const QString& s) { return !v.contains(s); });
    const bool portCame = std::any_of(p.begin(), p.end(), [&](const QString& s) { return !ports_.contains(s); });
    const bool portWent = std::any_of(ports_.begin(), ports_.end(), [&](const QString& s) { return !p.contains(s); });
    // The kept lists take the new state before any signal goes out, so the next look compares
    // against this one.
    volumes_ = v;
    ports_ = p;
    // Removals are told before arrivals, volumes before ports, and each event and type at most
    // once per look, however many devices changed.
    if (volumeWent)
        emit deviceChange(DeviceRemoveComplete, TypeVolume);
    if (volumeCame)
        emit deviceChange(DeviceArrival, TypeVolume);
    if (portWent)
        emit deviceChange(DeviceRemoveComplete, TypePort);
    if (portCame)
        emit deviceChange(DeviceArrival, TypePort);
}
