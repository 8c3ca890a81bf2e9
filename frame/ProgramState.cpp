/*
 * Defines the program-wide globals and the progress-panel model, whose setters emit changed only
 * when a value really changes. Zone and group names come from optional lookup functions and fall
 * back to the number as text. Reset restores every start value, including the panel's, through
 * those same setters so listeners are told.
 */
#include "frame/ProgramState.h"

uint8_t IsOnline = 0;
// The offline zone count; Reset writes the same value back.
int16_t ZoneCount = 270;

void ProgressPanel::SetFloodPercent(int16_t percent) {
    // An equal value returns early, so listeners are signalled only on real changes.
    if (floodPercent_ == percent)
        return;
    floodPercent_ = percent;
    emit changed();
}

void ProgressPanel::SetFloodShowPct(bool on) {
    if (floodShowPct_ == on)
        return;
    floodShowPct_ = on;
    emit changed();
}

void ProgressPanel::SetStatusText(const QString& text) {
    if (statusText_ == text)
        return;
    statusText_ = text;
    emit changed();
}

namespace {
ProgramState::NameLookup g_zoneName;
ProgramState::NameLookup g_groupName;
}  // namespace

KeyedCollection<int16_t>& HintQueue() {
    static KeyedCollection<int16_t> queue;
    return queue;
}

void QueueHint(int16_t code) {
    const QString key = QString::number(code);
    // The key is the decimal text of the code, so calling QueueHint(333) twice keeps one entry
    // with key "333".
    if (!HintQueue().HasKey(key))
        HintQueue().Add(code, key);
}

namespace ProgramState {

ProgressPanel& pnlWait() {
    // Created on the first call and shared by every later caller.
    static ProgressPanel panel;
    return panel;
}

void SetZoneNameLookup(NameLookup lookup) { g_zoneName = std::move(lookup); }
void SetGroupNameLookup(NameLookup lookup) { g_groupName = std::move(lookup); }

// Example: with no lookup installed, zone 12 is named "12".
QString ZoneName(int zone) { return g_zoneName ? g_zoneName(zone) : QString::number(zone); }
QString GroupName(int group) { return g_groupName ? g_groupName(group) : QString::number(group); }

void Reset() {
    IsOnline = 0;
    ZoneCount = 270;
    g_zoneName = nullptr;
    g_groupName = nullptr;
    ProgressPanel& p = pnlWait();
    p.SetFloodPercent(0);
    p.SetFloodShowPct(false);
    p.SetStatusText(QString());
}

}  // namespace ProgramState
