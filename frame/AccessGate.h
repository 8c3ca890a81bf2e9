#pragma once

#include <QString>

// The access gate as the frame sees it. The users module installs the real
// gate at start; until it does, a stand-in allows every level and never asks
// for a login.
namespace UserAccount {

class AccessGate {
public:
    virtual ~AccessGate() = default;
    // True when the current login may use a function of that level; may ask
    // for a login first.
    virtual bool CheckLevel(int level) = 0;
    // Empty when the current login already allows the level, else the prompt.
    virtual QString GetLoginMsg(int& level) = 0;
    // True when the operator has the level afterwards.
    virtual bool TryChangeUserLevel(int level) = 0;
};

// Not owned; nullptr puts the stand-in back.
void SetAccessGate(AccessGate* gate);
AccessGate& CurrentAccessGate();

bool CheckLevel(int level);
QString GetLoginMsg(int& level);
bool TryChangeUserLevel(int level);

}  // namespace UserAccount
