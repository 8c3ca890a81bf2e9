#pragma once

// A main window for the tests of the pages: a real 1024 x 768 widget with the
// main timer, whose interface calls are recorded. The full refresh sends the
// four messages through the dispatcher as the main window does, and the
// settings tab shows the settings dialog's page chosen by the tab left.

#include "frame/MessageDispatcher.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace kvztest {

class RecordingHost : public MainWindowApi {
public:
    RecordingHost() {
        window.setObjectName(QStringLiteral("main_form"));
        window.resize(1024, 768);
        timer.setInterval(250);
        SetHost(this);
    }
    ~RecordingHost() override { SetHost(nullptr); }

    int16_t MainTab() const override { return tab; }
    void SetMainTab(int16_t t) override {
        calls << QStringLiteral("SetMainTab(%1)").arg(t);
        PreviousMainTab = tab;
        tab = t;
    }
    QString Caption() const override { return caption; }
    void SetCaption(const QString& text) override { caption = text; }
    void InitForms() override { calls << QStringLiteral("InitForms"); }
    void SendFullRefresh() override {
        calls << QStringLiteral("SendFullRefresh");
        Messages().Send(MsgGroupUse, 0, 0);
        Messages().Send(MsgZoneNames, 0, 0);
        Messages().Send(MsgGroupNames, 0, 0);
        Messages().Send(MsgGroupColors, 0, 8);
    }
    QWidget* Form() override { return &window; }
    QTimer* mainTimer() override { return &timer; }

    QWidget window;
    QTimer timer;
    QString caption;
    QStringList calls;
    int16_t tab = 0;
};

}  // namespace kvztest
