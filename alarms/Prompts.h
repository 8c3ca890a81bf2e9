#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "alarms/diagnosis/DiagTypes.h"

// What the alarm and diagnosis pages ask of the operator: message boxes, the
// on-screen keyboard, the access gate and the online check. The station's
// are the program's own windows; tests answer by script.
class PagePrompts : public kvzDiagnose::DiagPrompts {
public:
    virtual int16_t ShowMsgEx(int32_t kind, const QString& text, const QStringList& buttons) = 0;
    // True with the text when confirmed.
    virtual bool Keyb(const QString& prompt, const QString& preset, QString& result, bool multiLine) = 0;
    virtual bool CheckLevel(int level) = 0;
    virtual bool CheckOnline() = 0;
};

// The program's message box, keyboard, gate and online check.
class StationPrompts final : public PagePrompts {
public:
    int16_t ShowMsg(const QString& text, const QString& button1, const QString& button2, const QString& button3,
                    int32_t kind) override;
    int16_t ShowMsgEx(int32_t kind, const QString& text, const QStringList& buttons) override;
    bool Keyb(const QString& prompt, const QString& preset, QString& result, bool multiLine) override;
    bool CheckLevel(int level) override;
    bool CheckOnline() override;
};
