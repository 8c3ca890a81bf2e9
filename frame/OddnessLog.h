#pragma once

#include <QString>

namespace Functions {

// Appends one dated line to Oddness.log in the work directory: the place for
// answers of the bus library that are worth a look but no error dialog.
// Reports a failed write through the error dialog (module "mMain").
void OddnessLog(const QString& text);

}  // namespace Functions
