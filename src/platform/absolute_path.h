#pragma once

#include <QString>

namespace mirevo::platform {

// `path` made absolute the way the system itself resolves it: ".." after a link to a folder leads to that
// folder's parent, not back to where the link stands. A path without "." or ".." keeps its links as written.
QString absolutePath(const QString& path);

} // namespace mirevo::platform
