/*
 * Lists a folder's entries, each flagged as folder or not, and derives an identity by which two
 * paths to one folder compare equal. On Windows both come from Qt's file classes; elsewhere
 * readdir and stat supply them. A folder that cannot be opened or resolved gives nullopt, which
 * callers must tell apart from an empty list.
 */
#include "folder_listing.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace mirevo::platform {

#ifdef Q_OS_WIN

std::optional<QList<FolderEntry>> listFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    QList<FolderEntry> entries;
    const auto infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos)
        entries.append({ info.fileName(), info.isDir() });
    return entries;
}

std::optional<FolderId> folderId(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    // Lower case makes C:/Photos and c:/photos the same folder.
    return FolderId { 0, 0, canonical.toLower() };
}

#else

std::optional<QList<FolderEntry>> listFolder(const QString& folder)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(encodedFolder.constData());
    if (!dir)
        return std::nullopt;
    // Lets fstatat look entries up in the opened folder without building paths; closedir closes
    // this descriptor too.
    const int dirFd = ::dirfd(dir);
    QList<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw)
            continue; // no text names this file, so no path to it could be written down
        bool isFolder = entry->d_type == DT_DIR;
        // A link's own type does not tell what it points to, and some file systems report no type
        // at all.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st { };
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0) {
                // Without a type or a stat result, nothing tells a folder from a file.
                if (entry->d_type == DT_UNKNOWN)
                    continue;
                isFolder = false; // a dangling link is a file that cannot be read
            } else {
                isFolder = S_ISDIR(st.st_mode);
            }
        }
        entries.append({ name, isFolder });
    }
    ::closedir(dir);
    return entries;
}

std::optional<FolderId> folderId(const QString& folder)
{
    struct stat st { };
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    // Inode numbers are unique only within one device, so both are needed.
    return FolderId { quint64(st.st_dev), quint64(st.st_ino), {} };
}

#endif

} // namespace mirevo::platform
