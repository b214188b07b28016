#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace mirevo::platform {

// What a folder entry is, links followed. A link that leads nowhere counts as a file that cannot be read.
enum class EntryKind { File, Folder, Other };

struct FolderEntry {
    QString name;
    EntryKind kind = EntryKind::File;
};

// Identifies a folder whatever the path that reached it, so that a second way to it can be recognised.
struct FolderId {
    quint64 device = 0;
    quint64 node = 0;
    QString canonicalPath; // where the system has no node numbers
    bool operator==(const FolderId&) const = default;
};

inline size_t qHash(const FolderId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.node, id.canonicalPath);
}

// One folder, opened once: its identity and its entries come from the same opening, for paths of any length.
class FolderReader {
public:
    explicit FolderReader(const QString& folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool isOpen() const;
    // The system's words for why the folder could not be opened; empty when it is open.
    QString failure() const { return m_failure; }
    FolderId id() const { return m_id; }
    // Every entry (hidden and system ones too, "." and ".." left out) in the order the system gives.
    // Names that cannot be represented as text are left out and counted in `undecodableNames`.
    QList<FolderEntry> entries(qsizetype& undecodableNames);

private:
    FolderId m_id;
    QString m_failure;
#ifdef Q_OS_WIN
    QString m_folder;
#else
    int m_fd = -1;
#endif
};

} // namespace mirevo::platform
