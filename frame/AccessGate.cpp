/*
 * Forwards each access check to the gate set with SetAccessGate or, while none is set, to a
 * built-in gate that grants every level and gives an empty login prompt.
 */
#include "frame/AccessGate.h"

namespace UserAccount {

namespace {

class OpenGate final : public AccessGate {
public:
    bool CheckLevel(int) override { return true; }
    QString GetLoginMsg(int&) override { return {}; }
    bool TryChangeUserLevel(int) override { return true; }
};

OpenGate g_openGate;
AccessGate* g_gate = nullptr;

}  // namespace

void SetAccessGate(AccessGate* gate) { g_gate = gate; }

// A null pointer falls back to the open gate.
AccessGate& CurrentAccessGate() { return g_gate ? *g_gate : g_openGate; }

bool CheckLevel(int level) { return CurrentAccessGate().CheckLevel(level); }

QString GetLoginMsg(int& level) { return CurrentAccessGate().GetLoginMsg(level); }

bool TryChangeUserLevel(int level) { return CurrentAccessGate().TryChangeUserLevel(level); }

}  // namespace UserAccount
