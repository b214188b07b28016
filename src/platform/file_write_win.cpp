#include "file_write.h"

#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace mirevo::platform {

void writeWholeFile(const QString& path, const QByteArray& bytes, bool)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const auto fail = [&file] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw OSError(0, reason);
    };
    // Unbuffered: every write reaches the system at once, so a full disk fails here and not in commit's flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail();
        done += written;
    }
    if (!file.commit())
        throw OSError(0, file.errorString());
}

bool isTemporaryFileFor(const QString& fileName, const QString& targetName)
{
    // QSaveFile's: the target's name, a dot and six letters or digits.
    const QString prefix = targetName + u'.';
    if (fileName.size() != prefix.size() + 6 || !fileName.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    return std::all_of(fileName.begin() + prefix.size(), fileName.end(),
        [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
}

void removeLeftoversOf(const QString& path)
{
    const QFileInfo target(path);
    QDir folder = target.dir();
    // A write under way keeps its file open without sharing its deletion, so only leftovers go.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTemporaryFileFor(name, target.fileName()))
            folder.remove(name);
    }
}

void removePendingTemporaries()
{
    // A write under way keeps its file open without sharing its deletion; the next write of the same file clears
    // it.
}

void removeTemporariesOnSignals()
{
    // A console's Ctrl+C ends the process with its files open, which keeps them from being removed here; the
    // next write of the same file clears them.
}

} // namespace mirevo::platform
