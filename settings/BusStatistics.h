#pragma once

#include "settings/Grid.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

// The transfer quality of every controller (port page) and the bus
// terminal (service page): both look at the bus through the library.
class BusStatistics : public QObject {
    Q_OBJECT
public:
    BusStatistics();

    Grid GridBusStat{QStringLiteral("GridBusStat")};
    QTimer timBusStatistic;

    // Layout and address column (the load, MsgZoneCount).
    void InitRS485_StatGrid();
    // A full refresh now, then the timer on.
    void StartRefresh_RS485StatisticGrid();
    // One refresh step: all rows after a start, then one row per tick.
    void timBusStatistic_Timer();
    void cmdResetStat_Click();
    // The next tick's row (0: all rows).
    int Cursor() const { return cursor_; }

    // The share of failed transactions as the table shows it.
    static QString ShareText(int64_t good, int64_t bad);

private:
    int cursor_ = 0;
    bool ticking_ = false;
};

class BusTerminal : public QObject {
    Q_OBJECT
public:
    // The longest command line the library's buffer takes (and its NUL).
    static constexpr int MaxLine = 1023;

    QString Text1;  // the command line
    QString Text2;  // the answer

    // A typed character as the box takes it (Enter also sends the line).
    int Text1_KeyPress(int keyAscii);
    // A touch on the box: the line on the on-screen keyboard, sent on SET.
    void Text1_Click();
    void doSendUserCmd();
    // True when the line may go to the bus: "G", the address 00..27 in
    // characters 2 and 3, an "=", at most MaxLine characters, no control
    // character.
    static bool IsValidCommand(const QString& line);

signals:
    void changed();
};
