/*
 * Only the flag's storage lives here, starting false at program start.
 */
#include "devices/ProgramFlags.h"

bool NewLogData = false;
