/*
 * Hands URLs and local files to the desktop's registered handler. Both DesktopShell methods go
 * through openWithDesktop, which turns a refusal into an Error; askDesktop ends such an exception
 * as a log line and a false result.
 */
#include "shell.h"

#include "errors.h"

#include <QDesktopServices>
#include <QLoggingCategory>

namespace mirevo::platform {

bool askDesktop(const std::function<void()>& request)
{
    try {
        request();
        return true;
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return false;
    }
}

void openWithDesktop(const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(url.toDisplayString()));
}

void DesktopShell::openUrl(const QUrl& url)
{
    openWithDesktop(url);
}

void DesktopShell::openFile(const QString& path)
{
    openWithDesktop(QUrl::fromLocalFile(path));
}

} // namespace mirevo::platform
