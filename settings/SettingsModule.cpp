/*
 * Gives the main window the settings dialog through SettingsApi, creating and loading it only when
 * it is first needed and destroying it on Unload.
 */
#include "settings/Install.h"

#include "mainwindow/SettingsApi.h"
#include "settings/frmConfig.h"

#include <QPointer>

namespace {

class SettingsModule final : public SettingsApi {
public:
    QWidget* Dialog() override { return dialog(); }
    void Unload() override {
        if (!dialog_)
            return;
        dialog_->Form_Unload();
        // The QPointer becomes null on deletion, so a later Dialog call builds and loads a new
        // dialog.
        delete dialog_.data();
    }
    // Asking for the tab never creates the dialog and reports 0 without one, whereas setting a tab
    // creates and loads it.
    int16_t ConfigTab() const override { return dialog_ ? dialog_->Tab() : 0; }
    void SetConfigTab(int16_t tab) override { dialog()->SetTab(tab); }
    void RefreshGrpSettingsTable() override {
        if (dialog_)
            dialog_->Groups().RefreshGrpSettingsTable();
    }

private:
    frmConfig* dialog() {
        if (!dialog_) {
            dialog_ = new frmConfig;
            dialog_->Form_Load();
        }
        return dialog_;
    }

    QPointer<frmConfig> dialog_;
};

}  // namespace

void InstallSettingsDialog() {
    // One module serves the whole run; each call registers the same object again.
    static SettingsModule* module = nullptr;
    if (!module)
        module = new SettingsModule;
    SetSettings(module);
}
