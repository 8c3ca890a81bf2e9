#pragma once

// Set by every event-log call that found a bound database; the main timer
// clears it after refreshing the alarm list.
extern bool NewLogData;
