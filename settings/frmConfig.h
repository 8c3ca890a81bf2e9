#pragma once

#include "settings/BusStatistics.h"
#include "settings/DeviceWatcher.h"
#include "settings/GroupTables.h"
#include "settings/Maintenance.h"
#include "settings/OnlineModeFrame.h"
#include "settings/PortSettings.h"
#include "settings/PrinterPage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class GridView;
class UserPage;

// The settings dialog: ten pages that the main window embeds as a borderless
// child and shows on its settings tab. Its pages' logic lives in the models
// it owns; the dialog lays them out, turns touches into their procedures,
// changes pages with the page gates, and takes the main window's messages
// (after the main window) and the device changes.
class frmConfig : public QWidget {
    Q_OBJECT
public:
    static constexpr int Pages = 10;
    static constexpr int TabBarHeight = 34;

    frmConfig();
    ~frmConfig() override;

    // The load: captions, every page prepared, the messages taken.
    void Form_Load();
    void Form_Unload();
    bool Loaded() const { return loaded_; }

    // ---- pages (ssConfigTab) -------------------------------------------------------
    int16_t Tab() const { return tab_; }
    // Makes the page current; a real change runs ssConfigTab_Click.
    void SetTab(int16_t tab);
    QString TabCaption(int page) const;
    void ssConfigTab_Click(int16_t previousTab);
    void cmdBack_Click();

    // ---- messages --------------------------------------------------------------------
    // The hooked messages; every other number does nothing. Answers 0.
    intptr_t WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam);
    // The messages the dialog takes, in the order it takes them.
    static const std::array<int32_t, 11>& HookedMessages();
    bool Hooked() const { return hooked_; }
    void Check_UserLevel();

    // ---- models ---------------------------------------------------------------------
    BusStatistics& Statistics() { return stats_; }
    BusTerminal& Terminal() { return terminal_; }
    PortSettings& Ports() { return ports_; }
    OnlineModeFrame& OnlineMode() { return online_; }
    GroupTables& Groups() { return groups_; }
    PrinterPage& Printer() { return printer_; }
    Maintenance& Service() { return maintenance_; }
    DeviceWatcher& Devices() { return watcher_; }
    UserPage* Users() const { return userPage_; }
    QLabel* lblAnzRetrys() const { return lblAnzRetrys_; }
    QWidget* Page(int page) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPorts(QWidget* page);
    void buildGroups(QWidget* page);
    void buildSystem(QWidget* page);
    void buildDatabase(QWidget* page);
    void buildPrinter(QWidget* page);
    void buildService(QWidget* page);
    void setCaptions();
    void showPorts();
    void showGroups();
    void showPrinter();
    void showService();
    void syncTabBar();
    // The page strip and the pages across the dialog's whole width.
    void layoutPages();

    bool loaded_ = false;
    bool hooked_ = false;
    int16_t tab_ = 1;
    int16_t pageBeforeService_ = 0;
    std::array<QString, Pages> captions_;

    BusStatistics stats_;
    BusTerminal terminal_;
    PortSettings ports_;
    OnlineModeFrame online_;
    GroupTables groups_;
    PrinterPage printer_;
    Maintenance maintenance_;
    DeviceWatcher watcher_;

    QTabBar* tabBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, Pages> pages_{};
    UserPage* userPage_ = nullptr;

    // page 1
    QGroupBox* fraConfig_ = nullptr;
    QTabBar* portTabs_ = nullptr;
    QFrame* fraComSettings_ = nullptr;
    std::array<QLabel*, 4> lblexplain_{};
    QComboBox* cbAdrOffset_ = nullptr;
    QComboBox* cbComType_ = nullptr;
    QComboBox* cbComport_ = nullptr;
    QComboBox* cbBaudrate_ = nullptr;
    QFrame* fraSimulation_ = nullptr;
    QPushButton* cmdSetPortSettings_ = nullptr;
    QPushButton* cmdCancelSettings_ = nullptr;
    QGroupBox* fraCOM_Mode_ = nullptr;
    QPushButton* cmdOnlineMode_ = nullptr;
    QPushButton* cmdOfflineMode_ = nullptr;
    QLabel* lblLearn_ = nullptr;
    QLabel* lblOffline_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    GridView* GridBusStat_ = nullptr;
    QPushButton* cmdResetStat_ = nullptr;
    QLabel* lblAnzRetrys_ = nullptr;
    bool showingPorts_ = false;

    // page 2
    std::array<GridView*, 4> grids_{};
    std::array<QLabel*, 4> lblCaption_{};
    QPushButton* cmdDefaultGrpSettings_ = nullptr;
    QPushButton* cmdBack_ = nullptr;

    // page 5 and 6
    QGroupBox* fraErrors_ = nullptr;
    QPlainTextEdit* txtError_ = nullptr;
    QPushButton* cmdDeleteErrLog_ = nullptr;
    QGroupBox* fraLanguage_ = nullptr;
    std::array<QRadioButton*, 3> optLanguage_{};
    QPushButton* Command4_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QPushButton* cmdExplorer_ = nullptr;
    QPushButton* cmdAus_ = nullptr;
    std::array<QLabel*, 3> Label3_{};
    QLabel* lblSizeofDB_ = nullptr;
    QLabel* lblLastDate_ = nullptr;
    QPushButton* cmdDBCompact_ = nullptr;
    QLabel* Label2_ = nullptr;

    // page 7
    QGroupBox* Frame5_ = nullptr;
    QComboBox* Combo2_ = nullptr;
    QPushButton* cmdPrinterSettings_ = nullptr;
    std::array<QLabel*, 2> lblColorPrint_{};
    QGroupBox* Frame4_ = nullptr;
    QLabel* picPageSettings_ = nullptr;
    std::array<QLabel*, 2> lblPaperSize_{};
    std::array<QLabel*, 4> lblText_{};
    std::array<QLabel*, 4> lblSeitenrand_{};
    bool showingPrinter_ = false;

    // page 9
    QGroupBox* fraTerminal_ = nullptr;
    std::array<QLabel*, 2> Label15_{};
    QLineEdit* Text1_ = nullptr;
    QPlainTextEdit* Text2_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    QLabel* imgStartCalibTouch_ = nullptr;
    QLabel* lblStartCalibTouch_ = nullptr;
    QGroupBox* Frame7_ = nullptr;
    std::array<QLabel*, 2> Label11_{};
    std::array<QRadioButton*, 2> optRestoreAll_{};
    std::array<QCheckBox*, 6> chkRestore_{};
    QPushButton* cmdAuslieferungsstand_ = nullptr;
    bool showingService_ = false;
};
