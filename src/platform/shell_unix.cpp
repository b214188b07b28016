#include "shell.h"

#include "errors.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace mirevo::platform {

namespace {

// Errors that say only that the answer has not come (yet): a file manager started on demand can take longer than
// any wait, and still shows the item once it is up.
bool answerIsLate(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return true;
    default:
        return false;
    }
}

} // namespace

void DesktopShell::showInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The window never waits for the file manager. The folder is opened instead only when the file manager
    // cannot be asked or refuses: opened beside a slow one, it would show the user two windows.
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer, [folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError() && !answerIsLate(done->error()))
            QDesktopServices::openUrl(folder); // with no desktop to open it either, there is nobody left to ask
    });
}

void DesktopShell::openInTextEditor(const QString& path)
{
    openWithDesktop(QUrl::fromLocalFile(path));
}

} // namespace mirevo::platform
