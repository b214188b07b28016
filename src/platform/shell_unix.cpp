#include "shell.h"

#include "errors.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>

namespace mirevo::platform {

void DesktopShell::showInFileManager(const QString& path)
{
    QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QDBusConnection::sessionBus());
    if (fileManager.isValid()) {
        const QDBusReply<void> reply = fileManager.call(
            QStringLiteral("ShowItems"), QStringList { QUrl::fromLocalFile(path).toString() }, QString());
        if (reply.isValid())
            return;
    }
    // Without a file manager that shows items, at least the folder.
    openWithDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void DesktopShell::openInTextEditor(const QString& path)
{
    openWithDesktop(QUrl::fromLocalFile(path));
}

} // namespace mirevo::platform
