#include "shell.h"

#include "errors.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <QProcess>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace mirevo::platform {

namespace {

void openWithDesktop(const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(url.toDisplayString()));
}

} // namespace

void DesktopShell::openUrl(const QUrl& url)
{
    openWithDesktop(url);
}

void DesktopShell::openFile(const QString& path)
{
    openWithDesktop(QUrl::fromLocalFile(path));
}

void DesktopShell::showInFileManager(const QString& path)
{
#ifdef Q_OS_WIN
    // explorer.exe parses its own command line, so the path goes in quotes after "/select,".
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select, \"%1\"").arg(QDir::toNativeSeparators(path)));
    if (!explorer.startDetached())
        throw Error(QStringLiteral("The file manager cannot be started"));
    return;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QDBusConnection::sessionBus());
    if (fileManager.isValid()) {
        const QDBusReply<void> reply = fileManager.call(
            QStringLiteral("ShowItems"), QStringList { QUrl::fromLocalFile(path).toString() }, QString());
        if (reply.isValid())
            return;
    }
#endif
    openWithDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void DesktopShell::openInTextEditor(const QString& path)
{
#ifdef Q_OS_WIN
    if (!QProcess::startDetached(QStringLiteral("notepad.exe"), { QDir::toNativeSeparators(path) }))
        throw Error(QStringLiteral("The text editor cannot be started"));
#else
    openWithDesktop(QUrl::fromLocalFile(path));
#endif
}

void openDetached(const QString& path)
{
#ifdef Q_OS_WIN
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open",
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(path));
#else
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), { path }))
        throw Error(QStringLiteral("The desktop cannot open \"%1\"").arg(path));
#endif
}

} // namespace mirevo::platform
