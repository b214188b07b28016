/*
 * Stands in for the desktop: requests are logged through record() and nothing is opened.
 */
#include "recording_shell.h"

#include "platform/errors.h"

namespace mirevo::test {

void RecordingShell::record(const char* operation, const QString& argument)
{
    // Logged before the throw, so that a refused request still shows in `calls`.
    calls.append({ QString::fromLatin1(operation), argument });
    if (refuse)
        throw platform::Error(QStringLiteral("refused: %1").arg(argument));
}

void RecordingShell::openUrl(const QUrl& url)
{
    // Fully encoded, so a space in the address is recorded as %20.
    record("openUrl", url.toString(QUrl::FullyEncoded));
}
void RecordingShell::openFile(const QString& path)
{
    record("openFile", path);
}
void RecordingShell::showInFileManager(const QString& path)
{
    record("showInFileManager", path);
}
void RecordingShell::openInTextEditor(const QString& path)
{
    record("openInTextEditor", path);
}

} // namespace mirevo::test
