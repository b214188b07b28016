#pragma once

#include <QByteArray>
#include <QSize>

namespace mirevo::test {

// Image files made on the spot, each the smallest honest example of its kind.

// Saved by Qt's own writers ("png", "jpg", "bmp", "tif", "webp"); `quality` 100 makes a lossless WebP.
QByteArray qtImage(QSize size, const char* format, int quality = -1, bool alpha = false, bool progressive = false);
// A GIF of the given logical screen size with `frames` frames of that size.
QByteArray gifImage(QSize size, int frames);
// An uncompressed grey TIFF with one directory per page, the first directory placed after the pixel data; each
// directory says how to turn its page when `orientation` is above 0, as a value of `orientationType` (SHORT: 3).
QByteArray tiffImage(QList<QSize> pages, bool bigEndian, int orientation = 0, quint16 orientationType = 3);
// A BMP with the old 12-byte core header.
QByteArray coreBmpImage(QSize size);
// A BMP whose rows run top to bottom (negative height).
QByteArray topDownBmpImage(QSize size);
// A JPEG whose APP1 segments hold a large metadata block and a thumbnail JPEG of another size.
QByteArray jpegWithThumbnail(QSize size, QSize thumbnail);
// A JPEG stored `size` large whose EXIF says how to turn it (1 to 8), its top-left quarter red, the rest blue.
QByteArray jpegWithOrientation(QSize size, int orientation);
// A small real image of the format ("jpg", "png", "gif", "webp") whose header claims `claimed`, as crafted files do.
QByteArray claimingSize(const char* format, QSize claimed, bool progressive = false);
// A real PNG whose image data is overwritten with junk: its header reads, its pixels do not decode.
QByteArray pngWithJunkData(QSize size);
// A PNG header with correct checksums and no pixel data.
QByteArray pngHeaderOnly(QSize size);

} // namespace mirevo::test
