#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Boost and standby of the zone page: both write setpoints to the chosen
// zones, remember the setpoints they replaced and write those back when
// they are switched off; boost ends by itself after the boost time. The
// state of the two buttons, the countdown label and the zone choice lives
// here; the page shows it after every change.
class BoostStandby {
public:
    // The highest setpoint a boost may reach (the keypad's setpoint limit).
    static constexpr int16_t kSetpointMax = 700;

    struct Look {
        bool boostOn = false;           // caption "Boost OFF" while on
        bool boostEnabled = true;
        bool boostVisible = true;
        bool standbyOn = false;         // caption "Standby OFF" while on
        bool standbyEnabled = true;
        bool standbyVisible = true;
        QString countdown;              // lblBoostTime: "118 s"
        bool countdownVisible = false;
        bool countdownRunning = false;  // tmrCountdown
        bool zoneChoiceEnabled = true;  // chkSingleZone(3), sspChkGrp(3)
    };

    // Called after every change of the look (the page redraws the buttons)
    // and to hold the faceplate while standby writes (PageHold).
    std::function<void()> onChange;
    std::function<void()> focusLeftMenu;

    const Look& look() const { return look_; }
    QString BoostCaption() const { return look_.boostOn ? QStringLiteral("Boost OFF") : QStringLiteral("Boost ON"); }
    QString StandbyCaption() const {
        return look_.standbyOn ? QStringLiteral("Standby OFF") : QStringLiteral("Standby ON");
    }

    // cmdBoost_Click: after the level check, on or off by the caption.
    void cmdBoost_Click();
    // True when the switch ended without failed zones.
    bool DoBoost(bool on);
    // One tick of the boost countdown (tmrCountdown, every second).
    void tmrCountdown_Timer();

    void cmdStandby_Click();
    void SetZoneStandby(bool on);

    const std::vector<int16_t>& SavedBoostSetpoints() const { return savedBoost_; }
    const std::vector<int16_t>& SavedStandbySetpoints() const { return savedStandby_; }

private:
    void changed();

    Look look_;
    // Index = zone (1..ZoneCount); NoValue: nothing to restore.
    std::vector<int16_t> savedBoost_;
    std::vector<int16_t> boostTarget_;
    std::vector<int16_t> savedStandby_;
};
