#include "folder_scan.h"

#include "image_file.h"
#include "made_folders.h"
#include "platform/folder_listing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <vector>

namespace mirevo::imagelist {

namespace {

struct Frame {
    QString prefix;
    QList<platform::FolderEntry> entries;
    qsizetype next = 0;
};

bool endsWithSeparator(const QString& path)
{
    return path.endsWith(u'/') || path.endsWith(QDir::separator());
}

} // namespace

ScanOutcome ScanFolder(const QString& folder, QStringList& found, const ScanHooks& hooks)
{
    ScanOutcome outcome;
    // Links that fan out reach the same folders in ever more ways; each is scanned once, which also ends loops.
    QSet<platform::FolderId> scanned;
    // An explicit stack instead of recursion: trees may be thousands of folders deep.
    std::vector<Frame> descent;
    QElapsedTimer sinceReport;
    sinceReport.start();

    auto enter = [&](const QString& path, const QString& name) {
        platform::FolderReader reader(path);
        if (!reader.isOpen()) {
            outcome.unreadableFolders.append({ path, reader.failure() });
            return;
        }
        if (scanned.contains(reader.id()))
            return;
        scanned.insert(reader.id());
        auto entries = reader.entries(outcome.undecodableNames);
        // Thumbnails of a page kept in this tree are not photos of it; the folder asked for is taken as it is.
        if (!name.isEmpty() && isMadeThumbnailFolder(name, entries))
            return;
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : a.name < b.name;
        });
        descent.push_back({ endsWithSeparator(path) ? path : path + QDir::separator(), std::move(entries), 0 });
    };

    enter(folder, QString());
    while (!descent.empty()) {
        Frame& top = descent.back();
        if (top.next == top.entries.size()) {
            descent.pop_back();
            continue;
        }
        const platform::FolderEntry& entry = top.entries[top.next++];
        const QString path = top.prefix + entry.name;
        if (entry.kind == platform::EntryKind::Folder)
            enter(path, entry.name);
        else if (entry.kind == platform::EntryKind::File && IsImageFile(entry.name))
            found.append(path);
        if (hooks.progress && sinceReport.elapsed() >= hooks.progressIntervalMs) {
            hooks.progress(found.size());
            sinceReport.restart();
        }
        if (hooks.stop && hooks.stop())
            break;
    }
    return outcome;
}

QString undecodableNamesMessage(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 file name is not valid text and was left out.")
                      : QStringLiteral("%1 file names are not valid text and were left out.").arg(count);
}

} // namespace mirevo::imagelist
