#pragma once

#include <QString>
#include <cstdint>

class QTimer;
class QWidget;

// What the start, the tool procedures and the controller model use of the
// main window. The main window implements it and installs itself when it
// loads; main_form() is the loaded one.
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
