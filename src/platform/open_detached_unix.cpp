/*
 * Hands the path to xdg-open as one argument; only a failure to start it throws, not what it does
 * later.
 */
#include "open_detached.h"

#include "errors.h"

#include <QProcess>

namespace mirevo::platform {

void openDetached(const QString& path)
{
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), { path }))
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(path));
}

} // namespace mirevo::platform
