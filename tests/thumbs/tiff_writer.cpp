/*
 * Makes TIFF test data in memory and damages it on purpose. tiffOf() lets libtiff write into a
 * QBuffer through the client callbacks, with writeDirectory() called once for the picture and once
 * more for a reduced copy. tiffOfTinyTiles() lays out the bytes by hand instead. withTagValue()
 * and withJunkPixels() take finished bytes, find a directory's entries through entriesOf() and
 * return a changed copy; they expect a little-endian file with 32-bit offsets and a directory that
 * exists.
 */
#include "tiff_writer.h"

#include <QBuffer>
#include <QtEndian>
#include <tiffio.h>
#include <vector>

namespace mirevo::test {

namespace {

// Needed though the file is being written: to link a second directory to the first, libtiff reads
// back what it has stored.
tsize_t readProc(thandle_t handle, tdata_t out, tsize_t length)
{
    return tsize_t(static_cast<QBuffer*>(handle)->read(static_cast<char*>(out), qint64(length)));
}

tsize_t writeProc(thandle_t handle, tdata_t data, tsize_t length)
{
    return tsize_t(static_cast<QBuffer*>(handle)->write(static_cast<const char*>(data), qint64(length)));
}

// The offset arrives unsigned; the cast to qint64 restores a negative step. A target past the end
// first enlarges the array, so that the seek lands inside it and libtiff can write there. Returns
// the new position from the start, as libtiff expects.
toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* buffer = static_cast<QBuffer*>(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += buffer->pos();
    else if (whence == SEEK_END)
        to += buffer->size();
    if (to > buffer->size())
        buffer->buffer().resize(to);
    buffer->seek(to);
    return toff_t(to);
}

// Nothing to close here: the buffer belongs to tiffOf() and is still in use when libtiff calls
// this.
int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<QBuffer*>(handle)->size());
}

// Zero tells libtiff that the file cannot be mapped into memory, so it goes through the read and
// seek callbacks.
int mapNothing(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, tdata_t, toff_t) { }

// The entries of the directory `directory` of a little-endian TIFF: where each begins in the file.
QList<qsizetype> entriesOf(const QByteArray& tiff, int directory)
{
    // Bytes 4 to 7 of the header hold the first directory's offset. A directory is a 16-bit count,
    // 12 bytes per entry and the offset of the next directory: with 11 entries at offset 8, that
    // last offset is at 8 + 2 + 132 = 142.
    qsizetype ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
    for (int d = 0; d < directory; ++d) {
        const int count = qFromLittleEndian<quint16>(tiff.constData() + ifd);
        ifd = qFromLittleEndian<quint32>(tiff.constData() + ifd + 2 + 12 * count);
    }
    QList<qsizetype> entries;
    const int count = qFromLittleEndian<quint16>(tiff.constData() + ifd);
    for (int i = 0; i < count; ++i)
        entries << ifd + 2 + 12 * i;
    return entries;
}

// The values of the SHORT or LONG entry `tag` of a directory.
QList<quint32> valuesOf(const QByteArray& tiff, int directory, quint16 tag)
{
    for (const qsizetype entry : entriesOf(tiff, directory)) {
        if (qFromLittleEndian<quint16>(tiff.constData() + entry) != tag)
            continue;
        const int type = qFromLittleEndian<quint16>(tiff.constData() + entry + 2);
        const quint32 count = qFromLittleEndian<quint32>(tiff.constData() + entry + 4);
        const int size = type == 3 ? 2 : 4;
        // Values that fit in four bytes are stored in the entry itself, larger ones elsewhere with
        // their offset in the entry. Two SHORTs are read in place, three (6 bytes) through the
        // offset.
        const qsizetype at = count * size <= 4 ? entry + 8 : qFromLittleEndian<quint32>(tiff.constData() + entry + 8);
        QList<quint32> values;
        for (quint32 i = 0; i < count; ++i)
            values << (size == 2 ? qFromLittleEndian<quint16>(tiff.constData() + at + 2 * i)
                                 : qFromLittleEndian<quint32>(tiff.constData() + at + 4 * i));
        return values;
    }
    // An absent tag gives an empty list, which withJunkPixels() takes as the sign to look for
    // tiles instead of strips.
    return {};
}

// Writes `source` as the next directory of the file, in the layout of `kind`. With `reduced` set,
// the directory is marked as a reduced copy and carries no ICC profile; the rest of the layout is
// the same as for the main picture.
void writeDirectory(TIFF* tiff, const QImage& source, const TiffKind& kind, bool reduced)
{
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    const int width = picture.width();
    const int height = picture.height();
    const int colours = kind.grey ? 1 : 3;
    const int samples = colours + (kind.alpha ? 1 : 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(kind.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(kind.compression));
    // Has to come after the compression: libtiff knows this tag only once a codec that supports it
    // has been chosen.
    if (kind.predictor != 1)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(kind.predictor));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(kind.orientation));
    if (reduced)
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    if (kind.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    if (!kind.iccProfile.isEmpty() && !reduced)
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(kind.iccProfile.size()), kind.iccProfile.constData());
    if (kind.tile > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(kind.tile));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(kind.tile));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kind.rowsPerStrip));
    }
    const int bytes = kind.bits / 8;
    // Every pixel's samples, then cut into what the layout stores.
    std::vector<uchar> pixels(size_t(width) * size_t(height) * size_t(samples) * size_t(bytes));
    // `at` counts samples, not bytes. For 16 bits the byte is repeated, so that 255 becomes 65535
    // and 200 becomes 51400; it is stored in the machine's own byte order, which libtiff expects
    // of its input.
    const auto put = [&](size_t at, int value) {
        if (bytes == 2) {
            const uint16_t wide = uint16_t(value * 257);
            std::memcpy(&pixels[at * 2], &wide, 2);
        } else {
            pixels[at] = uchar(value);
        }
    };
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * size_t(samples);
            const QRgb c = line[x];
            if (kind.grey) {
                put(at, qGreen(c));
            } else {
                put(at, qRed(c));
                put(at + 1, qGreen(c));
                put(at + 2, qBlue(c));
            }
            if (kind.alpha)
                put(at + size_t(colours), qAlpha(c));
        }
    }
    const size_t pixelBytes = size_t(samples) * size_t(bytes);
    // One plane after the other, each from the top row down, since libtiff takes compressed rows
    // in order. This branch is tested before the tiles and writes scanlines, so separate planes go
    // with strips, not with `tile`.
    if (kind.separatePlanes) {
        std::vector<uchar> plane(size_t(width) * size_t(bytes));
        for (int s = 0; s < samples; ++s) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    std::memcpy(&plane[size_t(x) * size_t(bytes)],
                        &pixels[(size_t(y) * size_t(width) + size_t(x)) * pixelBytes + size_t(s) * size_t(bytes)],
                        size_t(bytes));
                TIFFWriteScanline(tiff, plane.data(), uint32_t(y), uint16_t(s));
            }
        }
    } else if (kind.tile > 0) {
        std::vector<uchar> tile(size_t(kind.tile) * size_t(kind.tile) * pixelBytes, 0);
        for (int top = 0; top < height; top += kind.tile) {
            for (int left = 0; left < width; left += kind.tile) {
                // Tiles at the right and bottom edges are stored at full size. Clearing the buffer
                // leaves zeros past the picture instead of the previous tile's pixels: 40 pixels
                // in tiles of 16 fill just 8 columns of the third.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = top; y < std::min(height, top + kind.tile); ++y) {
                    const int columns = std::min(width - left, kind.tile);
                    std::memcpy(&tile[size_t(y - top) * size_t(kind.tile) * pixelBytes],
                        &pixels[(size_t(y) * size_t(width) + size_t(left)) * pixelBytes], size_t(columns) * pixelBytes);
                }
                TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
            }
        }
    } else {
        for (int y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, &pixels[size_t(y) * size_t(width) * pixelBytes], uint32_t(y), 0);
    }
    // Ends this directory and leaves libtiff with an empty one, so the fields set by a second call
    // describe the second directory.
    TIFFWriteDirectory(tiff);
}

} // namespace

QByteArray tiffOf(const QImage& picture, const TiffKind& kind)
{
    QByteArray bytes;
    {
        // The inner scope closes the TIFF and then the buffer before `bytes` is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        TIFF* tiff = TIFFClientOpen(
            "fixture", "w", &buffer, readProc, writeProc, seekProc, closeProc, sizeProc, mapNothing, unmapNothing);
        if (!tiff)
            qFatal("cannot write a TIFF");
        writeDirectory(tiff, picture, kind, false);
        if (!kind.reducedCopy.isNull())
            writeDirectory(tiff, kind.reducedCopy, kind, true);
        TIFFClose(tiff);
    }
    return bytes;
}

} // namespace mirevo::test

namespace mirevo::test {

// The file is the header, the pixels, the tile offsets, the tile sizes, the three sample depths
// and last the directory. A 10 by 7 picture in tiles of 4 has 3 by 2 tiles of 48 bytes: pixels
// from 8, offsets from 296, sizes from 320, depths from 344 and the directory at 350.
QByteArray tiffOfTinyTiles(const QImage& source, int tile)
{
    const QImage picture = source.convertToFormat(QImage::Format_RGB32);
    const int width = picture.width();
    const int height = picture.height();
    const int across = (width + tile - 1) / tile;
    const int down = (height + tile - 1) / tile;
    const quint32 tiles = quint32(across) * quint32(down);
    const quint32 tileBytes = quint32(tile) * quint32(tile) * 3;
    const auto put16 = [](QByteArray& out, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const auto put32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    QByteArray out("II*\0", 4);
    put32(out, 0); // the directory's offset, once known
    const quint32 pixels = quint32(out.size());
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            for (int y = ty * tile; y < (ty + 1) * tile; ++y) {
                for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
                    // Tiles reach past the picture at the right and bottom; there they are filled
                    // with black.
                    const QRgb c = x < width && y < height ? picture.pixel(x, y) : 0;
                    out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
                }
            }
        }
    }
    const quint32 offsets = quint32(out.size());
    for (quint32 i = 0; i < tiles; ++i)
        put32(out, pixels + i * tileBytes);
    const quint32 counts = quint32(out.size());
    for (quint32 i = 0; i < tiles; ++i)
        put32(out, tileBytes);
    const quint32 bits = quint32(out.size());
    put16(out, 8);
    put16(out, 8);
    put16(out, 8);
    // TIFF wants a directory to start at an even offset. Three tiles of 3 by 3 pixels end the
    // depths at 119, so one byte is added.
    if (out.size() % 2)
        out.append('\0');
    qToLittleEndian(quint32(out.size()), out.data() + 4);
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    // The tags must stay in ascending order, as TIFF requires. The three sample depths take 6
    // bytes, too many for the entry, so it holds their offset.
    const QList<Entry> entries { { 256, 4, 1, quint32(width) }, { 257, 4, 1, quint32(height) }, { 258, 3, 3, bits },
        { 259, 3, 1, 1 }, { 262, 3, 1, 2 }, { 277, 3, 1, 3 }, { 284, 3, 1, 1 }, { 322, 4, 1, quint32(tile) },
        { 323, 4, 1, quint32(tile) }, { 324, 4, tiles, offsets }, { 325, 4, tiles, counts } };
    put16(out, quint16(entries.size()));
    for (const Entry& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        if (e.type == 3 && e.count == 1) {
            put16(out, quint16(e.value));
            put16(out, 0);
        } else {
            put32(out, e.value);
        }
    }
    put32(out, 0);
    return out;
}

// Works on its own copy of the bytes. The entry's count is left as it is, so the entry should hold
// a single value. Setting a SHORT to 70000 changes its type to LONG and fills all four value
// bytes.
QByteArray withTagValue(QByteArray tiff, int directory, quint16 tag, quint32 value)
{
    for (const qsizetype entry : entriesOf(tiff, directory)) {
        if (qFromLittleEndian<quint16>(tiff.constData() + entry) != tag)
            continue;
        // A value too large for a SHORT makes the entry a LONG.
        if (qFromLittleEndian<quint16>(tiff.constData() + entry + 2) == 3 && value <= 0xFFFF) {
            qToLittleEndian(quint16(value), tiff.data() + entry + 8);
        } else {
            qToLittleEndian(quint16(4), tiff.data() + entry + 2);
            qToLittleEndian(value, tiff.data() + entry + 8);
        }
        return tiff;
    }
    qFatal("no tag %d in directory %d", tag, directory);
}

QByteArray withJunkPixels(QByteArray tiff, int directory)
{
    QList<quint32> offsets = valuesOf(tiff, directory, TIFFTAG_STRIPOFFSETS);
    QList<quint32> counts = valuesOf(tiff, directory, TIFFTAG_STRIPBYTECOUNTS);
    if (offsets.isEmpty()) {
        offsets = valuesOf(tiff, directory, TIFFTAG_TILEOFFSETS);
        counts = valuesOf(tiff, directory, TIFFTAG_TILEBYTECOUNTS);
    }
    if (offsets.isEmpty() || offsets.size() != counts.size())
        qFatal("no pixels in directory %d", directory);
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        // The junk depends on the position in the file, so it is the same in each run: the byte at
        // 8 becomes 0xAD. It stays between 0x80 and 0xBF. The directories and the tables of
        // offsets are not touched.
        for (quint32 at = offsets[i]; at < offsets[i] + counts[i]; ++at)
            tiff[at] = char(0xA5 ^ (at & 0x3F));
    }
    return tiff;
}

} // namespace mirevo::test
