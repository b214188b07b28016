#include "image_header.h"

#include "tiff_structure.h"

#include <array>
#include <cstring>
#include <limits>

namespace mirevo::imagelist {

namespace {

constexpr qint64 ChunkSize = 4096;
constexpr qint64 MaxDimension = 0x7FFFFFFF;

// Serves reads at any offset from the last chunk read, so that most headers cost one system call. The chunk
// lives in the object: a list probes thousands of files, each without a heap block of its own.
class Source {
public:
    explicit Source(const ReadAt& readAt)
        : m_readAt(readAt)
    {
    }

    // `length` bytes at `offset`, or nothing when the file ends before them. Reading another chunk ends the
    // views given before.
    std::optional<QByteArrayView> bytes(qint64 offset, qint64 length)
    {
        if (offset < 0 || length < 0 || length > ChunkSize)
            return std::nullopt;
        if (!m_loaded || offset < m_start || offset + length > m_start + m_size) {
            if (m_fileEnd >= 0 && offset + length > m_fileEnd)
                return std::nullopt;
            if (!load(offset) || offset + length > m_start + m_size)
                return std::nullopt;
        }
        return QByteArrayView(m_chunk.data() + (offset - m_start), length);
    }

    // The first bytes of the file, up to `length` of them.
    QByteArrayView head(qint64 length)
    {
        if ((!m_loaded || m_start != 0) && !load(0))
            return {};
        return QByteArrayView(m_chunk.data(), std::min(length, m_size));
    }

private:
    bool load(qint64 offset)
    {
        m_loaded = false;
        const qint64 got = m_readAt(offset, m_chunk.data(), ChunkSize);
        if (got < 0 || got > ChunkSize)
            return false;
        if (got < ChunkSize)
            m_fileEnd = offset + got;
        m_size = got;
        m_start = offset;
        m_loaded = true;
        return true;
    }

    const ReadAt& m_readAt;
    std::array<char, ChunkSize> m_chunk;
    qint64 m_size = 0;
    qint64 m_start = 0;
    qint64 m_fileEnd = -1;
    bool m_loaded = false;
};

// A TIFF structure in the file: `limit` bytes from `base`.
class Span : public TiffBytes {
public:
    Span(Source& source, qint64 base, qint64 limit)
        : m_source(source)
        , m_base(base)
        , m_limit(limit)
    {
    }

    std::optional<QByteArrayView> bytes(qint64 offset, qint64 length) override
    {
        if (offset < 0 || length < 0 || offset > m_limit - length)
            return std::nullopt;
        return m_source.bytes(m_base + offset, length);
    }

private:
    Source& m_source;
    qint64 m_base;
    qint64 m_limit;
};

quint32 be(QByteArrayView b, qsizetype at, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

quint32 le(QByteArrayView b, qsizetype at, int width)
{
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

std::optional<QSize> sized(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
        return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<QSize> png(QByteArrayView h)
{
    // Signature, then the IHDR chunk: length, type, width, height.
    if (h.size() < 24 || h.sliced(12, 4) != "IHDR")
        return std::nullopt;
    return sized(be(h, 16, 4), be(h, 20, 4));
}

std::optional<QSize> gif(QByteArrayView h)
{
    if (h.size() < 10)
        return std::nullopt;
    return sized(le(h, 6, 2), le(h, 8, 2));
}

std::optional<QSize> bmp(QByteArrayView h)
{
    if (h.size() < 26)
        return std::nullopt;
    const quint32 headerSize = le(h, 14, 4);
    if (headerSize == 12) // the old core header: unsigned 16-bit sizes
        return sized(le(h, 18, 2), le(h, 20, 2));
    if (headerSize < 16)
        return std::nullopt;
    const auto width = qint32(le(h, 18, 4));
    const auto height = qint32(le(h, 22, 4));
    // A negative height marks rows stored top to bottom.
    return sized(width, height < 0 ? -qint64(height) : qint64(height));
}

std::optional<QSize> webp(QByteArrayView h)
{
    if (h.size() < 30)
        return std::nullopt;
    const QByteArrayView chunk = h.sliced(12, 4);
    if (chunk == "VP8 ") {
        // Key frame: three bytes of frame tag, the start code, then 14-bit sizes.
        if (quint8(h[23]) != 0x9D || quint8(h[24]) != 0x01 || quint8(h[25]) != 0x2A)
            return std::nullopt;
        return sized(le(h, 26, 2) & 0x3FFF, le(h, 28, 2) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (quint8(h[20]) != 0x2F)
            return std::nullopt;
        const quint32 bits = le(h, 21, 4);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X")
        return sized(qint64(le(h, 24, 3)) + 1, qint64(le(h, 27, 3)) + 1);
    return std::nullopt;
}

std::optional<ImageHeader> jpeg(Source& source, HeaderDepth depth)
{
    std::optional<ImageHeader> header;
    // Qt's reader turns by the first APP1 segment when it is the EXIF block, which cameras write first.
    bool firstApp1 = true;
    int orientation = 1;
    qint64 at = 2;
    for (;;) {
        // Markers may be preceded by any number of fill bytes.
        auto marker = source.bytes(at, 2);
        if (!marker || quint8((*marker)[0]) != 0xFF)
            return header;
        const quint8 code = quint8((*marker)[1]);
        if (code == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7))
            continue; // markers without a length
        if (code == 0xD9)
            return header;
        const auto length = source.bytes(at, 2);
        if (!length)
            return header;
        const quint32 segmentLength = be(*length, 0, 2);
        if (segmentLength < 2)
            return header;
        if (code == 0xDA) {
            // The first scan: one that holds fewer components than the frame means more scans follow.
            if (header) {
                const auto count = source.bytes(at + 2, 1);
                header->multipleScans
                    = header->multipleScans || !count || int(quint8((*count)[0])) < header->sampling.size();
            }
            return header;
        }
        if (code == 0xE1 && firstApp1 && !header) {
            firstApp1 = false;
            const auto id = segmentLength >= 8 ? source.bytes(at + 2, 6) : std::nullopt;
            if (id && *id == QByteArrayView("Exif\0\0", 6)) {
                Span block(source, at + 8, segmentLength - 8);
                orientation = exifOrientation(block);
            }
        }
        const bool frameHeader = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frameHeader && !header) {
            const auto frame = source.bytes(at + 2, 5);
            if (!frame || segmentLength < 7)
                return std::nullopt;
            // Precision, then height and width; a height of 0 is defined later in the data, which a
            // header reader leaves to the full decoder.
            const auto size = sized(be(*frame, 3, 2), be(*frame, 1, 2));
            if (!size)
                return std::nullopt;
            header.emplace();
            header->format = ImageFormat::Jpeg;
            header->size = *size;
            header->orientation = orientation;
            const auto count = segmentLength >= 8 ? source.bytes(at + 7, 1) : std::nullopt;
            const int components = count ? quint8((*count)[0]) : 0;
            const auto table = source.bytes(at + 8, 3 * qint64(components));
            for (int c = 0; table && c < components && 8 + 3 * qint64(c) + 3 <= segmentLength; ++c) {
                const quint8 factors = quint8((*table)[3 * c + 1]);
                header->sampling.append(QSize(std::max(1, factors >> 4), std::max(1, factors & 0x0F)));
            }
            // Progressive (SOF2, 6, 10, 14); a frame whose table cannot be read is taken at its worst.
            header->multipleScans = (code & 0x03) == 0x02 || components == 0 || header->sampling.size() != components;
            if (header->multipleScans && (components == 0 || header->sampling.size() != components))
                header->sampling = { QSize(1, 1), QSize(1, 1), QSize(1, 1) };
            if (depth == HeaderDepth::Size)
                return header;
        }
        at += segmentLength;
    }
}

// The size and orientation in a TIFF's first directory, as libtiff reads them.
std::optional<ImageHeader> tiff(Source& source)
{
    Span file(source, 0, std::numeric_limits<qint64>::max() / 2);
    TiffStructure structure(file);
    if (!structure.isValid())
        return std::nullopt;
    qint64 width = -1;
    qint64 height = -1;
    int orientation = 0;
    bool wrongType = false;
    structure.walk(structure.firstDirectory(), [&](const TiffEntry& entry) {
        if (entry.tag == TiffStructure::ImageWidth || entry.tag == TiffStructure::ImageLength) {
            const auto value = structure.integer(entry);
            if (!value) {
                wrongType = true;
                return false;
            }
            (entry.tag == TiffStructure::ImageWidth ? width : height) = *value;
        } else if (entry.tag == TiffStructure::Orientation) {
            orientation = structure.orientation(entry, true).value_or(1);
        }
        return width < 0 || height < 0 || orientation == 0;
    });
    const auto size = sized(width, height);
    if (wrongType || !size)
        return std::nullopt;
    ImageHeader header;
    header.format = ImageFormat::Tiff;
    header.size = *size;
    header.orientation = std::max(orientation, 1);
    return header;
}

// The orientation in a PNG's eXIf chunk, which counts only before the image data.
int pngOrientation(Source& source)
{
    constexpr int MaxChunks = 256;
    qint64 at = 8;
    for (int i = 0; i < MaxChunks; ++i) {
        const auto chunk = source.bytes(at, 8);
        if (!chunk)
            return 1;
        const quint32 length = be(*chunk, 0, 4);
        const QByteArrayView type = chunk->sliced(4, 4);
        if (type == "eXIf") {
            Span block(source, at + 8, length);
            return exifOrientation(block);
        }
        if (type == "IDAT" || type == "IEND")
            return 1;
        at += 12 + qint64(length);
    }
    return 1;
}

} // namespace

std::optional<ImageHeader> readHeader(const ReadAt& readAt, HeaderDepth depth)
{
    Source source(readAt);
    const QByteArrayView h = source.head(32);
    if (h.size() < 4)
        return std::nullopt;

    const auto header = [](ImageFormat format, std::optional<QSize> size) -> std::optional<ImageHeader> {
        if (!size)
            return std::nullopt;
        ImageHeader found;
        found.format = format;
        found.size = *size;
        return found;
    };
    if (h.startsWith("\x89PNG\r\n\x1a\n")) {
        auto found = header(ImageFormat::Png, png(h));
        if (found && h.size() >= 26) {
            found->bitDepth = quint8(h[24]);
            found->alpha = quint8(h[25]) == 4 || quint8(h[25]) == 6;
        }
        if (found && h.size() >= 29)
            found->interlaced = quint8(h[28]) != 0;
        if (found)
            found->orientation = pngOrientation(source);
        return found;
    }
    if (h.startsWith("GIF87a") || h.startsWith("GIF89a"))
        return header(ImageFormat::Gif, gif(h));
    if (h.startsWith("BM"))
        return header(ImageFormat::Bmp, bmp(h));
    if (h.startsWith("RIFF") && h.size() >= 12 && h.sliced(8, 4) == "WEBP")
        return header(ImageFormat::WebP, webp(h));
    if (quint8(h[0]) == 0xFF && quint8(h[1]) == 0xD8 && quint8(h[2]) == 0xFF)
        return jpeg(source, depth);
    if (h.startsWith(QByteArrayView("II*\0", 4)) || h.startsWith(QByteArrayView("MM\0*", 4)))
        return tiff(source);
    return std::nullopt;
}

std::optional<ImageHeader> readHeader(QByteArrayView bytes, HeaderDepth depth)
{
    return readHeader(
        [bytes](qint64 offset, char* out, qint64 length) -> qint64 {
            if (offset >= bytes.size())
                return 0;
            const qint64 n = std::min<qint64>(length, bytes.size() - offset);
            std::memcpy(out, bytes.data() + offset, size_t(n));
            return n;
        },
        depth);
}

std::optional<QSize> readHeaderSize(const ReadAt& readAt)
{
    if (const auto header = readHeader(readAt, HeaderDepth::Size))
        return header->shownSize();
    return std::nullopt;
}

std::optional<QSize> readHeaderSize(QByteArrayView bytes)
{
    if (const auto header = readHeader(bytes, HeaderDepth::Size))
        return header->shownSize();
    return std::nullopt;
}

} // namespace mirevo::imagelist
