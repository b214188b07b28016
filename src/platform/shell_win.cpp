#include "shell.h"

#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace mirevo::platform {

void DesktopShell::showInFileManager(const QString& path)
{
    // explorer.exe parses its own command line, so the path goes in quotes after "/select,".
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select, \"%1\"").arg(QDir::toNativeSeparators(path)));
    if (!explorer.startDetached())
        throw Error(QStringLiteral("The file manager cannot be started"));
}

void DesktopShell::openInTextEditor(const QString& path)
{
    if (!QProcess::startDetached(QStringLiteral("notepad.exe"), { QDir::toNativeSeparators(path) }))
        throw Error(QStringLiteral("The text editor cannot be started"));
}

} // namespace mirevo::platform
