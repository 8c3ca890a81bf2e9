#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Button captions of every message box (texts 1729 to 1733), filled at start
// and again when the language message arrives.
extern QString TextYes;
extern QString TextNo;
extern QString TextCancel;
extern QString TextRepeat;
extern QString TextIgnore;

// The program's message box. Kinds: 0 information, 1 warning, 2 question,
// 3 error (blinking rim), 4 short information (closes itself after 5 s,
// answer 0), 5 login request. A button text ending in a digit 1..4 asks for a
// login at that level before its answer is given.
namespace modHinweis {

// Fills TextYes ... TextIgnore in the current language.
void InitButtonTexts();

// Three button texts; an empty one hides its button but keeps the numbering.
// The answer is 1..3, or 0 when a short information closed itself.
int16_t ShowMsg(const QString& Hinweistext, const QString& txtButton1, const QString& txtButton2,
                const QString& txtButton3, int32_t msgtype);

// One to three button texts; the answer is the position of the pressed one.
// No button text or more than three: nothing is shown, the answer is 0.
int16_t ShowMsgEx(int32_t msgtype, const QString& messagetext, const QStringList& buttontxt);

template <class... B>
int16_t ShowMsgEx(int32_t msgtype, const QString& messagetext, const B&... buttontxt)
{
    return ShowMsgEx(msgtype, messagetext, QStringList{QString(buttontxt)...});
}

// What a headless test sees of a message it answers.
struct MsgRequest {
    int32_t kind = 0;
    QString text;
    QStringList buttons;
    bool ex = false;  // shown through ShowMsgEx
};

// Answers in place of the window (tests of other modules); an empty function
// puts the window back.
using AnswerProvider = std::function<int16_t(const MsgRequest&)>;
void SetAnswerProvider(AnswerProvider provider);

}  // namespace modHinweis
