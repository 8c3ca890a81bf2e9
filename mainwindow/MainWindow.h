#pragma once

#include <QStringList>
#include <QWidget>

#include "mainwindow/MainForm.h"

class QLabel;
class QTimer;

// The main window as far as the start, the orderly end and the online and
// offline operation need it: 1024 x 768, the private messages, the tool's
// caption, the timers of the cycle and a status line. Its pages come later.
class MainWindow final : public QWidget, public MainFormApi {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    QWidget* Form() override { return this; }
    QTimer* mainTimer() override { return mainTimer_; }
    QTimer* TimerCheckHintList() override { return hintTimer_; }
    void CheckActiveToolRecipe() override;
    void LoadBild(const QString& number) override;
    void SearchToolProtocollFiles() override;
    void ClearLstAblauf() override;
    void SynchronizeZoneSelect(int16_t mode) override;
    void RefreshValues() override;
    void Load() override;
    void Unload() override;

    // The status line (main_form.lblStatusbar(1)) and the station summary.
    QLabel* lblStatusbar() const { return lblStatusbar_; }
    QLabel* lblSummary() const { return lblSummary_; }
    // The tool's diagnosis protocols (names without ".log") and the list of
    // the running diagnosis.
    QStringList Protocols() const { return protocols_; }
    QStringList LstAblauf() const { return lstAblauf_; }
    // Device and display phases of the cycle run so far.
    int CycleCount() const { return cycles_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam);
    void mainTimer_Timer();
    void refreshSummary();

    QTimer* mainTimer_ = nullptr;
    QTimer* hintTimer_ = nullptr;
    QTimer* tmrDate_ = nullptr;
    QLabel* lblSummary_ = nullptr;
    QLabel* lblStatusbar_ = nullptr;
    QLabel* lblClock_ = nullptr;
    bool devicePhase_ = true;
    int cycles_ = 0;
    bool unloaded_ = false;
    QStringList protocols_;
    QStringList lstAblauf_;
};
