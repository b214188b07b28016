/*
 * Tells a generated thumbnail folder by its name and a listing of its entries. The folder name is
 * checked first; then every entry has to be one a run leaves behind.
 */
#include "made_folders.h"

#include "platform/file_write.h"

#include <algorithm>

namespace mirevo::imagelist {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

bool isMadeEntry(const platform::FolderEntry& entry)
{
    if (entry.kind != platform::EntryKind::File)
        return false;
    if (entry.name == u".lock" || isThumbnailFileName(entry.name))
        return true;
    // ".<thumbnail>.<random>" on this system: what a run killed while writing a thumbnail leaves.
    const QString name = entry.name;
    // Start 1 skips a leading dot, start 0 takes the name without one. The length 36 is 32 digits
    // plus a four-character extension; a shorter name gives a shorter view, which fails the size
    // check.
    for (const qsizetype start : { qsizetype(0), qsizetype(1) }) {
        const QStringView thumbnail = QStringView(name).mid(start, 36);
        if (isThumbnailFileName(thumbnail) && platform::isTemporaryFileFor(name, thumbnail.toString()))
            return true;
    }
    return false;
}

} // namespace

bool isThumbnailFileName(QStringView name)
{
    if (name.size() != 36 || !(name.endsWith(u".jpg") || name.endsWith(u".png")))
        return false;
    return std::all_of(name.begin(), name.begin() + 32, isHexDigit);
}

bool isMadeThumbnailFolder(const QString& name, const QList<platform::FolderEntry>& entries)
{
    if (!name.endsWith(u"-thumbs") && !name.endsWith(u".thumbs"))
        return false;
    // An empty listing passes all_of, so any_of is what turns it down.
    return std::all_of(entries.begin(), entries.end(), isMadeEntry)
        && std::any_of(entries.begin(), entries.end(), [](const platform::FolderEntry& entry) {
               return isThumbnailFileName(entry.name) || entry.name == u".lock";
           });
}

} // namespace mirevo::imagelist
