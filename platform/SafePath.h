#pragma once

#include <QString>

// The one checked join of a folder and a name that came from outside: typed
// by the operator (a tool, recipe or protocol name) or read from a file of a
// removable drive (a tool's name, a picture named in a view file). The name
// is trimmed of blanks; it may hold no separator ("/" or "\"), no control
// character, and may not be "." or ".."; the joined path must stay directly
// below the folder.
namespace SafePath {

// The trimmed name when it may become one entry of a folder; empty when it
// is refused.
QString CheckedName(const QString& name);

}  // namespace SafePath

// parent + "/" + the trimmed name (one "/" between them, none added at the
// end); empty when the name is refused or the parent is empty.
QString safeChildPath(const QString& parent, const QString& name);
