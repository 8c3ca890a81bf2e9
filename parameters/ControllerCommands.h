#pragma once

#include <QList>

// The two device functions of the parameter page that go to every master
// controller: restart ("XRES", cmdRESET on the input tab) and the factory
// parameters ("XSTD", cmdFactorySettings on the global-parameter tab).
namespace ControllerCommands {

// cmdReset_Click. The bus addresses of the masters that did not
// acknowledge the restart (they are listed to the operator).
QList<int> cmdReset_Click();

// cmdFactorySettings_Click. The masters that did not acknowledge.
QList<int> cmdFactorySettings_Click();

}  // namespace ControllerCommands
