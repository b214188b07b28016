/*
 * Opens a folder once and lists it through that same descriptor, so the identity taken at opening
 * and the later listing belong to one folder even if its path changes meanwhile. The constructor
 * leaves either an open descriptor or a failure text. Listing uses the descriptor up, so a second
 * call returns an empty list.
 */
#include "folder_listing.h"

#include "errors.h"
#include "long_path_unix.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirevo::platform {

namespace {

EntryKind kindOf(mode_t mode)
{
    return S_ISDIR(mode) ? EntryKind::Folder : S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

} // namespace

FolderReader::FolderReader(const QString& folder)
    : m_fd(openAnyLength(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0) {
        m_failure = OSError::fromErrno(errno).systemMessage();
        return;
    }
    // Device and inode identify the folder whatever path led to it.
    struct stat st { };
    if (::fstat(m_fd, &st) == 0)
        m_id = { quint64(st.st_dev), quint64(st.st_ino), {} };
}

FolderReader::~FolderReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderReader::isOpen() const
{
    return m_fd >= 0;
}

QList<FolderEntry> FolderReader::entries(qsizetype& undecodableNames)
{
    QList<FolderEntry> entries;
    if (m_fd < 0)
        return entries;
    DIR* dir = ::fdopendir(std::exchange(m_fd, -1)); // takes the descriptor
    if (!dir)
        return entries;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        // Decoding can lose bytes, so only a name that converts back unchanged is kept.
        if (QFile::encodeName(name) != raw) {
            ++undecodableNames; // no text names this file, so no path to it could be written down
            continue;
        }
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st { };
            // Flags of 0 make fstatat follow a link, so one to a folder becomes Folder. A dangling
            // DT_LNK entry is listed as File; an entry of unknown type that cannot be examined is
            // left out.
            if (::fstatat(dirFd, entry->d_name, &st, 0) == 0)
                kind = kindOf(st.st_mode);
            else if (entry->d_type == DT_LNK)
                kind = EntryKind::File;
            else
                continue;
            break;
        }
        default:
            break;
        }
        entries.append({ name, kind });
    }
    ::closedir(dir);
    return entries;
}

} // namespace mirevo::platform
