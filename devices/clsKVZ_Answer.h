#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// One element of a controller's answer, in the order of the answer frame.
class clsKVZ_Answer {
public:
    enum Kind : int32_t { Nak = 0, Number = 1, Ack = 2, TextItem = 4 };

    int32_t Typ = Nak;
    int16_t Wert = 0;   // the number; 21 for a negative acknowledge
    QString Text;       // the field as received ("&H" in front in a hex frame), or the text
};

// Read by position from 1 in the station's own wording: list[n - 1].
using AnswerList = QList<clsKVZ_Answer>;
