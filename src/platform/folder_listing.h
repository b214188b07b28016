#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mirevo::platform {

// What a folder holds, links followed.
struct FolderEntry {
    QString name;
    bool isFolder = false;
};

// Identifies a folder whatever the path that reached it, so that a link back to it can be recognised.
struct FolderId {
    quint64 device = 0;
    quint64 node = 0;
    QString canonicalPath; // where the system has no node numbers
    bool operator==(const FolderId&) const = default;
};

// Every entry of `folder` (hidden and system ones too, "." and ".." left out) in the order the system gives.
// Names that cannot be represented as text and entries whose kind cannot be told are left out.
// Nothing when the folder cannot be read.
std::optional<QList<FolderEntry>> listFolder(const QString& folder);

std::optional<FolderId> folderId(const QString& folder);

} // namespace mirevo::platform
