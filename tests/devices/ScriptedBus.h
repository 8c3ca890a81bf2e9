#pragma once

#include <QByteArray>
#include <QList>
#include <cstring>
#include <functional>
#include <utility>

#include "devices/BusLibrary.h"

// A bus whose AskCmd answers from a script and records every request it was
// given. The script is a queue of (result, answer) pairs or, where the answer
// depends on the request, a function; with nothing left to say the result is
// 2 (no answer). Every other export answers neutrally: a test or bench that
// needs more from the library overrides just those.
class ScriptedBus : public BusLibrary {
public:
    struct Reply {
        int32_t result = 0;
        QByteArray answer;
    };

    QList<Reply> replies;
    // The answer frame to a request (result 0); empty: no answer. Used
    // instead of replies while it is set.
    std::function<QByteArray(const QByteArray&)> answer;
    QList<QByteArray> requests;

    void Add(int32_t result, QByteArray answer = {}) { replies.append({result, std::move(answer)}); }

    int32_t KVZ485_AskCmd(char* text) override {
        requests.append(QByteArray(text));
        const Reply r = Next(requests.last());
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

private:
    Reply Next(const QByteArray& request) {
        if (answer) {
            QByteArray a = answer(request);
            if (a.isEmpty()) return {2, {}};
            return {0, std::move(a)};
        }
        if (replies.isEmpty()) return {2, {}};
        return replies.takeFirst();
    }
};
