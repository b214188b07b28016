#pragma once

#include <QStringList>
#include <functional>

namespace mirevo::imagelist {

struct ScanHooks {
    // The number of images found so far; called now and then while the scan runs.
    std::function<void(qsizetype found)> progress;
    int progressIntervalMs = 50;
    // Asked after each entry; true ends the scan there, with what it found so far.
    std::function<bool()> stop;
};

struct UnreadableFolder {
    QString path;
    QString reason; // the system's words
};

struct ScanOutcome {
    qsizetype undecodableNames = 0; // entries left out because no text can name them
    QList<UnreadableFolder> unreadableFolders; // the folder asked for among them
};

// Appends the image files of the tree under `folder` to `found`: depth-first, each folder in case-insensitive
// name order, a subfolder's images where the subfolder stands. Links are followed, but each folder is scanned
// once, however many ways lead to it; folders that cannot be read add nothing and are named in the outcome;
// pipes, devices and sockets add nothing. The thumbnail folders of gallery pages kept in the tree are left out.
ScanOutcome ScanFolder(const QString& folder, QStringList& found, const ScanHooks& hooks = {});

// What the user is told, once at the end of a load, about names that were left out.
QString undecodableNamesMessage(qsizetype count);

} // namespace mirevo::imagelist
