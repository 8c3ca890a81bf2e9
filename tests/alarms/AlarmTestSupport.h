#pragma once

// What the alarm page's tests share: a zone choice standing in for the
// overview's, and a gate that answers the level checks by script.

#include "alarms/Prompts.h"
#include "frame/AccessGate.h"
#include "mainwindow/OverviewApi.h"

#include <QLabel>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "frame/LNG_Main.h"

namespace kvztest {

// The overview's zone choices as a test sets them.
class FakeOverview : public OverviewApi {
public:
    ZoneChoice choice[4];
    int rebuilds[4] = {0, 0, 0, 0};
    std::vector<int16_t> opened;  // ShowSingleZone
    QString text = QStringLiteral("Gruppe 1");

    // Zones 1..zoneCount, the listed ones chosen.
    void Choose(int page, int zoneCount, std::set<int> zones) {
        ZoneChoice& c = choice[page];
        c.Selected.assign(size_t(zoneCount) + 1, false);
        c.Count = 0;
        for (int z : zones)
            if (z >= 1 && z <= zoneCount) {
                c.Selected[size_t(z)] = true;
                ++c.Count;
            }
    }
    const ZoneChoice& ZoneSelection(int page) override { return choice[page]; }
    void CheckSelectedZones(int page) override { ++rebuilds[page]; }
    void CheckDiagZonesSelection() override { ++rebuilds[2]; }
    QString SelectionText(int) override { return text; }
    void ShowSingleZone(int16_t zone) override { opened.push_back(zone); }
};

// The access gate answering every level check with `grant`.
class ScriptedGate : public UserAccount::AccessGate {
public:
    bool grant = true;
    std::vector<int> asked;
    bool CheckLevel(int level) override {
        asked.push_back(level);
        return grant;
    }
    QString GetLoginMsg(int&) override { return {}; }
    bool TryChangeUserLevel(int) override { return grant; }
};

// The operator's answers by script; every question is kept.
class ScriptedPrompts : public PagePrompts {
public:
    struct Asked {
        QString text;
        QStringList buttons;
    };
    std::vector<Asked> asked;
    // Answer to a message (text, buttons); default 1.
    std::function<int16_t(const QString&, const QStringList&)> answer;
    // Keyboard entries in order; an entry of nullopt cancels.
    std::vector<std::optional<QString>> entries;
    std::vector<QString> keyboardPresets;
    bool online = true;
    bool level = true;

    int16_t ShowMsg(const QString& text, const QString& b1, const QString& b2, const QString& b3, int32_t) override {
        asked.push_back({text, {b1, b2, b3}});
        return answer ? answer(text, {b1, b2, b3}) : int16_t(1);
    }
    int16_t ShowMsgEx(int32_t, const QString& text, const QStringList& buttons) override {
        asked.push_back({text, buttons});
        return answer ? answer(text, buttons) : int16_t(1);
    }
    bool Keyb(const QString&, const QString& preset, QString& result, bool) override {
        keyboardPresets.push_back(preset);
        if (entries.empty() || !entries.front()) {
            if (!entries.empty())
                entries.erase(entries.begin());
            return false;
        }
        result = *entries.front();
        entries.erase(entries.begin());
        return true;
    }
    bool CheckLevel(int) override { return level; }
    bool CheckOnline() override { return online; }
    bool WasAsked(int textId) const {
        for (const Asked& a : asked)
            if (a.text.startsWith(LNG_Main::GetText(textId)))
                return true;
        return false;
    }
};

}  // namespace kvztest
