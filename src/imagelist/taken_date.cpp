/*
 * Finds when a photo was taken by trying its EXIF block, then its file name, then its modification
 * time. The first 12 bytes choose a container parser, which steps over segments or chunks to the
 * EXIF block and narrows a Window to it. takenTime then walks the TIFF directories inside that
 * window, and combined turns the date, sub-second and offset texts into milliseconds. A view from
 * a Window lasts only until its next read, so numbers are taken out of it before reading on.
 */
#include "taken_date.h"

#include "platform/read_only_file.h"
#include "tiff_structure.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace mirevo::imagelist {

namespace {

constexpr qint64 ChunkSize = 16 * 1024;

// Reads at any offset within [base, base + limit) of the file, from one cached chunk where it can, so that an EXIF
// block near the start of a file costs one read.
class Window : public TiffBytes {
public:
    // Keeps a reference to the callback, which must outlive this window and those made by within.
    Window(const ReadAt& readAt, qint64 base, qint64 limit)
        : m_readAt(readAt)
        , m_base(base)
        , m_limit(limit)
    {
    }

    Window within(qint64 base, qint64 limit) const { return Window(m_readAt, m_base + base, limit); }

    std::optional<QByteArrayView> bytes(qint64 offset, qint64 length) override
    {
        // Subtracting on the right avoids an overflow in offset + length: with a limit of 100 and
        // a length of 12, 88 is the last offset allowed.
        if (offset < 0 || length < 0 || length > ChunkSize || offset > m_limit - length)
            return std::nullopt;
        const qint64 at = m_base + offset;
        // A refill starts at the wanted byte, so a request that straddles the end of the chunk is
        // served whole: with 16384 bytes cached from 0, 12 bytes at 16380 load a new chunk from
        // 16380.
        if (m_chunk.isNull() || at < m_start || at + length > m_start + m_chunk.size()) {
            QByteArray chunk(ChunkSize, Qt::Uninitialized);
            const qint64 got = m_readAt(at, chunk.data(), ChunkSize);
            // Near the end of the file a short read is enough if it covers the request; on failure
            // the old chunk stays in place.
            if (got < length || got > ChunkSize)
                return std::nullopt;
            chunk.truncate(got);
            m_chunk = std::move(chunk);
            m_start = at;
        }
        return QByteArrayView(m_chunk).sliced(at - m_start, length);
    }

private:
    const ReadAt& m_readAt;
    qint64 m_base;
    qint64 m_limit;
    QByteArray m_chunk;
    qint64 m_start = 0;
};

// The bytes 12 34 give 0x1234 in big-endian order and 0x3412 otherwise; the caller makes sure that
// all the bytes are there.
quint32 number(QByteArrayView b, qsizetype at, int width, bool bigEndian)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(b[at + (bigEndian ? i : width - 1 - i)]);
    return v;
}

enum Tag : quint16 {
    ExifDirectory = 0x8769,
    DateTimeOriginal = 0x9003,
    DateTimeDigitized = 0x9004,
    OffsetTimeOriginal = 0x9011,
    OffsetTimeDigitized = 0x9012,
    SubSecTimeOriginal = 0x9291,
    SubSecTimeDigitized = 0x9292,
};

// A real directory has a few dozen entries; anything far beyond is damage.
constexpr quint32 MaxEntries = 1024;

// Only the date text decides whether there is a result: sub-seconds that are not digits count as
// zero, and an offset of another form leaves the time local.
std::optional<TakenTime> combined(const QByteArray& date, const QByteArray& subSeconds, const QByteArray& offset)
{
    // "YYYY:MM:DD HH:MM:SS"; unknown parts are often blanks or zeros, which fail as a date.
    thread_local const QRegularExpression form(
        QStringLiteral("^(\\d{4})[:-](\\d\\d)[:-](\\d\\d)[ T](\\d\\d):(\\d\\d):(\\d\\d)"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(date));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    int milliseconds = 0;
    // The digits are a decimal fraction, so they are padded on the right: "5" means 500 ms, and
    // "123456" is cut to 123.
    const QByteArray digits = subSeconds.left(3);
    if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        milliseconds = (digits + QByteArray(3 - digits.size(), '0')).toInt();
    thread_local const QRegularExpression zone(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch z = zone.match(QString::fromLatin1(offset));
    if (z.hasMatch()) {
        // Local time is ahead of UTC by the offset, so it is subtracted: 12:00 at +02:00 is 7200
        // seconds ahead and becomes 10:00 UTC.
        const int seconds = (z.captured(2).toInt() * 60 + z.captured(3).toInt()) * 60;
        const int ahead = z.captured(1) == u'-' ? -seconds : seconds;
        return QDateTime(day, clock, Qt::UTC).toMSecsSinceEpoch() - qint64(ahead) * 1000 + milliseconds;
    }
    return QDateTime(day, clock, Qt::LocalTime).toMSecsSinceEpoch() + milliseconds;
}

// The date in a TIFF structure: its first directory points to the EXIF directory, which holds the dates.
std::optional<TakenTime> takenTime(Window window)
{
    TiffStructure tiff(window);
    if (!tiff.isValid())
        return std::nullopt;
    std::optional<TiffEntry> exif;
    tiff.walk(
        tiff.firstDirectory(),
        [&exif](const TiffEntry& e) {
            if (e.tag != ExifDirectory)
                return true;
            exif = e;
            return false;
        },
        MaxEntries);
    if (!exif || exif->count != 1)
        return std::nullopt;
    QList<TiffEntry> entries;
    // A directory that breaks off gives no date at all, even if a date entry was already
    // collected.
    const bool whole = tiff.walk(
        exif->valueOffset,
        [&entries](const TiffEntry& e) {
            if (e.tag >= DateTimeOriginal && e.tag <= SubSecTimeDigitized)
                entries.append(e);
            return true;
        },
        MaxEntries);
    if (!whole)
        return std::nullopt;
    // A missing tag gives an empty text, which combined takes as no date, no milliseconds or local
    // time.
    const auto text = [&](quint16 tag) {
        constexpr quint32 MaxText = 64;
        const auto e = std::find_if(entries.begin(), entries.end(), [tag](const TiffEntry& x) { return x.tag == tag; });
        return e == entries.end() ? QByteArray() : tiff.text(*e, MaxText);
    };
    // Each date goes with its own sub-seconds and offset; the digitized one is tried only when the
    // original gives no valid time.
    for (const auto& [date, subSeconds, offset] :
        { std::tuple { DateTimeOriginal, SubSecTimeOriginal, OffsetTimeOriginal },
            std::tuple { DateTimeDigitized, SubSecTimeDigitized, OffsetTimeDigitized } }) {
        if (auto time = combined(text(date), text(subSeconds), text(offset)))
            return time;
    }
    return std::nullopt;
}

// The EXIF block of a JPEG: an APP1 segment before the first scan.
std::optional<TakenTime> jpeg(Window& file)
{
    constexpr int MaxSegments = 256;
    qint64 at = 2;
    for (int i = 0; i < MaxSegments; ++i) {
        const auto marker = file.bytes(at, 4);
        if (!marker || quint8((*marker)[0]) != 0xFF)
            return std::nullopt;
        const quint8 kind = quint8((*marker)[1]);
        if (kind == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The scan and the end of the image end the search; the other markers here carry no length
        // to step over.
        if (kind == 0xDA || kind == 0xD9 || (kind >= 0xD0 && kind <= 0xD7) || kind == 0x01)
            return std::nullopt;
        const quint32 length = number(*marker, 2, 2, true);
        if (length < 2)
            return std::nullopt;
        // The length counts its own two bytes and the six of the identifier, so a length of 108
        // leaves a block of 100 bytes, 10 bytes after the marker's start.
        if (kind == 0xE1 && length >= 8) {
            const auto id = file.bytes(at + 4, 6);
            if (id && *id == QByteArrayView("Exif\0\0", 6))
                return takenTime(file.within(at + 10, length - 8));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// The eXIf chunk of a PNG, which comes before the image data.
std::optional<TakenTime> png(Window& file)
{
    constexpr int MaxChunks = 256;
    qint64 at = 8;
    for (int i = 0; i < MaxChunks; ++i) {
        const auto chunk = file.bytes(at, 8);
        if (!chunk)
            return std::nullopt;
        const quint32 length = number(*chunk, 0, 4, true);
        const QByteArrayView type = chunk->sliced(4, 4);
        if (type == "eXIf")
            return takenTime(file.within(at + 8, length));
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        // Length, type and checksum take 12 bytes beside the data; the 64-bit sum keeps a length
        // near 4 GiB from wrapping.
        at += 12 + qint64(length);
    }
    return std::nullopt;
}

// The EXIF chunk of an extended WebP, usually after the image data.
std::optional<TakenTime> webp(Window& file)
{
    constexpr int MaxChunks = 64;
    qint64 at = 12;
    for (int i = 0; i < MaxChunks; ++i) {
        const auto chunk = file.bytes(at, 8);
        if (!chunk)
            return std::nullopt;
        const quint32 length = number(*chunk, 4, 4, false);
        if (chunk->first(4) == "EXIF") {
            // Some writers keep the JPEG segment's "Exif\0\0" before the block.
            const auto id = file.bytes(at + 8, 6);
            // TIFF offsets count from the byte order mark, so the prefix must lie outside the
            // window.
            const qint64 skip = id && *id == QByteArrayView("Exif\0\0", 6) ? 6 : 0;
            if (length < skip)
                return std::nullopt;
            return takenTime(file.within(at + 8 + skip, length - skip));
        }
        // RIFF pads chunks to an even size: a length of 5 moves on by 14.
        at += 8 + qint64(length) + (length & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<TakenTime> readTakenTime(const ReadAt& readAt)
{
    // The file's size is not known here; its end shows as a short read. Half the maximum leaves
    // room to add a base and a length without overflow.
    Window file(readAt, 0, std::numeric_limits<qint64>::max() / 2);
    const auto head = file.bytes(0, 12);
    if (!head)
        return std::nullopt;
    if (head->startsWith("\xFF\xD8"))
        return jpeg(file);
    if (head->startsWith("\x89PNG\r\n\x1A\n"))
        return png(file);
    if (head->startsWith("RIFF") && head->sliced(8, 4) == "WEBP")
        return webp(file);
    // The explicit lengths keep the zero byte, at which a view made from the bare literal would
    // end.
    if (head->startsWith(QByteArrayView("II*\0", 4)) || head->startsWith(QByteArrayView("MM\0*", 4)))
        return takenTime(file.within(0, std::numeric_limits<qint64>::max() / 2));
    return std::nullopt;
}

std::optional<TakenTime> readTakenTime(QByteArrayView bytes)
{
    return readTakenTime([bytes](qint64 offset, char* out, qint64 length) -> qint64 {
        if (offset < 0 || offset >= bytes.size())
            return 0;
        const qint64 n = std::min<qint64>(length, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, n, out);
        return n;
    });
}

std::optional<TakenTime> timeFromFileName(const QString& fileName)
{
    // A year of this or the last century, month and day, then maybe the time and milliseconds, with the
    // separators that cameras and phones put between them; not inside a longer run of digits.
    thread_local const QRegularExpression form(
        QStringLiteral("(?<!\\d)((?:19|20)\\d\\d)[-_.]?(0[1-9]|1[0-2])[-_.]?"
                       "(0[1-9]|[12]\\d|3[01])"
                       "(?:[-_. T]?([01]\\d|2[0-3])[-_.:]?([0-5]\\d)[-_.:]?([0-5]\\d)"
                       "(\\d{3})?)?(?!\\d)"));
    const QRegularExpressionMatch m = form.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern lets day 31 through for any month, so 20240231 matches but is refused here.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    const QTime clock = m.capturedLength(4) > 0
        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt())
        : QTime(0, 0);
    return QDateTime(day, clock, Qt::LocalTime).toMSecsSinceEpoch();
}

std::optional<TakenTime> takenTimeOf(const QString& path)
{
    platform::ReadOnlyFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    if (auto time
        = readTakenTime([&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); }))
        return time;
    const QFileInfo info(path);
    if (auto time = timeFromFileName(info.fileName()))
        return time;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified.toMSecsSinceEpoch();
}

} // namespace mirevo::imagelist
