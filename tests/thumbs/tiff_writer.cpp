#include "tiff_writer.h"

#include <QBuffer>
#include <tiffio.h>
#include <vector>

namespace mirevo::test {

namespace {

tsize_t readProc(thandle_t handle, tdata_t out, tsize_t length)
{
    return tsize_t(static_cast<QBuffer*>(handle)->read(static_cast<char*>(out), qint64(length)));
}

tsize_t writeProc(thandle_t handle, tdata_t data, tsize_t length)
{
    return tsize_t(static_cast<QBuffer*>(handle)->write(static_cast<const char*>(data), qint64(length)));
}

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

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<QBuffer*>(handle)->size());
}

int mapNothing(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, tdata_t, toff_t) { }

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
    TIFFWriteDirectory(tiff);
}

} // namespace

QByteArray tiffOf(const QImage& picture, const TiffKind& kind)
{
    QByteArray bytes;
    {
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
