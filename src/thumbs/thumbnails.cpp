#include "thumbnails.h"

#include "platform/errors.h"
#include "platform/file_write.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace mirevo::thumbs {

namespace {

constexpr int JpegQuality = 85;

bool hasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

QSize fitted(QSize size, int box)
{
    if (size.width() <= box && size.height() <= box)
        return size;
    const QSize scaled = size.scaled(box, box, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

const QRegularExpression& thumbnailName()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{32}\\.(jpg|png)\\z"));
    return pattern;
}

} // namespace

std::optional<Thumbnail> makeThumbnail(const QString& path, int box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size before turning: fitting a square box does not depend on the turn.
    const QSize stored = reader.size();
    if (stored.isValid())
        reader.setScaledSize(fitted(stored, box));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > box || image.height() > box)
        image = image.scaled(fitted(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    Thumbnail thumbnail;
    thumbnail.size = image.size();
    const bool transparent = hasTransparency(image);
    thumbnail.extension = transparent ? QStringLiteral("png") : QStringLiteral("jpg");
    QBuffer buffer(&thumbnail.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, transparent ? "png" : "jpeg");
    if (!transparent) {
        writer.setQuality(JpegQuality);
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return std::nullopt;
    return thumbnail;
}

QString thumbnailFolderFor(const QString& pagePath)
{
    const QFileInfo page(pagePath);
    return page.dir().filePath(page.completeBaseName() + QStringLiteral("-thumbs"));
}

QString thumbnailKey(const QString& absolutePath, int box)
{
    // Read without time zones: a local time would cost a lookup per file and change with the clock's zone.
    const std::filesystem::path path(absolutePath.toStdU16String());
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto modified = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(absolutePath.toUtf8());
    hash.addData(
        QByteArray::number(quint64(size)) + '/' + QByteArray::number(qint64(modified)) + '/' + QByteArray::number(box));
    return QString::fromLatin1(hash.result().left(16).toHex());
}

MadeThumbnails makeThumbnails(const QStringList& images, const QString& folder, const MakeOptions& options)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error) {
        throw platform::Error(QStringLiteral("Cannot create folder \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())));
    }
    const qsizetype total = images.size();
    std::vector<QString> names(static_cast<size_t>(total));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::atomic<bool> failed = false;
    std::mutex mutex;
    std::condition_variable workerEnded;
    int running = 0;
    QString failure;
    const QDir dir(folder);

    const auto fail = [&](const QString& message) {
        std::lock_guard lock(mutex);
        if (!failed.exchange(true))
            failure = message;
    };
    const auto stopping = [&] { return failed.load() || (options.stop && options.stop->load()); };
    // Each worker takes the next image in turn, so that every thread holds one decoded image at most.
    const auto work = [&] {
        try {
            for (qsizetype i = next++; i < total && !stopping(); i = next++) {
                const QString key = thumbnailKey(images[i], options.box);
                QString name;
                for (const char* extension : { ".jpg", ".png" }) {
                    if (dir.exists(key + QLatin1String(extension)))
                        name = key + QLatin1String(extension);
                }
                if (name.isEmpty()) {
                    if (const auto thumbnail = makeThumbnail(images[i], options.box)) {
                        name = key + u'.' + thumbnail->extension;
                        const QString path = dir.filePath(name);
                        try {
                            platform::writeWholeFile(path, thumbnail->bytes);
                        } catch (const platform::OSError& e) {
                            fail(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(path), e.systemMessage()));
                            break;
                        }
                    }
                }
                names[size_t(i)] = name;
                ++done;
            }
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what())); // out of memory, most likely
        }
        std::lock_guard lock(mutex);
        --running;
        workerEnded.notify_all();
    };

    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    std::vector<std::thread> workers;
    running = threads;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);
    qsizetype reported = -1;
    const auto report = [&] {
        if (options.progress && done != reported)
            options.progress(reported = done, total);
    };
    {
        std::unique_lock lock(mutex);
        while (!workerEnded.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            lock.unlock();
            report();
            lock.lock();
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        throw platform::Error(failure);
    report();
    MadeThumbnails made;
    made.names = QStringList(names.begin(), names.end());
    made.stopped = done.load() < total;
    return made;
}

void removeStaleThumbnails(const QString& folder, const QStringList& kept)
{
    const QSet<QString> keep(kept.begin(), kept.end());
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (thumbnailName().match(name).hasMatch() && !keep.contains(name))
            dir.remove(name);
    }
}

} // namespace mirevo::thumbs
