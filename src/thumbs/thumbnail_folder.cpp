/*
 * Decides how large a page's thumbnails are, where they lie and what they are called, and clears
 * the folder of files no longer of use. The name from thumbnailKey follows the image's path, size,
 * time and box, so a changed image gets a new name and its old thumbnail can go as stale.
 */
#include "thumbnail_folder.h"

#include "imagelist/made_folders.h"
#include "page/page_paths.h"
#include "platform/errors.h"
#include "platform/file_write.h"
#include "thumbnail.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <filesystem>

namespace mirevo::thumbs {

int defaultBoxFor(const QString& height, const QString& width)
{
    // At most six digits, so that neither toInt() nor the doubling can overflow an int.
    // Percentages, fractions and other units do not match and lead to DefaultBox.
    static const QRegularExpression pixels(
        QStringLiteral("^\\s*(\\d{1,6})px\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch h = pixels.match(height);
    const QRegularExpressionMatch w = pixels.match(width);
    if (!h.hasMatch() || !w.hasMatch())
        return DefaultBox;
    // For example, "120px" and "90px" give 2 * 120 = 240, which is raised to DefaultBox, 256.
    return std::clamp(2 * std::max(h.captured(1).toInt(), w.captured(1).toInt()), DefaultBox, LargestBox);
}

int thumbnailBoxFor(const QString& height, const QString& width, const PageBox& page, int chosen)
{
    if (chosen > 0)
        return chosen;
    // Compared as text: "120px" and "120PX" count as a change.
    if (page.box > 0 && height == page.height && width == page.width)
        return page.box;
    return defaultBoxFor(height, width);
}

QString thumbnailFolderFor(const QString& pagePath)
{
    return page::folderBesidePage(pagePath, QStringLiteral("thumbs"));
}

void createThumbnailFolder(const QString& folder)
{
    // A folder that is already there sets no error.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error) {
        throw platform::Error(QStringLiteral("Cannot create folder \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())));
    }
}

void removeUnfinishedThumbnails(const QString& folder)
{
    // Group 1 is the name of the finished thumbnail: the 32 hex digits of thumbnailKey and the
    // extension. A further suffix is required, so a finished "....jpg" never matches.
    static const QRegularExpression temporary(QStringLiteral("([0-9a-f]{32}\\.(?:jpg|png))\\.[0-9A-Za-z]+\\z"));
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = temporary.match(name);
        if (match.hasMatch() && platform::isTemporaryFileFor(name, match.captured(1)))
            dir.remove(name);
    }
}

QString thumbnailKey(const QString& absolutePath, int box)
{
    // Read without time zones: a local time would cost a lookup per file and change with the clock's zone.
    const std::filesystem::path path(absolutePath.toStdU16String());
    // Errors are not looked at: for a file that is gone, both calls return fixed values and a key
    // still results.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto modified = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(absolutePath.toUtf8());
    // The slashes keep the numbers apart: without them, size 1 with time 23 would hash like size
    // 12 with time 3.
    hash.addData(
        QByteArray::number(quint64(size)) + '/' + QByteArray::number(qint64(modified)) + '/' + QByteArray::number(box));
    return QString::fromLatin1(hash.result().left(16).toHex());
}

void removeStaleThumbnails(const QString& folder, const QStringList& kept)
{
    // `kept` holds file names with their extension, not bare keys; an empty entry protects
    // nothing.
    const QSet<QString> keep(kept.begin(), kept.end());
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (imagelist::isThumbnailFileName(name) && !keep.contains(name))
            dir.remove(name);
    }
}

} // namespace mirevo::thumbs
