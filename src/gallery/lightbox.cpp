/*
 * Gets the lightbox's files from a local cache or over HTTPS, accepts only bytes that match their
 * SHA-512 digests, and writes them into a folder beside the page. obtainLightboxFiles returns them
 * in the order of page::LightboxFiles, and writeLightboxFiles finds each name by the same index,
 * so the list must pass between them unchanged.
 */
#include "lightbox.h"

#include "online/web_form_poster.h"
#include "page/lightbox_files.h"
#include "page/page_paths.h"
#include "platform/errors.h"
#include "platform/file_write.h"
#include "platform/user_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirevo::gallery {

namespace {

// Far above the largest of the three files (about 90 KB).
constexpr qint64 LargestFile = 1 << 20;

bool matches(const QByteArray& bytes, const page::LightboxFile& file)
{
    // Compared as Base64 text, so the expected digest must be in standard Base64 with its padding,
    // not in hex.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toBase64() == file.sha512;
}

// The file's bytes when it is a regular file of a sensible size; nothing otherwise.
QByteArray readSmallFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > LargestFile)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bounded again, in case the file has grown since its size was checked.
    return file.read(LargestFile);
}

} // namespace

QString defaultLightboxCache()
{
    return QDir(platform::userCacheFolder()).filePath(QStringLiteral("ZELMORA/Mirevo/cdn"));
}

LightboxSource lightboxSourceFor(const QString& cdnHost, const QString& cacheFolder)
{
    LightboxSource source;
    source.cdnHost = cdnHost;
    source.cacheFolder = cacheFolder;
    return source;
}

QList<QByteArray> obtainLightboxFiles(const LightboxSource& source, const std::atomic<bool>* stop)
{
    const auto cannot = [&](const QString& reason) {
        return platform::Error(
            QStringLiteral("Cannot fetch the lightbox's files from %1: %2").arg(source.cdnHost, reason));
    };
    QList<QByteArray> files;
    for (const page::LightboxFile& file : page::LightboxFiles) {
        // Joined without a separator, here and in the address below, so cdnPath must begin with a
        // slash.
        const QString cached = source.cacheFolder + QString::fromLatin1(file.cdnPath);
        QByteArray bytes = readSmallFile(cached);
        // A damaged cache file counts as a missing one: it is fetched again and overwritten.
        if (!bytes.isEmpty() && matches(bytes, file)) {
            files.append(bytes);
            continue;
        }
        const QString address = QStringLiteral("https://") + source.cdnHost + QString::fromLatin1(file.cdnPath);
        online::PostOptions options;
        options.caFile = source.caFile;
        options.abort = stop;
        options.maxReplyBytes = LargestFile;
        options.deadlineMs = source.deadlineMs;
        try {
            bytes = online::FetchHttps(address, source.timeoutMs, options);
        } catch (const platform::Error& error) {
            // A stop may also surface as this error; writeGallery tells it from a failure by
            // looking at the stop flag.
            throw cannot(error.message());
        }
        // Comes before the cache write, so bytes that fail are neither kept nor returned.
        if (!matches(bytes, file))
            throw cannot(QStringLiteral("%1 does not match its SHA-512 digest").arg(address));
        try {
            QDir().mkpath(QFileInfo(cached).absolutePath());
            platform::writeWholeFile(cached, bytes);
        } catch (const platform::Error&) {
            // The page gets its files all the same; the next run fetches them again.
        }
        files.append(bytes);
    }
    return files;
}

QString lightboxFolderFor(const QString& pagePath)
{
    return page::folderBesidePage(pagePath, QStringLiteral("files"));
}

void writeLightboxFiles(const QString& folder, const QList<QByteArray>& files)
{
    // The result is not looked at: if the folder cannot be made, the first write into it fails and
    // names the path.
    QDir().mkpath(folder);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(page::LightboxFiles[i].name));
        // A missing or unreadable file reads as empty, differs from the wanted bytes and is
        // written.
        if (readSmallFile(path) == files[i])
            continue;
        try {
            platform::writeWholeFile(path, files[i]);
        } catch (const platform::OSError& error) {
            throw platform::Error(platform::cannotCreateFileText(path, error.systemMessage()));
        }
    }
}

} // namespace mirevo::gallery
