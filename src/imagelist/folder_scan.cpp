#include "folder_scan.h"

#include "image_file.h"
#include "platform/folder_listing.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace mirevo::imagelist {

namespace {

struct Frame {
    QString prefix;
    QList<platform::FolderEntry> entries;
    qsizetype next = 0;
    platform::FolderId id;
};

bool endsWithSeparator(const QString& path)
{
    return path.endsWith(u'/') || path.endsWith(QDir::separator());
}

} // namespace

void ScanFolder(const QString& folder, QStringList& found)
{
    // An explicit stack instead of recursion: trees may be thousands of folders deep.
    std::vector<Frame> descent;

    auto enter = [&descent](const QString& path) {
        const auto id = platform::folderId(path);
        if (!id)
            return;
        for (const Frame& f : descent) {
            if (f.id == *id)
                return;
        }
        auto entries = platform::listFolder(path);
        if (!entries)
            return;
        std::stable_sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) {
            const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : a.name < b.name;
        });
        descent.push_back({ endsWithSeparator(path) ? path : path + QDir::separator(), std::move(*entries), 0, *id });
    };

    enter(folder);
    while (!descent.empty()) {
        Frame& top = descent.back();
        if (top.next == top.entries.size()) {
            descent.pop_back();
            continue;
        }
        const platform::FolderEntry& entry = top.entries[top.next++];
        const QString path = top.prefix + entry.name;
        if (entry.isFolder)
            enter(path);
        else if (IsImageFile(entry.name))
            found.append(path);
    }
}

} // namespace mirevo::imagelist
