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
// 2 (no answer). Every other export answers as the neutral bus does: a test
// or bench that needs more from the library overrides just those.
class ScriptedBus : public NeutralBus {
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
