#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A combo box of the port page without its window: entries with a text and
// an item value, the chosen one, enabled and visible.
struct ComboModel {
    struct Entry {
        QString text;
        int32_t data = 0;
    };
    QList<Entry> entries;
    int selected = -1;
    bool enabled = false;
    bool visible = true;

    void Clear() {
        entries.clear();
        selected = -1;
    }
    void Add(const QString& text, int32_t data = 0) { entries << Entry{text, data}; }
    QString Text() const { return selected >= 0 && selected < entries.size() ? entries[selected].text : QString(); }
    // The chosen entry's value; nothing chosen: 0.
    int32_t Data() const { return selected >= 0 && selected < entries.size() ? entries[selected].data : 0; }
    int IndexOfData(int32_t data) const;
};

// The port frame of page 1: the master port to the controllers and the
// station's own slave port, locked until a user of level 3 unlocks them;
// the apply hands the choice to the bus library, stores it in kvz.ini and,
// for the master port, restarts the active tool or the PC.
class PortSettings : public QObject {
    Q_OBJECT
public:
    enum Tab { MasterTab = 1, SlaveTab = 2 };

    static const std::vector<int32_t>& BaudRates();
    static const std::vector<int32_t>& AddressOffsets();

    ComboModel cbAdrOffset, cbComType, cbComport, cbBaudrate;

    // The selected tab of the strip (1 master, 2 slave) and the one the
    // strip built last (its tag, 0: none yet).
    int SelectedTab() const { return selectedTab_; }
    int BuiltTab() const { return builtTab_; }
    bool Unlocked() const { return unlocked_; }
    QString SetButtonCaption() const;
    bool CancelVisible() const { return cancelVisible_; }
    bool SimulationShown() const { return simulationShown_; }
    bool AddressRowVisible() const { return builtTab_ == SlaveTab; }
    // How far the rows sit above their design place (twips).
    int RowsRaised() const { return builtTab_ == MasterTab ? 350 : 0; }

    // A click on a tab; forced: a port device arrived (rebuilt although the
    // tab is unchanged).
    void TabStrip_ComPortSettings_Click(int tab, bool forced = false);
    void RefreshPortSettings();
    void cbComType_Click();
    // A choice in a combo box by the operator.
    void ChooseComType(int index);
    void ChooseComport(int index);
    void ChooseBaudrate(int index);
    void ChooseAdrOffset(int index);
    static void FillComboBox(ComboModel& combo, const std::vector<int32_t>& values, int32_t current);
    void cmdSetPortSettings_Click();
    void cmdCancelSettings_Click();
    void EnableComSettingsControls(bool enabled);
    // The login changed: a user below level 3 leaves the page locked.
    void OnUserLevel(int level);

    // The restart of the active tool after a new master port (tests watch it).
    std::function<void()> restartTool;
    // The orderly stop before the PC restarts (kind 2).
    std::function<void()> orderlyStop;

signals:
    void changed();

private:
    void applyMaster(int32_t kind);
    void applySlave(int32_t kind);

    int selectedTab_ = MasterTab;
    int builtTab_ = 0;
    bool unlocked_ = false;
    bool cancelVisible_ = false;
    bool simulationShown_ = false;
};
