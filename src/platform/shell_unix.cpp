#include "shell.h"

#include "errors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace mirevo::platform {

namespace {

constexpr int FileManagerWaitMs = 2000;

} // namespace

void DesktopShell::showInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The window never waits for a file manager; one that does not answer soon gets the folder opened instead.
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, FileManagerWaitMs));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer, [folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError())
            QDesktopServices::openUrl(folder); // with no desktop to open it either, there is nobody left to ask
    });
}

void DesktopShell::openInTextEditor(const QString& path)
{
    openWithDesktop(QUrl::fromLocalFile(path));
}

} // namespace mirevo::platform
