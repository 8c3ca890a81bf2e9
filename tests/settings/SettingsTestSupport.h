#pragma once

// The settings dialog under test: a fresh work directory, a recording main
// window, a tools page that records what the dialog asks of it, an access
// gate whose level the test sets, and the keyboard, keypad, colour dialog,
// system messages and outside programs answered by script.

#include "support/RecordingHost.h"
#include "support/StationSupport.h"

#include "frame/AccessGate.h"
#include "mainwindow/ToolsApi.h"
#include "settings/SettingsHooks.h"
#include "settings/frmConfig.h"

#include <deque>
#include <memory>

namespace settingstest {

using namespace kvztest;

// Grants every level up to `level`; a higher one only when `login` is set
// (the operator logs in), which then raises the level.
class TestGate : public UserAccount::AccessGate {
public:
    bool CheckLevel(int l) override {
        asked.push_back(l);
        if (l <= level)
            return true;
        if (login)
            level = l;
        return login;
    }
    QString GetLoginMsg(int& l) override { return l <= level ? QString() : QStringLiteral("Login"); }
    bool TryChangeUserLevel(int l) override { return CheckLevel(l); }

    int level = 4;
    bool login = false;
    std::vector<int> asked;
};

class RecordingTools : public ToolsApi {
public:
    ~RecordingTools() override { delete page.data(); }
    // Made on first use; the dialog that takes it deletes it with itself.
    QWidget* ToolsPage() override {
        if (!page)
            page = new QWidget;
        return page;
    }
    void SearchLogicalDrives() override { ++searches; }
    void ShowActiveTool() override { ++activeShown; }

    QPointer<QWidget> page;
    int searches = 0;
    int activeShown = 0;
};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetProgramState();
        ASSERT_TRUE(tmp.isValid());
        work = tmp.path();
        Functions::SetWorkDir(work);
        Functions::SetAppPath(work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        UserAccount::SetAccessGate(&gate);
        SettingsHooks::SetUserLevelSource([this] { return gate.level; });
        SettingsHooks::SetKeyboard([this](const QString& prompt, const QString&, QString& entered) {
            prompts << prompt;
            if (typed.empty())
                return false;
            entered = typed.front();
            typed.pop_front();
            return true;
        });
        SettingsHooks::SetKeypad([this](int16_t min, int16_t max, int16_t& value, const QString& prompt) -> int16_t {
            prompts << prompt;
            limits.push_back({min, max});
            if (keyed.empty())
                return 0;
            value = keyed.front();
            keyed.pop_front();
            return 1;
        });
        SettingsHooks::SetSystemMessage([this](const QString& text, const QString&, bool) { systemMessages << text; });
        SettingsHooks::SetStarter([this](const QString& program, const QStringList& args, bool wait) {
            started << program + (args.isEmpty() ? QString() : " " + args.join(' ')) + (wait ? " (waited)" : "");
            return startResult;
        });
        SetBus(&bus);
        SetTools(&tools);
        host = std::make_unique<RecordingHost>();
    }
    void TearDown() override {
        dialog.reset();
        host.reset();
        SetTools(nullptr);
        SetBus(nullptr);
        SettingsHooks::Reset();
        UserAccount::SetAccessGate(nullptr);
        IsOnline = 0;
        IniFile::ClearCache();
    }
    frmConfig& Dialog() {
        if (!dialog) {
            dialog = std::make_unique<frmConfig>();
            dialog->Form_Load();
        }
        return *dialog;
    }
    QString Kvz(const QString& section, const QString& key) {
        IniFile::ClearCache();
        return IniFile::GetIni(section, key, "<none>");
    }

    QTemporaryDir tmp;
    QString work;
    TestGate gate;
    Answers answers;
    RecordingBus bus;
    RecordingTools tools;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<frmConfig> dialog;
    std::deque<QString> typed;
    std::deque<int16_t> keyed;
    std::vector<std::pair<int16_t, int16_t>> limits;
    QStringList prompts, systemMessages, started;
    bool startResult = true;
};

inline QString t(int id) { return LNG_Main::GetText(id); }

}  // namespace settingstest
