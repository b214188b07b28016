#include "thumbnails.h"

#include "imagelist/image_header.h"
#include "imagelist/made_folders.h"
#include "page/page_paths.h"
#include "platform/errors.h"
#include "platform/file_write.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QtMath>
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

constexpr qint64 MiB = qint64(1) << 20;

// A JPEG is decoded at 1/8 to 8/8 of its size, as Qt's reader picks for the size asked; every decoder keeps a
// few rows, and one of an image in several scans keeps all its coefficients, two bytes a sample.
qint64 jpegCost(const imagelist::ImageHeader& header, int box)
{
    const qint64 width = header.size.width();
    const qint64 height = header.size.height();
    const QSize target = fitted(header.size, box);
    const double factor = std::min(double(width) / target.width(), double(height) / target.height());
    const qint64 eighths = std::clamp(qCeil(8 / factor), 1, 8);
    qint64 bytes = ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) * 4;
    int maxH = 1;
    int maxV = 1;
    for (const QSize& s : header.sampling) {
        maxH = std::max(maxH, s.width());
        maxV = std::max(maxV, s.height());
    }
    bytes += width * header.sampling.size() * maxV * 8 * 4 + 4 * MiB;
    if (header.multipleScans) {
        for (const QSize& s : header.sampling) {
            const qint64 blocksWide = ((width * s.width() + maxH * 8 - 1) / (maxH * 8) + s.width() - 1) / s.width();
            const qint64 blocksHigh = ((height * s.height() + maxV * 8 - 1) / (maxV * 8) + s.height() - 1) / s.height();
            bytes += blocksWide * s.width() * blocksHigh * s.height() * 64 * 2;
        }
    }
    return bytes;
}

// Other decoders give the whole image, which scaling may first copy into another format: `bytesPerPixel` counts
// both. The decoder may hold the file too.
qint64 wholeImageCost(QSize size, int bytesPerPixel, qint64 fileSize)
{
    return qint64(size.width()) * size.height() * bytesPerPixel + fileSize + 4 * MiB;
}

// Qt gives 16-bit PNGs 64-bit pixels, which scale as they are unless they have alpha (premultiplied first) or
// are grey (two bytes, widened); 8-bit ones come as 32-bit, or grey or indexed and widened to 32 bits.
int pngBytesPerPixel(const imagelist::ImageHeader& header)
{
    if (header.bitDepth > 8)
        return header.alpha ? 16 : 10;
    return 8;
}

// The budget of one run, shared by its workers in the order they ask, so that a large image is not kept
// waiting behind a stream of small ones.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 total)
        : m_free(total)
    {
    }

    // Waits until `bytes` are free; false when `stopping` says so first.
    bool take(qint64 bytes, const std::function<bool()>& stopping)
    {
        std::unique_lock lock(m_mutex);
        const quint64 ticket = m_nextTicket++;
        while (ticket != m_serving || m_free < bytes) {
            if (stopping()) {
                m_gaveUp.insert(ticket);
                skipGivenUp();
                m_changed.notify_all();
                return false;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        m_free -= bytes;
        ++m_serving;
        skipGivenUp();
        m_changed.notify_all();
        return true;
    }

    void give(qint64 bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_free += bytes;
        }
        m_changed.notify_all();
    }

private:
    void skipGivenUp()
    {
        while (m_gaveUp.remove(m_serving))
            ++m_serving;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_free;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    QSet<quint64> m_gaveUp;
};

} // namespace

DecodeCost decodeCost(const QString& path, int box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { .size = {}, .bytes = -1, .unreadable = true };
    const qint64 fileSize = file.size();
    const auto header = imagelist::readHeader([&file](qint64 offset, char* out, qint64 length) -> qint64 {
        return file.seek(offset) ? file.read(out, length) : -1;
    });
    if (!header) {
        // Formats the header reader does not know: their size as Qt's reader tells it.
        QImageReader reader(&file);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return {};
        return { size, wholeImageCost(size, 16, fileSize) };
    }
    using imagelist::ImageFormat;
    switch (header->format) {
    case ImageFormat::Jpeg: {
        // Even a flat JPEG needs a few bits for every block of 8 by 8 it claims: a file far shorter than that is
        // cut, or a header that claims what its data cannot hold.
        const bool cut = fileSize < qint64(header->size.width()) * header->size.height() / 1024;
        return { .size = header->size, .bytes = jpegCost(*header, box), .damaged = cut };
    }
    case ImageFormat::Png:
        return { header->size, wholeImageCost(header->size, pngBytesPerPixel(*header), fileSize) };
    case ImageFormat::Tiff: // may hold 16-bit samples with alpha
        return { header->size, wholeImageCost(header->size, 16, fileSize) };
    case ImageFormat::Gif: // the frame, and the screen it is drawn on
    case ImageFormat::Bmp:
    case ImageFormat::WebP:
        return { header->size, wholeImageCost(header->size, 8, fileSize) };
    }
    return {};
}

QString tooLargeMessage(const QString& path, QSize size)
{
    return QStringLiteral("%1: too large to make a thumbnail (%2 x %3)")
        .arg(QDir::toNativeSeparators(path))
        .arg(size.width())
        .arg(size.height());
}

QString damagedMessage(const QString& path)
{
    return QStringLiteral("%1: damaged image data, no thumbnail").arg(QDir::toNativeSeparators(path));
}

std::optional<Thumbnail> makeThumbnail(const QString& path, int box, qint64 budget)
{
    QImageReader reader(path);
    // Qt's own limit refuses the large photos that fit the budget; raised, it still bounds a wrong estimate.
    reader.setAllocationLimit(int(std::clamp<qint64>((budget + MiB - 1) / MiB, 1, INT_MAX)));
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

int defaultBoxFor(const QString& height, const QString& width)
{
    static const QRegularExpression pixels(
        QStringLiteral("^\\s*(\\d{1,6})px\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch h = pixels.match(height);
    const QRegularExpressionMatch w = pixels.match(width);
    if (!h.hasMatch() || !w.hasMatch())
        return DefaultBox;
    return std::clamp(2 * std::max(h.captured(1).toInt(), w.captured(1).toInt()), DefaultBox, LargestBox);
}

QString thumbnailFolderFor(const QString& pagePath)
{
    return page::folderBesidePage(pagePath, QStringLiteral("thumbs"));
}

void createThumbnailFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error) {
        throw platform::Error(QStringLiteral("Cannot create folder \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())));
    }
}

void removeUnfinishedThumbnails(const QString& folder)
{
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
    createThumbnailFolder(folder);
    const qsizetype total = images.size();
    std::vector<QString> names(static_cast<size_t>(total));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::atomic<bool> failed = false;
    std::mutex mutex;
    std::condition_variable workerEnded;
    int running = 0;
    QString failure;
    QList<TooLarge> tooLarge;
    QList<Damaged> damaged;
    DecodeBudget budget(options.decodeBudget);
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
                // A pipe or a device in the list would hold its worker for ever: only files get a thumbnail.
                if (name.isEmpty() && QFileInfo(images[i]).isFile()) {
                    const DecodeCost cost = decodeCost(images[i], options.box);
                    const qint64 bytes = cost.bytes < 0 ? options.decodeBudget : cost.bytes;
                    const auto record = [&](auto& list, auto entry) {
                        std::lock_guard lock(mutex);
                        list.append(entry);
                    };
                    if (cost.unreadable) {
                        // Said when the list was made; the page links the file as it is.
                    } else if (bytes > options.decodeBudget) {
                        record(tooLarge, TooLarge { i, cost.size });
                    } else if (cost.damaged) {
                        record(damaged, Damaged { i });
                    } else if (!budget.take(bytes, stopping)) {
                        break;
                    } else if (const auto thumbnail = [&] {
                                   const auto given = qScopeGuard([&] { budget.give(bytes); });
                                   return makeThumbnail(images[i], options.box, bytes);
                               }()) {
                        name = key + u'.' + thumbnail->extension;
                        const QString path = dir.filePath(name);
                        try {
                            platform::writeWholeFile(path, thumbnail->bytes);
                        } catch (const platform::OSError& e) {
                            fail(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(path), e.systemMessage()));
                            break;
                        }
                    } else {
                        record(damaged, Damaged { i });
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
    std::sort(tooLarge.begin(), tooLarge.end(), [](const TooLarge& a, const TooLarge& b) { return a.index < b.index; });
    made.tooLarge = tooLarge;
    std::sort(damaged.begin(), damaged.end(), [](const Damaged& a, const Damaged& b) { return a.index < b.index; });
    made.damaged = damaged;
    return made;
}

void removeStaleThumbnails(const QString& folder, const QStringList& kept)
{
    const QSet<QString> keep(kept.begin(), kept.end());
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (imagelist::isThumbnailFileName(name) && !keep.contains(name))
            dir.remove(name);
    }
}

} // namespace mirevo::thumbs
