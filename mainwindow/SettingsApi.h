#pragma once

#include <cstdint>

#include "mainwindow/PageSlot.h"

class QWidget;

// The settings dialog frmConfig, embedded in the main window and shown on
// main tab 7. It subscribes to the main window's messages itself, after the
// main window. Installed by the settings folder.
class SettingsApi {
public:
    virtual ~SettingsApi() = default;

    // The dialog; created and loaded on first use (InitForms embeds it).
    virtual QWidget* Dialog() { return nullptr; }
    // Unloads it (the tool stop with unloadWindows, the main window's end).
    virtual void Unload() {}
    // ssConfigTab: 0 users, 1 RS-485, 2 groups, 3 tools, 4 -, 5 system,
    // 6 database, 7 printer, 8 trend options, 9 service. Setting it runs the
    // page change (entry actions, the placeholder rule, the level gate of 9).
    virtual int16_t ConfigTab() const { return 0; }
    virtual void SetConfigTab(int16_t /*tab*/) {}
    // The group tables anew from GroupInfos (after a tool activation).
    virtual void RefreshGrpSettingsTable() {}
};

inline SettingsApi& Settings() { return PageSlot<SettingsApi>::Get(); }
inline void SetSettings(SettingsApi* api) { PageSlot<SettingsApi>::Set(api); }
