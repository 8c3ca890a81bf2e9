#pragma once

#include <QString>
#include <cstdint>

// One zone group of the active tool (groups 0 to 8; 0 holds the zones
// without a group). The tool loader fills them; the zones read the use flag
// and the standby value.
class clsGroupInfo {
public:
    QString name;
    int32_t Farbe = 0;       // 0x00BBGGRR
    int32_t Textfarbe = 0;
    bool UseGroup = false;
    int16_t DiagStartTemp = 0;
    int16_t DiagTime = 0;
    int16_t DiagPower = 0;
    int16_t BoostTime = 0;
    int16_t BoostVal = 0;
    int16_t Standbyval = 0;
    bool Protect_W = false;
};

// GroupInfos(0..8), created empty on first use; another number is a
// subscript failure. Kept by the program-wide model (devices/Model.h).
clsGroupInfo& GroupInfos(int group);
