/*
 * Checks a folder by its path and lists it through Qt, holding no handle between the two, so each
 * listing reads the folder as it is then. A non-empty canonical path in m_id marks the reader as
 * open.
 */
#include "folder_listing.h"

#include <QDir>
#include <QFileInfo>

namespace mirevo::platform {

FolderReader::FolderReader(const QString& folder)
    : m_folder(folder)
{
    const QFileInfo info(folder);
    // The canonical path in lower case gives one id to a folder reached through a link or in other
    // letter case.
    if (info.isDir() && info.isReadable())
        m_id = { 0, 0, info.canonicalFilePath().toLower() };
    else
        m_failure = info.exists() ? QStringLiteral("Access is denied.")
                                  : QStringLiteral("The system cannot find the path specified.");
}

FolderReader::~FolderReader() = default;

bool FolderReader::isOpen() const
{
    return !m_id.canonicalPath.isEmpty();
}

QList<FolderEntry> FolderReader::entries(qsizetype&)
{
    QList<FolderEntry> entries;
    if (!isOpen())
        return entries;
    const auto infos
        = QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        const EntryKind kind = info.isDir() ? EntryKind::Folder : EntryKind::File;
        entries.append({ info.fileName(), kind });
    }
    return entries;
}

} // namespace mirevo::platform
