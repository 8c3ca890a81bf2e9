#pragma once

#include <QByteArray>
#include <QList>
#include <cstring>
#include <utility>

#include "devices/BusLibrary.h"

// A bus whose AskCmd answers from a script: each call takes the next
// (result, answer) pair and records the request it was given.
class ScriptedBus final : public BusLibrary {
public:
    struct Reply {
        int32_t result = 0;
        QByteArray answer;
    };

    QList<Reply> replies;
    QList<QByteArray> requests;

    void Add(int32_t result, QByteArray answer = {}) { replies.append({result, std::move(answer)}); }

    int32_t KVZ485_AskCmd(char* text) override {
        requests.append(QByteArray(text));
        if (replies.isEmpty()) {
            text[0] = '\0';
            return 2;
        }
        const Reply r = replies.takeFirst();
        if (r.result == 0) {
            std::memcpy(text, r.answer.constData(), static_cast<size_t>(r.answer.size()));
            text[r.answer.size()] = '\0';
        } else {
            text[0] = '\0';
        }
        return r.result;
    }
    int32_t KVZ485_Ask(char* text, int16_t* code) override {
        const int32_t r = KVZ485_AskCmd(text);
        *code = static_cast<int16_t>(r);
        return r;
    }

    // The rest is not used by the ask path.
    int32_t ComPortAvailableEx(int32_t, int16_t) override { return 0; }
    int32_t KVZ485_SetMasterPortEx(uint8_t, int32_t, uint32_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetMasterPort(uint8_t, int16_t, uint32_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetSlavePortEx(uint8_t, int32_t, uint32_t, int16_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetSlavePort(uint8_t, int16_t, uint32_t, int16_t, int16_t, int16_t) override { return 0; }
    void KVZ485_SetOnline(uint8_t, uint8_t) override {}
    void KVZ485_SetOnlineEx(uint8_t, uint8_t, uint8_t) override {}
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
    void KVZ485_GetZoneValues(ZoneValueRecord*, uint8_t, uint8_t) override {}
    int32_t KVZ485_GetVal(uint8_t, uint8_t, uint8_t) override { return 0; }
    int32_t KVZ485_GetValEx(uint8_t, uint8_t, int16_t) override { return 0; }
    void KVZ485_SetVal(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t KVZ485_SetGlobVal(uint8_t, const char*, int32_t) override { return 5; }
    int32_t KVZ485_SetValEx(uint8_t, uint8_t, int16_t, int32_t) override { return 5; }
    void KVZ485_GetComStatus(uint8_t, int32_t*, int32_t*) override {}
    void KVZ485_ResComStatus() override {}
    void KVZ485_SetLogFileDir(const char*) override {}
    void KVZ485_Equalize_Clocktime(int32_t) override {}
    void KVZ485_FileLogging(int32_t) override {}
    void KVZ485_EnableCyclicScan(int32_t) override {}
    uint8_t KVZ485_Get_ProtLen() override { return 4; }
    uint8_t KVZ485_Set_ProtLen(uint8_t l) override { return l; }
    int32_t KVZ485_GetSupportstate_HEX(uint8_t) override { return 0; }
    void KVZ485_SetSupportstate_HEX(uint8_t, int32_t) override {}
    int32_t KVZ485_Get_AnzKan(uint8_t) override { return 0; }
    int32_t KVZ485_Set_AnzKan(uint8_t, uint8_t) override { return 0; }
    uint8_t KVZ485_Get_Master(uint8_t) override { return 0; }
    void KVZ485_Set_Master(uint8_t, uint8_t) override {}
};
