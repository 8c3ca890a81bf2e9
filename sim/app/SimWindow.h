#pragma once
// The window "Regler-Simulation": controllers and zones with live values and
// their fault switches. Only a view: it shows snapshots and sends every switch
// as a control-channel command, the same way a test or a technician would.
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "Snapshot.h"

class SimWindow : public QWidget {
    Q_OBJECT
public:
    using SnapshotSource = std::function<kvzsim::Snapshot()>;
    using CommandSink = std::function<std::string(const std::string&)>;

    SimWindow(SnapshotSource source, CommandSink sink, QWidget* parent = nullptr);

private slots:
    void Refresh();

private:
    void Build(const kvzsim::Snapshot& snap);
    void OnItemChanged(QTableWidgetItem* item);

    SnapshotSource source_;
    CommandSink sink_;
    QTableWidget* devices_ = nullptr;
    QTableWidget* zones_ = nullptr;
    QTimer timer_;
    bool filling_ = false;
};
