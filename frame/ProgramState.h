#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "frame/KeyedCollection.h"

// Program-wide state that the small shared procedures read before the
// subsystems that own it exist. The controller model, the main window and
// the group table fill these in when they arrive; until then the values are
// those of a station that is offline with no controller identified.

// 255 while the station is online, 0 while offline (written by the online
// and offline switch).
extern uint8_t IsOnline;

// Zones of the identified controllers (270 in offline mode).
extern int16_t ZoneCount;

// The main window's progress panel (main_form.pnlWait): a flood panel whose
// fill level is a whole percentage, with a switch that shows the figure, and
// the status text it holds (main_form.lblStatusbar(1)). The main window
// shows this model; it has no window of its own.
class ProgressPanel : public QObject {
    Q_OBJECT
public:
    int16_t FloodPercent() const { return floodPercent_; }
    void SetFloodPercent(int16_t percent);
    bool FloodShowPct() const { return floodShowPct_; }
    void SetFloodShowPct(bool on);
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& text);

signals:
    void changed();

private:
    int16_t floodPercent_ = 0;
    bool floodShowPct_ = false;
    QString statusText_;
};

// The hint queue (main_form's hints 123, 333 and 500): pending hint codes
// keyed by the code's text. The main window's hint timer shows them.
KeyedCollection<int16_t>& HintQueue();
// Adds a hint code unless it is queued already.
void QueueHint(int16_t code);

namespace ProgramState {

ProgressPanel& pnlWait();

// The name of a zone (clsKVZ_Zone.ZoneName) and of a group (GroupInfos);
// installed by the controller model and the group table.
using NameLookup = std::function<QString(int)>;
void SetZoneNameLookup(NameLookup lookup);
void SetGroupNameLookup(NameLookup lookup);
QString ZoneName(int zone);
QString GroupName(int group);

// Back to the start values (tests).
void Reset();

}  // namespace ProgramState
