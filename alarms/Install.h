#pragma once

// Creates the alarm and diagnosis pages (once) and installs them behind
// Alarms(); the event list's filter becomes the record source of the event
// database's data control.
void InstallAlarmsPages();
