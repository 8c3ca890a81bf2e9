#pragma once

#include <QString>

#include <cstdint>

#include "frame/KeyedCollection.h"

class QTimer;
class QWidget;

// What the start, the tool procedures and the bus client use of the main
// window. The main window implements it; main_form() is the loaded one.
class MainFormApi {
public:
    virtual ~MainFormApi() = default;

    virtual QWidget* Form() = 0;
    // The cycle (250 ms, two phases) and the hint queue's timer.
    virtual QTimer* mainTimer() = 0;
    virtual QTimer* TimerCheckHintList() = 0;

    // The tool's recipe check, main process view, protocol list, the list of
    // the running diagnosis and the zone configuration panel.
    virtual void CheckActiveToolRecipe() = 0;
    virtual void LoadBild(const QString& number) = 0;
    virtual void SearchToolProtocollFiles() = 0;
    virtual void ClearLstAblauf() = 0;
    virtual void SynchronizeZoneSelect(int16_t mode) = 0;
    // The values of the visible page.
    virtual void RefreshValues() = 0;

    // Form_Load: carries the start on (tool, port, identification, timers).
    virtual void Load() = 0;
    // Form_Unload: stops the tool, the timers and the simulator and removes
    // the message hooks; the caller ends the process after it.
    virtual void Unload() = 0;
};

// The loaded main window; nullptr before its load and after its unload.
MainFormApi* main_form();
void SetMainForm(MainFormApi* form);

// Creates the main window, shows it and runs its load (the last step of the
// start sequence).
void ShowMainForm();

// Program-wide state of the main window.
// Pending hint codes, keyed by the code's text.
KeyedCollection<int16_t>& HintQueue();
// Adds a hint code unless it is queued already.
void QueueHint(int16_t code);
// Pages of the web view: 1 service page, 2 tool page, 3 device page.
QString& HtmlPages(int page);
// The result of the last opening of the master port.
extern bool PortOpened;
